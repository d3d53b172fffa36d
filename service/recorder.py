"""The request log: every request the web hosts received, as raw bytes, for tests that check
exactly what the client sent. Bounded, oldest entries dropped first."""

import collections
import threading
import time

MAX_ENTRIES = 20000


class RequestLog:
    def __init__(self):
        self._lock = threading.Lock()
        self._entries = collections.deque(maxlen=MAX_ENTRIES)
        self._next_seq = 1

    def record(self, request):
        entry = {
            "host": request.host,
            "time": time.time(),
            "method": request.method,
            "path": request.path,  # decoded path without the query, for filtering
            "path_hex": request.target.hex(),  # the request target exactly as sent
            "version": request.version,
            "headers": [line.decode("latin-1") for line in request.header_lines],
            "headers_hex": [line.hex() for line in request.header_lines],
            "body_hex": request.body.hex(),
        }
        with self._lock:
            entry["seq"] = self._next_seq
            self._next_seq += 1
            self._entries.append(entry)

    def entries(self, host=None, path=None, since=0) -> list:
        with self._lock:
            return [e for e in self._entries
                    if (host is None or e["host"] == host)
                    and (path is None or e["path"] == path)
                    and e["seq"] > since]

    def clear(self):
        with self._lock:
            self._entries.clear()
