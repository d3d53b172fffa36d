"""Failures told as failures, and what a member types arriving as typed, against the stand-in:

- an error page (4xx, 5xx) of a gateway or the web server in place of a script's answer is a
  failed request: every operation says it failed, and nothing changes on the service or in the
  window;
- values with the bytes that would change a form ("&", "%", "+", "=", "#") and GBK text reach
  the service as typed and come back the same;
- an outage of the service is said once in the log, and a search that cannot reach the service
  does not read as "no results".
"""

import http
import unittest

import common
import test_account
import test_files
from common import answer_msgbox, text, wait_idle
from test_account import NOT_SAVED, SETTINGS, click, show_page
from test_files import entries

ERROR_STATUSES = (404, 500, 502, 503)
OUTAGE_LINE = "无法连接服务器，请检查网络连接。\r\n"
SIGN_IN_FAILED = "登录失败，帐号密码错误！"
REGISTRATION_FAILED = "注册失败，无法连接服务器！"


def error_page(status: int) -> bytes:
    """What a gateway sends instead of the script's answer: longer than any answer code, with
    the digits and the "x" by which the scripts' answers are judged."""
    phrase = http.HTTPStatus(status).phrase
    return (f"<html><head><title>{status} {phrase}</title></head><body><center><h1>{status} "
            f"{phrase}</h1></center><hr><center>nginx 1.2.3</center></body></html>").encode()


class FailuresTestCase(test_account.AccountTestCase, test_files.FilesTestCase):

    def fail_next(self, path, status):
        self.service.add_fault(path, times=1, body=error_page(status), status=status,
                               content_type="text/html")

    def assert_fault_used(self):
        self.assertEqual(self.service.control("GET", "/_test/faults")["faults"], [],
                         "the request never reached the service")

    def folder_window(self, client, act) -> list:
        """Opens the folder window, runs act(client) in it, closes it; the boxes act shows."""
        command = self.open_folder_window(client)
        texts = act(client)
        client.close("folder")
        self.assertTrue(client.reply(command)["ok"])
        wait_idle(client)
        return texts

    def in_folder_window(self, client, ctl, choice=None, **boxes) -> list:
        def act(client):
            if choice is not None:
                index = [entry[1] for entry in entries(client, "folder", "组合框1")].index(choice)
                self.pick(client, "folder", "组合框1", index)
            for box, value in boxes.items():
                client.set("folder", box, value)
            command = client.send("click", win="folder", ctl=ctl)
            shown = []
            while not client.has_reply(command):
                state = client.wait(common.IDLE_TIMEOUT_MS)
                if state["pending"]:
                    shown.append(answer_msgbox(client)["text"])
            client.reply(command)
            return shown
        return self.folder_window(client, act)

    def menu_answered(self, client, menu, item, question) -> list:
        """Chooses a menu item whose question is answered Yes; the boxes shown after it."""
        command = client.send("menu", win="main", menu=menu, item=item)
        answer_msgbox(client, question, "yes")
        shown = []
        while not client.has_reply(command):
            if client.wait(common.IDLE_TIMEOUT_MS)["pending"]:
                shown.append(answer_msgbox(client)["text"])
        client.reply(command)
        wait_idle(client)
        return shown


