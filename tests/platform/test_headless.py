"""The headless front end driven over its protocol: gui_test_app (tests/platform) under
--frontend=headless. GUI_TEST_APP names the program; tests/support must be on PYTHONPATH."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from driver import CommandFailed, Driver, ProgramExited, text_bytes  # noqa: E402

APP = os.environ.get("GUI_TEST_APP", "")


def gbk(text):
    return text.encode("gbk")


def start(test, manual_timers=True):
    """Starts the test program; on clean-up it is ended and its stderr checked for sanitizer
    reports (in sanitizer builds)."""
    if not os.path.exists(APP):
        test.fail("GUI_TEST_APP does not name the test program: %r" % APP)
    args = [APP, "--frontend=headless"] + (["--manual-timers"] if manual_timers else [])
    d = Driver(args)

    def finish():
        d.shutdown()
        test.assertEqual(d.sanitizer_reports(), [], d.stderr(None))
    test.addCleanup(finish)
    d.wait_window("main", "shown")
    return d


class HeadlessTest(unittest.TestCase):
    manual_timers = True

    def setUp(self):
        self.d = start(self, self.manual_timers)

    def assertRefused(self, cmd, **fields):
        reply = self.d.request(cmd, **fields)
        self.assertFalse(reply["ok"], reply)
        self.assertTrue(reply["error"])
        return reply


class ModalWindows(HeadlessTest):
    def test_click_opening_a_modal_is_answered_after_it_closes(self):
        d = self.d
        opener = d.send("click", win="main", ctl="按钮1")
        d.wait_window("dialog", "shown")
        # Meanwhile the owner refuses input, but other commands are answered.
        self.assertIn("blocked", self.assertRefused("click", win="main", ctl="按钮2")["error"])
        self.assertRefused("close", win="main")
        self.assertEqual(d.text("main", "标签2"), b"")
        self.assertEqual(d.text("dialog", "编辑框1"), gbk("初始，已创建"))
        self.assertEqual({w["win"]: w["modal"] for w in d.windows()},
                         {"main": False, "dialog": True})
        self.assertFalse(d.has_reply(opener))

        closer = d.send("click", win="dialog", ctl="按钮1")
        self.assertTrue(d.reply(closer)["ok"])
        self.assertTrue(d.reply(opener)["ok"])
        self.assertLess(d.position(closer), d.position(opener))
        self.assertEqual(d.text("main", "标签1"), gbk("模态已关闭"))
        d.click("main", "按钮2")
        self.assertEqual(d.text("main", "标签2"), b"1")

    def test_reopened_window_starts_from_its_definition(self):
        d = self.d
        for _ in range(2):
            opener = d.send("click", win="main", ctl="按钮1")
            d.wait_window("dialog", "created")
            self.assertEqual(d.text("dialog", "编辑框1"), gbk("初始，已创建"))
            d.set("dialog", "编辑框1", "改过")
            d.click("dialog", "按钮1")
            d.wait_window("dialog", "destroyed")
            self.assertTrue(d.reply(opener)["ok"])
        self.assertRefused("get", win="dialog", ctl="编辑框1")

    def test_box_on_the_window_thread_blocks_input_until_answered(self):
        d = self.d
        opener = d.send("click", win="main", ctl="按钮7")
        box = d.wait_box()
        self.assertEqual((box["text"], box["caption"], box["buttons"], box["icon"]),
                         ("好的", "信息：", "ok", "none"))
        self.assertRefused("click", win="main", ctl="按钮2")
        self.assertRefused("answer", box=box["box"], button="yes")  # not a button of this box
        d.answer(box["box"], button="ok")
        self.assertTrue(d.reply(opener)["ok"])
        self.assertEqual(d.text("main", "标签3"), b"ok")
        self.assertRefused("answer", box=box["box"], button="ok")  # no longer open


class Workers(HeadlessTest):
    def test_box_from_a_worker_blocks_only_that_worker(self):
        d = self.d
        d.click("main", "按钮3")  # answered at once: the worker asks
        box = d.wait_box()
        self.assertEqual((box["buttons"], box["icon"]), ("yesno", "question"))
        self.assertEqual(gbk(box["text"]), gbk("继续吗？"))
        # The window thread keeps serving input while the worker waits.
        d.click("main", "按钮2")
        self.assertEqual(d.text("main", "标签2"), b"1")
        waited = d.wait(10000)
        self.assertEqual((waited["idle"], waited["pending"]), (False, [box["box"]]))

        d.answer(box["box"], button="yes")
        waited = d.wait(10000)
        self.assertEqual((waited["idle"], waited["pending"]), (True, []))
        self.assertEqual(d.text("main", "标签3"), b"yes")

    def test_wait_sees_a_running_worker(self):
        d = self.d
        d.click("main", "按钮4")
        waited = d.wait(200)
        self.assertEqual((waited["idle"], waited["pending"]), (False, []))
        d.set("main", "编辑框1", "stop")
        self.assertTrue(d.wait(10000)["idle"])
        self.assertEqual(d.text("main", "标签3"), b"worker done")


class Timers(HeadlessTest):
    def test_manual_timers_tick_only_on_tick(self):
        d = self.d
        self.assertTrue(d.wait(1000)["idle"])
        time.sleep(0.3)  # six periods of 时钟1
        self.assertEqual(d.text("main", "标签4"), b"0")
        self.assertTrue(d.tick("main", "时钟1"))
        self.assertEqual(d.text("main", "标签4"), b"1")
        self.assertFalse(d.tick("main", "时钟2"))  # interval 0: stopped
        self.assertEqual(d.text("main", "标签5"), b"")
        get = d.get("main", "时钟1")
        self.assertEqual((get["kind"], get["interval"], get["visible"]), ("timer", 50, False))
        self.assertNotIn("rect", get)
        self.assertRefused("tick", win="main", ctl="按钮2")


class RealTimeTimers(HeadlessTest):
    manual_timers = False

    def test_timers_tick_by_themselves_unless_stopped(self):
        d = self.d
        deadline = time.monotonic() + 10
        while int(d.text("main", "标签4")) < 3 and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertGreaterEqual(int(d.text("main", "标签4")), 3)
        self.assertEqual(d.text("main", "标签5"), b"")  # the stopped timer never ticked
        # Between ticks the program is idle.
        self.assertTrue(d.wait(5000)["idle"])


class Ending(unittest.TestCase):
    def start(self):
        return start(self)

    def test_closing_the_start_window_exits_with_code_0(self):
        d = self.start()
        self.assertTrue(d.close("main"))
        self.assertEqual(d.exit_event()["code"], 0)
        self.assertEqual(d.exit_code(), 0)
        self.assertEqual(d.lines()[-1], {"event": "exit", "code": 0})
        self.assertEqual(d.protocol_errors, [])

    def test_quit_and_end_of_input_exit_with_code_0(self):
        d = self.start()
        d.quit()
        self.assertEqual(d.exit_code(), 0)
        d = self.start()
        d.proc.stdin.close()
        self.assertEqual(d.exit_event()["code"], 0)
        self.assertEqual(d.exit_code(), 0)

    def test_quit_with_a_modal_window_open(self):
        d = self.start()
        d.send("click", win="main", ctl="按钮1")
        d.wait_window("dialog", "shown")
        d.quit()
        self.assertEqual(d.exit_code(), 0)

    def test_exit_process_ends_at_once_with_its_code(self):
        d = self.start()
        d.click("main", "按钮4")  # a worker that runs until told to stop
        waiting = d.send("wait", timeout_ms=60000)
        click = d.send("click", win="main", ctl="按钮5")
        self.assertEqual(d.exit_event()["code"], 3)
        self.assertEqual(d.exit_code(), 3)
        # The open wait is answered before the exit event; the click never is.
        self.assertEqual(d.reply(waiting, timeout=1)["idle"], False)
        with self.assertRaises(ProgramExited):
            d.reply(click, timeout=1)
        self.assertEqual(d.lines()[-1]["event"], "exit")
        self.assertLess(d.position(waiting), len(d.lines()) - 1)

    def test_not_headless_is_refused(self):
        result = subprocess.run([APP, "--frontend=qt"], capture_output=True, timeout=20)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")


class Controls(HeadlessTest):
    def test_hidden_by_position_or_mark(self):
        # (control, visible, tab page or None)
        table = [
            ("编辑框1", True, None),
            ("编辑框2", False, None),  # at the window's right edge
            ("编辑框3", False, None),  # at the window's bottom edge
            ("编辑框4", False, None),  # marked invisible
            ("编辑框5", True, 0),      # inside the tab control
            ("编辑框6", False, 1),     # at the tab control's right edge
            ("选择夹1", True, None),
        ]
        for ctl, visible, page in table:
            with self.subTest(ctl=ctl):
                get = self.d.get("main", ctl)
                self.assertEqual(get["visible"], visible)
                self.assertEqual(get.get("tabpage"), page)
        # Hidden controls are driven like any other.
        self.d.set("main", "编辑框2", "仍可输入")
        self.assertEqual(self.d.text("main", "编辑框2"), gbk("仍可输入"))

    def test_texts_round_trip_as_gbk_or_raw_bytes(self):
        d = self.d
        for raw in ["b0a1", "b0a1ff00e4", "ff", "e4b8ad", ""]:
            with self.subTest(hex=raw):
                d.set("main", "编辑框1", hex=raw)
                get = d.get("main", "编辑框1")
                self.assertEqual(text_bytes(get), bytes.fromhex(raw))
        get = d.get("main", "编辑框1")
        self.assertNotIn("hex", get)  # clean GBK carries no hex
        d.set("main", "编辑框1", hex="b0a1ff")
        get = d.get("main", "编辑框1")
        self.assertEqual((get["text"], get["hex"]), ("啊\ufffd", "b0a1ff"))
        d.set("main", "编辑框1", "汉字")
        self.assertEqual(d.text("main", "编辑框1"), gbk("汉字"))
        self.assertIn("GBK", self.assertRefused("set", win="main", ctl="编辑框1",
                                                text="\U0001F600")["error"])
        self.assertRefused("set", win="main", ctl="编辑框1", hex="abc")
        self.assertEqual(d.text("main", "编辑框1"), gbk("汉字"))  # refused sets change nothing

    def test_get_reports_each_kind(self):
        d = self.d
        self.assertEqual(d.get("main", "组合框1")["items"],
                         [{"text": "左", "data": 0}, {"text": "右", "data": 0}])
        combo = d.get("main", "组合框1")
        self.assertEqual((combo["kind"], combo["sel"], combo["text"]), ("combobox", 1, "右"))
        tab = d.get("main", "选择夹1")
        self.assertEqual((tab["kind"], tab["page"], tab["items"]), ("tab", 0, ["甲", "乙"]))
        self.assertEqual(d.get("main", "选择框1")["checked"], False)
        self.assertEqual(d.get("main", "进度条")["pos"], 0)
        self.assertEqual(d.get("main", "超文本浏览框1")["url"], "")
        button = d.get("main", "按钮6")
        self.assertEqual((button["kind"], button["enabled"], button["rect"]),
                         ("button", False, [10, 40, 60, 24]))
        menu = d.get("main", "菜单")
        self.assertEqual((menu["kind"], menu["items"]), ("menu", ["删除", "复制"]))

    def test_user_input_fires_events(self):
        d = self.d
        d.select("main", "列表框1", 1)
        self.assertEqual(d.text("main", "标签3"), gbk("二"))
        d.select("main", "选择夹1", 1)
        self.assertEqual(d.text("main", "标签3"), b"page 1")
        self.assertEqual(d.get("main", "选择夹1")["page"], 1)
        d.check("main", "选择框1", True)
        self.assertEqual((d.text("main", "标签3"), d.get("main", "选择框1")["checked"]),
                         (b"checked", True))
        d.click("main", "选择框1")
        self.assertEqual(d.text("main", "标签3"), b"unchecked")

    def test_menus_pop_up_on_their_button_edge(self):
        d = self.d
        d.select("main", "列表框1", 0)
        reply = d.menu("main", "菜单", item="删除", ctl="列表框1")
        self.assertEqual(reply["items"], ["删除", "复制"])
        self.assertEqual(d.text("main", "标签5"), b"right down")  # its RightDown handler ran
        self.assertEqual(d.text("main", "标签3"), b"deleted")
        self.assertEqual([i["text"] for i in d.get("main", "列表框1")["items"]], ["二", "三"])
        # Dismissed: nothing chosen.
        d.set("main", "编辑框1", "x")
        d.menu("main", "菜单")
        self.assertEqual(len(d.get("main", "列表框1")["items"]), 2)
        # The menu on the released button of an empty list still pops up.
        d.menu("main", "搜索", item="打开")
        self.assertEqual(d.text("main", "标签3"), b"opened")
        self.assertRefused("menu", win="main", menu="菜单", item="删除", ctl="列表框2")
        self.assertRefused("menu", win="main", menu="菜单", item="没有")
        self.assertRefused("menu", win="main", menu="没有")

    def test_refusals(self):
        cases = [
            ("click", {"win": "main", "ctl": "按钮6"}),        # disabled
            ("click", {"win": "main", "ctl": "没有"}),
            ("click", {"win": "nowhere", "ctl": "按钮2"}),
            ("get", {"win": "main", "ctl": "没有"}),
            ("click", {"win": "main", "ctl": "编辑框1"}),      # not a button
            ("set", {"win": "main", "ctl": "标签1", "text": "x"}),  # not an edit box
            ("select", {"win": "main", "ctl": "列表框1", "index": 3}),
            ("select", {"win": "main", "ctl": "选择夹1", "index": -1}),
            ("answer", {"box": 99, "button": "ok"}),
            ("click", {"win": "main"}),
            ("bogus", {}),
        ]
        for cmd, fields in cases:
            with self.subTest(cmd=cmd, fields=fields):
                self.assertRefused(cmd, **fields)
        self.assertEqual(self.d.text("main", "标签3"), b"")  # the disabled button did nothing
        self.d.send_raw("not json")
        self.assertTrue(self.d.wait(1000)["ok"])

    def test_close_box_respects_the_may_close_query(self):
        d = self.d
        d.click("main", "按钮11")
        d.wait_window("tool", "shown")
        self.assertFalse(d.close("tool"))
        d.wait_window("tool", "hidden")
        self.assertEqual({w["win"]: w["visible"] for w in d.windows()}["tool"], False)
        d.click("main", "按钮11")
        d.wait_window("tool", "shown")


class DialogsAndDesktop(HeadlessTest):
    def test_file_and_folder_dialogs(self):
        d = self.d
        opener = d.send("click", win="main", ctl="按钮8")
        box = d.wait_box("filedialog")
        self.assertEqual((box["title"], box["dir"], box["multi"]), ("选择上传文件", "/tmp", True))
        self.assertRefused("answer", box=box["box"], button="ok")
        d.answer(box["box"], files=["/tmp/甲.txt", "/tmp/b.bin"])
        self.assertTrue(d.reply(opener)["ok"])
        self.assertEqual(d.text("main", "编辑框1"), gbk("/tmp/甲.txt|/tmp/b.bin|"))

        opener = d.send("click", win="main", ctl="按钮8")
        d.answer(d.wait_box("filedialog")["box"], button="cancel")
        self.assertTrue(d.reply(opener)["ok"])
        self.assertEqual(d.text("main", "编辑框1"), b"")

        opener = d.send("click", win="main", ctl="按钮10")
        box = d.wait_box("folderdialog")
        self.assertEqual(box["title"], "保存到")
        d.answer(box["box"], folder="/tmp/下载")
        self.assertTrue(d.reply(opener)["ok"])
        self.assertEqual(d.text("main", "编辑框1"), gbk("/tmp/下载"))

    def test_desktop_services_become_events(self):
        d = self.d
        d.click("main", "按钮9")
        kinds = [e["event"] for e in d.events() if e["event"] in ("clipboard", "open", "spawn")]
        self.assertEqual(kinds, ["clipboard", "open", "spawn"])
        self.assertEqual(d.wait_event(lambda e: e["event"] == "clipboard")["text"], "复制的文字")
        opened = d.wait_event(lambda e: e["event"] == "open")
        self.assertEqual((opened["target"], opened["verb"]),
                         ("http://127.0.0.1/ym.php?pid=7", "open"))
        spawned = d.wait_event(lambda e: e["event"] == "spawn")
        self.assertEqual((spawned["path"], spawned["cmdline"]), ("/tmp/_7_.exe", "/tmp/_7_.exe"))


if __name__ == "__main__":
    unittest.main()
