"""The whole client, driven headless, against a service and peers that misbehave on purpose.

Each operation must end as it does for a failed request (or with its message), the window must
keep answering meanwhile, and nothing may be lost, planted or run:

- pages of the stand-in service broken by its fault switch (no answer, a megabyte of an
  opening marker that never closes, bytes that are not GBK or not UTF-8, header lines without
  end, a body shorter than its length, an answer that never comes);
- downloads from hostile_server.py (names that reach out of the folder, a name already taken,
  a transfer reset half-way);
- FTP servers that refuse the login or the file, and a file name that would carry a command;
- things planted where the companion program is written before it is started;
- save names on the companion's file page that reach out of the Desktop folder;
- a version file whose download address is not a web page.
"""

import os
import socket
import stat
import subprocess
import sys
import time
import unittest
from pathlib import Path

import common
from driver import Driver, DriverError

HERE = Path(__file__).resolve().parent
HOSTILE_SERVER = HERE / "hostile_server.py"
COMPANION_BIN = os.environ.get("CORVALE_COMPANION_BIN")
sys.path.insert(0, str(HERE))
from hostile_server import FILE as FILE_BYTES  # noqa: E402  the file the download cases serve
FTP_SERVER = common.REPO_ROOT / "tests" / "transfer" / "ftp_server.py"
PYTHON = "/usr/bin/python3"
START_TIMEOUT_S = 20
SECURITY_PAGE = 4  # the tab page "帐号安全" of 选择夹1

# The engine gives up on a server that stops sending after 30 seconds; a list load that gets
# no answer must be over well within this.
SILENT_LOAD_LIMIT_MS = 60000


