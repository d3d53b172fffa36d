"""The FTP upload server: one account, allowed to store files in /web/ only, which is the
inbox that tjwj.php files uploads from. Runs pyftpdlib's event loop on a thread of its own.

File names are kept as the bytes the client sent (GBK from the client, UTF-8 from others):
commands are decoded as UTF-8 with surrogateescape, which carries any other byte through to
the file system unchanged."""

import logging
import threading

from pyftpdlib import handlers
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.servers import FTPServer

LOOP_TIMEOUT_S = 0.2


def _log_warnings_only():
    # pyftpdlib logs every command to stderr unless a handler is already set up.
    log = logging.getLogger("pyftpdlib")
    if not log.handlers:
        handler = logging.StreamHandler()
        handler.setFormatter(logging.Formatter("standin: ftp: %(message)s"))
        log.addHandler(handler)
    log.setLevel(logging.WARNING)
    log.propagate = False


class _ByteNameHandler(handlers.FTPHandler):
    unicode_errors = "surrogateescape"
    banner = "Corvale upload server ready."

    def push(self, s):
        # Replies may echo a file name; send its bytes back as they came.
        handlers.asynchat.async_chat.push(self, s.encode("utf8", "surrogateescape"))


class FtpUploadServer:
    def __init__(self, host: str, port: int, user: str, password: str, root):
        _log_warnings_only()
        authorizer = DummyAuthorizer()
        authorizer.add_user(user, password, str(root), perm="el")
        authorizer.override_perm(user, str(root / "web"), perm="elradfw", recursive=True)
        handler = type("UploadHandler", (_ByteNameHandler,), {"authorizer": authorizer})
        self._server = FTPServer((host, port), handler)
        self.port = self._server.address[1]
        self._stopping = threading.Event()
        self._thread = threading.Thread(target=self._serve, name="ftp", daemon=True)

    def start(self):
        self._thread.start()

    def _serve(self):
        # Short non-blocking rounds so stop() is seen; the loop is only touched from here.
        while not self._stopping.is_set():
            self._server.ioloop.loop(LOOP_TIMEOUT_S, blocking=False)
        self._server.close_all()

    def stop(self):
        self._stopping.set()
        self._thread.join(timeout=10)