class ErrorPageTest(FailuresTestCase):

    def test_sign_in_and_registration_fail(self):
        client = self.start_client()
        common.wait_login_window(client)
        for status in ERROR_STATUSES:
            with self.subTest(status=status):
                self.fail_next("/csx.php", status)
                client.set("login", "编辑框1", common.DEMO_ACCOUNT)
                client.set("login", "编辑框2", common.DEMO_PASSWORD)
                client.click("login", "按钮1")
                answer_msgbox(client, SIGN_IN_FAILED)
                wait_idle(client)
                self.assert_fault_used()
                self.assertIn("login", common.window_names(client))

                account = f"err{status}"
                opened = common.click_nowait(client, "login", "按钮2")
                client.wait_window("register", "shown")
                for box, value in (("编辑框1", account), ("编辑框2", "pw"), ("编辑框3", "pw")):
                    client.set("register", box, value)
                self.fail_next("/zc.php", status)
                registering = common.click_nowait(client, "register", "按钮1")
                answer_msgbox(client, REGISTRATION_FAILED)
                client.reply(registering)
                self.assert_fault_used()
                self.assertNotIn(account, [m["account"] for m in self.service.state()["members"]])
                client.close("register")
                client.reply(opened)
        # The window and the session are as they were: the next sign-in works.
        common.sign_in(client)
        self.assertEqual(text(client, "main", "标签7"), "欢迎您回来：demo")

    def test_changes_are_told_as_failed_and_change_nothing(self):
        member = self.new_member()
        client = member.client
        folder_id = self.make_folder(client, "旧名", account=member.account)
        self.put_file(client, folder_id, "kept.txt", account=member.account)
        self.select_folder(client, folder_id)
        client.select("main", "列表框3", 0)
        show_page(client, SETTINGS)

        for_window = self.in_folder_window
        changes = [  # path, what the member does, the boxes it shows
            ("/post/cjml.php", lambda: for_window(client, "按钮1", 编辑框2="新的"), ["创建失败！"]),
            ("/post/sz5.php", lambda: for_window(client, "按钮5", folder_id, 编辑框3="改名"),
             ["修改失败！"]),
            ("/post/scml.php", lambda: for_window(client, "按钮3", folder_id),
             ["该目录存在子目录，无法删除！"]),
            ("/post/scml.php", lambda: self.menu_answered(client, "目录", "删除文件夹",
                                                          "是否删除该文件夹？"),
             ["该目录存在子目录，无法删除！"]),
            ("/post/scwj.php", lambda: self.menu_answered(client, "菜单", "删除选中文件",
                                                          "是否删除？"), []),
            ("/post/sz1.php", lambda: click(client, "按钮11"), [NOT_SAVED]),
            ("/post/szx.php", lambda: click(client, "按钮22"), [NOT_SAVED]),
            ("/post/mb.php", lambda: self.fill_and_click(client, "按钮8", 编辑框6="问题",
                                                         编辑框7="答案"), ["设置失败！"]),
            ("/post/xgmm.php", lambda: self.fill_and_click(client, "按钮18", 编辑框29="new1",
                                                           编辑框28="new1"), ["设置失败！"]),
            ("/post/tx.php", lambda: self.fill_and_click(
                client, "按钮9", 编辑框10="a@b.cn", 编辑框11="a@b.cn", 编辑框12="李四",
                编辑框13="l@b.cn"), []),
            ("/post/cz1.php", lambda: self.fill_and_click(client, "按钮15", 编辑框24="k",
                                                          编辑框25="公告"), ["设置失败！"]),
        ]
        shown_controls = ("按钮19", "按钮11", "按钮12", "按钮13", "按钮14", "标签30", "标签31")
        for status in ERROR_STATUSES:
            for path, act, told in changes:
                with self.subTest(status=status, path=path):
                    before = self.settings(member)
                    shown = {ctl: text(client, "main", ctl) for ctl in shown_controls}
                    lists = (entries(client, "main", "列表框2"), entries(client, "main", "列表框3"))
                    self.fail_next(path, status)
                    self.assertEqual(act(), told)
                    self.assert_fault_used()
                    self.assertEqual(self.settings(member), before)
                    self.assertEqual({ctl: text(client, "main", ctl) for ctl in shown_controls},
                                     shown)
                    self.assertEqual((entries(client, "main", "列表框2"),
                                      entries(client, "main", "列表框3")), lists)

    def test_pages_that_fail_are_pages_that_could_not_be_read(self):
        client = self.member().client
        self.assertNotEqual(entries(client, "main", "列表框3"), [])
        show_page(client, SETTINGS)
        settings = {ctl: text(client, "main", ctl) for ctl in ("按钮11", "编辑框24", "编辑框25")}
        for status in ERROR_STATUSES:
            with self.subTest(status=status):
                self.fail_next("/wdwj.php", status)
                client.click("main", "按钮3")
                wait_idle(client)
                self.assertEqual(entries(client, "main", "列表框3"), [])
                self.fail_next("/get/sz.php", status)
                show_page(client, test_account.INVITE)
                show_page(client, SETTINGS)
                self.assertEqual({ctl: text(client, "main", ctl) for ctl in settings}, settings)

    def fill_and_click(self, client, button, **boxes) -> list:
        for box, value in boxes.items():
            client.set("main", box, value)
        return click(client, button)


# Every byte that would change a form, and GBK text: each arrives as typed and comes back.
TYPED = ["a&b", "100%", "c++", "x=y", "#1", "报表&统计", "謀億 %41+&=#;"]


