"""Folders: the folder list pages (on both hosts), folder details, and create, change and
delete. Folder 0 is every member's default folder "默认文件夹"; it has no row, cannot be changed
or deleted, and is the parent of the top-level folders."""

from .answers import Refused, document, gbk_page, need_int, need_text, short
from .encoding import esc, valid_name

DEFAULT_FOLDER_NAME = "默认文件夹"
MAX_FOLDER_NAME_CHARS = 50


def folder_choices(store, member_id) -> list:
    """[(id, name, depth)]: the default folder first, then the member's folders, each followed
    by its sub-folders, siblings by id."""
    return [(0, DEFAULT_FOLDER_NAME, 0)] + [
        (row["id"], row["name"], depth + 1)
        for row, depth in store.folders_in_tree_order(member_id)]


def folder_row(site, member_id, folder_id, name, depth, file_count) -> str:
    """One folder block. The client reads: the block start `<div  style="height:35px;">`, the
    id after "&ml=" in the link after "margin-left: 10px;", the name after the last ">"
    following "_blank" and before "&nbsp;", then "</a>" and an element with id="x..."."""
    # The link keeps a bare "&ml=" (not "&amp;ml="): the client looks for exactly that.
    link = f"{site.service_url}wdwj.php?pid={member_id}&ml={folder_id}"
    return (f'<div  style="height:35px;"><a style="margin-left: 10px;" href="{link}"'
            f' target="_blank"><span style="padding-left:{depth * 16}px;"></span>'
            f'{esc(name)}&nbsp;</a>&nbsp;<span id="x{folder_id}">{file_count}个文件</span></div>\n')


def folder_list_page(site, request):
    """sc/index.php?zh=KEY[&ml=FOLDER], on the service host (folder window) and on the folder
    host (folder list of the main window)."""
    member = site.member_for_key(request.query, "zh")
    store = site.store
    rows = "".join(folder_row(site, member["id"], folder_id, name, depth,
                              store.count_files(member["id"], folder_id))
                   for folder_id, name, depth in folder_choices(store, member["id"]))
    return gbk_page(document("我的文件夹", f"<h3>我的文件夹</h3>\n{rows}"))


def folder_overview(site, request):
    """wdml.php?pid=MEMBER: the member's folders as a plain list."""
    member = site.store.member(need_int(request.query, "pid"))
    if member is None:
        raise Refused("用户不存在", 404)
    items = "".join(f"<li>{'&nbsp;' * 4 * depth}{esc(name)}</li>\n"
                    for _, name, depth in folder_choices(site.store, member["id"]))
    return gbk_page(document("文件夹", f"<ul>\n{items}</ul>"))


def owned_folder(store, member, folder_id):
    """The member's folder row; Refused for folder 0, unknown folders and other members'."""
    row = store.folder(folder_id) if folder_id else None
    if row is None or row["member_id"] != member["id"]:
        raise Refused("文件夹不存在", 404)
    return row


def folder_details(site, request):
    """mlsx.php?pid=FOLDER&zh=KEY: the folder's name and a parent chooser in which the current
    parent is `<option selected value="PARENTID"`. The default folder has no parent."""
    member = site.member_for_key(request.query, "zh")
    folder_id = need_int(request.query, "pid")
    store = site.store
    if folder_id == 0:
        name, options = DEFAULT_FOLDER_NAME, '<option selected value="">（一级目录）</option>'
    else:
        folder = owned_folder(store, member, folder_id)
        excluded = {folder_id} | store.descendant_ids(folder_id)
        name = folder["name"]
        options = "".join(
            f'<option{" selected" if choice_id == folder["parent_id"] else ""} '
            f'value="{choice_id}">{esc(choice_name)}</option>'
            for choice_id, choice_name, _ in folder_choices(store, member["id"])
            if choice_id not in excluded)
    body = (f"<h3>文件夹属性</h3>\n<p>名称：{esc(name)}</p>\n"
            f'<p>上级目录：<select name="btn1">{options}</select></p>')
    return gbk_page(document("文件夹属性", body))


def folder_name(pairs, key) -> str:
    name = need_text(pairs, key, "utf-8")
    if not valid_name(name, MAX_FOLDER_NAME_CHARS):
        raise Refused("文件夹名不合要求")
    return name


def parent_folder(store, member, pairs, key) -> int:
    parent_id = need_int(pairs, key)
    if not store.owns_folder(member["id"], parent_id):
        raise Refused("上级目录不存在", 404)
    return parent_id


def create_folder(site, request):
    """post/cjml.php?zh=KEY, body fwmm=NAME (UTF-8) &ejml=PARENT; a success answers more than
    two bytes."""
    member = site.member_for_key(request.query, "zh")
    name = folder_name(request.form, "fwmm")
    parent_id = parent_folder(site.store, member, request.form, "ejml")
    site.store.add_folder(member["id"], name, parent_id)
    return short("创建成功")


def change_folder(site, request):
    """post/sz5.php?pid=KEY&mlid=FOLDER, body btn2=NAME&btn1=PARENT (UTF-8): "1" on success.
    A folder cannot move under itself or one of its own sub-folders."""
    member = site.member_for_key(request.query, "pid")
    store = site.store
    folder = owned_folder(store, member, need_int(request.query, "mlid"))
    name = folder_name(request.form, "btn2")
    parent_id = parent_folder(store, member, request.form, "btn1")
    if parent_id == folder["id"] or parent_id in store.descendant_ids(folder["id"]):
        raise Refused("不能移到自己或自己的子目录下")
    store.update_folder(folder["id"], name, parent_id)
    return short("1")


def delete_folder(site, request):
    """post/scml.php?pid=FOLDER&zh=KEY: "1" when deleted with its files; a folder that still
    has sub-folders is refused."""
    member = site.member_for_key(request.query, "zh")
    store = site.store
    folder = owned_folder(store, member, need_int(request.query, "pid"))
    if store.has_subfolders(folder["id"]):
        raise Refused("该目录存在子目录", 200)
    store.delete_folder(folder["id"])
    return short("1")


SERVICE_ROUTES = {
    "/sc/index.php": (folder_list_page, "gbk"),
    "/wdml.php": (folder_overview, "gbk"),
    "/mlsx.php": (folder_details, "gbk"),
    "/post/cjml.php": (create_folder, "code"),
    "/post/sz5.php": (change_folder, "code"),
    "/post/scml.php": (delete_folder, "code"),
}
FOLDER_HOST_ROUTES = {
    "/sc/index.php": (folder_list_page, "gbk"),
}
