"""The stand-in's scripts, called with plain HTTP and FTP as the client calls them, and their
answers read with the client's own patterns and markers (client_view)."""

import ftplib
import hashlib
import html
import io
import itertools
import re
import unittest
import urllib.parse

import client_view as view
from client_view import gbk
from standin import Standin

SERVICE = None
_names = itertools.count(1)


def setUpModule():
    global SERVICE
    SERVICE = Standin()
    SERVICE.start()


def tearDownModule():
    SERVICE.stop()


def wire(text) -> bytes:
    """A URL part as the client puts it on the wire: raw bytes, with bytes >= 0x80, blanks and
    control bytes percent-encoded."""
    raw = gbk(text) if isinstance(text, str) else text
    return b"".join(b"%%%02X" % byte if byte <= 0x20 or byte >= 0x7F else bytes([byte])
                    for byte in raw)


def sign_in(account: str, password: bytes, headers=()):
    """(member id, key, answer) of a csx.php sign-in, account in UTF-8, password as given."""
    answer = SERVICE.post("/csx.php", b"zh=" + account.encode() + b"&mm=" + password,
                          headers=headers)
    body = view.no_crlf(answer.body)
    member_id, _, key = body.decode("latin-1").partition("x")
    return member_id, key, answer


def new_member(password="pw123456"):
    """A freshly registered and signed-in account: (account, member id, key)."""
    account = f"成员{next(_names)}"
    answer = SERVICE.post("/zc.php", b"zh1=" + account.encode() + b"&mm1=" + gbk(password) +
                          b"&cfmm1=" + gbk(password) + b"&xcfmm1=1")
    assert answer.body, "registration failed"
    member_id, key, _ = sign_in(account, gbk(password))
    return account, member_id, key


def cookie_of(answer) -> bytes:
    return b"Cookie: " + answer.headers["set-cookie"].split(b";")[0]


def state(account):
    return SERVICE.state(account)["member"]


def ftp_store(remote_name: bytes, data: bytes, user=None, password=None):
    """Uploads like the client: raw name bytes (GBK) into /web/."""
    with ftplib.FTP(timeout=30, encoding="latin-1") as ftp:
        ftp.connect(SERVICE.host, SERVICE.port("ftp"))
        ftp.login(user or SERVICE.ftp_user, password or SERVICE.ftp_password)
        ftp.storbinary("STOR " + (b"/web/" + remote_name).decode("latin-1"), io.BytesIO(data))


def register_upload(name_bytes: bytes, key: str, folder: int):
    target = b"/tjwj.php?wjdl=" + wire(name_bytes) + f"&bsm={key}&mlid={folder}".encode()
    return SERVICE.get(target).body


def has_upload_marker(answer: bytes) -> bool:
    return b"INSERT INTO `wenjian`" in answer


class SignInTest(unittest.TestCase):
    def test_sign_in_answers_member_id_x_key_and_sets_a_cookie(self):
        member_id, key, answer = sign_in("demo", b"demo123")
        self.assertRegex(answer.body, rb"^\d+x[0-9a-f]+$")
        self.assertEqual(int(member_id), state("demo")["id"])
        self.assertTrue(answer.headers["set-cookie"].startswith(b"cvsid="))

    def test_refusals_answer_at_most_three_bytes(self):
        cases = {
            "wrong password": b"zh=demo&mm=demo124",
            "unknown account": b"zh=nobody&mm=demo123",
            "account not in UTF-8": b"zh=" + gbk("张三") + b"&mm=x",
            "no password": b"zh=demo",
            "empty body": b"",
            "password cut at an ampersand": b"zh=demo&mm=demo&123",
        }
        for name, body in cases.items():
            with self.subTest(name):
                answer = SERVICE.post("/csx.php", body).body
                self.assertLessEqual(len(view.no_crlf(answer)), 3, answer)

    def test_password_is_compared_as_the_gbk_bytes_sent(self):
        account, _, _ = new_member(password="密码12")
        self.assertTrue(sign_in(account, gbk("密码12"))[1])
        self.assertFalse(sign_in(account, "密码12".encode("utf-8"))[1])

    def test_sign_in_from_another_session_displaces_the_first(self):
        account, _, first_key = new_member()
        page = SERVICE.get(f"/sc/index1.php?zh={first_key}").body
        self.assertEqual(view.watchdog_token(page), first_key.encode())

        _, second_key, _ = sign_in(account, b"pw123456")  # no cookie: another computer
        self.assertNotEqual(second_key, first_key)
        displaced = SERVICE.get(f"/sc/index1.php?zh={first_key}").body
        self.assertEqual(view.watchdog_token(displaced), view.DISPLACED_TOKEN)
        self.assertNotIn(b"sxwj.php?zh=", displaced)
        page = SERVICE.get(f"/sc/index1.php?zh={second_key}").body
        self.assertEqual(view.watchdog_token(page), second_key.encode())

    def test_signing_in_again_from_the_same_session_keeps_the_key(self):
        account, _, _ = new_member()
        _, key, answer = sign_in(account, b"pw123456")
        _, again, _ = sign_in(account, b"pw123456", headers=[cookie_of(answer)])
        self.assertEqual(again, key)
        page = SERVICE.get(f"/sc/index1.php?zh={key}").body
        self.assertEqual(view.watchdog_token(page), key.encode())

    def test_displacement_by_the_control_address(self):
        account, _, key = new_member()
        result = SERVICE.displace(account=account)
        self.assertEqual(result["displaced"], [key])
        page = SERVICE.get(f"/sc/index1.php?zh={key}").body
        self.assertEqual(view.watchdog_token(page), view.DISPLACED_TOKEN)

    def test_watchdog_never_reads_displaced_for_keys_it_does_not_know(self):
        for target in ("/sc/index1.php?zh=0123456789abcdef", "/sc/index1.php", "/sc/index1.php?zh="):
            with self.subTest(target):
                self.assertNotEqual(view.watchdog_token(SERVICE.get(target).body),
                                    view.DISPLACED_TOKEN)


