"""Signing in: the login window, the sign-in request, the saved login, the QQ login window, and
closing the login window before anybody signed in."""

import os
import unittest

import common
from common import DEMO_ACCOUNT, DEMO_PASSWORD

FAILED = "登录失败，帐号密码错误！"
QQ_ACCOUNT, QQ_PASSWORD = "QQ用户", "qq123456"


def sign_in_body(account: str, password: str) -> bytes:
    """The account goes out as UTF-8, the password as GBK; only what would change the form is
    escaped."""
    return (b"zh=" + common.form_value(account.encode("utf-8")) + b"&mm=" +
            common.form_value(password.encode("gbk")))


class SignInTest(common.ClientTestCase):

    def test_success_greets_logs_and_uses_the_session(self):
        client = self.start_client()
        common.sign_in(client)
        self.assertNotIn("login", common.window_names(client))
        self.assertEqual(common.text(client, "main", "标签7"), "欢迎您回来：demo")
        log = common.log_text(client)
        self.assertIn("成功登录软件！", log)
        self.assertNotIn("成功登录软件！\r\n", log)  # the entry has no line break of its own

        # The next requests carry the member id and the key the service handed out.
        sign_in = self.service.state(DEMO_ACCOUNT)["member"]
        key = [row["key"] for row in sign_in["sign_ins"] if not row["displaced"]][-1]
        self.assertTrue(self.service.requests(path="/wdwj.php"))
        for request in self.service.requests(path="/wdwj.php"):
            self.assertIn(f"pid={sign_in['id']}".encode(), request.target)
        client.tick("main", "时钟3")
        common.wait_idle(client)
        self.assertEqual(self.service.requests(path="/sc/index1.php")[-1].target,
                         f"/sc/index1.php?zh={key}".encode())

    def test_request_bytes_of_a_chinese_account(self):
        self.service.clear_requests()
        client = self.start_client()
        common.wait_login_window(client)
        client.set("login", "编辑框1", "张三丰")
        client.set("login", "编辑框2", "密码 a&b")
        client.click("login", "按钮1")
        common.answer_msgbox(client, FAILED)
        [sent] = self.service.requests(path="/csx.php")
        self.assertEqual(sent.method, "POST")
        self.assertEqual(sent.body, sign_in_body("张三丰", "密码 a&b"))

    def test_failure_keeps_the_window_and_signs_nobody_in(self):
        client = self.start_client()
        common.wait_login_window(client)
        client.set("login", "编辑框1", DEMO_ACCOUNT)
        client.set("login", "编辑框2", "wrong")
        client.click("login", "按钮1")
        box = common.answer_msgbox(client, FAILED)
        self.assertEqual((box["buttons"], box["icon"]), ("ok", "none"))
        common.wait_idle(client)
        self.assertIn("login", common.window_names(client))
        self.assertEqual(common.text(client, "login", "编辑框2"), "wrong")

        # Another try in the same window succeeds.
        client.set("login", "编辑框2", DEMO_PASSWORD)
        client.click("login", "按钮1")
        client.wait_window("login", "destroyed")
        common.wait_idle(client)
        self.assertEqual(common.text(client, "main", "标签7"), "欢迎您回来：demo")

    def test_answers_that_are_no_sign_in(self):
        # After each refused answer nobody is signed in: closing the login window ends the
        # program. A long answer without member id and key must not count as a sign-in.
        answers = [b"\r\n\r\n", b"1", b"1x2\r\n", b"123456789", b"<html>error</html>",
                   b"10001x", b""]
        for answer in answers:
            with self.subTest(answer=answer):
                self.service.clear_faults()
                self.service.add_fault("/csx.php", body=answer)
                client = self.start_client()
                common.wait_login_window(client)
                client.set("login", "编辑框1", DEMO_ACCOUNT)
                client.set("login", "编辑框2", DEMO_PASSWORD)
                client.click("login", "按钮1")
                common.answer_msgbox(client, FAILED)
                common.wait_idle(client)
                self.assertEqual(common.text(client, "main", "标签7"), "欢迎您回来：")
                common.close_ending(client, "login")
                self.assertEqual(common.exit_code(client), 0)

    def test_unreachable_service_is_a_failed_sign_in(self):
        self.service.add_fault("/csx.php", close=True)
        client = self.start_client()
        common.wait_login_window(client)
        client.set("login", "编辑框1", DEMO_ACCOUNT)
        client.set("login", "编辑框2", DEMO_PASSWORD)
        client.click("login", "按钮1")
        common.answer_msgbox(client, FAILED)

    def test_extra_fields_of_the_answer_are_ignored(self):
        self.service.add_fault("/csx.php", body=b"777xk3yx999xrest\r\n")
        self.service.clear_requests()
        client = self.start_client()
        common.sign_in(client)
        self.assertEqual(common.text(client, "main", "标签7"), "欢迎您回来：demo")
        self.assertTrue(self.service.requests(path="/wdml.php"))
        for request in self.service.requests(path="/wdml.php"):
            self.assertEqual(request.target, b"/wdml.php?pid=777")

    def test_second_click_while_signing_in_sends_nothing(self):
        self.service.add_fault("/csx.php", delay_ms=1500, times=1)
        self.service.clear_requests()
        client = self.start_client()
        common.wait_login_window(client)
        client.set("login", "编辑框1", DEMO_ACCOUNT)
        client.set("login", "编辑框2", DEMO_PASSWORD)
        client.click("login", "按钮1")
        client.click("login", "按钮1")
        client.wait_window("login", "destroyed")
        common.wait_idle(client)
        self.assertEqual(len(self.service.requests(path="/csx.php")), 1)
        self.assertEqual(common.log_text(client).count("成功登录软件！"), 1)

    def test_closing_the_login_window_ends_the_program(self):
        client = self.start_client()
        common.wait_login_window(client)
        common.close_ending(client, "login")
        self.assertEqual(common.exit_code(client), 0)
        shown = [e for e in client.events() if e.get("win") == "main" and e["state"] == "shown"]
        self.assertEqual(shown, [])


