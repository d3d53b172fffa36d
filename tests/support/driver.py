"""A client for the headless driver protocol, for end-to-end tests.

    with Driver([app, "--frontend=headless", "--manual-timers"], env=env) as d:
        d.set("login", "编辑框1", "member")
        d.click("login", "按钮1")
        box = d.wait_event(lambda e: e["event"] == "msgbox")
        d.answer(box["box"], button="ok")
        assert d.wait()["idle"]

Commands get automatic ids; replies are matched by id, so they may come in any order. Events
are kept in arrival order. Every wait has a time limit: on time-out the program is killed and
DriverError is raised, so a test never hangs. The program's texts are GBK: compare them as GBK
bytes with text_bytes(reply) == "中文".encode("gbk"), or through reply["hex"].
"""

import json
import os
import subprocess
import threading
import time

DEFAULT_TIMEOUT = 20.0


class DriverError(Exception):
    """The program misbehaved: no reply in time, a broken line, or it ended unexpectedly."""


class CommandFailed(DriverError):
    """A command was answered with "ok": false."""

    def __init__(self, reply):
        super().__init__(reply.get("error", "command failed"))
        self.reply = reply


class ProgramExited(DriverError):
    """The program ended (with code) before the awaited reply or event came."""

    def __init__(self, code, what):
        super().__init__("program exited with code %r while waiting for %s" % (code, what))
        self.code = code


def text_bytes(reply):
    """The GBK bytes of a reply's (or item's) text."""
    if "hex" in reply:
        return bytes.fromhex(reply["hex"])
    return reply["text"].encode("gbk")


