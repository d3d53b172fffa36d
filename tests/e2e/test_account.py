"""Account and earnings end to end: the tab pages the loader fills, the switches of "网盘设置"
and the account forms, against the stand-in service.

Tests that change an account's settings use an account registered for the test alone; the demo
account is only read.
"""

import itertools
import os
import unittest
from pathlib import Path

import common
from common import text

TAB = "选择夹1"
UPLOAD, MANAGE, PROFILE, INVITE, SECURITY, WITHDRAWAL, SETTINGS, NOTICES, SEARCH = range(9)
NOT_SAVED = "设置未保存，请检查网络后重试！"
NOT_READ = "无法读取网盘设置，请检查网络后重新打开本页！"
_accounts = itertools.count(1)


class Member:
    """A signed-in client with its scratch home, its member's account, id and key."""

    def __init__(self, client, home, account, member_id, key):
        self.client, self.home = client, home
        self.account, self.id, self.key = account, member_id, key


class AccountTestCase(common.ClientTestCase):

    def member(self, account=common.DEMO_ACCOUNT, password=common.DEMO_PASSWORD) -> Member:
        """A client with the account signed in; the request log emptied after the sign-in."""
        home = self.new_home()
        client = self.signed_in_client(account, password, home=home)
        state = self.service.state(account)["member"]
        key = [row["key"] for row in state["sign_ins"] if not row["displaced"]][-1]
        self.service.clear_requests()
        return Member(client, home, account, state["id"], key)

    def new_member(self) -> Member:
        """A newly registered account: nothing set, the service's default settings."""
        account = f"acct{os.getpid()}n{next(_accounts)}"
        answer = self.service.post("/zc.php", f"zh1={account}&mm1=pw1234&cfmm1=pw1234".encode())
        self.assertTrue(answer.body, "registration refused")
        return self.member(account, "pw1234")

    def settings(self, member) -> dict:
        return self.service.state(member.account)["member"]

    def sent(self, path) -> list:
        return self.service.requests(host="service", path=path)

    def sent_bodies(self, path) -> list:
        return [request.body for request in self.sent(path)]


def show_page(client, page):
    client.select("main", TAB, page)
    common.wait_idle(client)


def click(client, ctl, answer="ok") -> list:
    """Clicks a button of the main window, answers every message box it shows, and returns
    the boxes' texts once the handler has returned. Every box must have the caption "信息："."""
    command = client.send("click", win="main", ctl=ctl)
    texts = []
    for _ in range(5):
        state = client.wait(common.IDLE_TIMEOUT_MS)
        if not state["pending"]:
            break
        box = common.answer_msgbox(client, button=answer)
        texts.append(box["text"])
    reply = client.reply(command)
    if not reply["ok"]:
        raise AssertionError(f"click on {ctl} refused: {reply}")
    return texts


def records_window_text(client) -> str:
    """Opens the withdrawal records window with 按钮10, reads its box and closes it."""
    command = client.send("click", win="main", ctl="按钮10")
    client.wait_window("records", "shown")
    shown = text(client, "records", "编辑框1")
    client.close("records")
    if not client.reply(command)["ok"]:
        raise AssertionError("按钮10 refused")
    return shown


def utf8_page(html: str) -> dict:
    return {"body": html.encode("utf-8"), "status": 200,
            "content_type": "text/html; charset=UTF-8"}


