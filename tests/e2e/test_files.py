"""File management end to end: the folder and file lists after sign-in, paging, the folder
window, folder and file changes, share links and search, driven over the headless driver against
the stand-in service.

The demo account is only read by ListsAndPagingTest and SearchTest; ChangesTest has a stand-in of
its own and makes every folder and file it changes itself, under names no other test uses."""

import re
import time

import common
from common import answer_msgbox, gbk_text, log_text, text, wait_idle

INVITE_TEXT = "哥们儿，快加入Corvale网盘联盟跟我一起赚外快吧，安全放心！到这里注册："
DEMO_FOLDERS = [("默认文件夹", 0), ("文档", 101), ("2024年报告", 102), ("季度 明细", 103),
                ("照片", 104), ("Music Live", 105)]
# The default folder's first page: ten files a page; names as the page holds them.
DEMO_FIRST_PAGE = [
    ("readme.txt", 8401), ("Corvale使用说明.txt", 8402), ("数据备份.zip", 8403),
    ("安装包.exe", 8404), ("空文件.dat", 8405), ("photo 01.jpg", 8406),
    ("报表&统计.xls", 8407), ("会议纪要.doc", 8408), ("archive.rar", 8409),
    ("演示文稿.ppt", 8410)]
DEMO_SECOND_PAGE = [("small.bin", 8411), ("最后一个文件.txt", 8412)]
PHOTO_FOLDER = [("风景.jpg", 8416), ("holiday.png", 8417)]
WAIT_S = 15.0


def entries(client, win, ctl):
    return [(gbk_text(item), item["data"]) for item in client.get(win, ctl)["items"]]


def selection(client, win, ctl):
    return client.get(win, ctl)["sel"]


def account_key(client) -> str:
    """The member key, from the upload view's address (…sc/index2.php?zh=KEY&ml=…)."""
    return re.search(r"zh=(\w+)", client.get("main", "超文本浏览框1")["url"]).group(1)


def member_id(client) -> str:
    return re.search(r"pid=(\d+)", text(client, "main", "编辑框3")).group(1)


def events_of(client, kind):
    return [event for event in client.events() if event["event"] == kind]


class FilesTestCase(common.ClientTestCase):
    def mark(self) -> int:
        """The request log's position now: requests() after it are the ones sent from here."""
        logged = self.service.requests()
        return logged[-1].seq if logged else 0

    def sent(self, path, since, host=None):
        return self.service.requests(path=path, since=since, host=host)

    def targets(self, path, since):
        return [r.target.decode("utf-8") for r in self.sent(path, since)]

    def wait_until_sent(self, path, since):
        """Waits (bounded) until the service has received a request for path."""
        deadline = time.monotonic() + WAIT_S
        while not self.sent(path, since):
            self.assertLess(time.monotonic(), deadline, f"no request for {path}")
            time.sleep(0.02)

    def file_list_address(self, client, tail=""):
        return f"{self.service.service_url}wdwj.php?pid={member_id(client)}{tail}"

    def pick(self, client, win, ctl, index):
        """Selects an entry as the member does and waits for what it started."""
        client.select(win, ctl, index)
        wait_idle(client)

    def click(self, client, win, ctl):
        client.click(win, ctl)
        wait_idle(client)

    def menu_with_box(self, client, menu, item, *boxes):
        """Chooses a menu item whose handler asks or tells something: answers each box in turn
        ((text, button) pairs), then waits for the handler to end."""
        command = client.send("menu", win="main", menu=menu, item=item)
        for box_text, button in boxes:
            answer_msgbox(client, box_text, button)
        self.assertTrue(client.reply(command)["ok"])
        wait_idle(client)

    def make_folder(self, client, name, parent=0, account=common.DEMO_ACCOUNT) -> int:
        """A folder of the signed-in account made on the service directly; its id."""
        answer = self.service.post(f"/post/cjml.php?zh={account_key(client)}",
                                   f"fwmm={name}&ejml={parent}".encode("utf-8"))
        self.assertEqual(answer.text(), "创建成功")
        folders = self.service.state(account=account)["member"]["folders"]
        return next(f["id"] for f in folders if f["name"] == name)

    def put_file(self, client, folder_id, name, account=common.DEMO_ACCOUNT) -> int:
        """A file put into a folder of the signed-in account through the folder host's upload
        form; its id."""
        boundary = b"corvale-test-boundary"
        body = (b"--" + boundary + b'\r\nContent-Disposition: form-data; name="wenjian"; '
                b'filename="' + name.encode("utf-8") + b'"\r\n'
                b"Content-Type: application/octet-stream\r\n\r\ncontent\r\n--" + boundary +
                b"--\r\n")
        answer = self.service.post(
            f"/sc/index2.php?zh={account_key(client)}&ml={folder_id}", body, host="folder",
            headers=[b"Content-Type: multipart/form-data; boundary=" + boundary])
        self.assertIn("上传成功", answer.text())
        files = self.service.state(account=account)["member"]["files"]
        return next(f["id"] for f in files if f["name"] == name)

    def select_folder(self, client, folder_id):
        """Selects the folder in the folder list, reloaded first so that it holds new folders."""
        client.menu("main", "目录", "刷新文件夹")
        wait_idle(client)
        index = [entry[1] for entry in entries(client, "main", "列表框2")].index(folder_id)
        self.pick(client, "main", "列表框2", index)

    def open_folder_window(self, client):
        """Opens the folder window with "设置与创建"; the click's reply comes when it closes."""
        command = client.send("click", win="main", ctl="按钮1")
        client.wait_window("folder", "created")
        wait_idle(client)
        return command


