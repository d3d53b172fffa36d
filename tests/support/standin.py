"""Starts the stand-in service for a test and talks to its /_test/ control addresses.

    with Standin() as service:             # free loopback ports, a temporary data folder
        env = service.client_env()         # CORVALE_* variables pointing the client at it
        ...drive the client...
        sent = service.requests(path="/csx.php")   # what the client sent, byte for byte
        assert sent[0].body == b"zh=demo&mm=demo123"

Standard library only. The service runs as its own process (Debian's python3, which has
pyftpdlib); its stderr goes to the test's stderr, so a failed run keeps the service's log.
"""

import json
import os
import selectors
import signal
import socket
import subprocess
import time
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parents[2]
PYTHON = os.environ.get("CORVALE_PYTHON") or "/usr/bin/python3"
START_TIMEOUT_S = 30
STOP_TIMEOUT_S = 10
HTTP_TIMEOUT_S = 30


class Answer:
    """An HTTP answer: status, header lines (raw), headers (lower-case name -> bytes), body."""

    def __init__(self, raw: bytes):
        head, _, self.body = raw.partition(b"\r\n\r\n")
        lines = head.split(b"\r\n")
        self.status = int(lines[0].split(b" ")[1]) if lines[0] else 0
        self.header_lines = lines[1:]
        self.headers = {}
        for line in self.header_lines:
            name, _, value = line.partition(b":")
            self.headers[name.strip().lower().decode("latin-1")] = value.strip()

    def text(self, charset="gbk") -> str:
        return self.body.decode(charset)


class LoggedRequest:
    """One request as the service received it (see /_test/requests)."""

    def __init__(self, entry: dict):
        self.entry = entry
        self.seq = entry["seq"]
        self.host = entry["host"]
        self.method = entry["method"]
        self.path = entry["path"]  # decoded, without the query
        self.target = bytes.fromhex(entry["path_hex"])  # exactly as sent, query included
        self.header_lines = [bytes.fromhex(line) for line in entry["headers_hex"]]
        self.body = bytes.fromhex(entry["body_hex"])

    def header(self, name: str) -> bytes | None:
        """The value of the first header line of that name (any case), or None."""
        for line in self.header_lines:
            key, _, value = line.partition(b":")
            if key.strip().lower() == name.lower().encode():
                return value.strip()
        return None

    def __repr__(self):
        return f"<{self.method} {self.target!r} on {self.host}>"