class TabPagesTest(AccountTestCase):

    def test_upload_and_search_pages_send_nothing_but_empty_the_records(self):
        demo = self.member()
        client = demo.client
        records = ("2024-03-05     100.00元 已支付\r\n2024-04-05     120.00元 已支付\r\n"
                   "2024-05-06     80.00元 处理中\r\n")
        for quiet_page in (UPLOAD, SEARCH):
            show_page(client, WITHDRAWAL)
            self.assertEqual(records_window_text(client), records)
            self.service.clear_requests()
            show_page(client, quiet_page)
            self.assertEqual(self.sent(None), [])
            self.assertEqual(records_window_text(client), "")

    def test_invite_and_file_pages(self):
        demo = self.member()
        client = demo.client
        show_page(client, INVITE)
        self.assertEqual(self.sent(None), [])
        self.assertEqual(text(client, "main", "编辑框4"),
                         "哥们儿，快加入Corvale网盘联盟跟我一起赚外快吧，安全放心！到这里注册："
                         f"{self.service.service_url}zhuce.php?yq={demo.id}")
        show_page(client, MANAGE)
        self.assertEqual([r.path for r in self.sent(None)], ["/wdwj.php"])

    def test_profile_page_lines_and_local_copy(self):
        demo = self.member()
        client = demo.client
        show_page(client, PROFILE)
        self.assertEqual([(r.method, r.target) for r in self.sent(None)],
                         [("GET", f"/get/cs1.php?pid={demo.key}".encode())])
        lines = {label: text(client, "main", label)
                 for label in ("标签12", "标签13", "标签14", "标签15", "标签16")}
        self.assertEqual(lines, {
            "标签12": "网赚模式：已开启网赚模式，当前为加强版模式，收入较高，设置合理！",
            "标签13": "分享回报计划：1000IP=100元（移动端30元），下线提成95%+推广总额6%。",
            "标签14": "总IP数量：12846。总下载量：30517。可提现收入：86.50元。",
            "标签15": "今天的数据：128。下载量：342次。",
            "标签16": "下线提成数据：2。，总IP数量：1530",
        })

        # The web view shows the page, converted to GBK, from 1.htm in the private temporary
        # folder; each visit writes the file anew.
        url = client.get("main", "超文本浏览框2")["url"]
        self.assertTrue(url.startswith("file://"), url)
        copy = Path(url[len("file://"):])
        self.assertEqual(copy.name, "1.htm")
        self.assertEqual(copy.parent.parent, demo.home.tmp)
        self.assertEqual(copy.parent.stat().st_mode & 0o777, 0o700)
        served = self.service.get(f"/get/cs1.php?pid={demo.key}").body
        self.assertEqual(copy.read_bytes(), served.decode("utf-8").encode("gbk"))
        copy.write_bytes(b"stale")
        show_page(client, INVITE)
        show_page(client, PROFILE)
        self.assertEqual(copy.read_bytes(), served.decode("utf-8").encode("gbk"))

    def test_profile_follows_the_earning_switches(self):
        member = self.new_member()
        client = member.client
        show_page(client, SETTINGS)
        # A new account earns in the normal mode: the first click on 按钮12 enhances it.
        for button, mode, plan in (
                ("按钮12", "网赚模式：已开启网赚模式，当前为加强版模式，收入较高，设置合理！",
                 "分享回报计划：1000IP=100元（移动端30元），下线提成95%+推广总额6%。"),
                ("按钮12", "网赚模式：已开启网赚模式，当前为一般网赚模式，广告一般，收入低！",
                 "分享回报计划：1000IP=30元，下线提成95%+推广总额6%。"),
                ("按钮11", "网赚模式：关闭一切网赚，文件下载纯净无广告！",
                 "分享回报计划：1000IP=0元，下线提成95%+推广总额6%。")):
            self.assertEqual(click(client, button), [])
            show_page(client, PROFILE)
            self.assertEqual((text(client, "main", "标签12"), text(client, "main", "标签13")),
                             (mode, plan))

    def test_security_page_not_set_then_set(self):
        member = self.new_member()
        client = member.client
        show_page(client, SECURITY)
        self.assertEqual([r.target for r in self.sent(None)],
                         [f"/get/aq.php?pid={member.key}".encode()])
        self.assertEqual(text(client, "main", "标签21"), "密保状态：还没有设置，危险！")
        self.assertTrue(client.get("main", "按钮8")["enabled"])
        self.assertFalse(client.get("main", "编辑框6")["readonly"])

        client.set("main", "编辑框6", "我的宠物叫什么？")
        client.set("main", "编辑框7", "旺财")
        self.assertEqual(click(client, "按钮8"), ["设置成功！"])
        self.assertEqual(self.sent_bodies("/post/mb.php"),
                         ["dan=我的宠物叫什么？&wenti=旺财".encode("utf-8")])

        client.set("main", "编辑框6", "")
        show_page(client, INVITE)
        show_page(client, SECURITY)
        self.assertEqual(text(client, "main", "标签21"), "密保状态：已设置！")
        self.assertEqual(text(client, "main", "编辑框6"), "我的宠物叫什么？")
        self.assertEqual(text(client, "main", "编辑框7"), "******已设置，请牢记******")
        for box in ("编辑框6", "编辑框7"):
            self.assertTrue(client.get("main", box)["readonly"], box)
        self.assertFalse(client.get("main", "按钮8")["enabled"])

    def test_failed_security_fetch_changes_nothing(self):
        client = self.new_member().client
        self.service.add_fault("/get/aq.php", close=True)
        show_page(client, SECURITY)
        self.assertEqual(len(self.sent("/get/aq.php")), 1)
        self.assertEqual(text(client, "main", "标签21"), "密保状态：")
        self.assertTrue(client.get("main", "按钮8")["enabled"])
        for box in ("编辑框6", "编辑框7"):
            self.assertFalse(client.get("main", box)["readonly"], box)

    def test_withdrawal_page_locked(self):
        demo = self.member()
        client = demo.client
        show_page(client, WITHDRAWAL)
        self.assertEqual([r.target for r in self.sent(None)],
                         [f"/get/tx.php?pid={demo.key}".encode()])
        self.assertEqual(text(client, "main", "标签28"), "已提现佣金：300.00元。")
        button = client.get("main", "按钮9")
        self.assertFalse(button["enabled"])
        self.assertEqual(common.gbk_text(button), "已锁定")
        boxes = {box: text(client, "main", box)
                 for box in ("编辑框10", "编辑框11", "编辑框12", "编辑框13")}
        self.assertEqual(boxes, {"编辑框10": "demo@example.com", "编辑框11": "demo@example.com",
                                 "编辑框12": "张三", "编辑框13": "demo@example.com"})
        for box in boxes:
            self.assertTrue(client.get("main", box)["readonly"], box)
        # The box is created empty each time, so the list shows once per opening.
        for _ in range(2):
            self.assertEqual(records_window_text(client),
                             "2024-03-05     100.00元 已支付\r\n2024-04-05     120.00元 已支付\r\n"
                             "2024-05-06     80.00元 处理中\r\n")

    def test_withdrawal_page_not_locked_lists_no_records(self):
        client = self.new_member().client
        self.service.add_fault("/get/tx.php", times=1, **utf8_page(
            "<p>已提现佣金：5.00元<br />可提现收入：0.00元</p>\n"
            '<p><input name="dlmm" value="someone@example.com"></p>\n'
            '<div style="margin-top:5px;">2024-06-01&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;5.00元'
            "&nbsp;已支付</div>\n"))
        show_page(client, WITHDRAWAL)
        self.assertEqual(text(client, "main", "标签28"), "已提现佣金：5.00元。")
        button = client.get("main", "按钮9")
        self.assertTrue(button["enabled"])
        self.assertEqual(common.gbk_text(button), "设置")
        self.assertEqual(text(client, "main", "编辑框10"), "")
        self.assertFalse(client.get("main", "编辑框10")["readonly"])
        self.assertEqual(records_window_text(client), "")

    def test_settings_page(self):
        demo = self.member()
        client = demo.client
        show_page(client, SETTINGS)
        self.assertEqual([r.target for r in self.sent(None)],
                         [f"/get/sz.php?pid={demo.key}".encode()])
        self.assertEqual(client.get("main", "组合框2")["sel"], 0)
        shown = {ctl: text(client, "main", ctl) for ctl in (
            "按钮19", "按钮11", "按钮12", "标签30", "按钮13", "标签31", "按钮14", "编辑框24",
            "编辑框25")}
        self.assertEqual(shown, {
            "按钮19": "×关闭了强制收费模式", "按钮11": "√开启了网赚模式", "按钮12": "切换到普通",
            "标签30": "用户名公开：√", "按钮13": "关闭", "标签31": "下载量公开：√", "按钮14": "关闭",
            "编辑框24": "", "编辑框25": "欢迎访问我的网盘！\r\n资料每周更新。"})

    def test_download_mode_selection_from_the_page(self):
        client = self.member().client
        for page, selection in (('<select title="selected [3]"></select>', 2),
                                ("<select></select>", -1)):
            self.service.add_fault("/get/sz.php", times=1, **utf8_page(page))
            show_page(client, SETTINGS)
            self.assertEqual(client.get("main", "组合框2")["sel"], selection, page)

    def test_announcements_reduced_to_plain_text(self):
        client = self.member().client
        show_page(client, NOTICES)
        self.assertEqual([r.target for r in self.sent(None)], [b"/guanli.php"])
        shown = text(client, "main", "编辑框33")
        for title in ("网盘正式上线", "提现说明", "系统维护通知"):
            self.assertIn(title, shown)
        self.assertNotIn("<", shown)
        self.assertNotIn("公告列表", shown)

        page = ('<html><body><div class="bt">公告列表：</div>\n<!DOCTYPE x><ul><li><b>停机</b>'
                "&nbsp;通知<!-- 旧的\n公告 --></li>\n"
                '<script type="text/javascript">var a = "<b>";</script><style>p{}</style>'
                "<SCRIPT>x</SCRIPT>\n<li>a&amp;b&#1234;c</li></ul>\n"
                '<div title="关闭窗口" style="float: left;cursor:pointer" id="hcid1">关闭窗口</div>'
                "</body></html>")
        self.service.add_fault("/guanli.php", times=1, body=page.encode("gbk"), status=200,
                               content_type="text/html; charset=GBK")
        show_page(client, INVITE)
        show_page(client, NOTICES)
        self.assertEqual(text(client, "main", "编辑框33"), "\n停机通知\nx\nabc\n")

        # The off-screen button does the same to whatever the box holds.
        client.set("main", "编辑框33", "<p>a&nbsp;b</p>&amp;<!-- x\ny -->c")
        self.assertEqual(click(client, "按钮20"), [])
        self.assertEqual(text(client, "main", "编辑框33"), "abc")

    def test_overlapping_loaders_leave_one_whole_records_list(self):
        client = self.member().client
        self.service.add_fault("/get/tx.php", delay_ms=400)
        for page in (WITHDRAWAL, SECURITY, WITHDRAWAL, SECURITY, WITHDRAWAL):
            client.select("main", TAB, page)
        common.wait_idle(client)
        self.assertGreaterEqual(len(self.sent("/get/tx.php")), 2)
        self.assertEqual(records_window_text(client),
                         "2024-03-05     100.00元 已支付\r\n2024-04-05     120.00元 已支付\r\n"
                         "2024-05-06     80.00元 处理中\r\n")