class SavedLoginTest(common.ClientTestCase):

    def login_boxes(self, client):
        return (common.text(client, "login", "编辑框1"), common.text(client, "login", "编辑框2"),
                client.get("login", "选择框1")["checked"])

    def attempt(self, home, account, password, remember):
        """One sign-in attempt (successful or not) in a client of home; the client is ended."""
        client = self.start_client(home)
        common.wait_login_window(client)
        client.set("login", "编辑框1", account)
        client.set("login", "编辑框2", password)
        client.check("login", "选择框1", remember)
        client.click("login", "按钮1")
        client.wait_event(lambda e: e["event"] == "msgbox" or (
            e["event"] == "window" and e["win"] == "login" and e["state"] == "destroyed"))
        client.shutdown()

    def restored(self, home):
        client = self.start_client(home)
        common.wait_login_window(client)
        boxes = self.login_boxes(client)
        client.shutdown()
        return boxes

    def test_nothing_saved_leaves_the_boxes_as_designed(self):
        self.assertEqual(self.restored(self.new_home()), ("", "", False))

    def test_ticked_is_restored_and_unticked_forgets(self):
        home = self.new_home()
        self.attempt(home, DEMO_ACCOUNT, DEMO_PASSWORD, remember=True)
        self.assertEqual(self.restored(home), (DEMO_ACCOUNT, DEMO_PASSWORD, True))
        # The file holds the round-trip-safe form, never the account or password in clear.
        stored = home.config_file.read_bytes()
        self.assertIn("[帐号密码]".encode("gbk"), stored)
        self.assertIn("存储=hex:".encode("gbk"), stored)
        self.assertNotIn(DEMO_PASSWORD.encode(), stored)

        # A failed attempt with the box unticked forgets the saved login all the same.
        self.attempt(home, DEMO_ACCOUNT, "wrong", remember=False)
        self.assertEqual(self.restored(home), ("", "", False))

    def test_failed_attempt_is_saved_too(self):
        home = self.new_home()
        self.attempt(home, "某人", "错的", remember=True)
        self.assertEqual(self.restored(home), ("某人", "错的", True))

    def test_a_special_file_is_neither_read_nor_written(self):
        # A FIFO never gets a writer, and /dev/zero never ends: the start and the sign-in go on
        # as with no saved login, and nothing is written through them.
        for kind, make in (("FIFO", os.mkfifo), ("/dev/zero", lambda p: p.symlink_to("/dev/zero"))):
            with self.subTest(kind):
                home = self.new_home()
                make(home.config_file)
                self.assertEqual(self.restored(home), ("", "", False))
                self.attempt(home, DEMO_ACCOUNT, DEMO_PASSWORD, remember=True)
                self.assertFalse(home.config_file.is_file())

    def test_split_at_the_separator(self):
        # (account, password) -> boxes after the next start; the box is ticked in every case.
        cases = [
            ("甲", "密码切割其余", ("", "")),      # three parts: nothing filled
            (DEMO_ACCOUNT, "", ("", "")),          # one part: nothing filled
            ("", "secret", ("", "secret")),        # an empty first part and the password
            ("a b", " 1 2 ", ("a b", " 1 2 ")),    # blanks kept as typed
        ]
        for account, password, boxes in cases:
            with self.subTest(account=account, password=password):
                home = self.new_home()
                self.attempt(home, account, password, remember=True)
                self.assertEqual(self.restored(home), (*boxes, True))


