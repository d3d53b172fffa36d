"""How a run begins and ends: the update check, the visit notices, the sign-in watchdog, and
every way the process ends."""

import time
import unittest

import common

UP_TO_DATE = "当前软件是最新版本。\r\n"
NEW_VERSION = "发现新版本，是否马上更新？"
DISPLACED = "您的帐号已在其它地方登录，软件即将退出……"


def visit_notices(service) -> list:
    return [r for r in service.requests(path="/guanli.php") if r.target == b"/guanli.php?pid=1"]


class UpdateCheckTest(common.ClientTestCase):

    def test_same_version_logs_and_goes_on(self):
        client = self.start_client()
        common.sign_in(client)
        self.assertTrue(common.log_text(client).startswith(UP_TO_DATE + "成功登录软件！"))
        self.assertEqual([e for e in client.events() if e["event"] == "msgbox"], [])

    def test_other_version_ends_the_client_either_way(self):
        address = self.service.service_url + "rj/index.php?v=new"
        # Compared as text: a blank or a leading zero makes another version.
        for version, button in (("56", "yes"), ("56", "no"), ("55 ", "no"), ("055", "yes")):
            with self.subTest(version=version, answer=button):
                self.service.set_version(version=version, address=address)
                client = self.start_client()
                box = common.answer_msgbox(client, NEW_VERSION, button=button,
                                           ends_program=True)
                self.assertEqual(box["buttons"], "yesno")
                self.assertEqual(common.exit_code(client), 0)
                opened = [e for e in client.events() if e["event"] == "open"]
                expected = [{"event": "open", "target": address, "verb": "open"}]
                self.assertEqual(opened, expected if button == "yes" else [])

    def test_unreadable_version_file_lets_the_member_sign_in(self):
        # An outage of the service is no new version: no question, no log line, no exit.
        breaks = [{"state": "unreachable"}, {"state": "empty"}, {"version": "56", "address": ""}]
        for broken in breaks:
            with self.subTest(**broken):
                self.service.set_version(**broken)
                client = self.start_client()
                common.sign_in(client)
                self.assertEqual(common.text(client, "main", "标签7"), "欢迎您回来：demo")
                self.assertNotIn("当前软件是最新版本", common.log_text(client))


class VisitNoticeTest(common.ClientTestCase):

    def test_sent_when_the_login_window_opens_and_the_main_window_closes(self):
        self.service.clear_requests()
        client = self.start_client()
        common.wait_login_window(client)
        first = visit_notices(self.service)
        self.assertEqual(len(first), 1)
        # Sent on the window thread before the worker that reads the version file starts.
        self.assertLess(first[0].seq, self.service.requests(path="/ge.txt")[0].seq)

        common.sign_in(client)
        self.assertEqual(len(visit_notices(self.service)), 1)
        # The member closes the main window: it closes at once, and the program ends.
        common.close_ending(client, "main")
        self.assertEqual(common.exit_code(client), 0)
        self.assertEqual(len(visit_notices(self.service)), 2)

    def test_a_failing_notice_changes_nothing(self):
        self.service.add_fault("/guanli.php", close=True)
        client = self.start_client()
        common.sign_in(client)
        client.send("quit")
        self.assertEqual(common.exit_code(client), 0)


class QuitTest(common.ClientTestCase):

    def test_quitting_ends_at_once_whatever_is_in_flight(self):
        client = self.signed_in_client()
        # Two pages that trickle in, a byte every 200 ms (minutes in all, never stalling): the
        # file list loaded by a button on the window thread, the profile by a worker.
        for path in ("/wdwj.php", "/get/cs1.php"):
            self.service.add_fault(path, trickle_ms=200)
        since = self.service.requests()[-1].seq
        client.send("click", win="main", ctl="按钮3")  # answered only once its load has ended
        client.select("main", "选择夹1", 2)
        deadline = time.monotonic() + 10
        while {r.path for r in self.service.requests(since=since)} < {"/wdwj.php", "/get/cs1.php"}:
            self.assertLess(time.monotonic(), deadline, "the pages were never asked for")
            time.sleep(0.05)
        client.send("quit")
        # A generous bound, not a measure of speed: waiting for the pages would take minutes.
        self.assertEqual(common.exit_code(client, timeout=10), 0)
        # The visit notice still went out on the way.
        self.assertEqual([r.target for r in self.service.requests(since=since)
                          if r.path == "/guanli.php"], [b"/guanli.php?pid=1"])


class WatchdogTest(common.ClientTestCase):

    def watchdog_requests(self):
        return self.service.requests(path="/sc/index1.php")

    def test_ticks_before_the_sign_in_send_nothing(self):
        self.service.clear_requests()
        client = self.start_client()
        common.wait_login_window(client)
        for _ in range(3):
            self.assertTrue(client.tick("main", "时钟3"))
        common.wait_idle(client)
        self.assertEqual(self.watchdog_requests(), [])
        self.assertIn("login", common.window_names(client))

    def test_sign_in_elsewhere_ends_the_client(self):
        client = self.start_client()
        common.sign_in(client)
        self.service.clear_requests()
        client.tick("main", "时钟3")
        common.wait_idle(client)
        self.assertEqual(len(self.watchdog_requests()), 1)
        self.assertIn("main", common.window_names(client))

        self.service.displace(account=common.DEMO_ACCOUNT)
        client.tick("main", "时钟3")
        box = common.wait_msgbox(client)
        self.assertEqual((box["text"], box["caption"], box["buttons"]), (DISPLACED, "信息：", "ok"))
        # The timer is stopped before the member is told, so no further check starts.
        self.assertEqual(client.get("main", "时钟3")["interval"], 0)
        self.assertFalse(client.tick("main", "时钟3"))
        client.send("answer", box=box["box"], button="ok")  # ends the program
        self.assertEqual(common.exit_code(client), 0)
        self.assertEqual(len(self.watchdog_requests()), 2)
        # The main window's end sends the visit notice, as when the member closes it.
        self.assertEqual(self.service.requests()[-1].target, b"/guanli.php?pid=1")

    def test_pages_that_do_not_close_the_client(self):
        pages = [
            b'<a href="sxwj.php?zh=">',                          # the marker, an empty key
            b'<a href="sxwj.php?zh=CTYPE">',                      # the marker, any key
            b"<!DOCTYPE html PUBLIC \"-//W3C//DTD\">",             # no marker, other bytes at 11
            b"",                                                 # nothing read
            b"\r\n\r\n\r\n<!DOCTYPE html PUBLIC ",               # no closing quote
        ]
        client = self.start_client()
        common.sign_in(client)
        for page in pages:
            with self.subTest(page=page):
                self.service.clear_faults()
                self.service.add_fault("/sc/index1.php", body=page)
                client.tick("main", "时钟3")
                common.wait_idle(client)
                self.assertEqual(client.get("main", "时钟3")["interval"], 30000)
        self.service.clear_faults()
        self.service.add_fault("/sc/index1.php", close=True)
        client.tick("main", "时钟3")
        common.wait_idle(client)
        self.assertIn("main", common.window_names(client))

    def test_a_check_waiting_for_the_service_is_not_doubled(self):
        client = self.start_client()
        common.sign_in(client)
        self.service.clear_requests()
        self.service.add_fault("/sc/index1.php", delay_ms=3000)
        client.tick("main", "时钟3")
        client.tick("main", "时钟3")
        common.wait_idle(client)
        self.assertEqual(len(self.watchdog_requests()), 1)
        client.tick("main", "时钟3")
        common.wait_idle(client)
        self.assertEqual(len(self.watchdog_requests()), 2)


if __name__ == "__main__":
    unittest.main()