class QqSignInTest(unittest.TestCase):
    def qq_fields(self, cookie=None):
        answer = SERVICE.get("/qdlxx.php", headers=[cookie] if cookie else [])
        return answer, view.no_crlf(answer.body).split(b"|") if answer.body else []

    def test_authorising_on_the_qq_page_answers_that_browser_session(self):
        page = SERVICE.get("/QQ/example/oauth/index.php")
        cookie = cookie_of(page)
        self.assertEqual(self.qq_fields(cookie)[1], [])
        SERVICE.get("/QQ/example/oauth/index.php?act=authorise", headers=[cookie])

        key, name, member_id, password = self.qq_fields(cookie)[1]
        self.assertEqual(name, gbk("QQ用户"))
        self.assertEqual(int(member_id), state("QQ用户")["id"])
        _, other = self.qq_fields()
        self.assertEqual(other, [], "another session must not get the answer")
        # The client then signs in through csx.php with these fields, in the same session.
        signed_id, signed_key, _ = sign_in(name.decode("gbk"), password, headers=[cookie])
        self.assertEqual((signed_id, signed_key), (member_id.decode(), key.decode()))

    def test_control_address_authorises_sessions_that_asked(self):
        answer, fields = self.qq_fields()
        self.assertEqual(fields, [])
        self.assertGreaterEqual(SERVICE.authorise_qq()["authorised"], 1)
        self.assertEqual(len(self.qq_fields(cookie_of(answer))[1]), 4)

    def test_authorising_with_nobody_waiting_answers_the_next_session_at_once(self):
        for _ in range(2):  # the first call may only clear sessions left by other tests
            if SERVICE.authorise_qq(account="demo")["armed"]:
                break
        _, fields = self.qq_fields()
        self.assertEqual(fields[1], b"demo")


class RegistrationTest(unittest.TestCase):
    def register(self, account: bytes, password: bytes, again: bytes, headers=()):
        body = b"zh1=" + account + b"&mm1=" + password + b"&cfmm1=" + again + b"&xcfmm1=1"
        return SERVICE.post("/zc.php", body, headers=headers).body

    def test_success_is_any_answer_and_failure_an_empty_one(self):
        account = f"注册{next(_names)}".encode()
        password = gbk("口令")
        self.assertTrue(self.register(account, password, password))
        cases = {
            "account taken": (account, password, password),
            "passwords differ": (b"other1", password, gbk("口令2")),
            "empty password": (b"other2", b"", b""),
            "account not UTF-8": (gbk("张三"), password, password),
            "account with a bar": (b"a|b", password, password),
            "blank account": (b"   ", password, password),
        }
        for name, fields in cases.items():
            with self.subTest(name):
                self.assertEqual(self.register(*fields), b"")
        self.assertTrue(sign_in(account.decode(), password)[1])

    def test_registration_after_the_invite_page_counts_the_invite(self):
        demo = state("demo")
        page = SERVICE.get(f"/zhuce.php?yq={demo['id']}")
        self.assertIn(b"demo", page.body)
        account = f"受邀{next(_names)}".encode()
        self.assertTrue(self.register(account, b"pw", b"pw", headers=[cookie_of(page)]))
        self.assertEqual(state(account.decode())["invited_by"], demo["id"])
        self.assertEqual(state("demo")["invites"], demo["invites"] + 1)
        self.assertEqual(SERVICE.get("/zhuce.php?yq=1").status, 404)

    def test_password_recovery_with_the_security_answer(self):
        account, _, key = new_member()
        SERVICE.post(f"/post/mb.php?pid={key}", "dan=小学校名&wenti=实验小学".encode())
        def browser_form(answer):  # the page is GBK, so a browser encodes its form in GBK
            fields = {"zh": account, "daan": answer, "xmm": "新口令"}
            return urllib.parse.urlencode(fields, encoding="gbk").encode()

        SERVICE.post("/zhaohui.php", browser_form("错误"))
        self.assertTrue(sign_in(account, b"pw123456")[1])
        SERVICE.post("/zhaohui.php", browser_form("实验小学"))
        self.assertFalse(sign_in(account, b"pw123456")[1])
        self.assertTrue(sign_in(account, gbk("新口令"))[1])


