"""Files: the file list page, the file page, deletion, search, the registration of FTP
uploads, and the browser upload page of the folder host."""

import math
import os
import re

from .answers import Refused, document, gbk_page, need, need_int, need_text, short, utf8_page
from .encoding import esc, nbsp_spaces, parse_int, parse_pairs, size_text, valid_name
from .folder_pages import DEFAULT_FOLDER_NAME

FILES_PER_PAGE = 10
MAX_SEARCH_RESULTS = 100
MAX_FILE_NAME_CHARS = 200
UPLOAD_MARKER = "INSERT INTO `wenjian`"

# The file list's section starts with this marker, right after a script element.
LIST_SECTION_START = '</script><div style="margin-bottom:3px;  height:30px;" id="c'


def file_list_page(site, request):
    """wdwj.php?pid=MEMBER[&ml=FOLDER][&yms=PAGE]: one page of a folder's files, ten a page,
    pages counted from 0. A page past the end lists nothing; a page number that is not a
    number reads as 0, as the client reads numbers."""
    store = site.store
    member = store.member(need_int(request.query, "pid"))
    if member is None:
        raise Refused("用户不存在", 404)
    folder_id = parse_int(request.query.get("ml", b"0")) or 0
    if not store.owns_folder(member["id"], folder_id):
        raise Refused("文件夹不存在", 404)
    page = max(parse_int(request.query.get("yms", b"0")) or 0, 0)
    count = store.count_files(member["id"], folder_id)
    pages = max(1, math.ceil(count / FILES_PER_PAGE))
    rows = store.files_in_folder(member["id"], folder_id, page * FILES_PER_PAGE, FILES_PER_PAGE)
    entries = "".join(
        f'<div style="float:left;"><a href="ym.php?pid={row["id"]}" target="_blank" '
        f'style="margin-left:5px;">{esc(row["name"])}&nbsp;</a></div>'
        f'<div style="float:right;">{size_text(row["size"])}&nbsp;{row["created"]}'
        f'&nbsp;下载量：{row["downloads"]}</div><div style="clear:both;"></div>\n'
        for row in rows)
    base = f"wdwj.php?pid={member['id']}&amp;ml={folder_id}&amp;yms="
    paging = "".join(f' <a href="{base}{n}">{n}</a>' for n in range(pages))
    body = (f'<script type="text/javascript">var yms = {page};</script>'
            f'<div style="margin-bottom:3px;  height:30px;" id="cdh">'
            f"{esc(member['account'])}的文件：总共有{pages}页，当前第{page}页。翻页：{paging}</div>\n"
            f"{entries}")
    return gbk_page(document("文件列表", body))


def owned_file(store, member, file_id):
    row = store.file(file_id)
    if row is None or row["member_id"] != member["id"]:
        raise Refused("文件不存在", 404)
    return row


def file_page(site, request):
    """ym.php?pid=FILE: the file's public page. The companion reads, each at its first
    occurrence, "大小" up to "&nbsp;", "MD5:" up to "<", "下载地址：" up to "<" (the name it
    saves under) and the name between "<h2>" and "</h2>"; so the lines holding the name come
    after the others, and no fixed text of the page holds one of these markers earlier."""
    row = site.store.file(need_int(request.query, "pid"))
    if row is None:
        raise Refused("文件不存在", 404)
    name = esc(row["name"])
    link = f"{site.download_url}zalei/yunxz1.php?pid={row['id']}"
    body = (f"<p>文件大小：{size_text(row['size'])}&nbsp;</p>\n"
            f"<p>MD5:{row['md5']}</p>\n"
            f"<p>下载地址：{name}</p>\n"
            f"<h2>{name}</h2>\n"
            f"<p>上传时间：{row['created']}，已下载{row['downloads']}次。</p>\n"
            f'<p><a href="{link}">立即下载</a></p>')
    return gbk_page(document("Corvale网盘文件分享", body))


def delete_file(site, request):
    """post/scwj.php?pid=FILE&zh=KEY: "1" when the member's file is deleted."""
    member = site.member_for_key(request.query, "zh")
    row = owned_file(site.store, member, need_int(request.query, "pid"))
    site.store.delete_file(row["id"])
    return short("1")


def search_page(site, request):
    """post/czwj.php, body gjc=KEYWORD (UTF-8): files of all members whose name holds the
    keyword, in UTF-8. Each result: the name right after the opening tag (up to "<", spaces
    as "&nbsp;"), the id in a hidden element, then two "&nbsp;" and "</div>"."""
    keyword = need_text(request.form, "gjc", "utf-8")
    rows = site.store.search_files(keyword, MAX_SEARCH_RESULTS)
    results = "".join(
        f'<div style="margin-bottom:5px;    margin-top: 5px;">{nbsp_spaces(esc(row["name"]))}'
        f'<span style="display:none;">{row["id"]}</span>&nbsp;{size_text(row["size"])}'
        f'&nbsp;{row["created"]}&nbsp;<a href="ym.php?pid={row["id"]}" target="_blank">查看</a>'
        f"</div>\n" for row in rows)
    body = (f"<p>搜索“{esc(keyword)}”的结果：</p>\n{results}" if rows
            else f"<p>没有找到与“{esc(keyword)}”相关的文件。</p>")
    return utf8_page(document("文件搜索", body, "UTF-8"))


