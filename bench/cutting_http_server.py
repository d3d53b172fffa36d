"""An HTTP server on 127.0.0.1 that serves one file, with single byte ranges ("bytes=N-" and
"bytes=N-M"), an ETag and If-Range, as a real download host does, and that resets a connection
at given file offsets: the first answer that would send the byte at such an offset is reset
there (a TCP reset, as a broken network gives), once per offset.

    cutting_http_server.py --file FILE [--cut-at OFFSET ...] [--rate BYTES_PER_S]
                           --count-file FILE

Prints "PORT <n>" once it listens. The count file holds the body bytes sent so far, all
connections together, brought up to date after every MiB and at the end of each answer: the
bytes a client fetched in all, as the server saw them. --rate limits each connection, so that a
client can be stopped at a chosen point.
"""

import argparse
import http.server
import os
import re
import socket
import struct
import sys
import threading
import time

RANGE = re.compile(r"bytes=(\d+)-(\d*)$")
CHUNK = 1 << 20


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--file", required=True)
    parser.add_argument("--cut-at", type=int, action="append", default=[])
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--count-file", required=True)
    args = parser.parse_args()

    size = os.path.getsize(args.file)
    status = os.stat(args.file)
    etag = f'"{status.st_size:x}-{status.st_mtime_ns:x}"'
    cuts = sorted(set(args.cut_at))
    lock = threading.Lock()
    total = [0]

    def take_cut(first, last):
        """The offset at which the answer for [first, last] is reset, or None."""
        with lock:
            for offset in cuts:
                if first <= offset <= last:
                    cuts.remove(offset)
                    return offset
        return None

    def count(sent):
        with lock:
            total[0] += sent
            with open(args.count_file + ".new", "w") as counts:
                counts.write(f"{total[0]}\n")
            os.replace(args.count_file + ".new", args.count_file)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def setup(self):
            # A small send buffer: what the server counts as sent is then close to what crossed
            # to the client, rather than what waits in this side's buffer when a client stops.
            self.request.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 256 * 1024)
            super().setup()

        def do_GET(self):
            first, last = 0, size - 1
            wanted = RANGE.match(self.headers.get("Range", ""))
            if_range = self.headers.get("If-Range")
            if wanted and (if_range is None or if_range == etag) and int(wanted.group(1)) < size:
                first = int(wanted.group(1))
                if wanted.group(2):
                    last = min(int(wanted.group(2)), size - 1)
                self.send_response(206)
                self.send_header("Content-Range", f"bytes {first}-{last}/{size}")
            else:
                wanted = None
                self.send_response(200)
            self.send_header("Content-Length", str(last - first + 1))
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Accept-Ranges", "bytes")
            self.send_header("ETag", etag)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.flush()
            self.close_connection = True
            cut = take_cut(first, last)
            end = cut if cut is not None else last + 1
            sent = self.send_body(first, end)
            if cut is not None and sent == end - first:
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                           struct.pack("ii", 1, 0))

        def send_body(self, first, end):
            sent = 0
            started = time.monotonic()
            with open(args.file, "rb") as source:
                offset = first
                while offset < end:
                    try:
                        done = os.sendfile(self.connection.fileno(), source.fileno(), offset,
                                           min(CHUNK, end - offset))
                    except (BrokenPipeError, ConnectionResetError):
                        break
                    if done == 0:
                        break
                    offset += done
                    sent += done
                    count(done)
                    if args.rate:
                        ahead = sent / args.rate - (time.monotonic() - started)
                        if ahead > 0:
                            time.sleep(ahead)
            return sent

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(f"PORT {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