class VersionAndNoticeTest(unittest.TestCase):
    def tearDown(self):
        SERVICE.set_version(version="55", state="normal")

    def test_version_file_as_the_update_check_splits_it(self):
        version, address = SERVICE.get("/ge.txt").body.split(b"|")
        self.assertEqual(version, b"55")
        self.assertEqual(SERVICE.get(address.decode().replace(SERVICE.service_url, "/")).status, 200)
        SERVICE.set_version(version="56", address="http://127.0.0.1/new")
        self.assertEqual(SERVICE.get("/ge.txt").body, b"56|http://127.0.0.1/new")

    def test_version_file_can_be_emptied_or_made_unreachable(self):
        SERVICE.set_version(state="empty")
        self.assertEqual(SERVICE.get("/ge.txt").body, b"")
        SERVICE.set_version(state="unreachable")
        self.assertEqual(SERVICE.get("/ge.txt").status, 0, "no answer at all")
        SERVICE.set_version(state="normal")
        self.assertTrue(SERVICE.get("/ge.txt").body.startswith(b"55|"))

    def test_visit_notices_are_counted(self):
        before = SERVICE.state()["visits"]
        SERVICE.get("/guanli.php?pid=1")
        SERVICE.get("/guanli.php?pid=1")
        self.assertEqual(SERVICE.state()["visits"], before + 2)

    def test_announcements_lie_between_the_block_markers(self):
        block = view.text_between(SERVICE.get("/guanli.php").body, view.ANNOUNCEMENTS_START,
                                  view.ANNOUNCEMENTS_END)
        for title in ("网盘正式上线", "提现说明", "系统维护通知"):
            self.assertIn(gbk(title), block)


class FileListTest(unittest.TestCase):
    def setUp(self):
        self.demo = state("demo")

    def listing(self, query: str):
        return view.file_list(SERVICE.get(f"/wdwj.php?pid={self.demo['id']}{query}").body)

    def test_ten_files_a_page_pages_counted_from_zero(self):
        files = [(gbk(html.escape(f["name"], quote=False)), f["id"])
                 for f in self.demo["files"] if f["folder_id"] == 0]
        self.assertEqual(len(files), 12)
        self.assertEqual(self.listing(""), (2, files[:10]))
        self.assertEqual(self.listing("&ml=0&yms=0"), (2, files[:10]))
        self.assertEqual(self.listing("&ml=0&yms=1"), (2, files[10:]))

    def test_page_numbers_as_the_client_may_send_them(self):
        for yms, first_page in (("abc", True), ("-1", True), ("", True), ("7", False)):
            with self.subTest(yms=yms):
                pages, entries = self.listing(f"&ml=0&yms={yms}")
                self.assertEqual(pages, 2)
                self.assertEqual(len(entries), 10 if first_page else 0)

    def test_names_keep_blanks_and_show_entities_undecoded(self):
        music = next(f for f in self.demo["folders"] if f["name"] == "Music Live")
        self.assertEqual(self.listing(f"&ml={music['id']}")[1][0][0], gbk("歌曲 01.mp3"))
        names = [name for name, _ in self.listing("")[1]]
        self.assertIn(gbk("报表&amp;统计.xls"), names)

    def test_unknown_member_or_someone_elses_folder_lists_nothing(self):
        other_folder = state("tester")["folders"][0]["id"]
        for target in (f"/wdwj.php?pid={self.demo['id']}&ml={other_folder}", "/wdwj.php?pid=1",
                       "/wdwj.php"):
            with self.subTest(target):
                self.assertEqual(view.file_list(SERVICE.get(target).body), (0, []))