# Each switch: button, script, form key, state line, the service's setting and its value after
# a click on the caption a new account shows ("1" hides the user name and the download count;
# "0" switches forced charging on).
SWITCHES = [
    ("按钮19", "/post/sz8.php", "btnxa2", None, "forced_charge"),
    ("按钮11", "/post/sz1.php", "btn3", None, "earning"),
    ("按钮12", "/post/sz3.php", "btn2", None, "enhanced"),
    ("按钮13", "/post/sz2.php", "btn2", "标签30", "show_name"),
    ("按钮14", "/post/sz.php", "btn2", "标签31", "show_count"),
]

# After the value sent: caption, state line.
SHOWN_AFTER = {
    "按钮19": {"1": ("×关闭了强制收费模式", None), "0": ("√开启了强制收费模式", None)},
    "按钮11": {"1": ("√开启了网赚模式", None), "0": ("×关闭了网赚模式", None)},
    "按钮12": {"1": ("切换到普通", None), "0": ("切换到加强", None)},
    "按钮13": {"1": ("开启", "用户名公开：×"), "0": ("关闭", "用户名公开：√")},
    "按钮14": {"1": ("开启", "下载量公开：×"), "0": ("关闭", "下载量公开：√")},
}


class SwitchesTest(AccountTestCase):

    def assert_shown(self, client, button, label, value):
        caption, line = SHOWN_AFTER[button][value]
        self.assertEqual(text(client, "main", button), caption, button)
        if label:
            self.assertEqual(text(client, "main", label), line, label)

    def test_each_switch_both_ways(self):
        member = self.new_member()
        client = member.client
        show_page(client, SETTINGS)
        # A new account: forced charging off, earning on, normal advertising, name and count
        # shown; so the first click sends 0, 0, 1, 1, 1 and the second the opposite.
        first = {"按钮19": "0", "按钮11": "0", "按钮12": "1", "按钮13": "1", "按钮14": "1"}
        stored = {"0": {"forced_charge": 1, "earning": 0, "enhanced": 0, "show_name": 1,
                        "show_count": 1},
                  "1": {"forced_charge": 0, "earning": 1, "enhanced": 1, "show_name": 0,
                        "show_count": 0}}
        for button, path, key, label, field in SWITCHES:
            with self.subTest(button=button):
                values = [first[button], "1" if first[button] == "0" else "0"]
                for value in values:
                    self.assertEqual(click(client, button), [])
                    self.assert_shown(client, button, label, value)
                    self.assertEqual(self.settings(member)[field], stored[value][field])
                sent = self.sent(path)
                self.assertEqual([(r.method, r.target, r.body) for r in sent],
                                 [("POST", f"{path}?pid={member.key}".encode(),
                                   f"{key}={value}".encode()) for value in values])
        # The page loaded afresh agrees with the captions the clicks left.
        shown = {button: text(client, "main", button) for button, *_ in SWITCHES}
        show_page(client, SETTINGS)
        self.assertEqual({button: text(client, "main", button) for button, *_ in SWITCHES},
                         shown)

    def test_nothing_is_sent_until_the_settings_are_read(self):
        member = self.new_member()
        client = member.client
        senders = [button for button, *_ in SWITCHES] + ["按钮22", "按钮15"]
        shown_controls = [button for button, *_ in SWITCHES] + ["标签30", "标签31", "编辑框24",
                                                                 "编辑框25"]

        def shown():
            return ({ctl: text(client, "main", ctl) for ctl in shown_controls},
                    client.get("main", "组合框2")["sel"])

        # Not loaded yet, then a read that fails: the design captions stay, and neither they
        # nor the empty boxes are sent.
        design = shown()
        for before_load in (True, False):
            if not before_load:
                self.service.add_fault("/get/sz.php", close=True, times=1)
                show_page(client, SETTINGS)
                self.assertEqual(shown(), design)
            for button in senders:
                with self.subTest(button=button, before_load=before_load):
                    self.assertEqual(click(client, button), [NOT_READ])
        self.assertEqual([r.path for r in self.sent(None) if r.path.startswith("/post/")], [])

        # One good read; a failed read after it changes nothing on the page, whose values are
        # then sent as the service gave them (an empty notice and password too).
        show_page(client, INVITE)
        show_page(client, SETTINGS)
        good = shown()
        self.assertNotEqual(good, design)
        self.service.add_fault("/get/sz.php", close=True, times=1)
        show_page(client, INVITE)
        show_page(client, SETTINGS)
        self.assertEqual(shown(), good)
        self.assertEqual(click(client, "按钮15"), ["设置成功！"])
        self.assertEqual(click(client, "按钮11"), [])
        self.assertEqual((self.sent_bodies("/post/cz1.php"), self.sent_bodies("/post/sz1.php")),
                         ([b"body=&fwmm="], [b"btn3=0"]))

        # A page that names no download mode: the mode is not sent.
        self.service.add_fault("/get/sz.php", times=1, **utf8_page("<select></select>"))
        show_page(client, INVITE)
        show_page(client, SETTINGS)
        self.assertEqual(click(client, "按钮22"), [NOT_READ])
        self.assertEqual(self.sent("/post/szx.php"), [])

    def test_failed_request_keeps_the_caption(self):
        member = self.new_member()
        client = member.client
        show_page(client, SETTINGS)
        for button, path, _, label, field in SWITCHES:
            with self.subTest(button=button):
                before = {ctl: text(client, "main", ctl) for ctl in (button, label) if ctl}
                setting = self.settings(member)[field]
                self.service.add_fault(path, close=True, times=1)
                self.assertEqual(click(client, button), [NOT_SAVED])
                self.assertEqual(len(self.sent(path)), 1)
                self.assertEqual({ctl: text(client, "main", ctl) for ctl in before}, before)
                self.assertEqual(self.settings(member)[field], setting)
        # An answer from the service, whatever it says, flips the caption.
        self.service.add_fault("/post/sz1.php", times=1, body=b"", status=200,
                               content_type="text/plain")
        self.assertEqual(click(client, "按钮11"), [])
        self.assertEqual(text(client, "main", "按钮11"), "×关闭了网赚模式")

    def test_download_mode(self):
        member = self.new_member()
        client = member.client
        show_page(client, SETTINGS)
        client.select("main", "组合框2", 2)
        self.assertEqual(click(client, "按钮22"), ["设置成功！"])
        self.assertEqual([(r.method, r.target, r.body) for r in self.sent("/post/szx.php")],
                         [("GET", f"/post/szx.php?zh={member.key}&lx=3".encode(), b"")])
        self.assertEqual(self.settings(member)["download_mode"], 3)
        show_page(client, INVITE)
        show_page(client, SETTINGS)
        self.assertEqual(client.get("main", "组合框2")["sel"], 2)

        self.service.add_fault("/post/szx.php", close=True, times=1)
        client.select("main", "组合框2", 0)
        self.assertEqual(click(client, "按钮22"), [NOT_SAVED])
        self.assertEqual(self.settings(member)["download_mode"], 3)


