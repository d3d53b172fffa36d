"""Helpers shared by the end-to-end tests: the stand-in service, the client in a scratch home,
signing in, and reading the program's GBK texts.

    class FileListTest(common.ClientTestCase):      # one stand-in per test class
        def test_something(self):
            client = self.signed_in_client()         # demo signed in, main window usable
            self.assertIn("获取指定目录文件完毕。", common.log_text(client))
            sent = self.service.requests(path="/wdwj.php")

Every client runs headless with --manual-timers (timers fire only on `tick`), with HOME, the
Documents and Desktop folders and TMPDIR inside a scratch folder of its own, and the CORVALE_*
addresses pointed at the stand-in. Every wait is bounded; a client still running at the end of a
test is shut down (and killed if it does not end).
"""

import os
import shutil
import tempfile
import time
import unittest
from pathlib import Path

from driver import Driver, DriverError, text_bytes
from standin import Standin

REPO_ROOT = Path(__file__).resolve().parents[2]
CORVALE_BIN = os.environ.get("CORVALE_BIN") or str(REPO_ROOT / "build" / "app" / "corvale")
DEMO_ACCOUNT, DEMO_PASSWORD = "demo", "demo123"
IDLE_TIMEOUT_MS = 15000


# --- texts


def gbk_text(reply) -> str:
    """A reply's (or list item's) text: its GBK bytes decoded."""
    return text_bytes(reply).decode("gbk")


def text(client, win, ctl) -> str:
    """A control's text, decoded from GBK."""
    return client.text(win, ctl).decode("gbk")


def log_text(client) -> str:
    """The activity log (the main window's 日志编辑框), decoded from GBK."""
    return text(client, "main", "日志编辑框")


def form_value(typed: bytes) -> bytes:
    """A typed value as the client puts it into a form body: the five bytes that would change
    the form percent-encoded, every other byte as it is."""
    for byte, escaped in ((b"%", b"%25"), (b"&", b"%26"), (b"+", b"%2B"), (b"=", b"%3D"),
                          (b"#", b"%23")):
        typed = typed.replace(byte, escaped)
    return typed


# --- folders and the client


class ScratchHome:
    """A scratch HOME with Documents, Desktop and tmp folders; removed by cleanup()."""

    def __init__(self):
        self.root = Path(tempfile.mkdtemp(prefix="corvale-e2e-"))
        self.documents = self.root / "Documents"
        self.desktop = self.root / "Desktop"
        self.tmp = self.root / "tmp"
        for folder in (self.documents, self.desktop, self.tmp):
            folder.mkdir()

    @property
    def config_file(self) -> Path:
        """The configuration file "配置.ini" that holds the saved login."""
        return self.documents / "配置.ini"

    @property
    def state(self) -> Path:
        """The program's state folder (the support log, the upload queue)."""
        return self.root / ".local" / "state" / "corvale"

    def env(self) -> dict:
        # XDG_STATE_HOME set here, so that a value of the test's own environment never makes
        # clients of different homes share their state.
        return {"HOME": str(self.root), "XDG_DOCUMENTS_DIR": str(self.documents),
                "XDG_DESKTOP_DIR": str(self.desktop), "TMPDIR": str(self.tmp),
                "XDG_STATE_HOME": str(self.root / ".local" / "state")}

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


def start_client(service, home, args=(), env=None, timeout=None) -> Driver:
    """Starts `corvale --frontend=headless --manual-timers` against the service, in home."""
    full_env = dict(service.client_env(), **home.env())
    full_env.pop("CORVALE_FRONTEND", None)
    if env:
        full_env.update(env)
    options = {} if timeout is None else {"timeout": timeout}
    return Driver([CORVALE_BIN, "--frontend=headless", "--manual-timers", *args], env=full_env,
                  **options)


def wait_idle(client, timeout_ms=IDLE_TIMEOUT_MS):
    """Waits until the client is idle; fails when a message box or dialog is waiting instead,
    naming the boxes (their events say what they show)."""
    reply = client.wait(timeout_ms)
    if not reply["idle"]:
        boxes = [e for e in client.events() if e["event"] in ("msgbox", "filedialog",
                                                               "folderdialog")]
        raise AssertionError(f"the client is not idle: pending {reply['pending']}; "
                             f"boxes so far: {boxes}")
    return reply