class FolderTest(unittest.TestCase):
    def setUp(self):
        self.account, self.member_id, self.key = new_member()

    def create(self, name: bytes, parent: int) -> bytes:
        return SERVICE.post(f"/post/cjml.php?zh={self.key}",
                            b"fwmm=" + name + b"&ejml=" + str(parent).encode()).body

    def folder_id(self, name: str) -> int:
        return next(f["id"] for f in state(self.account)["folders"] if f["name"] == name)

    def folders(self, host="service"):
        query = "&ml=0" if host == "folder" else ""
        return view.folder_entries(SERVICE.get(f"/sc/index.php?zh={self.key}{query}", host=host).body)

    def change(self, folder: int, body: str) -> bytes:
        return SERVICE.post(f"/post/sz5.php?pid={self.key}&mlid={folder}", body.encode()).body

    def test_folder_pages_list_the_default_folder_then_the_tree(self):
        self.assertEqual(self.folders(), [(gbk("默认文件夹"), 0)])
        self.create("年度 资料".encode(), 0)
        top = self.folder_id("年度 资料")
        self.create(b"B", 0)
        self.create("子目录".encode(), top)
        expected = [(gbk("默认文件夹"), 0), (gbk("年度 资料"), top),
                    (gbk("子目录"), self.folder_id("子目录")), (b"B", self.folder_id("B"))]
        self.assertEqual(self.folders(), expected)
        self.assertEqual(self.folders(host="folder"), expected)

    def test_create_answers_more_than_two_bytes_only_on_success(self):
        self.assertGreater(len(view.no_crlf(self.create("新建文件夹".encode(), 0))), 2)
        cases = {
            "empty name": (b"", 0),
            "name not UTF-8": (gbk("文件夹"), 0),
            "someone else's parent": (b"x", state("demo")["folders"][0]["id"]),
            "unknown parent": (b"x", 999999),
        }
        for name, (folder_name, parent) in cases.items():
            with self.subTest(name):
                self.assertLessEqual(len(view.no_crlf(self.create(folder_name, parent))), 2)
        self.assertEqual(len(state(self.account)["folders"]), 1)

    def test_markup_in_a_name_cannot_break_the_folder_rows(self):
        self.create('x</a><b>"y"'.encode(), 0)
        folder = self.folder_id('x</a><b>"y"')
        self.assertEqual(self.folders()[1], (b'x&lt;/a&gt;&lt;b&gt;"y"', folder))

    def test_details_page_selects_the_parent(self):
        self.create(b"top", 0)
        top = self.folder_id("top")
        self.create(b"child", top)
        child = self.folder_id("child")
        for folder, parent in ((child, str(top)), (top, "0"), (0, "")):
            with self.subTest(folder=folder):
                page = SERVICE.get(f"/mlsx.php?pid={folder}&zh={self.key}").body
                self.assertEqual(view.text_between(page, b'<option selected value="', b'"'),
                                 parent.encode())

    def test_change_renames_and_moves_but_never_into_its_own_subtree(self):
        self.create(b"top", 0)
        top = self.folder_id("top")
        self.create(b"child", top)
        child = self.folder_id("child")
        self.assertIn(b"1", self.change(child, "btn2=改名&btn1=0"))
        self.assertIn((gbk("改名"), child), self.folders())
        self.assertIn(b"1", self.change(child, f"btn2=改名&btn1={top}"))
        refused = {
            "under itself": (top, f"btn2=top&btn1={top}"),
            "under its sub-folder": (top, f"btn2=top&btn1={child}"),
            "the default folder": (0, "btn2=x&btn1=0"),
            "someone else's folder": (state("demo")["folders"][0]["id"], "btn2=x&btn1=0"),
            "empty name": (child, f"btn2=&btn1={top}"),
        }
        for name, (folder, body) in refused.items():
            with self.subTest(name):
                self.assertNotIn(b"1", self.change(folder, body))
        self.assertEqual({(f["name"], f["parent_id"]) for f in state(self.account)["folders"]},
                         {("top", 0), ("改名", top)})

    def test_delete_refuses_folders_with_sub_folders_and_takes_the_files_along(self):
        self.create(b"top", 0)
        top = self.folder_id("top")
        self.create(b"child", top)
        child = self.folder_id("child")
        body, headers = multipart([(b"f.txt", b"data")])
        SERVICE.post(f"/sc/index2.php?zh={self.key}&ml={child}", body, host="folder",
                     headers=headers)
        file_id = state(self.account)["files"][0]["id"]
        delete = lambda folder: SERVICE.post(  # noqa: E731
            f"/post/scml.php?pid={folder}&zh={self.key}", f"vipjhm={folder}".encode()).body
        self.assertNotIn(b"1", delete(top))
        self.assertNotIn(b"1", delete(0))
        self.assertIn(b"1", delete(child))
        self.assertEqual(SERVICE.get(f"/ym.php?pid={file_id}").status, 404)
        self.assertEqual(SERVICE.get(f"/zalei/yunxz1.php?pid={file_id}", host="download").status, 404)
        self.assertIn(b"1", delete(top))
        self.assertEqual(state(self.account)["folders"], [])


