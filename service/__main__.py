"""python3 -m service: starts the stand-in, prints one JSON line with its ports on stdout,
and serves until SIGTERM or SIGINT."""

import argparse
import json
import signal
import sys
import threading

from .app import Settings, Standin


def parse_arguments(argv) -> Settings:
    defaults = Settings()
    parser = argparse.ArgumentParser(prog="python3 -m service",
                                     description="Stand-in for the Corvale网盘 service.")
    parser.add_argument("--host", default=defaults.host, help="loopback address to listen on")
    for name in ("service", "folder", "download", "ftp"):
        parser.add_argument(f"--{name}-port", type=int, default=getattr(defaults, f"{name}_port"),
                            help="0 picks a free port")
    parser.add_argument("--ftp-user", default=defaults.ftp_user)
    parser.add_argument("--ftp-password", default=defaults.ftp_password)
    parser.add_argument("--data", dest="data_dir", default=None,
                        help="data folder, kept and reused (default: a temporary one)")
    parser.add_argument("--empty", action="store_true", help="no demo data")
    return Settings(**vars(parser.parse_args(argv)))


def main(argv=None) -> int:
    settings = parse_arguments(argv)
    try:
        standin = Standin(settings)
    except (OSError, ValueError) as err:
        print(f"standin: cannot start: {err}", file=sys.stderr)
        return 1
    stop = threading.Event()
    for signal_number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signal_number, lambda *_: stop.set())
    standin.start()
    print(json.dumps(standin.describe(), ensure_ascii=False), flush=True)
    while not stop.wait(0.5):
        pass
    standin.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