class ListsAndPagingTest(FilesTestCase):
    def test_sign_in_fills_folder_list_invite_text_and_first_folder_files(self):
        # The window thread reads wdml.php and then the default folder's files while the
        # folder list loads on its worker; holding wdml.php back keeps the two log lines of
        # the sign-in and the folder list side by side, as a member normally sees them.
        self.service.add_fault("/wdml.php", delay_ms=1000, times=1)
        since = self.mark()
        client = self.signed_in_client()
        member, key = member_id(client), account_key(client)

        self.assertEqual(entries(client, "main", "列表框2"), DEMO_FOLDERS)
        self.assertEqual(selection(client, "main", "列表框2"), 0)
        self.assertEqual(client.get("main", "超文本浏览框1")["url"],
                         f"{self.service.folder_url}sc/index2.php?zh={key}&ml=0")
        self.assertIn("成功登录软件！获取文件夹完毕。\r\n", log_text(client))
        self.assertEqual(text(client, "main", "编辑框4"),
                         f"{INVITE_TEXT}{self.service.service_url}zhuce.php?yq={member}")
        self.assertEqual(entries(client, "main", "列表框3"), DEMO_FIRST_PAGE)
        self.assertEqual(entries(client, "main", "组合框1"), [("0", 0), ("1", 0)])
        self.assertEqual(selection(client, "main", "组合框1"), 0)

        self.assertEqual(self.targets("/wdml.php", since), [f"/wdml.php?pid={member}"])
        self.assertEqual(self.targets("/sc/index.php", since), [f"/sc/index.php?zh={key}&ml=0"])
        # Two loads, each of the default folder's first page: the window thread's, of the address
        # the start-up set (unless the folder list's load had already replaced it), and the
        # folder list's own. Both ended with their line.
        file_lists = self.targets("/wdwj.php", since)
        self.assertEqual(len(file_lists), 2)
        self.assertLessEqual(set(file_lists),
                             {f"/wdwj.php?pid={member}", f"/wdwj.php?pid={member}&ml=0"})
        self.assertEqual(log_text(client).count("获取指定目录文件完毕。\r\n"), 2)

    def test_page_buttons_page_through_current_folder(self):
        client = self.signed_in_client()
        base = f"/wdwj.php?pid={member_id(client)}"

        # Selecting 照片 lists its first page and rebuilds the selector, but the buttons still
        # page through CurrentFolderId, the default folder.
        since = self.mark()
        self.pick(client, "main", "列表框2", 4)
        self.assertEqual(self.targets("/wdwj.php", since), [f"{base}&ml=104"])
        self.assertEqual(entries(client, "main", "列表框3"), PHOTO_FOLDER)
        self.assertEqual(entries(client, "main", "组合框1"), [("0", 0)])
        self.assertIn("获取指定目录文件完毕。\r\n", log_text(client))

        cases = [
            # (counter typed, button, counter after, page requested or None)
            ("0", "按钮5", "1", "1"),
            ("abc", "按钮5", "1", "1"),
            ("0", "按钮4", "0", None),
            ("-3", "按钮4", "-3", None),
            ("2", "按钮4", "1", "1"),
            ("07x", "按钮6", "07x", "07x"),
        ]
        for typed, button, after, page in cases:
            with self.subTest(counter=typed, button=button):
                client.set("main", "编辑框2", typed)
                since = self.mark()
                self.click(client, "main", button)
                self.assertEqual(text(client, "main", "编辑框2"), after)
                expected = [] if page is None else [f"{base}&ml=0&yms={page}"]
                self.assertEqual(self.targets("/wdwj.php", since), expected)
        # The page of the last load is what the list holds: the counter text "07x" reads as 7,
        # a page past the end, which lists nothing.
        self.assertEqual(entries(client, "main", "列表框3"), [])

    def test_selector_choice_sets_current_folder(self):
        client = self.signed_in_client()
        base = f"/wdwj.php?pid={member_id(client)}"
        # 照片 has one page; this answer for it claims five.
        five_pages = ('</script><div style="margin-bottom:3px;  height:30px;" id="cdh">'
                      "总共有5页</div></body>").encode("gbk")

        self.service.add_fault("/wdwj.php", body=five_pages, times=1)
        self.pick(client, "main", "列表框2", 4)
        self.assertEqual(entries(client, "main", "组合框1"), [(str(n), 0) for n in range(5)])
        self.assertEqual(selection(client, "main", "组合框1"), 0)

        since = self.mark()
        self.pick(client, "main", "组合框1", 4)
        self.assertEqual(self.targets("/wdwj.php", since), [f"{base}&ml=104&yms=4"])

        # The choice made 照片 CurrentFolderId, which "下一页" and "首页" now page through; the
        # selector is no longer rebuilt from the pages they load.
        client.set("main", "编辑框2", "5")
        since = self.mark()
        self.click(client, "main", "按钮5")
        self.click(client, "main", "按钮3")
        self.assertEqual(self.targets("/wdwj.php", since),
                         [f"{base}&ml=104&yms=6", f"{base}&ml=104&yms=0"])
        self.assertEqual(len(entries(client, "main", "组合框1")), 5)
        self.assertEqual(selection(client, "main", "组合框1"), 0)
        self.assertEqual(entries(client, "main", "列表框3"), PHOTO_FOLDER)

        # Choosing the default folder's second page.
        self.pick(client, "main", "列表框2", 0)
        self.assertEqual(entries(client, "main", "组合框1"), [("0", 0), ("1", 0)])
        self.pick(client, "main", "组合框1", 1)
        self.assertEqual(entries(client, "main", "列表框3"), DEMO_SECOND_PAGE)

    def test_page_selector_has_a_bound(self):
        client = self.signed_in_client()
        # A page that claims more pages than any folder has must not make the selector grow
        # without end: it lists the first ten thousand.
        self.service.add_fault("/wdwj.php", times=1, body=(
            '</script><div style="margin-bottom:3px;  height:30px;" id="cdh">'
            "总共有999999999页</div></body>").encode("gbk"))
        self.pick(client, "main", "列表框2", 4)
        pages = entries(client, "main", "组合框1")
        self.assertEqual(len(pages), 10000)
        self.assertEqual((pages[0], pages[-1]), (("0", 0), ("9999", 0)))

    def test_overlapping_file_list_loads_leave_the_newest_page(self):
        client = self.signed_in_client()
        # The folder's load (a worker) is held back; "下一页" begins a load after it and ends
        # first. The older load must not put its page back over the newer one.
        self.service.add_fault("/wdwj.php", delay_ms=1500, times=1)
        since = self.mark()
        client.set("main", "编辑框2", "0")
        client.select("main", "列表框2", 4)
        self.wait_until_sent("/wdwj.php", since)
        self.click(client, "main", "按钮5")
        wait_idle(client)

        self.assertEqual(entries(client, "main", "列表框3"), DEMO_SECOND_PAGE)
        self.assertEqual(self.targets("/wdwj.php", since)[-1],
                         f"/wdwj.php?pid={member_id(client)}&ml=0&yms=1")

    def test_overlapping_folder_list_loads_fill_the_list_once(self):
        client = self.signed_in_client()
        log_before = log_text(client).count("获取文件夹完毕。\r\n")
        self.service.add_fault("/sc/index.php", host="folder", delay_ms=1500, times=1)
        since = self.mark()
        first = client.send("menu", win="main", menu="目录", item="刷新文件夹")
        self.wait_until_sent("/sc/index.php", since)
        client.menu("main", "目录", "刷新文件夹")
        self.assertTrue(client.reply(first, timeout=WAIT_S)["ok"])
        wait_idle(client)

        self.assertEqual(entries(client, "main", "列表框2"), DEMO_FOLDERS)
        self.assertEqual(selection(client, "main", "列表框2"), 0)
        # Only the newer load went on to log and to list the first folder's files.
        self.assertEqual(log_text(client).count("获取文件夹完毕。\r\n"), log_before + 1)
        self.assertEqual(len(self.sent("/wdwj.php", since)), 1)
        self.assertEqual(entries(client, "main", "列表框3"), DEMO_FIRST_PAGE)

    def test_unreachable_folder_page_leaves_default_folder_alone(self):
        client = self.signed_in_client()
        log_before = log_text(client)
        client.set("main", "编辑框4", "")
        self.service.add_fault("/sc/index.php", host="folder", close=True, times=1)
        since = self.mark()
        client.menu("main", "目录", "刷新文件夹")
        wait_idle(client)

        self.assertEqual(entries(client, "main", "列表框2"), [("默认文件夹", 0)])
        self.assertEqual(selection(client, "main", "列表框2"), -1)
        # Nothing but the line that tells of the outage.
        self.assertEqual(log_text(client), log_before + "无法连接服务器，请检查网络连接。\r\n")
        self.assertEqual(self.sent("/wdwj.php", since), [])
        self.assertEqual(text(client, "main", "编辑框4"), "")

    def test_folder_window_fills_choosers_and_shows_parent(self):
        client = self.signed_in_client()
        key = account_key(client)
        command = self.open_folder_window(client)

        self.assertEqual(entries(client, "folder", "组合框1"), DEMO_FOLDERS)
        self.assertEqual(selection(client, "folder", "组合框1"), 5)
        self.assertEqual(entries(client, "folder", "组合框2"), [])
        self.assertEqual(text(client, "folder", "标签2"), "105")
        self.assertEqual(text(client, "main", "标签8"), "上传文件夹：Music Live")

        # 2024年报告 lies under 文档: its own entry leaves the parents, 文档 is selected.
        since = self.mark()
        self.pick(client, "folder", "组合框1", 2)
        self.assertEqual(self.targets("/mlsx.php", since), [f"/mlsx.php?pid=102&zh={key}"])
        parents = [entry for entry in DEMO_FOLDERS if entry[1] != 102]
        self.assertEqual(entries(client, "folder", "组合框2"), parents)
        self.assertEqual(selection(client, "folder", "组合框2"), 1)
        self.assertEqual(text(client, "folder", "编辑框3"), "2024年报告")
        self.assertEqual(text(client, "folder", "标签2"), "102")
        self.assertEqual(text(client, "main", "标签8"), "上传文件夹：2024年报告")

        # The default folder has no parent: its own entry (the one selected) is gone and
        # nothing is selected.
        self.pick(client, "folder", "组合框1", 0)
        self.assertEqual(entries(client, "folder", "组合框2"), DEMO_FOLDERS[1:])
        self.assertEqual(selection(client, "folder", "组合框2"), -1)

        # "确定" takes the chosen folder and closes the window: "打开" then opens its page.
        self.pick(client, "folder", "组合框1", 4)
        client.click("folder", "按钮2")
        self.assertTrue(client.reply(command, timeout=WAIT_S)["ok"])
        wait_idle(client)
        self.assertNotIn("folder", common.window_names(client))
        self.assertEqual(text(client, "main", "标签8"), "上传文件夹：照片")
        self.click(client, "main", "按钮2")
        self.assertEqual(events_of(client, "open")[-1]["target"],
                         self.file_list_address(client, "&ml=104"))

    def test_links_and_pages_of_the_selected_entries(self):
        client = self.signed_in_client()
        service_url = self.service.service_url
        folder_link = self.file_list_address(client, "&ml=104")
        file_link = f"{service_url}ym.php?pid=8417"

        # Nothing selected in the file list: no clipboard, no box, no page.
        self.assertEqual(selection(client, "main", "列表框3"), -1)
        client.menu("main", "菜单", "获取文件分享链接")
        client.menu("main", "菜单", "打开选中文件")
        wait_idle(client)
        self.assertEqual(events_of(client, "clipboard"), [])
        self.assertEqual(events_of(client, "msgbox"), [])
        self.assertEqual(events_of(client, "open"), [])

        self.pick(client, "main", "列表框2", 4)
        self.pick(client, "main", "列表框3", 1)
        self.menu_with_box(client, "菜单", "获取文件分享链接", ("复制成功！", "ok"))
        self.menu_with_box(client, "目录", "获取文件夹分享链接", ("复制成功！", "ok"))
        self.assertEqual([e["text"] for e in events_of(client, "clipboard")],
                         [file_link, folder_link])

        client.menu("main", "菜单", "打开选中文件")
        client.menu("main", "目录", "打开文件夹")
        wait_idle(client)
        self.assertEqual([(e["target"], e["verb"]) for e in events_of(client, "open")],
                         [(file_link, "open"), (folder_link, "open")])

        # "上传文件到此处" shows the upload page of the selected folder on the first tab page.
        client.select("main", "选择夹1", 1)
        wait_idle(client)
        client.menu("main", "目录", "上传文件到此处")
        self.assertEqual(client.get("main", "选择夹1")["page"], 0)
        self.assertEqual(client.get("main", "超文本浏览框1")["url"],
                         f"{self.service.folder_url}sc/index2.php?zh={account_key(client)}&ml=104")

        # The invite text goes on the clipboard as it is, without a box.
        self.click(client, "main", "按钮17")
        self.assertEqual(events_of(client, "clipboard")[-1]["text"],
                         text(client, "main", "编辑框4"))
        self.assertEqual(len(events_of(client, "msgbox")), 2)

    def test_remove_from_upload_queue(self):
        home = self.new_home()
        client = self.signed_in_client(home=home)
        paths = []
        for name in ("一.txt", "二.txt", "三.txt"):
            path = home.root / name
            path.write_bytes(b"queued")
            paths.append(str(path))
        click = client.send("click", win="main", ctl="选择文件")
        client.answer(client.wait_box("filedialog")["box"], files=paths)
        self.assertTrue(client.reply(click)["ok"])

        def queue():
            return [name for name, _ in entries(client, "main", "列表框1")]

        # Nothing selected: nothing removed.
        client.menu("main", "文件", "删除")
        self.assertEqual(queue(), paths)
        client.select("main", "列表框1", 1)
        client.menu("main", "文件", "删除")
        self.assertEqual(queue(), [paths[0], paths[2]])
        wait_idle(client)
        self.assertEqual(self.sent("/tjwj.php", 0), [])