def multipart(files):
    """(body, headers) of a browser's multipart form with these (file name bytes, data)."""
    boundary = b"----formboundary7MA4YWxk"
    parts = [b"--" + boundary + b'\r\nContent-Disposition: form-data; name="wenjian"; filename="'
             + name + b'"\r\nContent-Type: application/octet-stream\r\n\r\n' + data + b"\r\n"
             for name, data in files]
    body = b"".join(parts) + b"--" + boundary + b"--\r\n"
    return body, [b"Content-Type: multipart/form-data; boundary=" + boundary]


class FilePageAndDownloadTest(unittest.TestCase):
    def setUp(self):
        self.file = next(f for f in state("demo")["files"] if f["name"] == "数据备份.zip")
        self.url = f"/zalei/yunxz1.php?pid={self.file['id']}"

    def download(self, *headers):
        return SERVICE.get(self.url, host="download", headers=headers)

    def test_file_page_describes_what_the_download_host_serves(self):
        page = view.file_page(SERVICE.get(f"/ym.php?pid={self.file['id']}").body)
        content = self.download().body
        self.assertEqual(page, {"title": gbk("数据备份.zip"), "save_name": gbk("数据备份.zip"),
                                "size": gbk("：150.0 KB"),
                                "md5": hashlib.md5(content).hexdigest().encode()})
        self.assertEqual(len(content), 153600)

    def test_byte_ranges(self):
        whole = self.download().body
        size = len(whole)
        cases = [  # Range header, status, Content-Range, expected bytes
            ("bytes=100-", 206, f"bytes 100-{size - 1}/{size}", whole[100:]),
            ("bytes=0-0", 206, f"bytes 0-0/{size}", whole[:1]),
            ("bytes=10-19", 206, f"bytes 10-19/{size}", whole[10:20]),
            ("bytes=-10", 206, f"bytes {size - 10}-{size - 1}/{size}", whole[-10:]),
            (f"bytes=100-{size * 2}", 206, f"bytes 100-{size - 1}/{size}", whole[100:]),
            (f"bytes={size}-", 416, f"bytes */{size}", b""),
            ("bytes=20-10", 416, f"bytes */{size}", b""),
            ("bytes=0-1,5-6", 200, None, whole),
            ("items=0-1", 200, None, whole),
        ]
        for header, status, content_range, expected in cases:
            with self.subTest(header):
                answer = self.download(f"Range: {header}")
                self.assertEqual(answer.status, status)
                self.assertEqual(answer.headers.get("content-range"),
                                 content_range.encode() if content_range else None)
                self.assertEqual(answer.body, expected)
                self.assertEqual(int(answer.headers["content-length"]), len(expected))

    def test_download_names_the_file_and_counts_whole_downloads_only(self):
        before = self.file["downloads"]
        answer = self.download()
        self.download("Range: bytes=500-")
        disposition = answer.headers["content-disposition"]
        self.assertIn(b'filename="' + gbk("数据备份.zip") + b'"', disposition)
        self.assertIn(b"filename*=UTF-8''%E6%95%B0%E6%8D%AE%E5%A4%87%E4%BB%BD.zip", disposition)
        after = next(f for f in state("demo")["files"] if f["id"] == self.file["id"])
        self.assertEqual(after["downloads"], before + 1)

    def test_unknown_files(self):
        self.assertEqual(SERVICE.get("/zalei/yunxz1.php?pid=1", host="download").status, 404)
        page = SERVICE.get("/ym.php?pid=1")
        self.assertEqual(page.status, 404)
        self.assertNotRegex(view.file_page(page.body)["md5"], rb"^[0-9a-f]{32}$")