class Peer:
    """A helper server (a Python script printing "PORT <n>") run for a test; stop() ends it by
    its process id."""

    def __init__(self, args):
        self.process = subprocess.Popen([PYTHON, *map(str, args)], stdout=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + START_TIMEOUT_S
        line = b""
        os.set_blocking(self.process.stdout.fileno(), False)
        while not line.endswith(b"\n"):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                raise RuntimeError(f"{args[0]} did not start")
            chunk = self.process.stdout.read()
            if chunk:
                line += chunk
            else:
                time.sleep(0.05)
        self.port = int(line.split()[1])

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()


def control(client, win, ctl) -> dict:
    """What a get reports of a control, without the reply's own fields."""
    return {k: v for k, v in client.get(win, ctl).items() if k not in ("id", "ok")}


def items(client, win, ctl):
    return [(common.gbk_text(item), item["data"]) for item in client.get(win, ctl)["items"]]


def start_client_in(test, folder, env=None) -> Driver:
    """A client whose current directory is folder (where the download window saves), in a
    scratch home of its own; shut down after the test."""
    home = test.new_home()
    full_env = dict(test.service.client_env(), **home.env())
    full_env.update(env or {})
    client = Driver(["/usr/bin/env", "-C", str(folder), common.CORVALE_BIN,
                     "--frontend=headless", "--manual-timers"], env=full_env)
    test.addCleanup(test._shutdown, client)
    return client


class BrokenPagesTest(common.ClientTestCase):
    def test_broken_file_list_pages_end_the_load_and_the_next_one_works(self):
        client = self.signed_in_client()
        whole = len(items(client, "main", "列表框3"))
        self.assertGreater(whole, 0)
        section_marker = common.text(client, "main", "编辑框38").encode("gbk")
        opening = '<div style="float:left;"><a href="ym.php?pid=1">'.encode("gbk")
        page = self.service.get(f"/wdwj.php?pid={self.member_id(client)}").body
        cases = [
            ("no answer", dict(close=True)),
            ("a megabyte of an entry that never closes",
             dict(body=section_marker + opening * ((1 << 20) // len(opening)) + b"</body>",
                  content_type="text/html")),
            ("bytes that are not GBK", dict(body=b"\xff\xfe\x81" * 1000 + page[:500],
                                            content_type="text/html")),
            ("header lines without end",
             dict(raw=b"HTTP/1.1 200 OK\r\n" + (b"X-Filler: " + b"y" * 1000 + b"\r\n") * 400)),
            ("a body shorter than its length",
             dict(raw=b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + page[:200])),
        ]
        for name, fault in cases:
            with self.subTest(name):
                self.service.add_fault("/wdwj.php", times=1, **fault)
                client.click("main", "按钮3")  # "首页": loads the first page again
                common.wait_idle(client)
                self.assertEqual(items(client, "main", "列表框3"), [])
                # The window works on: the next load, with the service mended, fills the list.
                client.click("main", "按钮3")
                common.wait_idle(client)
                self.assertEqual(len(items(client, "main", "列表框3")), whole)

    def test_a_page_that_never_comes_leaves_the_window_answering(self):
        client = self.signed_in_client()
        self.service.add_fault("/wdwj.php", times=1, delay_ms=45000)
        click = client.send("click", win="main", ctl="按钮3")  # answered once the load ends
        # Meanwhile the window thread pumps: input and reads are served, another load even.
        time.sleep(1)
        self.assertFalse(client.has_reply(click))
        client.set("main", "编辑框34", "still here")
        self.assertEqual(common.text(client, "main", "编辑框34"), "still here")
        client.select("main", "选择夹1", SECURITY_PAGE)
        reply = client.reply(click, timeout=SILENT_LOAD_LIMIT_MS / 1000)
        self.assertTrue(reply["ok"])
        common.wait_idle(client)
        self.assertEqual(items(client, "main", "列表框3"), [])

    def test_an_account_page_that_is_not_utf8_changes_nothing(self):
        client = self.signed_in_client()
        before = {ctl: control(client, "main", ctl) for ctl in ("标签21", "编辑框6", "编辑框7", "按钮8")}
        self.service.add_fault("/get/aq.php", times=1, body=b"\xc3\x28\xed\xa0\x80" * 100,
                               content_type="text/html; charset=UTF-8")
        client.select("main", "选择夹1", SECURITY_PAGE)
        common.wait_idle(client)
        self.assertEqual({ctl: control(client, "main", ctl) for ctl in before}, before)

    def test_a_sign_in_answer_that_breaks_off_is_a_failed_sign_in(self):
        client = self.start_client()
        common.wait_login_window(client)
        self.service.add_fault("/csx.php", times=1, close=True)
        client.set("login", "编辑框1", common.DEMO_ACCOUNT)
        client.set("login", "编辑框2", common.DEMO_PASSWORD)
        client.click("login", "按钮1")
        common.answer_msgbox(client, "登录失败，帐号密码错误！")
        common.wait_idle(client)
        client.click("login", "按钮1")  # the login window stays for another try, which works
        client.wait_window("login", "destroyed")

    def member_id(self, client) -> str:
        address = common.text(client, "main", "编辑框3")
        return address.split("pid=")[1].split("&")[0]


class HostileDownloadTest(common.ClientTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.peer = Peer([HOSTILE_SERVER, "--hold", "30"])

    @classmethod
    def tearDownClass(cls):
        cls.peer.stop()
        super().tearDownClass()

    def url(self, path):
        return f"http://127.0.0.1:{self.peer.port}{path}"

    def test_downloads_stay_in_their_folder_and_never_overwrite(self):
        root = Path(self.new_home().root)
        folder = root / "downloads"
        folder.mkdir()
        (folder / "謀.txt").write_bytes(b"mine")
        client = start_client_in(self, folder)
        common.sign_in(client)
        client.click("main", "按钮16")
        client.wait_window("download", "shown")
        cases = [
            # (path on the hostile server, the file it must leave in the folder or None)
            ("/named/" + "../../x".encode().hex() + "/f", "x"),
            ("/named/" + "/etc/passwd".encode().hex() + "/f", "etcpasswd"),
            ("/named/" + "謀.txt".encode("gbk").hex() + "/f", "謀(1).txt"),  # D6 5C; name taken
            ("/named/" + "億|.txt".encode("gbk").hex() + "/f", "億|.txt"),     # 83 7C
            ("/named-ext/a%0D%0Ab%00c.txt/f", "abc.txt"),
            # Reset every time: after its tries the task keeps what came, to be continued.
            ("/reset-mid-body/broken.bin", "broken.bin.part"),
            # Servers that answer a Range request wrongly still give the exact file.
            ("/range-ignored/ignored.bin", "ignored.bin"),
            ("/range-wrong/wrong.bin", "wrong.bin"),
        ]
        expected = {"謀.txt"}
        for path, saved in cases:
            with self.subTest(path):
                client.set("download", "编辑框1", self.url(path))
                client.click("download", "按钮1")
                common.wait_idle(client, 60000)
                if saved:
                    expected.add(saved)
                self.assertEqual({p.name for p in folder.iterdir()}, expected)
        self.assertEqual((folder / "謀.txt").read_bytes(), b"mine")
        for name in expected - {"謀.txt", "broken.bin.part"}:
            self.assertEqual((folder / name).read_bytes(), FILE_BYTES, name)
        # Nothing anywhere else in the scratch home but its own folders (.local: the state
        # folder, where the record of the part file lives).
        outside = {p.relative_to(root).parts[0] for p in root.rglob("*")
                   if folder not in p.parents and p != folder}
        self.assertLessEqual(outside, {"Documents", "Desktop", "tmp", ".local"})


class FailedUploadTest(common.ClientTestCase):
    """FTP servers that refuse: the upload ends as failed and is never registered."""

    def ftp_server(self, fault):
        scratch = Path(self.new_home().root)
        (scratch / "root" / "web").mkdir(parents=True)
        peer = Peer([FTP_SERVER, "--root", scratch / "root", "--user", self.service.ftp_user,
                     "--password", self.service.ftp_password, "--log", scratch / "commands.log",
                     "--fault", fault])
        self.addCleanup(peer.stop)
        return peer, scratch

    def upload(self, client, path):
        click = client.send("click", win="main", ctl="选择文件")  # answered once the dialog is
        dialog = client.wait_box("filedialog")
        client.answer(dialog["box"], files=[str(path)])
        client.reply(click)
        client.click("main", "上传按钮")
        common.wait_idle(client, 60000)

    def test_refused_uploads_are_not_registered(self):
        client = self.signed_in_client()
        local = Path(self.new_home().root) / "report.rar"
        local.write_bytes(b"r" * 5000)
        # A refusal is final; a server that never answers STOR is tried five times, and the
        # upload can then be continued.
        for fault, told in (("refuse-login", "上传失败，请重新上传！"),
                            ("refuse-stor", "上传失败，请重新上传！"),
                            ("dead-data", "上传失败，可继续上传：再次上传该文件时从中断处继续！")):
            with self.subTest(fault):
                peer, scratch = self.ftp_server(fault)
                client.set("main", "服务器ip编辑框", f"127.0.0.1:{peer.port}")
                self.service.clear_requests()
                log_before = common.log_text(client)
                self.upload(client, local)
                self.assertEqual(self.service.requests(path="/tjwj.php"), [])
                self.assertIn(told, common.log_text(client)[len(log_before):])
                self.assertEqual(list((scratch / "root" / "web").iterdir()), [])

    def test_a_file_name_never_carries_an_ftp_command(self):
        client = self.signed_in_client()
        peer, scratch = self.ftp_server("none")
        client.set("main", "服务器ip编辑框", f"127.0.0.1:{peer.port}")
        (scratch / "root" / "web" / "victim.txt").write_bytes(b"keep")
        local = Path(self.new_home().root) / "a\r\nDELE victim.txt"
        local.write_bytes(b"payload")
        self.service.clear_requests()
        log_before = common.log_text(client)
        self.upload(client, local)
        self.assertIn("上传失败，请重新上传！", common.log_text(client)[len(log_before):])
        self.assertEqual((scratch / "root" / "web" / "victim.txt").read_bytes(), b"keep")
        commands = (scratch / "commands.log").read_bytes() if (scratch / "commands.log").exists() \
            else b""
        self.assertNotIn(b"DELE", commands)
        self.assertEqual(self.service.requests(path="/tjwj.php"), [])


class CompanionPlantTest(common.ClientTestCase):
    """The companion program is written into the private temporary folder and started from
    there; whatever was planted at its name beforehand is never followed, written through or
    run."""

    def launch(self, plant):
        """Signs in with plant(private_folder, name) run first; starts the companion for the
        first file of the list; returns (client, private folder, name)."""
        home = self.new_home()
        private = home.tmp / f"corvale-{os.getuid()}"
        private.mkdir(mode=0o700)
        client = self.start_client(home)
        common.sign_in(client)
        file_id = client.get("main", "列表框3")["items"][0]["data"]
        name = f"_{file_id}_.exe"
        plant(private, name)
        client.select("main", "列表框3", 0)
        client.menu("main", "菜单", "下载选中文件", "列表框3")
        common.wait_idle(client)
        return client, private, name

    @staticmethod
    def spawned(client):
        return [e for e in client.events() if e["event"] == "spawn"]

    def test_nothing_planted_is_followed_or_run(self):
        outside = Path(self.new_home().root) / "outside"
        outside.mkdir()
        (outside / "target").write_bytes(b"keep")
        cases = {
            "a link to a file": lambda folder, name: (folder / name).symlink_to(outside / "target"),
            "a link to nowhere": lambda folder, name: (folder / name).symlink_to(outside / "new"),
            "a folder": lambda folder, name: (folder / name).mkdir(),
        }
        for case, plant in cases.items():
            with self.subTest(case):
                client, private, name = self.launch(plant)
                self.assertEqual(self.spawned(client), [])
                self.assertEqual((outside / "target").read_bytes(), b"keep")
                self.assertFalse((outside / "new").exists())
                planted = private / name
                self.assertTrue(planted.is_symlink() or planted.is_dir())

    def test_a_stale_file_of_ours_is_replaced_before_it_runs(self):
        planted = b"#!/bin/sh\necho planted\n"
        client, private, name = self.launch(lambda folder, n: (folder / n).write_bytes(planted))
        spawned = self.spawned(client)
        self.assertEqual(len(spawned), 1)
        self.assertEqual(Path(spawned[0]["path"]), private / name)
        written = private / name
        self.assertNotEqual(written.read_bytes(), planted)
        self.assertEqual(stat.S_IMODE(written.stat().st_mode), 0o700)


@unittest.skipUnless(COMPANION_BIN, "CORVALE_COMPANION_BIN names no companion program")
class CompanionSaveNameTest(common.ClientTestCase):
    """The companion saves under the name its file page gives, made a plain name in the
    Desktop folder."""

    FILE_ID = 8401  # a file of the demo data

    def file_page(self, name: bytes) -> bytes:
        return ("<html><body><p>文件大小：1.2 KB&nbsp;</p><p>MD5:0</p><p>下载地址：".encode("gbk")
                + name + b"</p><h2>x</h2></body></html>")

    def test_save_names_stay_in_the_desktop_folder(self):
        cases = [
            ("../../x".encode(), "x"),
            ("/etc/x".encode(), "etcx"),
            ("a/b".encode(), "ab"),
            (b"", "download"),
            (b"..", "download"),
            ("謀.txt".encode("gbk"), "謀.txt"),  # D6 5C
            ("億|.txt".encode("gbk"), "億|.txt"),  # 83 7C
            (b"a\r\nb", "ab"),
            (b"a\0b", "download"),  # the page ends at its zero byte, before the name's end
            (b"n" * 300 + b".txt", "n" * 196 + ".txt"),
        ]
        for name, saved in cases:
            with self.subTest(saved):
                home = self.new_home()
                self.service.add_fault("/ym.php", times=1, body=self.file_page(name),
                                       content_type="text/html; charset=GBK")
                companion = Driver([COMPANION_BIN, "--frontend=headless", "--manual-timers",
                                    f"--self-name=_{self.FILE_ID}_.exe"],
                                   env=dict(self.service.client_env(), **home.env()))
                self.addCleanup(self._shutdown, companion)
                common.wait_idle(companion)
                self.assertEqual(common.text(companion, "companion", "编辑框1"),
                                 f"{home.desktop}/{saved}")
                companion.click("companion", "按钮1")
                common.wait_idle(companion, 60000)
                self.assertEqual([p.name for p in home.desktop.iterdir()], [saved])
                self.assertLessEqual({p.name for p in home.root.iterdir()},
                                     {"Documents", "Desktop", "tmp", ".local"})
                companion.shutdown()


class UpdateAddressTest(common.ClientTestCase):
    def test_only_a_web_address_is_opened(self):
        # The version file comes over plain HTTP: whoever answers in its place must not have
        # the desktop open a local file or any other kind of address.
        cases = [
            ("file:///etc/passwd", False),
            ("/home/member/Downloads/update.desktop", False),
            ("javascript:alert(1)", False),
            ("smb://127.0.0.1/share/setup.exe", False),
            ("HTTPS://127.0.0.1/new", True),
        ]
        for address, opened in cases:
            with self.subTest(address):
                self.service.set_version(version="56", address=address)
                client = self.start_client()
                common.answer_msgbox(client, "发现新版本，是否马上更新？", button="yes",
                                     ends_program=True)
                self.assertEqual(common.exit_code(client), 0)
                expected = [{"event": "open", "target": address, "verb": "open"}]
                self.assertEqual([e for e in client.events() if e["event"] == "open"],
                                 expected if opened else [])


if __name__ == "__main__":
    unittest.main()