# --- uploads


def inbox_candidates(raw: bytes) -> list:
    """[(name on disk, name as text)] that a registration's name may mean, in the order
    tried: the bytes as sent; the client sends UTF-8 after a QQ sign-in while its FTP upload
    stored GBK bytes, so also the other charset's bytes of the same text."""
    candidates = []
    for sent, stored in (("utf-8", "utf-8"), ("gbk", "gbk"), ("utf-8", "gbk"), ("gbk", "utf-8")):
        try:
            text = raw.decode(sent)
            candidates.append((text.encode(stored), text))
        except UnicodeError:
            continue
    return candidates


def register_upload(site, request):
    """tjwj.php?wjdl=NAME&bsm=KEY&mlid=FOLDER: files /web/NAME of the FTP server into the
    member's folder. Only a success answers with the text "INSERT INTO `wenjian`"."""
    store = site.store
    member = site.member_for_key(request.query, "bsm")
    folder_id = need_int(request.query, "mlid")
    if not store.owns_folder(member["id"], folder_id):
        raise Refused("文件夹不存在", 404)
    # The client escapes bytes >= 0x80 and blanks but not "%": a name such as "100%41.txt"
    # arrives unchanged, so the name as sent is tried after the decoded one.
    sent = [need(request.query, "wjdl"), parse_pairs(request.raw_query, False).get("wjdl")]
    inbox = os.fsencode(store.inbox_dir)
    for raw in dict.fromkeys(sent):
        if b"/" in raw or b"\0" in raw or raw in (b"", b".", b".."):
            raise Refused("文件名不合要求")
        for on_disk, name in inbox_candidates(raw):
            path = os.fsdecode(os.path.join(inbox, on_disk))
            if os.path.isfile(path) and valid_name(name, MAX_FILE_NAME_CHARS):
                file_id = store.take_file(member["id"], folder_id, name, path)
                return short(f"{UPLOAD_MARKER} (id, mlid, daxiao) VALUES "
                             f"({file_id}, {folder_id}, {store.file(file_id)['size']})")
    raise Refused("上传的文件不存在", 404)


def upload_form(key: str, folder_id: int, folder_name: str, done: str = "") -> str:
    return document("上传文件", (
        f"<h3>上传文件到：{esc(folder_name)}</h3>\n{done}"
        '<form method="post" enctype="multipart/form-data" accept-charset="UTF-8" '
        f'action="index2.php?zh={esc(key)}&amp;ml={folder_id}">\n'
        '<input type="file" name="wenjian" multiple>\n<input type="submit" value="上传">\n'
        "</form>"))


def multipart_files(content_type: bytes, body: bytes) -> list:
    """[(file name bytes, data)] of the file fields of a multipart/form-data body."""
    match = re.search(rb'boundary="?([^";]+)"?', content_type)
    if not content_type.lower().startswith(b"multipart/form-data") or not match:
        raise Refused("不是文件上传表单")
    files = []
    for part in body.split(b"--" + match.group(1))[1:]:
        if part.startswith(b"--"):
            break
        head, separator, data = part.partition(b"\r\n\r\n")
        filename = re.search(rb'(?im)^content-disposition:.*?filename="([^"]*)"', head)
        if separator and filename and filename.group(1):
            files.append((filename.group(1), data.removesuffix(b"\r\n")))
    return files


def upload_page(site, request):
    """sc/index2.php?zh=KEY&ml=FOLDER on the folder host: the browser upload form of a folder;
    its POST files every chosen file straight into the folder."""
    store = site.store
    member = site.member_for_key(request.query, "zh")
    folder_id = need_int(request.query, "ml")
    if not store.owns_folder(member["id"], folder_id):
        raise Refused("文件夹不存在", 404)
    folder_name = store.folder(folder_id)["name"] if folder_id else DEFAULT_FOLDER_NAME
    key = request.query["zh"].decode("latin-1")
    if request.method != "POST":
        return gbk_page(upload_form(key, folder_id, folder_name))
    filed = []
    for raw_name, data in multipart_files(request.header("content-type"), request.body):
        raw_name = re.split(rb"[/\\]", raw_name)[-1]  # some browsers send the whole path
        name = next((text for _, text in inbox_candidates(raw_name)), "")
        if valid_name(name, MAX_FILE_NAME_CHARS):
            store.save_file(member["id"], folder_id, name, data)
            filed.append(name)
    done = "".join(f"<p>上传成功：{esc(name)}</p>\n" for name in filed) or "<p>没有上传任何文件。</p>\n"
    return gbk_page(upload_form(key, folder_id, folder_name, done))


ROUTES = {
    "/wdwj.php": (file_list_page, "gbk"),
    "/ym.php": (file_page, "gbk"),
    "/post/scwj.php": (delete_file, "code"),
    "/post/czwj.php": (search_page, "utf8"),
    "/tjwj.php": (register_upload, "code"),
}
FOLDER_HOST_ROUTES = {
    "/sc/index2.php": (upload_page, "gbk"),
}