class FormsTest(AccountTestCase):

    def test_security_question_needs_both_boxes(self):
        client = self.new_member().client
        for question, answer in (("问题", ""), ("", "答案"), ("", "")):
            client.set("main", "编辑框6", question)
            client.set("main", "编辑框7", answer)
            self.assertEqual(click(client, "按钮8"), ["帐号或问题不能为空！"])
        self.assertEqual(self.sent("/post/mb.php"), [])

    def test_password(self):
        member = self.new_member()
        client = member.client
        for new, again in (("", ""), ("new1", ""), ("", "new1")):
            client.set("main", "编辑框29", new)
            client.set("main", "编辑框28", again)
            self.assertEqual(click(client, "按钮18"), ["密码不能为空！"])
        self.assertEqual(self.sent("/post/xgmm.php"), [])

        # The confirmation goes into cxdan, the new password into cxwenti; the service compares.
        client.set("main", "编辑框29", "新密码1")
        client.set("main", "编辑框28", "新密码2")
        self.assertEqual(click(client, "按钮18"), ["设置失败！"])
        client.set("main", "编辑框28", "新密码1")
        self.assertEqual(click(client, "按钮18"), ["设置成功！"])
        self.assertEqual(self.sent_bodies("/post/xgmm.php"),
                         ["cxdan=新密码2&cxwenti=新密码1".encode("utf-8"),
                          "cxdan=新密码1&cxwenti=新密码1".encode("utf-8")])
        self.assertEqual(bytes.fromhex(self.settings(member)["password_hex"]),
                         "新密码1".encode("gbk"))

    def fill_payout(self, client, account, again, holder, email):
        for box, value in (("编辑框10", account), ("编辑框11", again), ("编辑框12", holder),
                           ("编辑框13", email)):
            client.set("main", box, value)

    def test_payout_checks_in_order(self):
        client = self.new_member().client
        for fields, message in (
                (("", "", "", ""), "表单填写不完整！"),
                (("a@example.com", "b@example.com", "李四", ""), "表单填写不完整！"),
                (("a@example.com", "", "李四", "l@example.com"), "表单填写不完整！"),
                (("a@example.com", "b@example.com", "李四", "l@example.com"),
                 "支付宝二次确认不重复！"),
                (("a@example.com", "A@example.com", "李四", "l@example.com"),
                 "支付宝二次确认不重复！")):
            self.fill_payout(client, *fields)
            self.assertEqual(click(client, "按钮9"), [message], fields)
        self.assertEqual(self.sent("/post/tx.php"), [])

    def test_payout_account_and_answer_digits(self):
        member = self.new_member()
        client = member.client
        self.fill_payout(client, "li@example.com", "li@example.com", "李四", "l@example.com")
        self.assertEqual(click(client, "按钮9"), ["设置成功！"])
        self.assertEqual(self.sent_bodies("/post/tx.php"), [
            "zfbzh=li@example.com&cfzfbzh=li@example.com&zfbxm=李四&zfbyx=l@example.com"
            .encode("utf-8")])
        self.assertEqual(self.settings(member)["payout_name"], "李四")
        self.assertEqual(click(client, "按钮9"), ["已设置了支付宝，不能再设置！"])
        for answer, messages in ((b"23", ["设置成功！"]), (b"32", ["设置成功！"]),
                                 (b"0", []), (b"", [])):
            self.service.add_fault("/post/tx.php", times=1, body=answer, status=200,
                                   content_type="text/plain")
            self.assertEqual(click(client, "按钮9"), messages, answer)

    def test_notice_and_access_password(self):
        member = self.new_member()
        client = member.client
        show_page(client, SETTINGS)
        client.set("main", "编辑框24", "k9")
        client.set("main", "编辑框25", "第一行\r\n第二行")
        self.assertEqual(click(client, "按钮15"), ["设置成功！"])
        self.assertEqual(self.sent_bodies("/post/cz1.php"),
                         ["body=第一行\r\n第二行&fwmm=k9".encode("utf-8")])
        state = self.settings(member)
        self.assertEqual((state["notice"], state["access_password"]), ("第一行\r\n第二行", "k9"))

        # Both may be empty; an answer without "1" is a failure, as is no answer at all.
        client.set("main", "编辑框24", "")
        client.set("main", "编辑框25", "")
        self.service.add_fault("/post/cz1.php", times=1, body=b"0", status=200,
                               content_type="text/plain")
        self.assertEqual(click(client, "按钮15"), ["设置失败！"])
        self.service.add_fault("/post/cz1.php", close=True, times=1)
        self.assertEqual(click(client, "按钮15"), ["设置失败！"])
        self.assertEqual(self.sent_bodies("/post/cz1.php")[1:], [b"body=&fwmm="] * 2)

    def test_security_question_answer_digit(self):
        client = self.new_member().client
        client.set("main", "编辑框6", "问")
        client.set("main", "编辑框7", "答")
        for answer, message in ((b"12", "设置成功！"), (b"0", "设置失败！"), (b"", "设置失败！")):
            self.service.add_fault("/post/mb.php", times=1, body=answer, status=200,
                                   content_type="text/plain")
            self.assertEqual(click(client, "按钮8"), [message], answer)


if __name__ == "__main__":
    unittest.main()