class QqSignInTest(common.ClientTestCase):

    def open_qq_window(self, client):
        """Clicks "QQ登录" and polls once, which finds the QQ login not done yet (and makes it
        the one the stand-in's test authorisation applies to). Returns the click's command id:
        the click is answered only when the QQ window has gone."""
        common.wait_login_window(client)
        click = common.click_nowait(client, "login", "按钮4")
        client.wait_window("qq", "shown")
        self.assertTrue(client.tick("qq", "时钟1"))
        self.assertEqual(client.get("qq", "时钟1")["interval"], 3000)
        self.assertEqual(common.text(client, "login", "编辑框1"), "")
        return click

    def test_poll_fills_the_boxes_and_signs_in(self):
        self.service.clear_requests()
        client = self.start_client()
        click = self.open_qq_window(client)
        self.assertEqual(client.get("qq", "超文本浏览框1")["url"],
                         self.service.service_url + "QQ/example/oauth/index.php")

        self.assertEqual(self.service.requests(path="/csx.php"), [])

        self.service.authorise_qq()
        self.assertTrue(client.tick("qq", "时钟1"))
        client.wait_window("qq", "destroyed")
        self.assertTrue(client.reply(click)["ok"])
        client.wait_window("login", "destroyed")
        common.wait_idle(client)

        self.assertEqual(common.text(client, "main", "标签7"), f"欢迎您回来：{QQ_ACCOUNT}")
        [sent] = self.service.requests(path="/csx.php")
        self.assertEqual(sent.body, sign_in_body(QQ_ACCOUNT, QQ_PASSWORD))
        self.assertEqual(len(self.service.requests(path="/qdlxx.php")), 2)

    def test_qq_login_is_saved_when_ticked(self):
        home = self.new_home()
        client = self.start_client(home)
        common.wait_login_window(client)
        client.check("login", "选择框1", True)
        self.open_qq_window(client)
        self.service.authorise_qq()
        client.tick("qq", "时钟1")
        client.wait_window("login", "destroyed")
        common.wait_idle(client)
        client.shutdown()

        again = self.start_client(home)
        common.wait_login_window(again)
        self.assertEqual((common.text(again, "login", "编辑框1"),
                          common.text(again, "login", "编辑框2")), (QQ_ACCOUNT, QQ_PASSWORD))

    def test_refused_sign_in_after_qq_still_counts(self):
        # The QQ answer already named the member: when the sign-in request is then refused,
        # closing the login window goes on into the main window with the QQ answer's fields.
        self.service.add_fault("/csx.php", body=b"0")
        client = self.start_client()
        self.open_qq_window(client)
        self.service.authorise_qq()
        client.tick("qq", "时钟1")
        common.answer_msgbox(client, FAILED)
        common.wait_idle(client)
        self.assertTrue(client.close("login"))
        common.wait_idle(client)
        self.assertIn("main", common.window_names(client))
        member = self.service.state(QQ_ACCOUNT)["member"]
        self.assertTrue(self.service.requests(path="/wdml.php"))
        self.assertEqual(self.service.requests(path="/wdml.php")[-1].target,
                         f"/wdml.php?pid={member['id']}".encode())

    def test_closing_the_qq_window_returns_to_the_login_window(self):
        client = self.start_client()
        click = self.open_qq_window(client)
        self.assertTrue(client.close("qq"))
        self.assertTrue(client.reply(click)["ok"])
        self.assertIn("login", common.window_names(client))
        common.sign_in(client)


if __name__ == "__main__":
    unittest.main()
