"""An FTP server (pyftpdlib) on 127.0.0.1 that resets the data connection of every upload that
begins at byte 0 once a given number of bytes has arrived; an upload that continues a file
(REST + STOR, or APPE) goes through. Anonymous users may store into the root folder.

    cutting_ftp_server.py --root DIR --cut-at BYTES --count-file FILE

Prints "PORT <n>" once it listens. After each upload's data connection has closed, the bytes
that arrived on it are appended to the count file, one number a line: the bytes a client sent
in all, as the server saw them.
"""

import argparse
import logging
import socket
import struct
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.log import logger
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cut-at", type=int, required=True)
    parser.add_argument("--count-file", required=True)
    args = parser.parse_args()

    class CuttingDTPHandler(DTPHandler):
        def __init__(self, sock, cmd_channel):
            super().__init__(sock, cmd_channel)
            self.cut = None  # the byte at which this upload's connection is reset

        def enable_receiving(self, type, cmd):
            super().enable_receiving(type, cmd)
            if cmd == "STOR" and not self.cmd_channel.continuing:
                self.cut = args.cut_at
            self.cmd_channel.continuing = False

        def recv(self, buffer_size):
            if self.cut is not None:
                buffer_size = max(1, min(buffer_size, self.cut - self.tot_bytes_received))
            return super().recv(buffer_size)

        def handle_read(self):
            super().handle_read()
            if self.cut is not None and self.tot_bytes_received >= self.cut:
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
                self._resp = ("426 Connection cut by the benchmark.", logger.info)
                self.close()

        handle_read_event = handle_read

        def close(self):
            if self.receive and not self._closed:
                with open(args.count_file, "a") as count:
                    count.write(f"{self.tot_bytes_received}\n")
            super().close()

    class Handler(FTPHandler):
        dtp_handler = CuttingDTPHandler
        continuing = False

        def ftp_REST(self, line):
            self.continuing = True
            return super().ftp_REST(line)

        def ftp_APPE(self, file):
            self.continuing = True
            return super().ftp_APPE(file)

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root, perm="elradfmw")
    Handler.authorizer = authorizer
    logging.basicConfig(level=logging.WARNING, format="cutting_ftp_server: %(message)s")
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(timeout=0.5, handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