class Driver:
    def __init__(self, args, env=None, timeout=DEFAULT_TIMEOUT, stderr_path=None):
        self.timeout = timeout
        self._next_id = 1
        self._lock = threading.Condition()
        self._replies = {}
        self._events = []
        self._lines = []
        self._taken = set()
        self._exit_event = None
        self._eof = False
        self._protocol_errors = []
        self._stderr_lines = []
        full_env = dict(os.environ)
        if env:
            full_env.update(env)
        self.proc = subprocess.Popen(
            args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=full_env)
        self._stderr_path = stderr_path
        self._reader = threading.Thread(target=self._read_stdout, daemon=True)
        self._reader.start()
        self._err_reader = threading.Thread(target=self._read_stderr, daemon=True)
        self._err_reader.start()

    # --- plumbing ---

    def _read_stdout(self):
        for raw in self.proc.stdout:
            try:
                line = json.loads(raw.decode("utf-8"))
            except (UnicodeDecodeError, ValueError):
                line = None
            with self._lock:
                if isinstance(line, dict):
                    self._lines.append(line)
                if not isinstance(line, dict):
                    self._protocol_errors.append(raw)
                elif "event" in line:
                    self._events.append(line)
                    if line["event"] == "exit":
                        self._exit_event = line
                elif "id" in line and isinstance(line["id"], int):
                    self._replies[line["id"]] = line
                elif "ok" not in line:
                    self._protocol_errors.append(raw)
                self._lock.notify_all()
        with self._lock:
            self._eof = True
            self._lock.notify_all()

    def _read_stderr(self):
        for raw in self.proc.stderr:
            text = raw.decode("utf-8", "replace")
            self._stderr_lines.append(text)
            if self._stderr_path:
                with open(self._stderr_path, "a", encoding="utf-8") as f:
                    f.write(text)

    def _await(self, ready, what, timeout):
        """Waits under the lock until ready() returns something not None."""
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        with self._lock:
            while True:
                result = ready()
                if result is not None:
                    return result
                if self._eof:
                    code = self._exit_event["code"] if self._exit_event else self.proc.poll()
                    raise ProgramExited(code, what)
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self._lock.wait(min(left, 0.1))
        self.kill()
        raise DriverError("timed out waiting for %s; stderr:\n%s" % (what, self.stderr()))

    @property
    def protocol_errors(self):
        """Lines on stdout that were not protocol lines."""
        with self._lock:
            return list(self._protocol_errors)

    def stderr(self, last=50):
        """The program's last lines on stderr (all of them with last=None)."""
        lines = self._stderr_lines if last is None else self._stderr_lines[-last:]
        return "".join(lines)

    def missing_controls(self):
        """Lines in which the program said that a window or control it used does not exist: a
        name in the code that no window definition has."""
        return [line for line in self._stderr_lines
                if line.startswith(("corvale: no control ", "corvale: no window named "))]

    def sanitizer_reports(self):
        """Reports of AddressSanitizer, UBSan or ThreadSanitizer on stderr (in such builds)."""
        return [line for line in self._stderr_lines
                if "Sanitizer" in line or "runtime error:" in line]

    # --- commands ---

    def send(self, cmd, **fields):
        """Sends a command and returns its id without waiting for the reply."""
        with self._lock:
            command_id = self._next_id
            self._next_id += 1
        line = dict(fields, cmd=cmd, id=command_id)
        try:
            self.proc.stdin.write((json.dumps(line, ensure_ascii=False) + "\n").encode("utf-8"))
            self.proc.stdin.flush()
        except (BrokenPipeError, ValueError) as e:
            raise DriverError("cannot send %s: %s" % (cmd, e))
        return command_id

    def send_raw(self, line):
        """Sends one raw line (for malformed input)."""
        self.proc.stdin.write(line.encode("utf-8") + b"\n")
        self.proc.stdin.flush()

    def reply(self, command_id, timeout=None):
        """The reply to command_id, whether ok or not."""
        return self._await(lambda: self._replies.pop(command_id, None),
                           "the reply to command %d" % command_id, timeout)

    def has_reply(self, command_id):
        with self._lock:
            return command_id in self._replies

    def request(self, cmd, timeout=None, **fields):
        """Sends a command and returns its reply, which may be a failure."""
        return self.reply(self.send(cmd, **fields), timeout)

    def call(self, cmd, timeout=None, **fields):
        """Sends a command and returns its reply; raises CommandFailed unless it is ok."""
        reply = self.request(cmd, timeout, **fields)
        if not reply.get("ok"):
            raise CommandFailed(reply)
        return reply

    def lines(self):
        """Every reply and event so far, in the order they came."""
        with self._lock:
            return list(self._lines)

    def position(self, command_id):
        """Where the reply to command_id came among all lines (None if it has not)."""
        with self._lock:
            for index, line in enumerate(self._lines):
                if "event" not in line and line.get("id") == command_id:
                    return index
        return None

    # --- events ---

    def events(self):
        """Every event so far, in order."""
        with self._lock:
            return list(self._events)

    def wait_event(self, predicate, timeout=None, what="a matching event"):
        """The first event not taken before that satisfies predicate; it is then taken."""
        def find():
            for index, event in enumerate(self._events):
                if index not in self._taken and predicate(event):
                    self._taken.add(index)
                    return event
            return None
        return self._await(find, what, timeout)

    def wait_window(self, win, state, timeout=None):
        return self.wait_event(
            lambda e: e["event"] == "window" and e["win"] == win and e["state"] == state,
            timeout, "window %s %s" % (win, state))

    def wait_box(self, kind="msgbox", timeout=None):
        return self.wait_event(lambda e: e["event"] == kind, timeout, "a %s event" % kind)

    # --- helpers, one per command ---

    def windows(self):
        return self.call("windows")["windows"]

    def get(self, win, ctl):
        return self.call("get", win=win, ctl=ctl)

    def text(self, win, ctl):
        """A control's text as GBK bytes."""
        return text_bytes(self.get(win, ctl))

    def set(self, win, ctl, text=None, hex=None):
        if hex is not None:
            return self.call("set", win=win, ctl=ctl, hex=hex)
        return self.call("set", win=win, ctl=ctl, text=text)

    def check(self, win, ctl, value=True):
        return self.call("check", win=win, ctl=ctl, value=value)

    def click(self, win, ctl, timeout=None):
        return self.call("click", timeout, win=win, ctl=ctl)

    def select(self, win, ctl, index):
        return self.call("select", win=win, ctl=ctl, index=index)

    def menu(self, win, menu, item=None, ctl=None):
        fields = {"win": win, "menu": menu}
        if item is not None:
            fields["item"] = item
        if ctl is not None:
            fields["ctl"] = ctl
        return self.call("menu", **fields)

    def tick(self, win, ctl):
        return self.call("tick", win=win, ctl=ctl)["fired"]

    def close(self, win):
        return self.call("close", win=win)["closed"]

    def answer(self, box, button=None, files=None, folder=None):
        fields = {"box": box}
        if button is not None:
            fields["button"] = button
        if files is not None:
            fields["files"] = files
        if folder is not None:
            fields["folder"] = folder
        return self.call("answer", **fields)

    def wait(self, timeout_ms=10000):
        """Waits for the program to be idle or to ask something; returns the reply."""
        return self.call("wait", timeout=timeout_ms / 1000.0 + self.timeout, timeout_ms=timeout_ms)

    def quit(self):
        return self.call("quit")

    # --- the end ---

    def exit_code(self, timeout=None):
        """Waits for the program to end (killing it after the time limit); its exit code."""
        try:
            return self.proc.wait(self.timeout if timeout is None else timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise DriverError("the program did not end; stderr:\n%s" % self.stderr())

    def exit_event(self, timeout=None):
        """The exit event (the program's last line)."""
        return self._await(lambda: self._exit_event, "the exit event", timeout)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def shutdown(self):
        """Closes stdin (which ends the program as quit does) and reaps it; kills if needed."""
        try:
            if self.proc.stdin and not self.proc.stdin.closed:
                self.proc.stdin.close()
        except BrokenPipeError:
            pass
        try:
            self.proc.wait(self.timeout)
        except subprocess.TimeoutExpired:
            self.kill()
        self._reader.join(self.timeout)
        self._err_reader.join(self.timeout)
        for stream in (self.proc.stdout, self.proc.stderr):
            stream.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.shutdown()
        return False
