#!/usr/bin/python3
"""An HTTP server that misbehaves on purpose, for the hostile-peer tests.

Listens on 127.0.0.1 (a free port unless --port is given) and prints "PORT <n>" once it
accepts connections. Every request is answered on a connection of its own and closed after
the answer. The first path segment picks the case; the rest of the path is free (it may carry
a file name):

  /page/...             200, a small GBK page: the well-behaved answer
  /reset-mid-body/...   Content-Length of 200000, 100000 bytes, then a TCP reset
  /short-body/...       Content-Length of 200000, 100000 bytes, then an orderly close
  /silent/...           reads the request and never answers (holds the connection for up to
                        --hold seconds or until the client hangs up)
  /huge/...             a 100 MiB page, sent until the client hangs up
  /endless-headers/...  a status line and then header lines without end
  /bad-gbk/...          200, declared GBK, with bytes no GBK decoder accepts
  /bad-utf8/...         200, declared UTF-8, with bytes no UTF-8 decoder accepts
  /redirect-loop/...    302 to itself, for ever
  /redirect-file/...    302 to file:///etc/passwd
  /redirect-away/...    sets the cookie "session" and answers 302 to the same server under
                        the name "localhost" (another host to the client), path /page/away
  /foreign-cookies/...  Set-Cookie lines for a foreign domain, a top-level domain, and this host
  /range-ignored/...    the file; a Range request gets 200 and the whole file
  /range-wrong/...      the file; a Range request gets 206 with a Content-Range one byte off
  /named/HEX/...        200, the file, with Content-Disposition: attachment; filename="BYTES"
                        where BYTES are the hexadecimal HEX decoded (any bytes but CR and LF)
  /named-ext/HEX/...    the same as filename*=UTF-8''HEX (percent-encoded as given)
  /_requests            the head of every request so far, one a line, in hexadecimal

"The file" is FILE_SIZE bytes of a fixed pattern (see file_bytes()). Standard library only.
"""

import argparse
import binascii
import socket
import struct
import sys
import threading
import time

FILE_SIZE = 300000
HUGE_SIZE = 100 * 1024 * 1024
CUT_BODY = 200000
MAX_HEAD = 64 * 1024
CHUNK = 64 * 1024


