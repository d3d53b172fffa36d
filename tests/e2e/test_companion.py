"""The companion downloader: the client's menu item "下载选中文件" writes it out as
"_<id>_.exe" and starts it; started under that name, it reads the file's page, downloads the
file to the Desktop and declares it complete only when the MD5 of the file written equals the
page's checksum."""

import hashlib
import os
import stat
import unittest
from pathlib import Path

import common
from driver import Driver
from file_server import FileServer

COMPANION_BIN = os.environ.get("CORVALE_COMPANION_BIN") or str(
    common.REPO_ROOT / "build" / "companion" / "corvale-companion")
# The companion as the client carries it and writes it out.
COMPANION_IMAGE = os.environ.get("CORVALE_COMPANION_IMAGE") or str(
    common.REPO_ROOT / "build" / "updown" / "corvale-companion-stripped")
QUESTION = "下载完毕！是否打开文件？"
SERVICE_PAGE = ("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\">"
                "</head><body><p>文件大小：{size}&nbsp;</p>\n{md5}<p>下载地址：{name}</p>\n"
                "<h2>{name}</h2>\n</body></html>")


def md5(data: bytes) -> str:
    return hashlib.md5(data).hexdigest()


def file_page(name, md5_line, size="1 KB") -> bytes:
    """A file page of the service's form; md5_line: the whole "<p>MD5:...</p>" line or ""."""
    return SERVICE_PAGE.format(size=size, md5=md5_line, name=name).encode("gbk")


def bytes_read(process) -> int:
    """What the process has read so far through read calls (files and sockets alike)."""
    for line in Path(f"/proc/{process.pid}/io").read_text().splitlines():
        if line.startswith("rchar:"):
            return int(line.split()[1])
    raise AssertionError("no rchar line")


class CompanionCase(common.ClientTestCase):
    def setUp(self):
        super().setUp()
        self.home = self.new_home()

    def start_companion(self, file_id, env=None) -> Driver:
        full_env = dict(self.service.client_env(), **self.home.env())
        full_env.pop("CORVALE_FRONTEND", None)
        full_env.update(env or {})
        companion = Driver([COMPANION_BIN, "--frontend=headless", "--manual-timers",
                            f"--self-name=_{file_id}_.exe"], env=full_env)
        self.addCleanup(self._finish, companion)
        common.wait_idle(companion)  # the page has been read
        return companion

    def _finish(self, companion):
        self._shutdown(companion)
        self.assertEqual(companion.sanitizer_reports(), [], companion.stderr(None))
        self._assert_no_missing_controls(companion)

    def serve_page(self, page: bytes):
        """The next file page the service sends is this one."""
        self.service.add_fault("/ym.php", host="service", body=page, status=200,
                               content_type="text/html; charset=GBK", times=1)

    def download(self, companion):
        companion.click("companion", "按钮1")
        common.wait_idle(companion, 30000)

    def saved_path(self, companion) -> Path:
        return Path(common.text(companion, "companion", "编辑框1"))

    @staticmethod
    def boxes(companion) -> list:
        return [e for e in companion.events() if e["event"] == "msgbox"]

    def assert_not_complete(self, companion):
        self.assertEqual(self.boxes(companion), [])
        self.assertEqual(companion.get("companion", "时钟1")["interval"], 2000)
        self.assertFalse(companion.get("companion", "按钮3")["enabled"])
        self.assertFalse(companion.get("companion", "按钮4")["enabled"])