def window_names(client) -> list:
    return [window["win"] for window in client.windows()]


def wait_login_window(client, timeout=20.0):
    """Waits until the login window is up and its start-up work (saved login, update check) has
    run."""
    deadline = time.monotonic() + timeout
    while not any(w["win"] == "login" and w["visible"] for w in client.windows()):
        if time.monotonic() > deadline:
            raise AssertionError(f"no login window; windows: {client.windows()}")
        time.sleep(0.05)
    wait_idle(client)


def sign_in(client, account=DEMO_ACCOUNT, password=DEMO_PASSWORD, remember=None):
    """Signs in through the login window and waits until the main window is usable: the login
    window destroyed and the start-up's lists loaded. remember=True/False ticks or unticks the
    saved-login box first; None leaves it as it is. Fails if a message box comes instead."""
    wait_login_window(client)
    client.set("login", "编辑框1", account)
    client.set("login", "编辑框2", password)
    if remember is not None:
        client.check("login", "选择框1", remember)
    client.click("login", "按钮1")
    client.wait_event(lambda e: (e["event"] == "window" and e["win"] == "login"
                                 and e["state"] == "destroyed") or e["event"] == "msgbox",
                      what="the login window to close")
    wait_idle(client)


def wait_msgbox(client, timeout=None) -> dict:
    """The next message box; its "text" and "caption" are plain str."""
    return client.wait_box("msgbox", timeout)


def answer_msgbox(client, expected_text=None, button="ok", caption="信息：",
                  ends_program=False) -> dict:
    """Waits for the next message box, checks its text and caption when given, answers it.
    ends_program=True: the answer ends the program, so its reply may never come; the answer is
    sent without waiting (wait for exit_code() next)."""
    box = wait_msgbox(client)
    if expected_text is not None and box["text"] != expected_text:
        raise AssertionError(f"message box says {box['text']!r}, expected {expected_text!r}")
    if caption is not None and box["caption"] != caption:
        raise AssertionError(f"message box caption {box['caption']!r}, expected {caption!r}")
    if ends_program:
        client.send("answer", box=box["box"], button=button)
    else:
        client.answer(box["box"], button=button)
    return box


def click_nowait(client, win, ctl) -> int:
    """Clicks without waiting for the reply, for a click whose handler opens a modal window or
    a message box on the window thread: its reply comes only when that has gone. Returns the
    command id for client.reply()."""
    return client.send("click", win=win, ctl=ctl)


def close_ending(client, win):
    """Closes a window whose closing ends the program: no reply comes, the exit event does."""
    client.send("close", win=win)


def exit_code(client, timeout=None) -> int:
    """The code of the exit event, the client's last line; then waits for the process to end."""
    code = client.exit_event(timeout)["code"]
    client.exit_code(timeout)
    return code


# --- test cases


class ClientTestCase(unittest.TestCase):
    """Starts one stand-in service for the class (self.service); start_client() starts clients
    in a scratch home each and shuts them down after the test."""

    standin_options = {}  # keyword arguments of Standin, e.g. {"empty": True}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.service = Standin(**cls.standin_options)
        cls.service.start()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        # Each test starts from the service's normal state.
        self.service.clear_faults()
        self.service.set_version(state="normal", version="55",
                                 address=self.service.service_url + "rj/index.php")

    def new_home(self) -> ScratchHome:
        home = ScratchHome()
        self.addCleanup(home.cleanup)
        return home

    def start_client(self, home=None, args=(), env=None) -> Driver:
        """A client in home (a new scratch home when None); shut down after the test."""
        client = start_client(self.service, home or self.new_home(), args, env)
        # Cleanups run last-added first: the check reads everything the program said.
        self.addCleanup(self._assert_no_missing_controls, client)
        self.addCleanup(self._shutdown, client)
        return client

    def signed_in_client(self, account=DEMO_ACCOUNT, password=DEMO_PASSWORD, home=None,
                         remember=None) -> Driver:
        """A client with the account signed in and the main window usable."""
        client = self.start_client(home)
        sign_in(client, account, password, remember)
        return client

    def _assert_no_missing_controls(self, client):
        self.assertEqual(client.missing_controls(), [], "the program used names no window has")

    @staticmethod
    def _shutdown(client):
        try:
            client.shutdown()
        except DriverError:
            client.kill()