class Standin:
    def __init__(self, empty=False, data_dir=None, ftp_user=None, ftp_password=None,
                 extra_args=()):
        self.args = ["--host", "127.0.0.1", "--service-port", "0", "--folder-port", "0",
                     "--download-port", "0", "--ftp-port", "0", *extra_args]
        if empty:
            self.args.append("--empty")
        if data_dir:
            self.args += ["--data", str(data_dir)]
        if ftp_user:
            self.args += ["--ftp-user", ftp_user]
        if ftp_password:
            self.args += ["--ftp-password", ftp_password]
        self.process = None
        self.info = {}

    # --- start and stop

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
        self.process = subprocess.Popen([PYTHON, "-m", "service", *self.args], cwd=REPO_ROOT,
                                        env=env, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        try:
            self.info = json.loads(self._read_start_line())
            self.control("GET", "/_test/")  # readiness probe
        except BaseException:
            self.stop()
            raise

    def _read_start_line(self) -> bytes:
        deadline = time.monotonic() + START_TIMEOUT_S
        line = b""
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stdout, selectors.EVENT_READ)
            while not line.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not selector.select(left):
                    raise TimeoutError("the stand-in service did not start in time")
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    raise RuntimeError(f"the stand-in service ended at start "
                                       f"(exit code {self.process.wait()})")
                line += chunk
        return line

    def stop(self):
        """SIGTERM, then SIGKILL if it has not ended in time."""
        if self.process is None or self.process.poll() is not None:
            return
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(STOP_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()

    # --- where it is

    @property
    def host(self) -> str:
        return self.info["host"]

    def port(self, name: str) -> int:
        """name: "service", "folder", "download" or "ftp"."""
        return self.info[name]

    def url(self, name: str = "service") -> str:
        return f"http://{self.host}:{self.port(name)}/"

    @property
    def service_url(self) -> str:
        return self.url("service")

    @property
    def folder_url(self) -> str:
        return self.url("folder")

    @property
    def download_url(self) -> str:
        return self.url("download")

    @property
    def ftp_host(self) -> str:
        return f"{self.host}:{self.port('ftp')}"

    @property
    def ftp_user(self) -> str:
        return self.info["ftp_user"]

    @property
    def ftp_password(self) -> str:
        return self.info["ftp_password"]

    @property
    def data_dir(self) -> Path:
        return Path(self.info["data"])

    def client_env(self) -> dict:
        """The environment variables that point the client at this service."""
        return {"CORVALE_SERVICE_URL": self.service_url, "CORVALE_FOLDER_URL": self.folder_url,
                "CORVALE_DOWNLOAD_URL": self.download_url, "CORVALE_FTP_HOST": self.ftp_host,
                "CORVALE_FTP_USER": self.ftp_user, "CORVALE_FTP_PASSWORD": self.ftp_password}

    # --- plain HTTP, byte for byte

    def request(self, method: str, target, body: bytes = b"", host: str = "service",
                headers=()) -> Answer:
        """Sends one request with the target (str or bytes) exactly as given, so tests can
        send raw GBK or UTF-8 the way the client does."""
        if isinstance(target, str):
            target = target.encode("utf-8")
        lines = [method.encode() + b" " + target + b" HTTP/1.1",
                 f"Host: {self.host}:{self.port(host)}".encode()]
        lines += [line if isinstance(line, bytes) else line.encode() for line in headers]
        if body or method == "POST":
            lines.append(b"Content-Length: %d" % len(body))
        lines.append(b"Connection: close")
        data = b"\r\n".join(lines) + b"\r\n\r\n" + body
        with socket.create_connection((self.host, self.port(host)), HTTP_TIMEOUT_S) as sock:
            sock.sendall(data)
            chunks = []
            while chunk := sock.recv(65536):
                chunks.append(chunk)
        return Answer(b"".join(chunks))

    def get(self, target, host: str = "service", headers=()) -> Answer:
        return self.request("GET", target, host=host, headers=headers)

    def post(self, target, body: bytes, host: str = "service", headers=()) -> Answer:
        return self.request("POST", target, body, host=host, headers=headers)

    # --- the /_test/ control addresses

    def control(self, method: str, path: str, payload: dict | None = None) -> dict:
        body = json.dumps(payload).encode() if payload is not None else b""
        answer = self.request(method, path, body)
        result = json.loads(answer.body)
        if answer.status != 200:
            raise RuntimeError(f"{path}: {result.get('error', answer.status)}")
        return result

    def requests(self, host=None, path=None, since=0) -> list:
        """What the service and folder hosts (and the download host) received, oldest first."""
        query = {"host": host, "path": path, "since": since}
        return [LoggedRequest(entry) for entry in self.control(
            "POST", "/_test/requests", {k: v for k, v in query.items() if v})["requests"]]

    def clear_requests(self):
        self.control("POST", "/_test/requests/clear")

    def authorise_qq(self, account=None) -> dict:
        """Authorises the pending QQ sign-ins (or, with none pending, the next one)."""
        return self.control("POST", "/_test/qq/authorise", {"account": account} if account else {})

    def set_version(self, version=None, address=None, state=None) -> dict:
        """What ge.txt announces; state "empty" or "unreachable" breaks it, "normal" mends it."""
        values = {"version": version, "address": address, "state": state}
        return self.control("POST", "/_test/version",
                            {k: v for k, v in values.items() if v is not None})

    def displace(self, account=None, key=None) -> dict:
        """Signs the account in elsewhere: its current keys are displaced."""
        values = {"account": account, "key": key}
        return self.control("POST", "/_test/displace", {k: v for k, v in values.items() if v})

    def add_fault(self, path: str, host=None, **fields) -> dict:
        """fields: delay_ms, late_ms, close=True, raw=bytes, body=bytes, status, content_type,
        trickle_ms, times."""
        rule = {"path": path, **({"host": host} if host else {})}
        for name, value in fields.items():
            if name in ("raw", "body"):
                rule[name + "_hex"] = value.hex()
            else:
                rule[name] = value
        return self.control("POST", "/_test/faults", rule)

    def clear_faults(self):
        self.control("POST", "/_test/faults/clear")

    def state(self, account=None) -> dict:
        return self.control("POST", "/_test/state", {"account": account} if account else {})