class SearchTest(FilesTestCase):
    def test_keyword_goes_out_as_utf8_and_comes_back(self):
        client = self.signed_in_client()
        client.set("main", "编辑框34", "中文")
        since = self.mark()
        self.click(client, "main", "按钮21")
        self.assertEqual([r.body for r in self.sent("/post/czwj.php", since)],
                         [b"gjc=" + "中文".encode("utf-8")])
        self.assertEqual(client.text("main", "编辑框34"), "中文".encode("gbk"))
        self.assertTrue(client.get("main", "按钮21")["enabled"])

    def test_hits_in_page_order_with_blanks(self):
        client = self.signed_in_client()
        client.set("main", "编辑框34", "01")
        since = self.mark()
        self.click(client, "main", "按钮21")
        self.assertEqual(len(self.sent("/post/czwj.php", since)), 1)
        page = self.service.post("/post/czwj.php", b"gjc=01").text("utf-8")
        page_order = [int(i) for i in re.findall(r'display:none;">(\d+)<', page)]
        self.assertEqual(len(page_order), 2)
        hits = entries(client, "main", "列表框4")
        self.assertEqual([hit[1] for hit in hits], page_order)
        self.assertEqual(sorted(hits), [("photo 01.jpg", 8406), ("歌曲 01.mp3", 8418)])

        # "打开指定文件" opens the selected hit's page; with none selected, the page of -1.
        client.select("main", "列表框4", 1)
        client.menu("main", "搜索", "打开指定文件")
        client.set("main", "编辑框34", "01")
        self.click(client, "main", "按钮21")
        client.menu("main", "搜索", "打开指定文件")
        self.assertEqual([e["target"] for e in events_of(client, "open")],
                         [f"{self.service.service_url}ym.php?pid={hits[1][1]}",
                          f"{self.service.service_url}ym.php?pid=-1"])

    def test_button_disabled_while_searching(self):
        client = self.signed_in_client()
        # One character: its three UTF-8 bytes are no GBK text.
        client.set("main", "编辑框34", "照")
        self.service.add_fault("/post/czwj.php", delay_ms=1500, times=1)
        since = self.mark()
        client.click("main", "按钮21")
        self.wait_until_sent("/post/czwj.php", since)

        self.assertFalse(client.get("main", "按钮21")["enabled"])
        with self.assertRaises(common.DriverError):
            client.click("main", "按钮21")
        # Meanwhile the box shows the keyword as sent.
        self.assertEqual(client.text("main", "编辑框34"), "照".encode("utf-8"))
        wait_idle(client)
        self.assertTrue(client.get("main", "按钮21")["enabled"])
        self.assertEqual(client.text("main", "编辑框34"), "照".encode("gbk"))
        self.assertEqual(len(self.sent("/post/czwj.php", since)), 1)


