"""The HTTP side of the stand-in: one small HTTP/1.1 server per host that reads each request
byte for byte (so the request log can show exactly what the client sent) and hands it to the
host's dispatcher. One request per connection: every answer ends with Connection: close, which
both libcurl and browsers handle, and which keeps a "close without answering" fault simple.
"""

import http
import socket
import socketserver
import sys
import time
import urllib.parse
from dataclasses import dataclass, field

from .encoding import parse_form, parse_pairs

MAX_LINE = 16 * 1024
MAX_HEADER_LINES = 200
MAX_BODY = 64 * 1024 * 1024
SOCKET_TIMEOUT_S = 30
STREAM_CHUNK = 64 * 1024


class Malformed(Exception):
    def __init__(self, status: int, why: str):
        super().__init__(why)
        self.status = status


class Request:
    """One request as received. `target`, `header_lines` and `body` are the raw bytes; the
    rest is derived from them."""

    def __init__(self, host, method, target, version, header_lines, body, peer):
        self.host = host  # "service", "folder" or "download"
        self.method = method
        self.target = target
        self.version = version
        self.header_lines = header_lines  # without their CR LF, in the order received
        self.body = body
        self.peer = peer
        raw_path, _, raw_query = _origin_form(target).partition(b"?")
        self.raw_path = raw_path
        self.path = urllib.parse.unquote_to_bytes(raw_path).decode("utf-8", "replace")
        self.raw_query = raw_query
        self.query = parse_pairs(raw_query, percent_decode=True)
        self.headers = {}
        for line in header_lines:
            name, _, value = line.partition(b":")
            self.headers[name.strip().lower().decode("latin-1")] = value.strip()
        self._form = None

    @property
    def form(self) -> dict:
        """The body's key=value pairs, decoded as an HTML form is."""
        if self._form is None:
            self._form = parse_form(self.body)
        return self._form

    def header(self, name: str) -> bytes:
        return self.headers.get(name.lower(), b"")

    @property
    def cookies(self) -> dict:
        cookies = {}
        for piece in self.header("cookie").decode("latin-1").split(";"):
            name, sep, value = piece.strip().partition("=")
            if sep and name:
                cookies.setdefault(name, value)
        return cookies


def _origin_form(target: bytes) -> bytes:
    """A proxy-style absolute target ("http://host/x") reduced to its path ("/x")."""
    if target[:7].lower() == b"http://":
        slash = target.find(b"/", 7)
        return target[slash:] if slash >= 0 else b"/"
    return target


@dataclass
class Response:
    status: int = 200
    body: bytes = b""
    content_type: str = "text/html; charset=GBK"
    headers: list = field(default_factory=list)  # further (name, value) pairs
    stream: tuple | None = None  # (file path, offset, length) sent after the head
    raw: bytes | None = None  # sent exactly as given instead of a built answer
    drop: bool = False  # close the connection without answering
    trickle_ms: int = 0  # when set, the body goes out one byte every that many ms


def read_request(rfile, wfile, host, peer) -> Request | None:
    """Reads one request; None when the peer closed before sending one."""
    line = rfile.readline(MAX_LINE + 1)
    while line in (b"\r\n", b"\n"):  # stray blank lines before a request are allowed
        line = rfile.readline(MAX_LINE + 1)
    if not line:
        return None
    if len(line) > MAX_LINE or not line.endswith(b"\n"):
        raise Malformed(414, "request line too long")
    parts = line.rstrip(b"\r\n").split(b" ")
    if len(parts) != 3 or not parts[2].startswith(b"HTTP/"):
        raise Malformed(400, "bad request line")
    method, target, version = parts[0].decode("latin-1"), parts[1], parts[2].decode("latin-1")

    header_lines = []
    while True:
        line = rfile.readline(MAX_LINE + 1)
        if len(line) > MAX_LINE:
            raise Malformed(431, "header line too long")
        if not line:
            raise Malformed(400, "connection closed inside the header")
        line = line.rstrip(b"\r\n")
        if not line:
            break
        header_lines.append(line)
        if len(header_lines) > MAX_HEADER_LINES:
            raise Malformed(431, "too many header lines")

    request = Request(host, method, target, version, header_lines, b"", peer)
    if request.header("transfer-encoding"):
        raise Malformed(411, "chunked bodies are not accepted; send Content-Length")
    length_text = request.header("content-length")
    if length_text:
        if not length_text.isdigit():
            raise Malformed(400, "bad Content-Length")
        length = int(length_text)
        if length > MAX_BODY:
            raise Malformed(413, "body too large")
        if request.header("expect").lower() == b"100-continue":
            wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
            wfile.flush()
        body = rfile.read(length)
        if len(body) != length:
            raise Malformed(400, "connection closed inside the body")
        request.body = body
    return request


def write_response(wfile, response: Response, head_only: bool):
    if response.drop:
        return
    if response.raw is not None:
        wfile.write(response.raw)
        return
    length = response.stream[2] if response.stream else len(response.body)
    reason = http.HTTPStatus(response.status).phrase
    head = [f"HTTP/1.1 {response.status} {reason}", "Server: corvale-standin"]
    head.append(f"Content-Type: {response.content_type}")
    head.append(f"Content-Length: {length}")
    head += [f"{name}: {value}" for name, value in response.headers]
    head.append("Connection: close")
    wfile.write(("\r\n".join(head) + "\r\n\r\n").encode("latin-1"))
    if head_only:
        return
    if response.stream:
        _send_file_part(wfile, *response.stream)
    elif response.trickle_ms:
        for byte in response.body:
            wfile.write(bytes([byte]))
            time.sleep(response.trickle_ms / 1000)
    else:
        wfile.write(response.body)


def _send_file_part(wfile, path, offset, length):
    with open(path, "rb") as source:
        source.seek(offset)
        while length > 0:
            chunk = source.read(min(STREAM_CHUNK, length))
            if not chunk:
                break
            wfile.write(chunk)
            length -= len(chunk)


class _Handler(socketserver.StreamRequestHandler):
    timeout = SOCKET_TIMEOUT_S
    wbufsize = 0  # unbuffered: writes go straight to the socket

    def handle(self):
        host = self.server
        try:
            request = read_request(self.rfile, self.wfile, host.name, self.client_address)
            if request is None:
                return
            response = host.dispatch(request)
            write_response(self.wfile, response, head_only=request.method == "HEAD")
        except Malformed as err:
            _try_write(self.wfile, Response(status=err.status, body=str(err).encode(),
                                            content_type="text/plain; charset=us-ascii"))
        except (ConnectionError, socket.timeout):
            pass  # the peer went away or stalled: nothing left to answer


def _try_write(wfile, response):
    try:
        write_response(wfile, response, head_only=False)
    except (ConnectionError, socket.timeout):
        pass


class HttpHost(socketserver.ThreadingTCPServer):
    """One listening host. `dispatch(request) -> Response` runs on a thread per connection and
    must not raise."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, name: str, bind_host: str, port: int, dispatch):
        self.name = name
        self.dispatch = dispatch
        self.address_family = socket.AF_INET6 if ":" in bind_host else socket.AF_INET
        super().__init__((bind_host, port), _Handler)

    @property
    def port(self) -> int:
        return self.server_address[1]

    def handle_error(self, request, client_address):
        # Only reached when something outside the dispatcher broke; one line, no trace.
        err = sys.exc_info()[1]
        print(f"standin: {self.name} host: {type(err).__name__}: {err}", file=sys.stderr)
