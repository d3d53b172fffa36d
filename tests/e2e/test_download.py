"""The download window: 按钮16 opens it, 按钮1 fetches the URL of 编辑框1 into the client's current
directory, 时钟 shows the progress in 标签 and 进度条; closing it only hides it. The file name the
download facility picks stays inside that directory and never replaces a file."""

import contextlib
import os
import signal
import time
import unittest
from pathlib import Path

import common
from file_server import FileServer

WAITING = "等候指令……"
POLL_S, POLL_LIMIT_S = 0.05, 10.0


@contextlib.contextmanager
def working_directory(folder):
    """The client takes its current directory from the process that starts it."""
    previous = os.getcwd()
    os.chdir(folder)
    try:
        yield
    finally:
        os.chdir(previous)


def files_under(folder: Path) -> dict:
    """{path relative to folder: bytes} of every file below folder."""
    return {str(p.relative_to(folder)): p.read_bytes() for p in folder.rglob("*") if p.is_file()}


class DownloadWindowCase(common.ClientTestCase):
    def setUp(self):
        super().setUp()
        self.home = self.new_home()
        # Two levels down, so a name climbing out with "../.." would still land in the scratch home.
        self.target = self.home.root / "work" / "下载 目录"
        self.target.mkdir(parents=True)
        # Runs after the client's shutdown (clean-ups run last first).
        self.addCleanup(lambda: self.assertEqual(self.client.sanitizer_reports(), [],
                                                 self.client.stderr(None)))
        with working_directory(self.target):
            self.client = self.start_client(self.home)
        common.sign_in(self.client)
        self.client.click("main", "按钮16")
        self.client.wait_window("download", "shown")

    def line(self) -> str:
        return common.text(self.client, "download", "标签")

    def bar(self) -> int:
        return self.client.get("download", "进度条")["pos"]

    def download(self, url):
        self.client.set("download", "编辑框1", url)
        self.client.click("download", "按钮1")
        common.wait_idle(self.client, 30000)

    def assert_no_boxes(self):
        self.assertEqual([e for e in self.client.events() if e["event"] == "msgbox"], [])


class ProgressLine(DownloadWindowCase):
    def test_line_before_during_and_after_a_download(self):
        self.assertEqual(self.line(), WAITING)
        self.assertTrue(self.client.tick("download", "时钟"))
        self.assertEqual((self.line(), self.bar()), ("已完成：0%", 0))

        # 125 of 1000 bytes: 12.5% shows as 13% (half up). The URL is typed with blanks around it.
        body = bytes(range(256)) * 3 + b"z" * 232
        with FileServer(body, [("Content-Disposition", 'attachment; filename="held.bin"')],
                        hold_at=125) as server:
            self.client.set("download", "编辑框1", "  " + server.url("/files/held.bin") + "  ")
            self.client.click("download", "按钮1")
            server.wait_held()
            deadline = time.monotonic() + POLL_LIMIT_S
            while self.client.tick("download", "时钟") and self.line() == "已完成：0%":
                self.assertLess(time.monotonic(), deadline, "no progress shown")
                time.sleep(POLL_S)
            self.assertEqual((self.line(), self.bar()), ("已完成：13%", 13))
            server.release()
            common.wait_idle(self.client, 30000)
            self.assertEqual([path for path, _ in server.requests], ["/files/held.bin"])

        # Once the task has ended the line says so, until the next start.
        self.client.tick("download", "时钟")
        self.assertEqual((self.line(), self.bar()), ("下载完成：held.bin", 100))
        self.assertIn("下载完成：held.bin\r\n", common.log_text(self.client))
        self.assertEqual(files_under(self.target), {"held.bin": body})
        self.assert_no_boxes()

    def test_closing_hides_and_reopening_shows_the_same_window(self):
        self.client.set("download", "编辑框1", "http://127.0.0.1:9/never.bin")
        self.client.tick("download", "时钟")
        self.assertFalse(self.client.close("download"))
        self.client.wait_window("download", "hidden")
        self.assertFalse(next(w for w in self.client.windows() if w["win"] == "download")["visible"])
        self.assertTrue(self.client.tick("download", "时钟"), "the timer stops with the window")

        self.client.click("main", "按钮16")
        self.client.wait_window("download", "shown")
        self.assertEqual(common.text(self.client, "download", "编辑框1"),
                         "http://127.0.0.1:9/never.bin")
        self.assertEqual(self.line(), "已完成：0%")
        self.assertEqual(
            [e for e in self.client.events() if e["event"] == "window" and e["win"] == "download"
             and e["state"] in ("created", "destroyed")],
            [{"event": "window", "win": "download", "state": "created"}])