class CompanionProgram(CompanionCase):
    def test_reads_the_page_downloads_and_completes_by_checksum(self):
        file_id, name = 8403, "数据备份.zip"  # large enough for several connections
        body = self.service.get(f"/zalei/yunxz1.php?pid={file_id}", host="download").body
        page = self.service.get(f"/ym.php?pid={file_id}").text()
        self.service.clear_requests()
        companion = self.start_companion(file_id)

        size_text = page.split("大小", 1)[1].split("&nbsp;", 1)[0]
        self.assertEqual([common.text(companion, "companion", c) for c in ("标签1", "标签2", "标签3")],
                         [f"文件名：{name}", f"文件大小{size_text}", f"文件MD5：{md5(body)}"])
        path = self.home.desktop / name
        self.assertEqual(self.saved_path(companion), path)
        self.assertEqual([r.target for r in self.service.requests(host="service")],
                         [f"/ym.php?pid={file_id}".encode()])

        self.download(companion)
        self.assertFalse(companion.get("companion", "按钮1")["enabled"])
        self.assertEqual({r.target for r in self.service.requests(host="download")},
                         {f"/zalei/yunxz1.php?pid={file_id}".encode()})
        self.assertEqual(path.read_bytes(), body)

        self.assertTrue(companion.tick("companion", "时钟1"))
        box = common.wait_msgbox(companion)
        self.assertEqual((box["text"], box["caption"], box["buttons"], box["icon"]),
                         (QUESTION, "询问", "yesno", "question"))
        companion.answer(box["box"], button="yes")
        opened = companion.wait_event(lambda e: e["event"] == "open", what="the file opened")
        self.assertEqual((opened["target"], opened["verb"]), (str(path), "open"))
        common.wait_idle(companion)

        self.assertEqual(common.text(companion, "companion", "标签4"), "下载进度(100%)")
        self.assertEqual(companion.get("companion", "进度条1")["pos"], 100)
        self.assertRegex(common.text(companion, "companion", "标签8"), r"^下载速度\([0-9.e+]+KB/s\)$")
        self.assertFalse(companion.tick("companion", "时钟1"), "the checks go on")
        companion.click("companion", "按钮4")
        companion.click("companion", "按钮3")
        self.assertEqual([(e["target"], e["verb"]) for e in companion.events()
                          if e["event"] == "open"],
                         [(str(path), "open"), (f"{self.home.desktop}/", "explore"),
                          (str(path), "open")])
        self.assertEqual(len(self.boxes(companion)), 1)

    def test_a_taken_name_is_kept_and_the_file_written_is_the_one_checked(self):
        file_id, name, saved_as = 8401, "readme.txt", "readme(1).txt"
        body = self.service.get(f"/zalei/yunxz1.php?pid={file_id}", host="download").body
        (self.home.desktop / name).write_bytes(body)  # already there, and whole
        companion = self.start_companion(file_id)
        self.download(companion)
        self.assertEqual((self.home.desktop / saved_as).read_bytes(), body)

        companion.tick("companion", "时钟1")
        common.answer_msgbox(companion, QUESTION, button="no", caption="询问")
        common.wait_idle(companion)
        self.assertEqual(self.saved_path(companion), self.home.desktop / saved_as)
        self.assertTrue(companion.get("companion", "按钮3")["enabled"])
        companion.click("companion", "按钮4")  # the folder, whatever the answer was
        self.assertEqual([(e["target"], e["verb"]) for e in companion.events()
                          if e["event"] == "open"], [(f"{self.home.desktop}/", "explore")])

    def test_a_checksum_that_does_not_match_exactly_never_completes(self):
        body = bytes(range(256)) * 200  # one connection; hashed once the download has ended
        cases = {
            "upper case": f"<p>MD5:{md5(body).upper()}</p>\n",
            "no checksum": "",
            "another file's": f"<p>MD5:{md5(body + b'x')}</p>\n",
        }
        with FileServer(body) as server:
            for case, md5_line in cases.items():
                with self.subTest(case):
                    self.home = self.new_home()
                    self.serve_page(file_page("same.bin", md5_line))
                    companion = self.start_companion(8401, {"CORVALE_DOWNLOAD_URL":
                                                            server.base_url()})
                    self.download(companion)
                    self.assertEqual((self.home.desktop / "same.bin").read_bytes(), body)
                    companion.tick("companion", "时钟1")
                    common.wait_idle(companion)
                    before = bytes_read(companion.proc)
                    for _ in range(4):
                        self.assertTrue(companion.tick("companion", "时钟1"))
                        common.wait_idle(companion)
                    # An unchanged file is not read again on every tick.
                    self.assertLess(bytes_read(companion.proc) - before, len(body))
                    self.assert_not_complete(companion)
                    self.assertEqual(common.text(companion, "companion", "标签4"), "下载进度(0%)")

    def test_no_tick_reads_the_file_while_it_downloads(self):
        body = bytes(range(256)) * 234  # 59904 bytes: one connection
        with FileServer(body, hold_at=len(body) // 2) as server:
            self.serve_page(file_page("held.bin", f"<p>MD5:{md5(body)}</p>\n"))
            companion = self.start_companion(8401, {"CORVALE_DOWNLOAD_URL": server.base_url()})
            companion.click("companion", "按钮1")
            server.wait_held()
            # A check shows the half received (the bytes sent reach the task a moment after the
            # server holds them); the checks until one shows that nothing came since must not
            # have read the pre-sized file.
            self.wait_text(companion, "标签4", "下载进度(50%)", tick=True)
            before = bytes_read(companion.proc)
            self.wait_text(companion, "标签8", "下载速度(0KB/s)", tick=True)
            self.assertLess(bytes_read(companion.proc) - before, len(body) // 2)
            self.assertEqual(self.boxes(companion), [])
            server.release()
            common.wait_idle(companion, 30000)

        companion.tick("companion", "时钟1")
        common.answer_msgbox(companion, QUESTION, button="no", caption="询问")

    def test_closing_during_a_download_stops_it_and_keeps_what_came(self):
        with FileServer(b"p" * 50000, hold_at=1000) as server:
            self.serve_page(file_page("partial.bin", f"<p>MD5:{md5(b'p' * 50000)}</p>\n"))
            companion = self.start_companion(8401, {"CORVALE_DOWNLOAD_URL": server.base_url()})
            companion.click("companion", "按钮1")
            server.wait_held()
            part = self.home.desktop / "partial.bin.part"
            for _ in range(200):  # the answer has reached the task once its part file is there
                if part.exists():
                    break
                companion.wait(50)
            common.close_ending(companion, "companion")
            self.assertEqual(common.exit_code(companion), 0)
        # What came stays in the part file, to be continued; the file's own name stays free.
        self.assertEqual([p.name for p in self.home.desktop.iterdir()], ["partial.bin.part"])

    def test_a_failed_download_is_told_and_continued_with_the_start_button(self):
        body = bytes(range(256)) * 390  # 99840 bytes: one connection
        with FileServer(body, etag='"v1"', cut_at=50000) as server:
            self.serve_page(file_page("cut.bin", f"<p>MD5:{md5(body)}</p>\n"))
            companion = self.start_companion(8401, {"CORVALE_DOWNLOAD_URL": server.base_url()})
            self.download(companion)
            self.assertEqual(common.text(companion, "companion", "标签4"),
                             "下载失败：服务器拒绝了请求（HTTP 404），点击“开始下载”继续")
            self.assertTrue(companion.get("companion", "按钮1")["enabled"])
            self.assertEqual(companion.get("companion", "时钟1")["interval"], 0)
            self.assertEqual([p.name for p in self.home.desktop.iterdir()], ["cut.bin.part"])

            server.refusing = False
            self.download(companion)
            self.assertEqual(server.requests[-1][1].get("range"), "bytes=50000-")
            companion.tick("companion", "时钟1")
            common.answer_msgbox(companion, QUESTION, button="no", caption="询问")
            self.assertEqual((self.home.desktop / "cut.bin").read_bytes(), body)
            self.assertEqual([p.name for p in self.home.desktop.iterdir()], ["cut.bin"])

    def test_a_web_page_from_the_download_host_is_not_kept_as_the_file(self):
        self.serve_page(file_page("data.zip", "<p>MD5:0123456789abcdef0123456789abcdef</p>\n"))
        self.service.add_fault("/zalei/yunxz1.php", host="download", status=200,
                               body="<html><body>502 Bad Gateway</body></html>".encode(),
                               content_type="text/html; charset=utf-8")
        companion = self.start_companion(8401)
        self.download(companion)
        self.assertEqual(common.text(companion, "companion", "标签4"),
                         "下载失败：服务器返回的是网页，不是文件")
        self.assertTrue(companion.get("companion", "按钮1")["enabled"])
        self.assertEqual(list(self.home.desktop.iterdir()), [])

    def wait_text(self, companion, ctl, expected, tick=False):
        """Waits until the control reads expected; with tick, fires a check before each look
        (the download keeps the program from being idle, so each look waits a moment only)."""
        for _ in range(200):
            if tick:
                companion.tick("companion", "时钟1")
                companion.wait(50)
            if common.text(companion, "companion", ctl) == expected:
                return
            companion.wait(50)
        self.fail(f"{ctl} never read {expected!r}: {common.text(companion, 'companion', ctl)!r}")


class HostileSaveNames(CompanionCase):
    """The save name comes from the page: it never leads out of the folder chosen."""

    def test_names_stay_inside_the_desktop(self):
        cases = [  # name on the page, the name saved under
            ("../../escape.bin", "escape.bin"),
            ("..\\..\\back.bin", "back.bin"),
            ("/etc/passwd", "etcpasswd"),
            ("a\x01b\x1f.bin", "ab.bin"),
            ("", "download"),
            ("..", "download"),
            ("淺嘰報告.txt", "淺嘰報告.txt"),  # characters whose second GBK byte is "\"
        ]
        for page_name, saved in cases:
            with self.subTest(page_name=page_name):
                self.serve_page(file_page(page_name, "<p>MD5:0</p>\n"))
                companion = self.start_companion(8401)
                self.assertEqual(self.saved_path(companion), self.home.desktop / saved)
                companion.shutdown()

    def test_a_climbing_name_downloads_into_the_desktop(self):
        body = b"inside" * 100
        with FileServer(body) as server:
            self.serve_page(file_page("../../escape.bin", f"<p>MD5:{md5(body)}</p>\n"))
            companion = self.start_companion(8401, {"CORVALE_DOWNLOAD_URL": server.base_url()})
            self.download(companion)
            companion.tick("companion", "时钟1")
            common.answer_msgbox(companion, QUESTION, button="no", caption="询问")
        self.assertEqual((self.home.desktop / "escape.bin").read_bytes(), body)
        self.assertEqual([p.name for p in self.home.root.iterdir() if p.is_file()], [])

    def test_a_chosen_folder_is_joined_with_one_slash(self):
        self.serve_page(file_page("report.txt", ""))
        companion = self.start_companion(8401)
        chosen = self.home.root / "选的 目录"
        for folder, expected in ((f"{chosen}/", chosen / "report.txt"), ("/", Path("/report.txt"))):
            with self.subTest(folder=folder):
                click = companion.send("click", win="companion", ctl="按钮2")
                dialog = companion.wait_box("folderdialog")
                self.assertEqual(dialog["title"], "请选择一个文件夹")
                companion.answer(dialog["box"], folder=folder)
                self.assertTrue(companion.reply(click)["ok"])
                self.assertEqual(common.text(companion, "companion", "编辑框1"), str(expected))
        click = companion.send("click", win="companion", ctl="按钮2")
        companion.answer(companion.wait_box("folderdialog")["box"], button="cancel")
        companion.reply(click)
        self.assertEqual(common.text(companion, "companion", "编辑框1"), "/report.txt")


class CompanionLaunch(common.ClientTestCase):
    """The client's menu item "下载选中文件" on the file list."""

    def setUp(self):
        super().setUp()
        self.home = self.new_home()
        self.client = self.signed_in_client(home=self.home)
        self.ids = [item["data"] for item in self.client.get("main", "列表框3")["items"]]
        self.assertGreaterEqual(len(self.ids), 2)

    def download_selected(self, index):
        self.client.select("main", "列表框3", index)
        self.client.menu("main", "菜单", "下载选中文件", ctl="列表框3")

    def companion_folder(self) -> Path:
        return self.home.tmp / f"corvale-{os.getuid()}"

    def test_writes_the_companion_under_the_file_id_and_starts_it(self):
        image = Path(COMPANION_IMAGE).read_bytes()
        for index in (0, 1, 0):
            self.download_selected(index)
            spawned = self.client.wait_event(lambda e: e["event"] == "spawn", what="a spawn")
            path = self.companion_folder() / f"_{self.ids[index]}_.exe"
            self.assertEqual((spawned["path"], spawned["cmdline"]), (str(path), str(path)))
            self.assertEqual(path.read_bytes(), image)
            self.assertEqual(stat.S_IMODE(path.stat().st_mode), 0o700)
            # The one written before is gone (nothing runs it: headless starts nothing).
            self.assertEqual([p.name for p in self.companion_folder().glob("_*_.exe")],
                             [path.name])
        # Small: stripped of symbols and debug information.
        self.assertNotIn(b".debug_info", image)
        self.assertNotIn(b".symtab", image)

    def test_old_copies_go_at_the_next_launch_and_nothing_else(self):
        folder = self.companion_folder()
        image = Path(COMPANION_IMAGE).read_bytes()
        old = folder / "_-1_.exe"
        running = folder / "_9001_.exe"
        for copy in (old, running):
            copy.write_bytes(image)
            copy.chmod(0o700)
        # What is not ours: other content, another name, a link to a copy.
        foreign = {folder / "_9002_.exe": b"#!/bin/sh\nexit 0\n",
                   folder / "_9003_.exe.txt": image, folder / "notes.txt": b"keep"}
        for path, content in foreign.items():
            path.write_bytes(content)
        linked = folder / "_9004_.exe"
        linked.symlink_to(running)
        companion = Driver([str(running), "--frontend=headless", "--manual-timers"],
                           env=dict(self.service.client_env(), **self.home.env()))
        self.addCleanup(self._shutdown, companion)
        common.wait_idle(companion)
        self.download_selected(0)
        self.client.wait_event(lambda e: e["event"] == "spawn", what="a spawn")
        self.assertFalse(old.exists())
        self.assertEqual(sorted(p.name for p in folder.iterdir()),
                         sorted([running.name, linked.name, f"_{self.ids[0]}_.exe"] +
                                [path.name for path in foreign]))
        self.assertEqual(running.read_bytes(), image)
        for path, content in foreign.items():
            self.assertEqual(path.read_bytes(), content)

    def test_something_planted_at_the_name_is_never_started(self):
        victim = self.home.root / "victim"
        victim.write_bytes(b"keep")
        planted = self.companion_folder() / f"_{self.ids[0]}_.exe"
        planted.symlink_to(victim)
        self.download_selected(0)
        common.wait_idle(self.client)
        self.assertEqual([e for e in self.client.events() if e["event"] == "spawn"], [])
        self.assertTrue(planted.is_symlink())
        self.assertEqual(victim.read_bytes(), b"keep")


if __name__ == "__main__":
    unittest.main()