def file_bytes() -> bytes:
    """The file the download cases serve: byte i is (i * 7 + i // 251) % 256."""
    return bytes((i * 7 + i // 251) % 256 for i in range(FILE_SIZE))


FILE = file_bytes()


class Server:
    def __init__(self, port: int, hold_seconds: float):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.hold_seconds = hold_seconds
        self.lock = threading.Lock()
        self.heads = []

    def serve(self):
        while True:
            connection, _ = self.listener.accept()
            threading.Thread(target=self.handle, args=(connection,), daemon=True).start()

    # --- one connection

    def handle(self, connection: socket.socket):
        try:
            connection.settimeout(self.hold_seconds)
            head = self.read_head(connection)
            if head is None:
                return
            with self.lock:
                self.heads.append(head)
            target = head.split(b"\r\n", 1)[0].split(b" ")[1] if b" " in head else b"/"
            self.answer(connection, head, target.decode("latin-1"))
        except OSError:
            pass  # the client hung up: that ends every case
        finally:
            try:
                connection.close()
            except OSError:
                pass

    @staticmethod
    def read_head(connection: socket.socket) -> bytes | None:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = connection.recv(4096)
            if not chunk or len(data) > MAX_HEAD:
                return None
            data += chunk
        return data.split(b"\r\n\r\n", 1)[0] + b"\r\n\r\n"

    def answer(self, connection, head: bytes, target: str):
        path = target.split("?", 1)[0]
        parts = path.strip("/").split("/")
        case = parts[0]
        handler = getattr(self, "case_" + case.replace("-", "_"), None)
        if case.startswith("_") and case != "_requests" or handler is None:
            return send(connection, 404, b"no such case\n")
        handler(connection, head, parts)

    # --- the cases

    def case_page(self, connection, head, parts):
        send(connection, 200, "<html><body>正常的页面</body></html>".encode("gbk"),
             ["Content-Type: text/html; charset=GBK"])

    def case_reset_mid_body(self, connection, head, parts):
        connection.sendall(head_bytes(200, CUT_BODY) + FILE[:CUT_BODY // 2])
        time.sleep(0.2)
        # SO_LINGER with a zero time-out: close() sends a reset instead of a FIN.
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))

    def case_short_body(self, connection, head, parts):
        connection.sendall(head_bytes(200, CUT_BODY) + FILE[:CUT_BODY // 2])

    def case_silent(self, connection, head, parts):
        deadline = time.monotonic() + self.hold_seconds
        while time.monotonic() < deadline:
            connection.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                if not connection.recv(4096):
                    return  # the client hung up
            except socket.timeout:
                return

    def case_huge(self, connection, head, parts):
        connection.sendall(head_bytes(200, HUGE_SIZE, ["Content-Type: text/html; charset=GBK"]))
        block = (b"<p>" + b"x" * 1017 + b"</p>\n") * (CHUNK // 1024)
        for _ in range(HUGE_SIZE // len(block)):
            connection.sendall(block)

    def case_endless_headers(self, connection, head, parts):
        connection.sendall(b"HTTP/1.1 200 OK\r\n")
        line = b"X-Filler: " + b"y" * 1000 + b"\r\n"
        for _ in range(HUGE_SIZE // len(line)):
            connection.sendall(line * 64)

    def case_bad_gbk(self, connection, head, parts):
        body = "<html><body>坏的".encode("gbk") + b"\xff\xfe\x81\x20\x80\x80\xa1" + b"</body></html>"
        send(connection, 200, body, ["Content-Type: text/html; charset=GBK"])

    def case_bad_utf8(self, connection, head, parts):
        body = "<html><body>坏的".encode("utf-8") + b"\xc3\x28\xe2\x82\xed\xa0\x80\xff" + \
            b"</body></html>"
        send(connection, 200, body, ["Content-Type: text/html; charset=UTF-8"])

    def case_redirect_loop(self, connection, head, parts):
        send(connection, 302, b"again\n", ["Location: /" + "/".join(parts)])

    def case_redirect_file(self, connection, head, parts):
        send(connection, 302, b"elsewhere\n", ["Location: file:///etc/passwd"])

    def case_redirect_away(self, connection, head, parts):
        send(connection, 302, b"away\n", ["Set-Cookie: session=secret; Path=/",
                                          f"Location: http://localhost:{self.port}/page/away"])

    def case_foreign_cookies(self, connection, head, parts):
        send(connection, 200, b"cookies\n", [
            "Set-Cookie: foreign=1; Domain=example.com; Path=/",
            "Set-Cookie: toplevel=1; Domain=com; Path=/",
            "Set-Cookie: dotted=1; Domain=.0.0.1; Path=/",
            "Set-Cookie: own=1; Path=/",
        ])

    def case_range_ignored(self, connection, head, parts):
        send(connection, 200, FILE, ["Accept-Ranges: bytes"])

    def case_range_wrong(self, connection, head, parts):
        start = range_start(head)
        if start is None or start >= len(FILE):
            return send(connection, 200, FILE, ["Accept-Ranges: bytes"])
        body = FILE[start:]
        send(connection, 206, body, [f"Content-Range: bytes {start + 1}-{len(FILE)}/{len(FILE)}"])

    def case_named(self, connection, head, parts):
        name = binascii.unhexlify(parts[1]) if len(parts) > 1 else b""
        send(connection, 200, FILE,
             [b'Content-Disposition: attachment; filename="' + name + b'"'])

    def case_named_ext(self, connection, head, parts):
        encoded = parts[1] if len(parts) > 1 else ""
        send(connection, 200, FILE,
             ["Content-Disposition: attachment; filename*=UTF-8''" + encoded])

    def case__requests(self, connection, head, parts):
        with self.lock:
            heads = list(self.heads[:-1])  # not this request itself
        send(connection, 200, b"".join(binascii.hexlify(h) + b"\n" for h in heads),
             ["Content-Type: text/plain"])


def head_bytes(status: int, length: int, lines=()) -> bytes:
    reason = {200: "OK", 206: "Partial Content", 302: "Found", 404: "Not Found"}[status]
    head = f"HTTP/1.1 {status} {reason}\r\n".encode()
    for line in lines:
        head += (line if isinstance(line, bytes) else line.encode("latin-1")) + b"\r\n"
    return head + f"Content-Length: {length}\r\nConnection: close\r\n\r\n".encode()


def send(connection, status: int, body: bytes, lines=()):
    connection.sendall(head_bytes(status, len(body), lines) + body)


def range_start(head: bytes) -> int | None:
    for line in head.split(b"\r\n"):
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"range":
            value = value.strip()
            if value.startswith(b"bytes=") and value[6:].split(b"-")[0].isdigit():
                return int(value[6:].split(b"-")[0])
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--hold", type=float, default=60.0,
                        help="seconds a silent answer holds its connection at most")
    args = parser.parse_args()
    server = Server(args.port, args.hold)
    print(f"PORT {server.port}", flush=True)
    server.serve()


if __name__ == "__main__":
    sys.exit(main())
