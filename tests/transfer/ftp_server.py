#!/usr/bin/python3
"""A real FTP server (pyftpdlib) on loopback for the upload tests, with fault switches.

Prints "PORT <n>" once it listens on 127.0.0.1. Every command it receives is appended to the
command log, one line each, as raw bytes; the raw bytes of every upload's data connection are
appended to wire.bin in the same folder.

Faults (--fault, several joined by ","):
  refuse-login        every login fails
  refuse-stor[=CODE]  STOR is answered 550 (or CODE)
  refuse-pasv         PASV is answered 502, so the client has to use active mode
  dead-data           PASV names a port that never accepts, and STOR gets no answer
  stall-data          PASV names a port that never accepts, and STOR is answered 150 all the same
  cut-at=N            the first upload's data connection is reset once N bytes have arrived
                      (the server keeps those N bytes and answers 426)
  cut-and-change=N    the same, and then the kept part is replaced by N/2 other bytes, as
                      another upload of the same name would
  cut-then-exit=N     the same, and then the server ends: it is gone for good
  short-store=N       the first upload that ends well is answered 226, but N bytes of its end
                      are then lost
  lose-226            the first upload that ends well is kept, but the control connection
                      closes instead of answering 226
  no-size             SIZE is answered 502
  no-rest             REST is answered 502
"""

import argparse
import logging
import os
import socket
import struct
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.log import logger
from pyftpdlib.servers import FTPServer

FAULTS = ("none", "refuse-login", "refuse-stor", "refuse-pasv", "dead-data", "stall-data",
          "cut-at", "cut-and-change", "cut-then-exit", "short-store", "lose-226", "no-size",
          "no-rest")
CUTS = ("cut-at", "cut-and-change", "cut-then-exit")


def parse_faults(text):
    """{name: value or None} from "name[=value],name[=value]"."""
    faults = {}
    for item in text.split(","):
        name, _, value = item.partition("=")
        if name not in FAULTS:
            raise argparse.ArgumentTypeError(f"unknown fault {name!r}")
        faults[name] = int(value) if value else None
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--fault", type=parse_faults, default={})
    args = parser.parse_args()
    faults = args.fault
    cut = next(({"kind": name, "at": faults[name]} for name in CUTS if name in faults), None)
    short_store = {"bytes": faults.get("short-store")}
    lose_226 = {"armed": "lose-226" in faults}

    log_folder = os.path.dirname(os.path.abspath(args.log))
    command_log = open(args.log, "ab", buffering=0)
    wire_path = os.path.join(log_folder, "wire.bin")
    dead_listeners = []

    class RecordingDTPHandler(DTPHandler):
        def cut_due(self):
            return cut is not None and self.receive and self.tot_bytes_received >= cut["at"]

        def recv(self, buffer_size):
            if cut is not None and self.receive:
                buffer_size = min(buffer_size, cut["at"] - self.tot_bytes_received)
            data = super().recv(buffer_size)
            with open(wire_path, "ab") as wire:
                wire.write(data)
            return data

        def handle_read(self):
            if not self.cut_due():
                super().handle_read()
            if self.cut_due():
                self.cut_connection()

        handle_read_event = handle_read

        def close(self):
            lose = (lose_226["armed"] and not self._closed and self.receive
                    and self.transfer_finished)
            if lose:
                lose_226["armed"] = False
                self._resp = ()
            super().close()
            if lose:
                self.cmd_channel.close()

        def cut_connection(self):
            """Resets the data connection (RST), keeps what arrived, answers 426."""
            nonlocal cut
            kind, cut = cut["kind"], None
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self._resp = ("426 Connection cut by the test server.", logger.info)
            name = self.file_obj.name
            kept = self.tot_bytes_received
            self.close()
            if kind == "cut-and-change":
                with open(name, "wb") as changed:
                    changed.write(b"another upload of the same name\n" * (kept // 64 + 1))
                    changed.truncate(kept // 2)
            if kind == "cut-then-exit":
                os._exit(0)

    class Handler(FTPHandler):
        dtp_handler = RecordingDTPHandler
        # Command lines stay raw bytes (GBK names included) on their way to the file system.
        unicode_errors = "surrogateescape"
        auth_failed_timeout = 0

        def pre_process_command(self, line, cmd, arg):
            command_log.write(line.encode("utf-8", "surrogateescape") + b"\n")
            if "refuse-pasv" in faults and cmd == "PASV":
                self.respond("502 Passive mode is not offered here.")
                return
            if ("dead-data" in faults or "stall-data" in faults) and cmd == "PASV":
                listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                listener.bind(("127.0.0.1", 0))
                listener.listen(1)
                dead_listeners.append(listener)
                port = listener.getsockname()[1]
                self.respond("227 Entering passive mode (127,0,0,1,%d,%d)." % (port // 256, port % 256))
                return
            if "dead-data" in faults and cmd == "STOR":
                return
            if "stall-data" in faults and cmd == "STOR":
                self.respond("150 File status okay. About to open data connection.")
                return
            if "refuse-stor" in faults and cmd == "STOR":
                self.respond("%d Not allowed to store here." % (faults["refuse-stor"] or 550))
                return
            if ("no-size" in faults and cmd == "SIZE") or ("no-rest" in faults and cmd == "REST"):
                self.respond("502 Command not implemented.")
                return
            super().pre_process_command(line, cmd, arg)

        def on_file_received(self, file):
            if short_store["bytes"] is not None:
                os.truncate(file, max(0, os.path.getsize(file) - short_store["bytes"]))
                short_store["bytes"] = None

    authorizer = DummyAuthorizer()
    password = args.password + "-never" if "refuse-login" in faults else args.password
    authorizer.add_user(args.user, password, args.root, perm="elradfmwMT")
    Handler.authorizer = authorizer

    # Only warnings and errors: a test's output stays readable.
    logging.basicConfig(level=logging.WARNING, format="ftp_server: %(message)s")
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(timeout=0.2, handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
