#!/usr/bin/python3
"""A real FTP server (pyftpdlib) on loopback for the upload tests, with fault switches.

Prints "PORT <n>" once it listens on 127.0.0.1. Every command it receives is appended to the
command log, one line each, as raw bytes; the raw bytes of every upload's data connection are
appended to wire.bin in the same folder.

Faults:
  refuse-login  every login fails
  refuse-stor   STOR is answered 550
  refuse-pasv   PASV is answered 502, so the client has to use active mode
  dead-data     PASV names a port that never accepts, and STOR gets no answer
  stall-data    PASV names a port that never accepts, and STOR is answered 150 all the same
"""

import argparse
import logging
import os
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

FAULTS = ("none", "refuse-login", "refuse-stor", "refuse-pasv", "dead-data", "stall-data")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--fault", choices=FAULTS, default="none")
    args = parser.parse_args()

    log_folder = os.path.dirname(os.path.abspath(args.log))
    command_log = open(args.log, "ab", buffering=0)
    wire_path = os.path.join(log_folder, "wire.bin")
    dead_listeners = []

    class RecordingDTPHandler(DTPHandler):
        def recv(self, buffer_size):
            data = super().recv(buffer_size)
            with open(wire_path, "ab") as wire:
                wire.write(data)
            return data

    class Handler(FTPHandler):
        dtp_handler = RecordingDTPHandler
        # Command lines stay raw bytes (GBK names included) on their way to the file system.
        unicode_errors = "surrogateescape"
        auth_failed_timeout = 0

        def pre_process_command(self, line, cmd, arg):
            command_log.write(line.encode("utf-8", "surrogateescape") + b"\n")
            if args.fault == "refuse-pasv" and cmd == "PASV":
                self.respond("502 Passive mode is not offered here.")
                return
            if args.fault in ("dead-data", "stall-data") and cmd == "PASV":
                listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                listener.bind(("127.0.0.1", 0))
                listener.listen(1)
                dead_listeners.append(listener)
                port = listener.getsockname()[1]
                self.respond("227 Entering passive mode (127,0,0,1,%d,%d)." % (port // 256, port % 256))
                return
            if args.fault == "dead-data" and cmd == "STOR":
                return
            if args.fault == "stall-data" and cmd == "STOR":
                self.respond("150 File status okay. About to open data connection.")
                return
            if args.fault == "refuse-stor" and cmd == "STOR":
                self.respond("550 Not allowed to store here.")
                return
            super().pre_process_command(line, cmd, arg)

    authorizer = DummyAuthorizer()
    password = args.password + "-never" if args.fault == "refuse-login" else args.password
    authorizer.add_user(args.user, password, args.root, perm="elradfmwMT")
    Handler.authorizer = authorizer

    # Only warnings and errors: a test's output stays readable.
    logging.basicConfig(level=logging.WARNING, format="ftp_server: %(message)s")
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(timeout=0.2, handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
