"""A download host under the test's control, on 127.0.0.1 and a free port: it serves one body at
every path, with the headers given, and can hold an answer after its first bytes until the test
releases it, so a test sees a download in the middle.

    with FileServer(b"x" * 1000, hold_at=125) as server:
        ...start a download of server.url("/f.bin")...
        server.wait_held()
        ...look at the progress...
        server.release()

Single "bytes=N-" ranges are answered with 206 and Content-Range. Every wait is bounded: a held
answer goes on by itself after HOLD_LIMIT_S.
"""

import http.server
import re
import socket
import struct
import threading

HOLD_LIMIT_S = 8.0  # below the download facility's 10 s receive time-out
WAIT_S = 20.0
RANGE = re.compile(r"bytes=(\d+)-$")


class FileServer:
    """hold_at: a whole-file answer stops there until release(). etag: sent as ETag, and a Range
    whose If-Range names another version gets the whole file. cut_at: the first whole-file
    answer is reset there, and from then on every request is refused (404) while refusing is
    true: a download that broke off and cannot go on until the test lets it."""

    def __init__(self, body: bytes, headers=(), hold_at=None, etag=None, cut_at=None):
        self.body = body
        self.headers = list(headers)
        self.hold_at = hold_at
        self.etag = etag
        self.cut_at = cut_at
        self.refusing = False
        self.requests = []  # (path, {header name lower-case: value})
        self._held = threading.Event()
        self._released = threading.Event()
        self._lock = threading.Lock()
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), self._handler())
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def url(self, path="/file.bin") -> str:
        return f"http://127.0.0.1:{self._server.server_address[1]}{path}"

    def base_url(self) -> str:
        return self.url("/")

    def wait_held(self):
        if not self._held.wait(WAIT_S):
            raise AssertionError("no download reached the held point")

    def release(self):
        self._released.set()

    def close(self):
        self.release()
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(WAIT_S)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _handler(self):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with server._lock:
                    server.requests.append(
                        (self.path, {k.lower(): v for k, v in self.headers.items()}))
                if server.refusing:
                    self.send_error(404)
                    return
                body, first = server.body, 0
                wanted = RANGE.match(self.headers.get("Range", ""))
                if_range = self.headers.get("If-Range")
                if if_range is not None and if_range != server.etag:
                    wanted = None  # another version: the whole file
                if wanted and int(wanted.group(1)) < len(body):
                    first = int(wanted.group(1))
                    self.send_response(206)
                    self.send_header("Content-Range",
                                     f"bytes {first}-{len(body) - 1}/{len(body)}")
                else:
                    self.send_response(200)
                self.send_header("Content-Length", str(len(body) - first))
                self.send_header("Content-Type", "application/octet-stream")
                if server.etag:
                    self.send_header("ETag", server.etag)
                for name, value in server.headers:
                    self.send_header(name, value)
                self.end_headers()
                rest = body[first:]
                if server.cut_at is not None and first == 0:
                    server.cut_at, cut = None, server.cut_at
                    server.refusing = True
                    self.wfile.write(rest[:cut])
                    self.wfile.flush()
                    self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                               struct.pack("ii", 1, 0))
                    self.close_connection = True
                    return
                if server.hold_at is not None and first == 0:
                    self.wfile.write(rest[:server.hold_at])
                    self.wfile.flush()
                    server._held.set()
                    server._released.wait(HOLD_LIMIT_S)
                    rest = rest[server.hold_at:]
                self.wfile.write(rest)

            def log_message(self, *args):
                pass

        return Handler