class TypedTextTest(FailuresTestCase):

    def test_folder_names_notice_and_search_arrive_and_come_back_as_typed(self):
        member = self.new_member()
        client = member.client
        show_page(client, SETTINGS)
        for typed in TYPED:
            with self.subTest(typed=typed):
                created = self.in_folder_window_until_closed(client, "按钮1", 编辑框2=typed)
                self.assertEqual(created, ["创建成功！"])
                fwmm, _, _ = self.sent_bodies("/post/cjml.php")[-1].partition(b"&ejml=")
                self.assertEqual(fwmm, b"fwmm=" + common.form_value(typed.encode()))
                folder = next(f for f in self.settings(member)["folders"] if f["name"] == typed)
                self.assertIn((typed, folder["id"]), entries(client, "main", "列表框2"))
                renamed = typed + "改"
                self.assertEqual(self.in_folder_window(client, "按钮5", folder["id"],
                                                       编辑框3=renamed), ["修改成功！"])
                self.assertIn(renamed, [f["name"] for f in self.settings(member)["folders"]])

                client.set("main", "编辑框24", typed)
                client.set("main", "编辑框25", typed + "\r\n" + typed)
                self.assertEqual(click(client, "按钮15"), ["设置成功！"])
                stored = self.settings(member)
                self.assertEqual((stored["access_password"], stored["notice"]),
                                 (typed, typed + "\r\n" + typed))
                # Read back from the page, the boxes hold what was typed; sent again, it stays.
                show_page(client, test_account.INVITE)
                show_page(client, SETTINGS)
                self.assertEqual((text(client, "main", "编辑框24"), text(client, "main", "编辑框25")),
                                 (typed, typed + "\r\n" + typed))
                self.assertEqual(click(client, "按钮15"), ["设置成功！"])
                self.assertEqual(self.settings(member), stored)

                file_id = self.put_file(client, 0, typed + ".txt", account=member.account)
                client.set("main", "编辑框34", typed)
                self.click(client, "main", "按钮21")
                self.assertIn((typed + ".txt", file_id), entries(client, "main", "列表框4"))

    def test_accounts_and_passwords_sign_in_as_typed(self):
        for number, typed in enumerate(TYPED):
            with self.subTest(typed=typed):
                account, password = f"新{number}{typed}", typed + "9"
                client = self.start_client()
                common.wait_login_window(client)
                opened = common.click_nowait(client, "login", "按钮2")
                client.wait_window("register", "shown")
                for box, value in (("编辑框1", account), ("编辑框2", password),
                                   ("编辑框3", password)):
                    client.set("register", box, value)
                common.click_nowait(client, "register", "按钮1")
                answer_msgbox(client, "帐号注册成功！")
                client.reply(opened)
                client.click("login", "按钮1")  # with the boxes the registration filled in
                client.wait_window("login", "destroyed")
                wait_idle(client)
                self.assertEqual(text(client, "main", "标签7"), "欢迎您回来：" + account)

                changed = typed + "新"
                client.set("main", "编辑框29", changed)
                client.set("main", "编辑框28", changed)
                self.assertEqual(click(client, "按钮18"), ["设置成功！"])
                stored = self.service.state(account)["member"]["password_hex"]
                self.assertEqual(bytes.fromhex(stored), changed.encode("gbk"))
                again = self.signed_in_client(account, changed)
                self.assertEqual(text(again, "main", "标签7"), "欢迎您回来：" + account)

    def in_folder_window_until_closed(self, client, ctl, **boxes) -> list:
        """Clicks a button of the folder window whose success closes the window."""
        command = self.open_folder_window(client)
        for box, value in boxes.items():
            client.set("folder", box, value)
        client.send("click", win="folder", ctl=ctl)
        shown = [answer_msgbox(client)["text"]]
        self.assertTrue(client.reply(command)["ok"])
        wait_idle(client)
        return shown


class OutageTest(FailuresTestCase):

    def test_an_outage_is_said_once_and_a_search_says_why_it_is_empty(self):
        client = self.signed_in_client()
        log = common.log_text(client)
        # The service stops answering: the search and the pages of the tabs get no answer.
        for path in ("/post/czwj.php", "/get/cs1.php", "/guanli.php", "/wdwj.php"):
            self.service.add_fault(path, close=True)
        client.set("main", "编辑框34", "01")
        for page in (test_account.PROFILE, test_account.NOTICES, test_account.SEARCH):
            show_page(client, page)
            self.click(client, "main", "按钮21")
            self.assertEqual(entries(client, "main", "列表框4"), [("无法连接服务器", -1)])
        self.assertEqual(common.log_text(client), log + OUTAGE_LINE)

        # Back again: the search finds; a later outage (a gateway's 502) is said again.
        self.service.clear_faults()
        self.click(client, "main", "按钮21")
        self.assertEqual(sorted(entries(client, "main", "列表框4")),
                         [("photo 01.jpg", 8406), ("歌曲 01.mp3", 8418)])
        self.fail_next("/post/czwj.php", 502)
        self.click(client, "main", "按钮21")
        self.assertEqual(entries(client, "main", "列表框4"), [("无法连接服务器", -1)])
        self.assertEqual(common.log_text(client), log + OUTAGE_LINE * 2)

        # A search the service answers without a hit, or refuses, lists nothing, as before.
        client.set("main", "编辑框34", "没有这样的文件")
        self.click(client, "main", "按钮21")
        self.fail_next("/post/czwj.php", 404)
        self.click(client, "main", "按钮21")
        self.assertEqual(entries(client, "main", "列表框4"), [])
        self.assertEqual(common.log_text(client), log + OUTAGE_LINE * 2)


if __name__ == "__main__":
    unittest.main()