class ChangesTest(FilesTestCase):
    """Creates, changes and deletes folders and files of the demo account on its own stand-in."""

    def test_create_folder_with_chinese_name(self):
        client = self.signed_in_client()
        command = self.open_folder_window(client)
        parent = entries(client, "folder", "组合框1")[-1][1]
        client.set("folder", "编辑框2", "新建资料夹")
        since = self.mark()
        client.send("click", win="folder", ctl="按钮1")
        answer_msgbox(client, "创建成功！")
        self.assertTrue(client.reply(command, timeout=WAIT_S)["ok"])
        wait_idle(client)

        self.assertEqual([r.body for r in self.sent("/post/cjml.php", since)],
                         [b"fwmm=" + "新建资料夹".encode("utf-8") + b"&ejml=%d" % parent])
        self.assertNotIn("folder", common.window_names(client))
        self.assertIn("新建资料夹", [name for name, _ in entries(client, "main", "列表框2")])

    def test_create_answer_judged_by_its_length(self):
        client = self.signed_in_client()
        window = self.open_folder_window(client)
        client.set("folder", "编辑框2", "长度")
        # Line breaks do not count: two bytes besides them fail and keep the window open.
        for answer in (b"", b"\r\n1", b"1\r\n2\r\n"):
            with self.subTest(answer=answer):
                self.service.add_fault("/post/cjml.php", body=answer, times=1)
                click = client.send("click", win="folder", ctl="按钮1")
                answer_msgbox(client, "创建失败！")
                self.assertTrue(client.reply(click, timeout=WAIT_S)["ok"])
                self.assertIn("folder", common.window_names(client))
        # Three bytes are a success, whatever they say: the window closes.
        self.service.add_fault("/post/cjml.php", body=b"a\r\nbc", times=1)
        client.send("click", win="folder", ctl="按钮1")
        answer_msgbox(client, "创建成功！")
        self.assertTrue(client.reply(window, timeout=WAIT_S)["ok"])
        wait_idle(client)
        self.assertNotIn("folder", common.window_names(client))

    def test_modify_checks_in_order_then_changes_the_folder(self):
        client = self.signed_in_client()
        first = self.make_folder(client, "改名甲")
        second = self.make_folder(client, "改名乙")
        command = self.open_folder_window(client)
        choices = [entry[1] for entry in entries(client, "folder", "组合框1")]

        def modify(expected):
            click = client.send("click", win="folder", ctl="按钮5")
            answer_msgbox(client, expected)
            self.assertTrue(client.reply(click, timeout=WAIT_S)["ok"])

        since = self.mark()
        # The window opens on its last folder with no parent chooser entries and no new name.
        modify("新目录名不能为空！")
        client.set("folder", "编辑框3", "改名丙")
        modify("请选择一个目录级别")
        # The default folder, whatever the other fields hold.
        self.pick(client, "folder", "组合框1", 0)
        client.set("folder", "编辑框3", "")
        modify("无法修改默认目录！")
        self.assertEqual(self.sent("/post/sz5.php", since), [])

        # A folder made after the window was filled shifts the parent list by one, so the
        # chosen folder stays among its own parent candidates: choosing it is refused.
        self.make_folder(client, "改名前置", parent=101)
        self.pick(client, "folder", "组合框1", choices.index(first))
        parents = [entry[1] for entry in entries(client, "folder", "组合框2")]
        self.assertIn(first, parents)
        client.select("folder", "组合框2", parents.index(first))
        modify("子目录不能是自己！")
        self.assertEqual(self.sent("/post/sz5.php", since), [])

        # A new name and parent go out as UTF-8; the lists are not reloaded.
        client.set("folder", "编辑框3", "改名丙")
        client.select("folder", "组合框2", parents.index(second))
        modify("修改成功！")
        [change] = self.sent("/post/sz5.php", since)
        self.assertEqual(change.target.decode(),
                         f"/post/sz5.php?pid={account_key(client)}&mlid={first}")
        self.assertEqual(change.body, "btn2=改名丙&btn1=".encode("utf-8") + b"%d" % second)
        folder = next(f for f in self.service.state(account="demo")["member"]["folders"]
                      if f["id"] == first)
        self.assertEqual((folder["name"], folder["parent_id"]), ("改名丙", second))
        self.assertIn("改名甲", [name for name, _ in entries(client, "folder", "组合框1")])

        # A refusal of the service.
        self.service.add_fault("/post/sz5.php", body=b"0", times=1)
        modify("修改失败！")
        client.close("folder")
        self.assertTrue(client.reply(command, timeout=WAIT_S)["ok"])

    def test_delete_folder_from_list(self):
        client = self.signed_in_client()
        parent = self.make_folder(client, "删除父")
        child = self.make_folder(client, "删除子", parent=parent)
        since = self.mark()

        # Declined: nothing sent.
        self.select_folder(client, child)
        self.menu_with_box(client, "目录", "删除文件夹", ("是否删除该文件夹？", "no"))
        # The default folder is refused by the client.
        self.select_folder(client, 0)
        self.menu_with_box(client, "目录", "删除文件夹", ("是否删除该文件夹？", "yes"),
                           ("无法删除默认目录！", "ok"))
        self.assertEqual(self.sent("/post/scml.php", since), [])

        # A folder with a sub-folder is refused by the service.
        self.select_folder(client, parent)
        self.menu_with_box(client, "目录", "删除文件夹", ("是否删除该文件夹？", "yes"),
                           ("该目录存在子目录，无法删除！", "ok"))
        self.assertIn(parent, [entry[1] for entry in entries(client, "main", "列表框2")])

        # Deleted: the list is reloaded before the box.
        self.select_folder(client, child)
        self.menu_with_box(client, "目录", "删除文件夹", ("是否删除该文件夹？", "yes"),
                           ("删除成功！", "ok"))
        self.assertEqual([r.target.decode() for r in self.sent("/post/scml.php", since)],
                         [f"/post/scml.php?pid={parent}&zh={account_key(client)}",
                          f"/post/scml.php?pid={child}&zh={account_key(client)}"])
        self.assertEqual(self.sent("/post/scml.php", since)[-1].body, b"vipjhm=%d" % child)
        self.assertNotIn(child, [entry[1] for entry in entries(client, "main", "列表框2")])

    def test_delete_folder_from_window(self):
        client = self.signed_in_client()
        doomed = self.make_folder(client, "窗口删除")
        command = self.open_folder_window(client)
        choices = [entry[1] for entry in entries(client, "folder", "组合框1")]

        self.pick(client, "folder", "组合框1", 0)
        click = client.send("click", win="folder", ctl="按钮3")
        answer_msgbox(client, "无法删除默认目录！")
        client.reply(click, timeout=WAIT_S)

        self.pick(client, "folder", "组合框1", choices.index(doomed))
        click = client.send("click", win="folder", ctl="按钮3")
        answer_msgbox(client, "删除成功！")
        client.reply(click, timeout=WAIT_S)
        # The window is filled again: the folder is gone, the last one chosen, all parents.
        refilled = entries(client, "folder", "组合框1")
        self.assertNotIn(doomed, [entry[1] for entry in refilled])
        self.assertEqual(selection(client, "folder", "组合框1"), len(refilled) - 1)
        self.assertEqual(entries(client, "folder", "组合框2"), refilled)
        self.assertEqual(text(client, "folder", "标签2"), str(refilled[-1][1]))
        client.close("folder")
        self.assertTrue(client.reply(command, timeout=WAIT_S)["ok"])

    def test_delete_file_reloads_the_folder(self):
        client = self.signed_in_client()
        folder = self.make_folder(client, "删文件")
        kept = self.put_file(client, folder, "留下.txt")
        doomed = self.put_file(client, folder, "删掉.txt")
        self.select_folder(client, folder)
        self.assertEqual(entries(client, "main", "列表框3"), [("留下.txt", kept), ("删掉.txt", doomed)])

        since = self.mark()
        self.pick(client, "main", "列表框3", 1)
        self.menu_with_box(client, "菜单", "删除选中文件", ("是否删除？", "no"))
        # A refusal shows nothing.
        self.service.add_fault("/post/scwj.php", body=b"0", times=1)
        self.menu_with_box(client, "菜单", "删除选中文件", ("是否删除？", "yes"))
        self.assertEqual(len(self.sent("/post/scwj.php", since)), 1)
        self.assertEqual(self.sent("/wdwj.php", since), [])

        self.menu_with_box(client, "菜单", "删除选中文件", ("是否删除？", "yes"), ("删除成功！", "ok"))
        deletion = self.sent("/post/scwj.php", since)[-1]
        self.assertEqual(deletion.target.decode(),
                         f"/post/scwj.php?pid={doomed}&zh={account_key(client)}")
        self.assertEqual(deletion.body, b"vipjhm=%d" % doomed)
        self.assertEqual(self.targets("/wdwj.php", since),
                         [f"/wdwj.php?pid={member_id(client)}&ml={folder}"])
        self.assertEqual(entries(client, "main", "列表框3"), [("留下.txt", kept)])


if __name__ == "__main__":
    import unittest

    unittest.main()