class SearchTest(unittest.TestCase):
    def search(self, keyword: bytes):
        return view.search_hits(SERVICE.post("/post/czwj.php", b"gjc=" + keyword).body)

    def test_hits_as_the_client_reads_them(self):
        demo_files = {f["name"]: f["id"] for f in state("demo")["files"]}
        self.assertEqual(self.search(b"PHOTO"), [(b"photo 01.jpg", demo_files["photo 01.jpg"])])
        hits = dict(self.search("文件".encode()))
        self.assertEqual(hits[gbk("最后一个文件.txt")], demo_files["最后一个文件.txt"])
        self.assertIn(gbk("qq文件.txt"), hits, "files of every member are searched")
        self.assertEqual(self.search("没有这种文件".encode()), [])

    def test_pages_stay_convertible_to_gbk(self):
        _, _, key = new_member()
        body, headers = multipart([("表情😀 名.txt".encode(), b"x")])
        SERVICE.post(f"/sc/index2.php?zh={key}&ml=0", body, host="folder", headers=headers)
        hits = self.search("表情".encode())
        self.assertEqual(len(hits), 1)
        self.assertEqual(hits[0][0], gbk("表情&#128512; 名.txt"))
        self.assertEqual(self.search(gbk("文件")), [], "a keyword that is not UTF-8 finds nothing")


class UploadTest(unittest.TestCase):
    def setUp(self):
        self.account, self.member_id, self.key = new_member()

    def listed(self, folder=0):
        page = SERVICE.get(f"/wdwj.php?pid={self.member_id}&ml={folder}").body
        return [name for name, _ in view.file_list(page)[1]]

    def test_ftp_upload_then_registration_files_it(self):
        data = b"\x00\x01 upload bytes \xff" * 1000
        ftp_store(gbk("报告 第1版.rar"), data)
        self.assertTrue(has_upload_marker(register_upload(gbk("报告 第1版.rar"), self.key, 0)))
        self.assertEqual(self.listed(), [gbk("报告 第1版.rar")])
        filed = state(self.account)["files"][0]
        self.assertEqual(SERVICE.get(f"/zalei/yunxz1.php?pid={filed['id']}", host="download").body,
                         data)
        self.assertEqual(SERVICE.state()["inbox"], [], "the inbox keeps nothing filed")
        self.assertFalse(has_upload_marker(register_upload(gbk("报告 第1版.rar"), self.key, 0)),
                         "a filed upload cannot be registered twice")

    def test_registration_in_utf8_finds_the_gbk_upload(self):
        ftp_store(gbk("照片.jpg"), b"jpeg")
        self.assertTrue(has_upload_marker(register_upload("照片.jpg".encode(), self.key, 0)))
        self.assertEqual(self.listed(), [gbk("照片.jpg")])

    def test_names_with_a_percent_sign_as_the_client_sends_them(self):
        for name in (b"100%41.txt", b"50%.txt"):  # the client does not escape "%"
            with self.subTest(name=name):
                ftp_store(name, b"%")
                self.assertTrue(has_upload_marker(register_upload(name, self.key, 0)))
        self.assertEqual(self.listed(), [b"100%41.txt", b"50%.txt"])

    def test_registration_refusals_never_carry_the_marker(self):
        ftp_store(b"waiting.txt", b"w")
        demo_folder = state("demo")["folders"][0]["id"]
        cases = {
            "no such upload": (b"missing.txt", self.key, 0),
            "unknown key": (b"waiting.txt", "0123456789abcdef", 0),
            "someone else's folder": (b"waiting.txt", self.key, demo_folder),
            "a path, not a name": (b"../ftp/web/waiting.txt", self.key, 0),
        }
        for name, args in cases.items():
            with self.subTest(name):
                self.assertFalse(has_upload_marker(register_upload(*args)))
        self.assertTrue(has_upload_marker(register_upload(b"waiting.txt", self.key, 0)))

    def test_ftp_takes_the_preset_account_and_stores_in_web_only(self):
        with self.assertRaises(ftplib.error_perm):
            ftp_store(b"x.txt", b"x", password="wrong")
        with ftplib.FTP(timeout=30) as ftp:
            ftp.connect(SERVICE.host, SERVICE.port("ftp"))
            ftp.login(SERVICE.ftp_user, SERVICE.ftp_password)
            with self.assertRaises(ftplib.error_perm):
                ftp.storbinary("STOR /outside.txt", io.BytesIO(b"x"))

    def test_browser_upload_page_files_into_its_folder(self):
        SERVICE.post(f"/post/cjml.php?zh={self.key}", "fwmm=上传&ejml=0".encode())
        folder = state(self.account)["folders"][0]["id"]
        form = SERVICE.get(f"/sc/index2.php?zh={self.key}&ml={folder}", host="folder").body
        self.assertIn(b'enctype="multipart/form-data"', form)
        body, headers = multipart([("照片 01.jpg".encode(), b"\r\n--not a boundary\r\n"),
                                   (b"C:\\Users\\me\\notes.txt", b"")])
        SERVICE.post(f"/sc/index2.php?zh={self.key}&ml={folder}", body, host="folder",
                     headers=headers)
        self.assertEqual(self.listed(folder), [gbk("照片 01.jpg"), b"notes.txt"])
        first = state(self.account)["files"][0]
        self.assertEqual(first["md5"], hashlib.md5(b"\r\n--not a boundary\r\n").hexdigest())

    def test_file_deletion(self):
        ftp_store(b"gone.txt", b"g")
        register_upload(b"gone.txt", self.key, 0)
        file_id = state(self.account)["files"][0]["id"]
        delete = lambda key, file: SERVICE.post(  # noqa: E731
            f"/post/scwj.php?pid={file}&zh={key}", f"vipjhm={file}".encode()).body
        demo_key = sign_in("demo", b"demo123")[1]
        self.assertNotIn(b"1", delete(demo_key, file_id), "only the owner deletes")
        self.assertNotIn(b"1", delete(self.key, -1))
        self.assertIn(b"1", delete(self.key, file_id))
        self.assertEqual(self.listed(), [])