class SavedFiles(DownloadWindowCase):
    def test_second_click_starts_nothing_and_a_taken_name_is_kept(self):
        file_id, name, saved_as = 8407, "报表&统计.xls", "报表&统计(1).xls"
        body = self.service.get(f"/zalei/yunxz1.php?pid={file_id}", host="download").body
        (self.target / name).write_bytes(b"mine")
        self.service.clear_requests()
        # The download host answers late, so the second click comes while the first task runs.
        self.service.add_fault("/zalei/yunxz1.php", host="download", delay_ms=1500, times=1)
        self.client.set("download", "编辑框1", self.service.download_url +
                        f"zalei/yunxz1.php?pid={file_id}")
        self.client.click("download", "按钮1")
        self.client.click("download", "按钮1")
        common.wait_idle(self.client, 30000)

        self.assertEqual(len(self.service.requests(host="download")), 1)
        self.assertEqual(files_under(self.target), {name: b"mine", saved_as: body})
        self.assert_no_boxes()

    def test_names_from_the_server_stay_inside_the_folder(self):
        cases = [  # Content-Disposition, URL path, the name the file gets
            ('attachment; filename="../../escape.bin"', "/a.bin", "escape.bin"),
            ("attachment; filename*=UTF-8''..%2F..%2Fup%20%E4%B8%8A.bin", "/b.bin", "up 上.bin"),
            ('attachment; filename="..\\\\..\\\\back.bin"', "/c.bin", "back.bin"),
            ('attachment; filename="sub/dir\x01name.bin"', "/d.bin", "subdirname.bin"),
            ('attachment; filename=".."', "/e.bin", "download"),
            ("", "/f/..%2F..%2Fpath.bin", "path.bin"),
        ]
        for number, (disposition, path, expected) in enumerate(cases):
            with self.subTest(disposition=disposition, path=path):
                body = b"case %d" % number
                headers = [("Content-Disposition", disposition)] if disposition else []
                before = files_under(self.target)
                with FileServer(body, headers) as server:
                    self.download(server.url(path))
                added = {k: v for k, v in files_under(self.target).items() if k not in before}
                self.assertEqual(added, {expected: body})
        # "../" and "../../" from the download folder lead here: nothing arrived.
        for folder in (self.home.root, self.home.root / "work"):
            self.assertEqual([p.name for p in folder.iterdir() if not p.is_dir()], [])


class ContinuedDownloads(DownloadWindowCase):
    """A download that broke off keeps what came in "<name>.part", says that it failed and that
    it can be continued, and the next start of the same address fetches only the rest."""

    BODY = bytes(range(256)) * 390 + b"end"  # 99843 bytes: one connection
    NAME = [("Content-Disposition", 'attachment; filename="big.bin"')]

    def test_a_failed_download_says_so_and_the_next_click_continues_it(self):
        with FileServer(self.BODY, self.NAME, etag='"v1"', cut_at=40000) as server:
            self.download(server.url("/big.bin"))
            said = "下载失败：服务器拒绝了请求（HTTP 404）（big.bin），再次点击“下载”可从40%处继续"
            self.client.tick("download", "时钟")
            self.assertEqual((self.line(), self.bar()), (said, 40))
            self.assertIn(said + "\r\n", common.log_text(self.client))
            part = files_under(self.target)["big.bin.part"]  # sized to the whole file
            self.assertEqual(sorted(files_under(self.target)), ["big.bin.part"])
            self.assertTrue(len(part) == len(self.BODY) and part[:40000] == self.BODY[:40000])

            server.refusing = False
            self.download(server.url("/big.bin"))
            self.assertIn("已从40%处继续下载big.bin\r\n", common.log_text(self.client))
            self.client.tick("download", "时钟")
            self.assertEqual((self.line(), self.bar()), ("下载完成：big.bin", 100))
            self.assertEqual(files_under(self.target), {"big.bin": self.BODY})
            path, headers = server.requests[-1]
            self.assertEqual((headers.get("range"), headers.get("if-range")),
                             ("bytes=40000-", '"v1"'))
        self.assert_no_boxes()

    def test_a_download_ended_by_sigterm_is_continued_by_the_next_run(self):
        with FileServer(self.BODY, self.NAME, etag='"v1"', hold_at=30000) as server:
            self.client.set("download", "编辑框1", server.url("/big.bin"))
            self.client.click("download", "按钮1")
            server.wait_held()
            time.sleep(0.3)  # the held bytes reach the part file
            self.client.proc.send_signal(signal.SIGTERM)
            self.assertEqual(self.client.exit_code(10), 128 + signal.SIGTERM)
            self.assertEqual(sorted(files_under(self.target)), ["big.bin.part"])
            server.release()

            with working_directory(self.target):
                self.client = self.start_client(self.home)
            common.sign_in(self.client)
            self.client.click("main", "按钮16")
            self.client.wait_window("download", "shown")
            self.download(server.url("/big.bin"))
            self.assertIn("已从30%处继续下载big.bin\r\n", common.log_text(self.client))
            self.assertEqual(files_under(self.target), {"big.bin": self.BODY})


if __name__ == "__main__":
    unittest.main()
