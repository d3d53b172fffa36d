"""Registering an account from the login window, and the password recovery page."""

import unittest

import common


class RegisterTest(common.ClientTestCase):

    def open_register_window(self, client):
        """Clicks "注册" in the login window; the click is answered when the window has gone."""
        common.wait_login_window(client)
        click = common.click_nowait(client, "login", "按钮2")
        client.wait_window("register", "shown")
        return click

    def fill(self, client, account, password, again):
        client.set("register", "编辑框1", account)
        client.set("register", "编辑框2", password)
        client.set("register", "编辑框3", again)

    def test_checks_come_before_any_request(self):
        # (account, password, again) -> message; emptiness is checked before the comparison.
        cases = [
            ("", "a", "b", "填写不完整"),
            ("新人", "", "", "填写不完整"),
            ("新人", "abc", "", "填写不完整"),
            ("新人", "", "abc", "填写不完整"),
            ("新人", "abc", "abd", "二次密码不重复！"),
            ("新人", "abc", "ABC", "二次密码不重复！"),
        ]
        self.service.clear_requests()
        client = self.start_client()
        self.open_register_window(client)
        for account, password, again, message in cases:
            with self.subTest(account=account, password=password, again=again):
                self.fill(client, account, password, again)
                common.click_nowait(client, "register", "按钮1")
                common.answer_msgbox(client, message)
                self.assertIn("register", common.window_names(client))
        self.assertEqual(self.service.requests(path="/zc.php"), [])

    def test_success_carries_account_and_password_into_the_login_window(self):
        account, password = "新会员一号", "密码 1"
        self.service.clear_requests()
        client = self.start_client()
        click = self.open_register_window(client)
        self.fill(client, account, password, password)
        common.click_nowait(client, "register", "按钮1")
        common.answer_msgbox(client, "帐号注册成功！")
        client.wait_window("register", "destroyed")
        self.assertTrue(client.reply(click)["ok"])

        [sent] = self.service.requests(path="/zc.php")
        self.assertEqual(sent.method, "POST")
        gbk_password = password.encode("gbk")
        self.assertEqual(sent.body, b"zh1=" + account.encode("utf-8") + b"&mm1=" + gbk_password
                         + b"&cfmm1=" + gbk_password + b"&xcfmm1=1")
        self.assertEqual(common.text(client, "login", "编辑框1"), account)
        self.assertEqual(common.text(client, "login", "编辑框2"), password)
        self.assertFalse(client.get("login", "选择框1")["checked"])

        # The new account signs in with what was carried over.
        client.click("login", "按钮1")
        client.wait_window("login", "destroyed")
        common.wait_idle(client)
        self.assertEqual(common.text(client, "main", "标签7"), f"欢迎您回来：{account}")

    def test_a_refusal_or_no_answer_is_told_and_leaves_the_window_as_it_is(self):
        # The stand-in answers nothing for an account that exists.
        for fault, message in ((None, "注册失败，该帐号可能已被注册！"),
                               ({"close": True}, "注册失败，无法连接服务器！")):
            with self.subTest(fault=fault):
                self.service.clear_faults()
                if fault:
                    self.service.add_fault("/zc.php", **fault)
                client = self.start_client()
                self.open_register_window(client)
                self.fill(client, common.DEMO_ACCOUNT, "pw", "pw")
                click = common.click_nowait(client, "register", "按钮1")
                common.answer_msgbox(client, message)
                self.assertTrue(client.reply(click)["ok"])
                common.wait_idle(client)
                self.assertIn("register", common.window_names(client))
                self.assertEqual([common.text(client, "register", name)
                                  for name in ("编辑框1", "编辑框2", "编辑框3")],
                                 [common.DEMO_ACCOUNT, "pw", "pw"])
                self.assertEqual(common.text(client, "login", "编辑框1"), "")

    def test_any_non_empty_answer_is_a_success(self):
        self.service.add_fault("/zc.php", body=b"0")
        client = self.start_client()
        self.open_register_window(client)
        self.fill(client, "someone", "   ", "   ")  # blanks only are not empty
        common.click_nowait(client, "register", "按钮1")
        common.answer_msgbox(client, "帐号注册成功！")
        client.wait_window("register", "destroyed")
        self.assertEqual(common.text(client, "login", "编辑框2"), "   ")
        self.assertEqual(self.service.requests(path="/zc.php")[-1].body,
                         b"zh1=someone&mm1=   &cfmm1=   &xcfmm1=1")

    def test_register_window_opens_empty_each_time(self):
        client = self.start_client()
        click = self.open_register_window(client)
        self.fill(client, "a", "b", "c")
        self.assertTrue(client.close("register"))
        self.assertTrue(client.reply(click)["ok"])
        self.open_register_window(client)
        self.assertEqual([common.text(client, "register", name)
                          for name in ("编辑框1", "编辑框2", "编辑框3")], ["", "", ""])

    def test_password_boxes_mask_what_is_typed(self):
        client = self.start_client()
        self.open_register_window(client)
        # (window, box) -> whether it masks: every password box, and only those.
        boxes = {
            ("login", "编辑框1"): False, ("login", "编辑框2"): True,
            ("register", "编辑框1"): False, ("register", "编辑框2"): True,
            ("register", "编辑框3"): True,
            ("main", "编辑框6"): False, ("main", "编辑框7"): False,
            ("main", "编辑框29"): True, ("main", "编辑框28"): True,
        }
        self.assertEqual({box: client.get(*box)["masked"] for box in boxes}, boxes)


class RecoveryTest(common.ClientTestCase):

    def test_opens_the_recovery_page_in_the_browser(self):
        client = self.start_client()
        common.wait_login_window(client)
        client.click("login", "按钮3")
        opened = client.wait_event(lambda e: e["event"] == "open")
        self.assertEqual((opened["target"], opened["verb"]),
                         (self.service.service_url + "zhaohui.php", "open"))
        self.assertIn("login", common.window_names(client))


if __name__ == "__main__":
    unittest.main()