class AccountPagesTest(unittest.TestCase):
    SETTINGS_MARKERS = {
        "forced": 'id="btn3qzsf" style="width:325px;">', "earning": 'id="btn3" style="width:325px;">',
        "enhanced": 'id="qxbtn2" style="width:325px;">', "name line": '<p id="xdan4">',
        "name": 'id="xbtn2" style="width:325px;">', "count line": '<p id="dan4">',
        "count": 'id="btn2" style="width:325px;">',
    }

    def setUp(self):
        self.account, self.member_id, self.key = new_member()

    def page(self, script, key=None) -> bytes:
        return view.as_gbk(SERVICE.get(f"/get/{script}?pid={key or self.key}").body)

    def settings(self) -> dict:
        page = self.page("sz.php")
        read = {name: view.text_between(page, gbk(marker), b"<").decode("gbk")
                for name, marker in self.SETTINGS_MARKERS.items()}
        read["mode"] = view.int_value(view.text_between(page, b"selected [", b"]"))
        read["password"] = view.text_between(page, b'id="fwmm" value="', b'"').decode("gbk")
        read["notice"] = view.text_between(page, b'id="body" cols="60" rows="10">', b"<").decode("gbk")
        return read

    def post(self, target, body: str) -> bytes:
        return SERVICE.post(f"/post/{target}", body.encode()).body

    def test_profile_page_as_the_labels_are_built(self):
        page = self.page("cs1.php", key=sign_in("demo", b"demo123")[1])
        between = lambda start, end: view.text_between(page, gbk(start), gbk(end)).decode("gbk")  # noqa: E731
        self.assertIn(gbk("当前开启了网赚模式"), page)
        self.assertIn(gbk("网赚模式→切换到一般"), page)
        self.assertEqual([between("总IP数量：", "。"), between("总下载量：", "。"),
                          between("可提现收入：", "。"), between("<br />IP数量", "。"),
                          between("。下载量：", "次"), between("总邀请数量：", "，"),
                          between("人，总IP数量：", "。<br />")],
                         ["12846", "30517", "86.50元", "128", "342", "2", "1530"])

    def test_switches_show_the_new_state_with_the_clients_captions(self):
        cases = [  # script, body, setting read back, caption the client shows after the click
            ("sz1.php", "btn3=0", "earning", "×关闭了网赚模式"),
            ("sz1.php", "btn3=1", "earning", "√开启了网赚模式"),
            ("sz8.php", "btnxa2=0", "forced", "√开启了强制收费模式"),
            ("sz8.php", "btnxa2=1", "forced", "×关闭了强制收费模式"),
            ("sz3.php", "btn2=1", "enhanced", "切换到普通"),
            ("sz3.php", "btn2=0", "enhanced", "切换到加强"),
            ("sz2.php", "btn2=1", "name", "开启"),
            ("sz2.php", "btn2=0", "name", "关闭"),
            ("sz.php", "btn2=1", "count", "开启"),
            ("sz.php", "btn2=0", "count", "关闭"),
        ]
        for script, body, setting, caption in cases:
            with self.subTest(script=script, body=body):
                self.assertEqual(self.post(f"{script}?pid={self.key}", body), b"1")
                self.assertEqual(self.settings()[setting], caption)
        self.post(f"sz2.php?pid={self.key}", "btn2=1")
        self.assertEqual(self.settings()["name line"], "用户名公开：×")
        self.assertNotIn(b"1", self.post(f"sz1.php?pid={self.key}", "btn3=2"))
        self.assertNotIn(b"1", self.post("sz1.php?pid=0123456789abcdef", "btn3=1"))

    def test_earning_mode_shows_on_the_profile_page(self):
        self.post(f"sz1.php?pid={self.key}", "btn3=0")
        self.assertNotIn(gbk("当前开启了网赚模式"), self.page("cs1.php"))
        self.post(f"sz1.php?pid={self.key}", "btn3=1")
        self.post(f"sz3.php?pid={self.key}", "btn2=1")
        self.assertIn(gbk("网赚模式→切换到一般"), self.page("cs1.php"))

    def test_download_mode(self):
        self.assertIn(b"1", SERVICE.get(f"/post/szx.php?zh={self.key}&lx=3").body)
        for refused in ("0", "5", "abc"):
            with self.subTest(lx=refused):
                self.assertNotIn(b"1", SERVICE.get(f"/post/szx.php?zh={self.key}&lx={refused}").body)
        self.assertEqual(self.settings()["mode"], 3)

    def test_security_question_is_set_once(self):
        self.assertIn(gbk("还没有设置，危险！"), self.page("aq.php"))
        self.assertNotIn(b"2", self.post(f"mb.php?pid={self.key}", "dan=问题&wenti="))
        self.assertIn(b"2", self.post(f"mb.php?pid={self.key}", "dan=我的\"宠物\"&wenti=小白"))
        page = self.page("aq.php")
        self.assertNotIn(gbk("还没有设置，危险！"), page)
        self.assertEqual(view.text_between(page, b'id="dan" value="', b'"'), gbk("我的&quot;宠物&quot;"))
        self.assertNotIn(b"2", self.post(f"mb.php?pid={self.key}", "dan=另一个&wenti=答案"))

    def test_password_change(self):
        self.assertNotIn(b"2", self.post(f"xgmm.php?pid={self.key}", "cxdan=新密码&cxwenti=新密"))
        self.assertNotIn(b"2", self.post(f"xgmm.php?pid={self.key}", "cxdan=&cxwenti="))
        self.assertIn(b"2", self.post(f"xgmm.php?pid={self.key}", "cxdan=新密码&cxwenti=新密码"))
        self.assertFalse(sign_in(self.account, b"pw123456")[1])
        self.assertTrue(sign_in(self.account, gbk("新密码"))[1])

    def test_payout_account_is_set_once_and_then_locked(self):
        form = "zfbzh={}&cfzfbzh={}&zfbxm=李四&zfbyx=li@example.com"
        mismatch = self.post(f"tx.php?pid={self.key}", form.format("a@b.cn", "a@c.cn"))
        self.assertNotIn(b"2", mismatch)
        self.assertNotIn(b"3", mismatch)
        self.assertNotIn(gbk("已锁定"), self.page("tx.php"))
        self.assertIn(b"3", self.post(f"tx.php?pid={self.key}", form.format("a@b.cn", "a@b.cn")))
        again = self.post(f"tx.php?pid={self.key}", form.format("x@y.cn", "x@y.cn"))
        self.assertIn(b"2", again)
        self.assertNotIn(b"3", again)
        page = self.page("tx.php")
        self.assertIn(gbk("已锁定"), page)
        self.assertEqual([view.text_between(page, gbk(f'name="{name}" value="'), b'"')
                          for name in ("dlmm", "dlzh", "lxyx")],
                         [b"a@b.cn", gbk("李四"), b"li@example.com"])

    def test_withdrawal_records_and_amount_paid(self):
        page = self.page("tx.php", key=sign_in("demo", b"demo123")[1])
        self.assertEqual(view.text_between(page, gbk("已提现佣金："), b"<br />"), gbk("300.00元"))
        self.assertEqual(view.withdrawal_records(page),
                         [gbk("2024-03-05     100.00元 已支付"), gbk("2024-04-05     120.00元 已支付"),
                          gbk("2024-05-06     80.00元 处理中")])

    def test_notice_and_access_password_round_trip(self):
        notice = "第一行\r\n第二行 <b>粗体</b>"
        self.assertEqual(self.post(f"cz1.php?pid={self.key}", f"body={notice}&fwmm=口令"), b"1")
        read = self.settings()
        self.assertEqual((read["password"], read["notice"]),
                         ("口令", "第一行\r\n第二行 &lt;b&gt;粗体&lt;/b&gt;"))
        self.assertEqual(self.post(f"cz1.php?pid={self.key}", "body=&fwmm="), b"1")
        self.assertEqual((self.settings()["password"], self.settings()["notice"]), ("", ""))

    def test_pages_of_an_unknown_key_carry_no_data(self):
        for script in ("cs1.php", "aq.php", "tx.php", "sz.php"):
            with self.subTest(script):
                page = self.page(script, key="0123456789abcdef")
                self.assertFalse(re.search(gbk("总IP数量|已锁定|selected \\[|还没有设置"), page))


if __name__ == "__main__":
    unittest.main()
