"""Benchmarks of the client side by side with reference tools, on this machine, against peers
started here on loopback. Run through bench/run.sh, which builds the drivers first.

Every figure runs several rounds; each round runs ours and each reference once, the order
turning round by round, so that a busy moment of the machine hits both alike. The table gives
the median with the range (min-max) of every side and the ratio of the medians, and goes to the
terminal and to docs/performance.md (rows of figures not run this time are kept there).
"""

import argparse
import datetime
import hashlib
import json
import os
import platform
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
# The stand-in service's helper and the protocol driver of the tests.
sys.path.insert(0, str(REPO / "tests" / "support"))
MIB = 1 << 20
GIB = 1 << 30
RUN_TIMEOUT_S = 300
PEER_START_TIMEOUT_S = 10


# --- small helpers

def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, process, what):
    deadline = time.monotonic() + PEER_START_TIMEOUT_S
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError(f"{what} ended at start (exit code {process.returncode})")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"{what} did not listen on 127.0.0.1:{port} in time")


def stop_process(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Measured:
    """One run of a command: wall time, CPU time (user + system) and peak resident memory of
    the process, and what it printed."""

    def __init__(self, wall_s, cpu_s, max_rss_kb, stdout):
        self.wall_s, self.cpu_s, self.max_rss_kb, self.stdout = wall_s, cpu_s, max_rss_kb, stdout

    def field(self, key):
        """A key=value field of the drivers' report line."""
        match = re.search(rf"(?:^|\s){re.escape(key)}=(\S+)", self.stdout)
        if not match:
            raise RuntimeError(f"no {key}= in the output: {self.stdout!r}")
        return float(match.group(1))


def run(command, timeout=RUN_TIMEOUT_S, env=None, exit_codes=(0,)):
    """Runs command to its end and measures it; fails on an exit code not in exit_codes."""
    stdout_file, stderr_file = tempfile.TemporaryFile(), tempfile.TemporaryFile()
    started = time.perf_counter()
    process = subprocess.Popen(command, stdout=stdout_file, stderr=stderr_file, env=env)
    deadline = started + timeout
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            break
        if time.perf_counter() > deadline:
            process.kill()
            os.wait4(process.pid, 0)
            raise RuntimeError(f"{command[0]} did not end within {timeout} s")
        time.sleep(0.002)
    wall = time.perf_counter() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    stdout_file.seek(0)
    stderr_file.seek(0)
    stdout = stdout_file.read().decode(errors="replace")
    stderr = stderr_file.read().decode(errors="replace")
    stdout_file.close()
    stderr_file.close()
    if process.returncode not in exit_codes:
        raise RuntimeError(f"{' '.join(map(str, command))} failed ({process.returncode}):\n"
                           f"{stdout}{stderr[-2000:]}")
    return Measured(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, stdout)


def md5_of(path):
    digest = hashlib.md5()
    with open(path, "rb") as f:
        while block := f.read(4 * MIB):
            digest.update(block)
    return digest.hexdigest()


def same_file(path, reference, checksum):
    """The file has the reference's size and, when checksum is given, its MD5."""
    if not path.exists() or path.stat().st_size != reference.stat().st_size:
        return False
    return checksum is None or md5_of(path) == checksum


def random_file(path, size):
    """A file of size random bytes, made once and kept for later runs."""
    if path.exists() and path.stat().st_size == size:
        return path
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as f:
        left = size
        while left:
            chunk = os.urandom(min(left, 8 * MIB))
            f.write(chunk)
            left -= len(chunk)
    return path


def remove(path):
    try:
        path.unlink()
    except FileNotFoundError:
        pass


def tool_version(command, pattern=r".*"):
    try:
        out = subprocess.run(command, capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return "not found"
    text = (out.stdout + out.stderr).strip()
    match = re.search(pattern, text)
    return match.group(0).strip() if match else text.splitlines()[0]


def dpkg_version(package):
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True,
                         text=True)
    return out.stdout.strip() or "not installed"


# --- the peers

class Vsftpd:
    """vsftpd from Debian as this benchmark's own process on 127.0.0.1, anonymous uploads
    into <root>/web/."""

    def __init__(self, scratch):
        self.dir = scratch / "vsftpd"
        self.root = self.dir / "root"
        self.inbox = self.root / "web"
        self.port = free_port()
        self.process = None

    def start(self):
        empty = self.dir / "empty"
        for folder in (self.root, self.inbox, empty):
            folder.mkdir(parents=True, exist_ok=True)
        self.root.chmod(0o555)  # vsftpd refuses an anonymous root it could write to
        self.inbox.chmod(0o777)
        conf = self.dir / "vsftpd.conf"
        conf.write_text("\n".join([
            "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1",
            f"listen_port={self.port}", "background=NO", "seccomp_sandbox=NO",
            f"secure_chroot_dir={empty}",
            "anonymous_enable=YES", "no_anon_password=YES", "local_enable=NO",
            "write_enable=YES", "anon_upload_enable=YES", f"anon_root={self.root}",
            "anon_umask=022", "pasv_enable=YES", "connect_from_port_20=NO",
            "xferlog_enable=NO", "dirmessage_enable=NO", f"vsftpd_log_file={self.dir}/log",
            ""]))
        self.process = subprocess.Popen(["/usr/sbin/vsftpd", str(conf)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_port(self.port, self.process, "vsftpd")

    def url(self, name):
        return f"ftp://127.0.0.1:{self.port}/web/{name}"

    def stop(self):
        if self.process:
            stop_process(self.process)


class CuttingFtp:
    """bench/cutting_ftp_server.py (pyftpdlib) on 127.0.0.1: anonymous uploads into its root,
    every upload from byte 0 reset at half the big file; the bytes that arrive on each upload's
    data connection are written to a count file."""

    def __init__(self, scratch, cut_at):
        self.dir = scratch / "cutting-ftp"
        self.root = self.dir / "root"
        self.counts = self.dir / "counts"
        self.cut_at = cut_at
        self.port = None
        self.process = None

    def start(self):
        self.root.mkdir(parents=True, exist_ok=True)
        self.process = subprocess.Popen(
            ["/usr/bin/python3", str(REPO / "bench" / "cutting_ftp_server.py"), "--root",
             str(self.root), "--cut-at", str(self.cut_at), "--count-file", str(self.counts)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("PORT "):
            raise RuntimeError("the cutting FTP server did not start")
        self.port = int(line.split()[1])
        wait_port(self.port, self.process, "the cutting FTP server")

    def url(self, name):
        return f"ftp://127.0.0.1:{self.port}/{name}"

    def take_counts(self):
        """The bytes that arrived on each upload connection since the last call."""
        counts = [int(n) for n in self.counts.read_text().split()] if self.counts.exists() else []
        remove(self.counts)
        return counts

    def stop(self):
        if self.process:
            stop_process(self.process)


class CuttingHttp:
    """bench/cutting_http_server.py on 127.0.0.1 for one run: serves FILE with ranges, an ETag
    and If-Range, resets the first answer that crosses each of the given offsets, limits each
    connection to rate bytes/s (0: none) and counts the body bytes each connection sent."""

    def __init__(self, scratch, file, cuts=(), rate=0):
        self.dir = scratch / "cutting-http"
        self.counts = self.dir / "counts"
        self.file, self.cuts, self.rate = file, cuts, rate
        self.port = None
        self.process = None

    def start(self):
        self.dir.mkdir(parents=True, exist_ok=True)
        remove(self.counts)
        command = ["/usr/bin/python3", str(REPO / "bench" / "cutting_http_server.py"), "--file",
                   str(self.file), "--count-file", str(self.counts), "--rate", str(self.rate)]
        for cut in self.cuts:
            command += ["--cut-at", str(cut)]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("PORT "):
            raise RuntimeError("the cutting HTTP server did not start")
        self.port = int(line.split()[1])
        wait_port(self.port, self.process, "the cutting HTTP server")

    def url(self):
        return f"http://127.0.0.1:{self.port}/files/{self.file.name}"

    def sent(self):
        """Body bytes sent so far, all connections together."""
        try:
            return int(self.counts.read_text())
        except (FileNotFoundError, ValueError):
            return 0

    def stop(self):
        if self.process:
            stop_process(self.process)


class Nginx:
    """nginx from Debian as this benchmark's own process on 127.0.0.1: /files/ unthrottled,
    /limited/ at 10 MiB/s and /steady/ at 100 MiB/s per connection; the download script's
    address (/zalei/yunxz1.php, any pid) gives the big file at 100 MiB/s."""

    def __init__(self, scratch, www):
        self.dir = scratch / "nginx"
        self.www = www
        self.port = free_port()
        self.process = None

    def start(self):
        (self.dir / "logs").mkdir(parents=True, exist_ok=True)
        conf = self.dir / "nginx.conf"
        conf.write_text(f"""
daemon off;
master_process on;
worker_processes 2;
pid {self.dir}/nginx.pid;
error_log {self.dir}/logs/error.log warn;
events {{ worker_connections 64; }}
http {{
    access_log off;
    sendfile on;
    tcp_nopush on;
    client_body_temp_path {self.dir}/body;
    proxy_temp_path {self.dir}/proxy;
    fastcgi_temp_path {self.dir}/fastcgi;
    uwsgi_temp_path {self.dir}/uwsgi;
    scgi_temp_path {self.dir}/scgi;
    default_type application/octet-stream;
    server {{
        listen 127.0.0.1:{self.port};
        location /files/ {{ alias {self.www}/; }}
        location /limited/ {{ alias {self.www}/; limit_rate 10m; }}
        location /steady/ {{ alias {self.www}/; limit_rate 100m; }}
        location = /zalei/yunxz1.php {{ alias {self.www}/random.rar; limit_rate 100m; }}
    }}
}}
""")
        self.process = subprocess.Popen(
            ["/usr/sbin/nginx", "-p", str(self.dir), "-c", str(conf), "-e",
             str(self.dir / "logs" / "error.log")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_port(self.port, self.process, "nginx")

    def url(self, kind, name):
        return f"http://127.0.0.1:{self.port}/{kind}/{name}"

    def base_url(self):
        return f"http://127.0.0.1:{self.port}/"

    def stop(self):
        if self.process:
            stop_process(self.process)


class Xvfb:
    """A private X display for the desktop front end, on a display number nobody uses."""

    def __init__(self, scratch):
        self.number = next(n for n in range(90, 190)
                           if not Path(f"/tmp/.X11-unix/X{n}").exists()
                           and not Path(f"/tmp/.X{n}-lock").exists())
        self.process = None

    @property
    def display(self):
        return f":{self.number}"

    def start(self):
        self.process = subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket_path = Path(f"/tmp/.X11-unix/X{self.number}")
        deadline = time.monotonic() + PEER_START_TIMEOUT_S
        while not socket_path.exists():
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("Xvfb did not start")
            time.sleep(0.05)
        time.sleep(0.2)

    def stop(self):
        if self.process:
            stop_process(self.process)


class Service:
    """The stand-in service (tests/support/standin.py) on loopback."""

    def __init__(self, scratch):
        from standin import Standin
        self.standin = Standin()

    def start(self):
        self.standin.start()

    def stop(self):
        self.standin.stop()


# --- results

class Side:
    """The values of one side of a figure over the rounds."""

    def __init__(self, label, unit, higher_is_better):
        self.label, self.unit, self.higher_is_better = label, unit, higher_is_better
        self.values = []

    def add(self, value):
        self.values.append(value)

    @property
    def median(self):
        return statistics.median(self.values) if self.values else None

    def text(self):
        if not self.values:
            return "-"
        digits = 0 if self.median >= 100 else 1 if self.median >= 10 else 2
        f = f"{{:.{digits}f}}"
        return (f"{f.format(self.median)} {self.unit} "
                f"({f.format(min(self.values))}-{f.format(max(self.values))})")


class Row:
    """One line of the table: a figure, our side, the reference side, the goal. limit is the
    bound of the goal, on the ratio of the medians, or on our median alone where absolute is
    set (the reference is then shown for comparison only); None for a figure without a goal."""

    def __init__(self, figure, ours, reference, goal, limit, absolute=False):
        self.figure, self.ours, self.reference = figure, ours, reference
        self.goal, self.limit, self.absolute = goal, limit, absolute
        self.status_override = None

    def ratio(self):
        """Our median over the reference's: above 1 is better for throughput, worse for times."""
        if self.ours.median is None or not self.reference or not self.reference.median:
            return None
        return self.ours.median / self.reference.median

    def met(self):
        if self.status_override:
            return self.status_override
        if self.limit is None:
            return "-"
        value = self.ours.median if self.absolute or not self.reference else self.ratio()
        if value is None:
            return "not measured"
        ok = value >= self.limit if self.ours.higher_is_better else value <= self.limit
        return "met" if ok else "NOT met"

    def cells(self, date):
        ratio = self.ratio()
        return [self.figure, self.ours.text(),
                f"{self.reference.label}: {self.reference.text()}" if self.reference else "-",
                f"{ratio:.2f}" if ratio is not None else "-", self.goal, self.met(), date]


class NotMeasured(Row):
    def __init__(self, figure, goal, reason):
        super().__init__(figure, Side("", "", False), None, goal, None)
        self.status_override = f"not measured yet: {reason}"


# --- the benchmarks

class Bench:
    def __init__(self, args):
        self.args = args
        self.quick = args.quick
        self.rounds = args.rounds or (2 if self.quick else 5)
        self.build = Path(args.build)
        self.scratch = Path(args.scratch)
        self.scratch.mkdir(parents=True, exist_ok=True)
        self.data = self.scratch / "data"
        self.www = self.data / "www"
        self.www.mkdir(parents=True, exist_ok=True)
        self.out = self.scratch / "out"
        self.out.mkdir(exist_ok=True)
        self.big_size = 64 * MIB if self.quick else GIB
        self.big_label = "64 MiB" if self.quick else "1 GiB"
        self.peers = []
        self.rows = []
        self._checksums = {}

    def tool(self, name):
        return str(self.build / name)

    def log(self, text):
        print(text, flush=True)

    def rounds_of(self, sides, rounds=None):
        """Runs each (side, function) once a round, the order turning round by round."""
        rounds = rounds or self.rounds
        for round_index in range(rounds):
            order = sides[round_index % len(sides):] + sides[:round_index % len(sides)]
            for label, function in order:
                function(round_index)
            self.log(f"  round {round_index + 1}/{rounds} done")

    def big_file(self):
        path = random_file(self.www / "random.rar", self.big_size)
        if path not in self._checksums:
            self._checksums[path] = md5_of(path)
        return path, self._checksums[path]

    def peer(self, kind):
        for peer in self.peers:
            if isinstance(peer, kind):
                return peer
        peer = kind(self.scratch, self.www) if kind is Nginx else kind(self.scratch)
        peer.start()
        self.peers.append(peer)
        return peer

    def stop_peers(self):
        for peer in self.peers:
            peer.stop()
        self.peers.clear()

    # FTP upload: FtpUpload against curl -T, same file, same vsftpd.
    def ftp_upload(self):
        source, checksum = self.big_file()
        server = self.peer(Vsftpd)
        ours_speed = Side("", "MB/s", True)
        ours_cpu = Side("", "s", False)
        curl_speed = Side("curl -T", "MB/s", True)
        curl_cpu = Side("curl -T", "s", False)

        def upload(name, command, speed, cpu, round_index):
            target = server.inbox / name
            remove(target)
            measured = run(command)
            if not same_file(target, source, checksum if round_index == 0 else None):
                raise RuntimeError(f"{name}: the server did not receive the file intact")
            speed.add(source.stat().st_size / measured.wall_s / 1e6)
            cpu.add(measured.cpu_s)
            remove(target)

        self.log(f"ftp-upload: {self.big_label} to vsftpd on 127.0.0.1:{server.port}")
        self.rounds_of([
            ("ours", lambda r: upload("ours.rar", [self.tool("ftp_upload_bench"),
                                                   server.url("ours.rar"), "anonymous",
                                                   "bench@example.com", str(source)],
                                      ours_speed, ours_cpu, r)),
            ("curl", lambda r: upload("curl.rar", ["curl", "-sS", "-T", str(source),
                                                   "--user", "anonymous:bench@example.com",
                                                   server.url("curl.rar")],
                                      curl_speed, curl_cpu, r)),
        ])
        figure = f"FTP upload, {self.big_label}, binary"
        self.rows.append(Row(f"{figure}: throughput", ours_speed, curl_speed,
                             ">= 1.0x curl", 1.0))
        self.rows.append(Row(f"{figure}: CPU time", ours_cpu, curl_cpu, "<= 1.2x curl", 1.2))

    # FTP upload cut at half way: FtpUpload going on by itself against curl -T run again with
    # -C - after the cut, and libcurl's own resume in one process.
    def ftp_upload_cut(self):
        source, checksum = self.big_file()
        size = source.stat().st_size
        server = CuttingFtp(self.scratch, size // 2)
        server.start()
        self.peers.append(server)
        sides = {
            "ours": (Side("", "x file", False), Side("", "ms", False)),
            "curl": (Side("curl -T, then curl -C - -T", "x file", False),
                     Side("curl -T, then curl -C - -T", "ms", False)),
            "libcurl": (Side("libcurl resume (RESUME_FROM_LARGE -1), one process", "x file",
                             False),
                        Side("libcurl resume (RESUME_FROM_LARGE -1), one process", "ms", False)),
        }

        def upload(label, commands, round_index):
            target = server.root / f"{label}.rar"
            remove(target)
            server.take_counts()
            wall = 0.0
            for command, exit_codes in commands(server.url(target.name)):
                wall += run(command, exit_codes=exit_codes).wall_s
            counts = server.take_counts()
            if len(counts) < 2 or counts[0] != size // 2:
                raise RuntimeError(f"{label}: the upload was not cut as planned: {counts}")
            if not same_file(target, source, checksum if round_index == 0 else None):
                raise RuntimeError(f"{label}: the server did not receive the file intact")
            sent, time_ms = sides[label]
            sent.add(sum(counts) / size)
            time_ms.add(wall * 1000)
            remove(target)

        login = ["anonymous", "bench@example.com"]
        ours = lambda url: [([self.tool("ftp_upload_bench"), url, *login, str(source)], (0,))]
        libcurl = lambda url: [([self.tool("ftp_libcurl_resume_bench"), url, *login,
                                 str(source)], (0,))]
        # curl's first run ends with "Send failure: Connection reset by peer" (55).
        curl = lambda url: [(["curl", "-sS", "-T", str(source), "--user", ":".join(login), url],
                             (55, 56)),
                            (["curl", "-sS", "-C", "-", "-T", str(source), "--user",
                              ":".join(login), url], (0,))]
        self.log(f"ftp-upload-cut: {self.big_label}, the data connection reset at "
                 f"{size // 2} bytes, to pyftpdlib on 127.0.0.1:{server.port}")
        self.rounds_of([
            ("ours", lambda r: upload("ours", ours, r)),
            ("curl", lambda r: upload("curl", curl, r)),
            ("libcurl", lambda r: upload("libcurl", libcurl, r)),
        ])
        figure = f"FTP upload, {self.big_label}, data connection cut at 50 %"
        self.rows.append(Row(f"{figure}: bytes sent in all / file size", sides["ours"][0],
                             sides["curl"][0], "<= 1.05x the file size", 1.05, absolute=True))
        self.rows.append(Row(f"{figure}: wall time", sides["ours"][1], sides["curl"][1],
                             "<= 1.0x curl", 1.0))
        self.rows.append(Row(f"{figure}: wall time (against libcurl's resume)", sides["ours"][1],
                             sides["libcurl"][1], "(for comparison)", None))

    # HTTP download: Download (3 connections) against aria2c -x3 -s3 and curl.
    def download(self, size_label, source, checksum, kind, aria_split, goal_rows):
        server = self.peer(Nginx)
        url = server.url(kind, source.name)
        sides = {
            "ours": Side("", "ms", False),
            "aria2c": Side(f"aria2c -x3 -s3{aria_split}", "ms", False),
            "curl": Side("curl", "ms", False),
        }

        def fetch(label, command, target, round_index):
            remove(target)
            measured = run(command)
            if not same_file(target, source, checksum if round_index == 0 else None):
                raise RuntimeError(f"{label}: the download is not the served file")
            sides[label].add(measured.wall_s * 1000)
            remove(target)

        aria_options = ["-x3", "-s3"] + (["-k1M"] if aria_split else [])
        self.log(f"download: {size_label} from nginx {url}")
        self.rounds_of([
            ("ours", lambda r: fetch("ours", [self.tool("download_bench"), url,
                                              str(self.out / "ours.bin"), "3"],
                                     self.out / "ours.bin", r)),
            ("aria2c", lambda r: fetch("aria2c", ["aria2c", *aria_options, "-q",
                                                  "--allow-overwrite=true",
                                                  "--auto-file-renaming=false",
                                                  "-d", str(self.out), "-o", "aria.bin", url],
                                       self.out / "aria.bin", r)),
            ("curl", lambda r: fetch("curl", ["curl", "-sS", "-o", str(self.out / "curl.bin"),
                                              url], self.out / "curl.bin", r)),
        ])
        for row in goal_rows(sides):
            self.rows.append(row)

    def download_limited(self):
        source = random_file(self.www / "ten.rar", 10 * MIB)
        checksum = md5_of(source)
        figure = "HTTP download, 10 MiB, 3 connections, 10 MiB/s per connection: wall time"
        self.download("10 MiB", source, checksum, "limited", " -k1M", lambda s: [
            Row(figure, s["ours"], s["aria2c"], "<= 1.0x aria2c", 1.0),
            Row(figure + " (one connection)", s["ours"], s["curl"], "(for comparison)", None)])

    def download_big(self):
        source, checksum = self.big_file()
        size = source.stat().st_size

        def throughput(side, label=None):
            speed = Side(label if label is not None else side.label, "MB/s", True)
            for ms in side.values:
                speed.add(size / (ms / 1000) / 1e6)
            return speed

        figure = f"HTTP download, {self.big_label}, 3 connections, unthrottled: throughput"
        self.download(self.big_label, source, checksum, "files", "", lambda s: [
            Row(figure, throughput(s["ours"], ""), throughput(s["aria2c"]), ">= 1.0x aria2c", 1.0),
            Row(figure + " (one connection)", throughput(s["ours"], ""), throughput(s["curl"]),
                ">= 0.8x curl", 0.8)])

    # Downloads through trouble: every connection reset at 30 % and 70 % of the file, against
    # aria2c with its own retries; and a client killed at half, started again, against aria2c -c.
    def download_cut(self):
        source, checksum = self.big_file()
        size = source.stat().st_size
        sides = {"ours": (Side("", "x file", False), Side("", "ms", False)),
                 "aria2c": (Side("aria2c -x3 -s3", "x file", False),
                            Side("aria2c -x3 -s3", "ms", False))}

        def fetch(label, command, target, round_index):
            remove(target)
            server = CuttingHttp(self.scratch, source, cuts=(size * 3 // 10, size * 7 // 10))
            server.start()
            try:
                measured = run(command(server.url()))
                time.sleep(0.2)  # the server counts a connection once it has closed
                fetched = server.sent()
            finally:
                server.stop()
            if not same_file(target, source, checksum if round_index == 0 else None):
                raise RuntimeError(f"{label}: the download is not the served file")
            sides[label][0].add(fetched / size)
            sides[label][1].add(measured.wall_s * 1000)
            remove(target)

        ours = lambda url: [self.tool("download_bench"), url, str(self.out / "ours.bin"), "3"]
        aria = lambda url: ["aria2c", "-x3", "-s3", "-q", "--allow-overwrite=true",
                            "--auto-file-renaming=false", "-d", str(self.out), "-o", "aria.bin",
                            url]
        self.log(f"download-cut: {self.big_label}, every connection reset at 30 % and 70 %")
        self.rounds_of([
            ("ours", lambda r: fetch("ours", ours, self.out / "ours.bin", r)),
            ("aria2c", lambda r: fetch("aria2c", aria, self.out / "aria.bin", r)),
        ])
        figure = f"HTTP download, {self.big_label}, every connection reset at 30 % and 70 %"
        self.rows.append(Row(f"{figure}: bytes fetched / file size", sides["ours"][0],
                             sides["aria2c"][0], "<= 1.02x the file size", 1.02, absolute=True))
        self.rows.append(Row(f"{figure}: wall time", sides["ours"][1], sides["aria2c"][1],
                             "<= 1.0x aria2c", 1.0))

    def download_killed(self):
        source, checksum = self.big_file()
        size = source.stat().st_size
        rate = size // 8  # per connection: the whole file in about 3 s over three connections
        ratio = {"ours": Side("", "x missing", False),
                 "aria2c": Side("aria2c -x3 -s3, then aria2c -c", "x missing", False)}
        records = self.scratch / "records"

        def killed_at_half(command, env):
            """Runs command until the server has sent half the file, then kills it."""
            process = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, env=env)
            deadline = time.monotonic() + RUN_TIMEOUT_S
            while process.poll() is None and time.monotonic() < deadline:
                if progress() >= size // 2:
                    break
                time.sleep(0.01)
            process.kill()
            process.wait()

        def fetch(label, first, again, target, round_index):
            remove(target)
            shutil.rmtree(records, ignore_errors=True)
            for leftover in self.out.glob(target.name + "*"):
                remove(leftover)
            server = CuttingHttp(self.scratch, source, rate=rate)
            server.start()
            nonlocal progress
            progress = server.sent
            try:
                killed_at_half(first(server.url()), None)
                time.sleep(0.3)
                before = server.sent()
                run(again(server.url()))
                time.sleep(0.2)
                after = server.sent() - before
            finally:
                server.stop()
            if not same_file(target, source, checksum if round_index == 0 else None):
                raise RuntimeError(f"{label}: the download is not the served file")
            ratio[label].add(after / (size - before))
            remove(target)

        progress = None
        ours_target = self.out / "ours-killed.bin"
        ours = lambda url: [self.tool("download_bench"), url, str(ours_target), "3", "600",
                            str(records)]
        aria = lambda extra: lambda url: ["aria2c", "-x3", "-s3", "-q", *extra,
                                          "--auto-file-renaming=false", "-d", str(self.out),
                                          "-o", "aria-killed.bin", url]
        self.log(f"download-killed: {self.big_label} at {rate // MIB} MiB/s a connection, "
                 "killed at half, started again")
        self.rounds_of([
            ("ours", lambda r: fetch("ours", ours, ours, ours_target, r)),
            ("aria2c", lambda r: fetch("aria2c", aria([]), aria(["-c"]),
                                       self.out / "aria-killed.bin", r)),
        ], rounds=min(self.rounds, 3))
        self.rows.append(Row(f"HTTP download, {self.big_label}, client killed at 50 % and started "
                             "again: bytes fetched after the restart / bytes missing",
                             ratio["ours"], ratio["aria2c"], "<= 1.02", 1.02, absolute=True))

    # Completion checks over a download: the companion's policy against the naive reading.
    def companion_checks(self):
        source, checksum = self.big_file()
        server = self.peer(Nginx)
        # Throttled so that the download spans several ticks, as a real one does.
        url = server.url("steady", source.name)
        tick_ms = 2000
        size = source.stat().st_size
        read_ratio = {"ours": Side("", "x file", False), "naive": Side("naive", "x file", False)}
        peak = {"ours": Side("", "MB", False), "naive": Side("naive", "MB", False)}
        found = {"ours": Side("", "ms", False), "naive": Side("naive", "ms", False)}

        def naive(round_index):
            target = self.out / "companion-naive.bin"
            remove(target)
            measured = run([self.tool("companion_check_bench"), url, str(target), checksum,
                            str(tick_ms), str(RUN_TIMEOUT_S - 10)])
            read_ratio["naive"].add(measured.field("bytes_read") / size)
            peak["naive"].add(measured.field("peak_rss_kb") / 1024)
            found["naive"].add(measured.field("ms"))
            remove(target)

        def ours(round_index):
            read, peak_kb, ms = self.companion_run(server, source, checksum)
            read_ratio["ours"].add(read / size)
            peak["ours"].add(peak_kb / 1024)
            found["ours"].add(ms)

        self.log(f"companion-checks: {self.big_label} at 100 MiB/s, a check every {tick_ms} ms")
        self.rounds_of([("ours", ours), ("naive", naive)], rounds=min(self.rounds, 3))
        figure = f"companion completion checks over a {self.big_label} download"
        self.rows.append(Row(f"{figure}: bytes read by all checks", read_ratio["ours"],
                             read_ratio["naive"], "<= 2x the file size", 2.0, absolute=True))
        self.rows.append(Row(f"{figure}: peak memory of the process", peak["ours"],
                             peak["naive"], "< 64 MB", 64, absolute=True))
        self.rows.append(Row(f"{figure}: from the download's start to the check that finds it",
                             found["ours"], found["naive"], "(one tick is 2000 ms)", None))

    def companion_run(self, server, source, checksum):
        """The companion program, headless with its own 2 s timer, downloads the big file from
        nginx (the file page from the stand-in service) until its check declares it complete.
        Returns the bytes it read through read calls (the download arrives through recv, which
        does not count), its peak resident memory in KiB, and the ms from the click on
        "下载" to the completion box."""
        companion = self.client().parent.parent / "companion" / "corvale-companion"
        from driver import Driver
        service = self.peer(Service)
        env = self.desktop_env(service)
        env["CORVALE_DOWNLOAD_URL"] = server.base_url()
        saved = Path(env["XDG_DESKTOP_DIR"]) / source.name
        remove(saved)
        page = ("<html><body><p>文件大小：1 GB&nbsp;</p>\n"
                f"<p>MD5:{checksum}</p>\n<p>下载地址：{source.name}</p>\n"
                f"<h2>{source.name}</h2>\n</body></html>").encode("gbk")
        service.standin.add_fault("/ym.php", host="service", body=page, status=200,
                                  content_type="text/html; charset=GBK", times=1)
        program = Driver([str(companion), "--frontend=headless", "--self-name=_8001_.exe"],
                         env=env, timeout=RUN_TIMEOUT_S)
        try:
            program.wait(30000)
            started = time.perf_counter()
            program.click("companion", "按钮1")
            box = program.wait_box("msgbox", timeout=RUN_TIMEOUT_S)
            ms = (time.perf_counter() - started) * 1000
            if box["text"] != "下载完毕！是否打开文件？":
                raise RuntimeError(f"the companion said {box['text']!r}")
            io = Path(f"/proc/{program.proc.pid}/io").read_text()
            status = Path(f"/proc/{program.proc.pid}/status").read_text()
            read = int(re.search(r"^rchar:\s+(\d+)", io, re.M).group(1))
            peak_kb = int(re.search(r"^VmHWM:\s+(\d+)", status, re.M).group(1))
            if md5_of(saved) != checksum:
                raise RuntimeError("the companion's file differs from the source")
            return read, peak_kb, ms
        finally:
            program.proc.kill()
            program.proc.wait()
            remove(saved)

    # MD5 of a big file: Md5HexOfFile against openssl dgst -md5.
    def md5(self):
        source, checksum = self.big_file()
        ours = Side("", "MB/s", True)
        reference = Side("openssl dgst -md5", "MB/s", True)
        size = source.stat().st_size
        md5_of(source)  # into the page cache for both

        def ours_run(round_index):
            measured = run([self.tool("md5_bench"), str(source)])
            if checksum not in measured.stdout:
                raise RuntimeError("md5_bench gave another digest")
            ours.add(size / measured.wall_s / 1e6)

        def openssl_run(round_index):
            measured = run(["openssl", "dgst", "-md5", str(source)])
            if checksum not in measured.stdout:
                raise RuntimeError("openssl gave another digest")
            reference.add(size / measured.wall_s / 1e6)

        self.log(f"md5: {self.big_label} from the page cache")
        self.rounds_of([("ours", ours_run), ("openssl", openssl_run)])
        self.rows.append(Row(f"MD5 of a {self.big_label} file: throughput", ours, reference,
                             ">= 0.9x openssl", 0.9))

    # File-list page reading against a bare Boost.Regex loop, and pages without the last
    # literal against Perl.
    def parse(self):
        sizes = [1000, 10000] if self.quick else [1000, 10000, 100000]
        pages = self.data / "pages"
        pages.mkdir(exist_ok=True)
        tool = self.tool("file_list_parse_bench")
        repeat = 3  # runs per side and round: these are short
        ours_per_entry, bare_per_entry = {}, {}
        for entries in sizes:
            page = pages / f"well-formed-{entries}.html"
            pattern = pages / "pattern.txt"
            run([tool, "page", str(entries), "well-formed", str(page), str(pattern)])
            ours = Side("", "ms", False)
            bare = Side("bare Boost.Regex loop", "ms", False)

            def timed(side, mode):
                for _ in range(repeat):
                    measured = run([tool, mode, str(page)])
                    if measured.field("matches") != entries:
                        raise RuntimeError(f"{mode}: {measured.stdout}")
                    side.add(measured.field("ms"))

            self.log(f"parse: well-formed page of {entries} entries")
            self.rounds_of([("ours", lambda r: timed(ours, "ours")),
                            ("bare", lambda r: timed(bare, "bare"))])
            ours_per_entry[entries] = ours.median / entries * 1000
            bare_per_entry[entries] = bare.median / entries * 1000
            self.rows.append(Row(f"file-list page parse, {entries} entries", ours, bare,
                                 "<= 1.2x the bare loop", 1.2))
        if len(ours_per_entry) > 1:
            # A page that outgrows the caches costs more per entry for any reader: the bare loop
            # on the same pages is the measure of linear.
            smallest, largest = min(ours_per_entry), max(ours_per_entry)
            growth = Side("", "x", False)
            growth.add(ours_per_entry[largest] / ours_per_entry[smallest])
            bare_growth = Side("bare Boost.Regex loop", "x", False)
            bare_growth.add(bare_per_entry[largest] / bare_per_entry[smallest])
            self.rows.append(Row(f"file-list page parse: cost per entry at {largest} entries "
                                 f"against {smallest}", growth, bare_growth,
                                 "linear: <= 1.5x the bare loop's growth", 1.5))

    def parse_hostile(self):
        sizes = [10000] if self.quick else [10000, 100000]
        pages = self.data / "pages"
        pages.mkdir(exist_ok=True)
        tool = self.tool("file_list_parse_bench")
        perl_script = str(REPO / "bench" / "file_list_match.pl")
        repeat = 3
        for entries in sizes:
            hostile = pages / f"no-last-literal-{entries}.html"
            good = pages / f"well-formed-{entries}.html"
            pattern = pages / "pattern.txt"
            run([tool, "page", str(entries), "no-last-literal", str(hostile), str(pattern)])
            run([tool, "page", str(entries), "well-formed", str(good), str(pattern)])
            ours = Side("", "ms", False)
            well_formed = Side("ours, well-formed page", "ms", False)
            perl = Side("Perl /s", "ms", False)

            def timed(side, command, matches):
                for _ in range(repeat):
                    measured = run(command)
                    if measured.field("matches") != matches:
                        raise RuntimeError(f"{command}: {measured.stdout}")
                    side.add(measured.field("ms"))

            self.log(f"parse-no-last-literal: {entries} entries")
            self.rounds_of([
                ("ours", lambda r: timed(ours, [tool, "ours", str(hostile)], 0)),
                ("ours-good", lambda r: timed(well_formed, [tool, "ours", str(good)], entries)),
                ("perl", lambda r: timed(perl, ["perl", perl_script, str(hostile),
                                                str(pattern)], 0)),
            ])
            figure = f"file-list page without the last literal, {entries} entries"
            self.rows.append(Row(figure, ours, well_formed,
                                 "<= 2x a well-formed page of the same size", 2.0))
            self.rows.append(Row(figure + " (against Perl)", ours, perl, "(for comparison)", None))

    def client(self):
        return Path(self.args.client or self.build / "client" / "app" / "corvale")

    def desktop_env(self, service):
        """The environment of the desktop client: the private display, a scratch home, the
        stand-in's addresses."""
        home = self.scratch / "home"
        folders = {"XDG_DOCUMENTS_DIR": home / "Documents", "XDG_DESKTOP_DIR": home / "Desktop",
                   "TMPDIR": home / "tmp"}
        for folder in folders.values():
            folder.mkdir(parents=True, exist_ok=True)
        env = dict(os.environ, HOME=str(home), DISPLAY=self.peer(Xvfb).display,
                   QTWEBENGINE_DISABLE_SANDBOX="1", **{k: str(v) for k, v in folders.items()},
                   **service.standin.client_env())
        env.pop("CORVALE_FRONTEND", None)
        return env

    def stall(self):
        import stall
        worst, idle = Side("", "ms", False), Side("idle client", "ms", False)
        worst.values, idle.values = stall.measure(self.client(), self.rounds, self.log)
        self.rows.append(Row("window-thread stall, headless front end: longest gap while a "
                             "button's request is held 3 s", worst, idle, "<= 50 ms", 50,
                             absolute=True))
        self.stall_qt()

    def stall_qt(self):
        """Pings the Qt main window through a session in which every file-list page is held
        3 s: the start-up's load on the window thread, the folder's load on a worker, and the
        click on "首页"."""
        watch = self.build / "window_watch"
        if not watch.exists():
            self.rows.append(NotMeasured("window-thread stall, Qt front end", "<= 50 ms",
                                         "no X11 headers to build window_watch"))
            return
        service = self.peer(Service)
        env = self.desktop_env(service)
        script = self.scratch / "stall-script.txt"
        script.write_text("\n".join(json.dumps(line, ensure_ascii=False) for line in [
            {"cmd": "await", "win": "login", "state": "shown", "timeout_ms": 20000},
            {"cmd": "set", "win": "login", "ctl": "编辑框1", "text": "demo"},
            {"cmd": "set", "win": "login", "ctl": "编辑框2", "text": "demo123"},
            {"cmd": "click", "win": "login", "ctl": "按钮1"},
            {"cmd": "await", "win": "login", "state": "gone", "timeout_ms": 20000},
            {"cmd": "sleep", "ms": 4500},
            {"cmd": "click", "win": "main", "ctl": "按钮3"},
            {"cmd": "sleep", "ms": 1000},
            {"cmd": "quit"},
        ]) + "\n")
        env["CORVALE_QT_SCRIPT"] = str(script)
        worst = Side("", "ms", False)
        floor = Side("minimal Qt 6 window", "ms", False)

        def ping(side, title, command, timeout_ms):
            measured = run([str(watch), "ping", title, str(timeout_ms), "--", *command],
                           timeout=timeout_ms / 1000 + 30, env=env)
            if measured.field("pings") < 100:
                raise RuntimeError(f"too few answered pings: {measured.stdout}")
            side.add(measured.field("longest_ms"))

        def client_session(round_index):
            service.standin.clear_faults()
            service.standin.add_fault("/wdwj.php", delay_ms=3000)
            ping(worst, "Corvale网盘客户端v2.3修正版", [str(self.client())], 60000)
            service.standin.clear_faults()

        self.log("stall (Qt): _NET_WM_PING to the main window every 10 ms, file-list pages "
                 "held 3 s; the same pings to a minimal Qt window for 8 s")
        minimal = self.build / "minimal_window"
        self.rounds_of([("ours", client_session),
                        ("minimal", lambda r: ping(floor, "minimal", [str(minimal), "minimal"],
                                                   4000 if self.quick else 8000))])
        self.rows.append(Row("window-thread stall, Qt front end (Xvfb): longest ping answer "
                             "while file-list pages are held 3 s", worst, floor, "<= 50 ms", 50,
                             absolute=True))

    def start_up(self):
        watch, minimal = self.build / "window_watch", self.build / "minimal_window"
        with_text = self.build / "minimal_window_text"
        if not watch.exists() or not minimal.exists():
            self.rows.append(NotMeasured("start-up to the login window (Qt, Xvfb)",
                                         "<= 1.5x a minimal Qt 6 window",
                                         "window_watch or minimal_window not built"))
            return
        service = self.peer(Service)
        env = self.desktop_env(service)
        ours = Side("", "ms", False)
        reference = Side("minimal Qt 6 window", "ms", False)
        floor = Side("the same with the client's libraries and one label", "ms", False)

        def shown(side, title, command):
            measured = run([str(watch), "shown", title, "30000", "--", *command], timeout=60,
                           env=env)
            side.add(measured.field("shown_ms"))

        self.log("start-up: process start to the window shown, on Xvfb")
        self.rounds_of([
            ("ours", lambda r: shown(ours, "请先登录", [str(self.client())])),
            ("minimal", lambda r: shown(reference, "minimal", [str(minimal), "minimal"])),
            ("with text", lambda r: shown(floor, "minimal", [str(with_text), "minimal"])),
        ])
        figure = "start-up: process start to the login window shown (Qt, Xvfb)"
        self.rows.append(Row(figure, ours, reference, "<= 1.5x the minimal program", 1.5))
        self.rows.append(Row(figure + " (against a window with text)", ours, floor,
                             "(for comparison)", None))


BENCHMARKS = {
    "ftp-upload": Bench.ftp_upload,
    "ftp-upload-cut": Bench.ftp_upload_cut,
    "download-limited": Bench.download_limited,
    "download": Bench.download_big,
    "download-cut": Bench.download_cut,
    "download-killed": Bench.download_killed,
    "companion-checks": Bench.companion_checks,
    "md5": Bench.md5,
    "parse": Bench.parse,
    "parse-no-last-literal": Bench.parse_hostile,
    "stall": Bench.stall,
    "start-up": Bench.start_up,
}

# What each benchmark runs, side by side (FILE, URL and the like stand for the run's own).
COMMANDS = {
    "ftp-upload": ["ftp_upload_bench ftp://127.0.0.1:PORT/web/NAME.rar anonymous PASSWORD FILE",
                   "curl -sS -T FILE --user anonymous:PASSWORD ftp://127.0.0.1:PORT/web/NAME.rar"],
    "ftp-upload-cut": ["ftp_upload_bench ftp://127.0.0.1:PORT/NAME.rar anonymous PASSWORD FILE",
                       "curl -sS -T FILE --user anonymous:PASSWORD ftp://127.0.0.1:PORT/NAME.rar, "
                       "then curl -sS -C - -T FILE --user anonymous:PASSWORD "
                       "ftp://127.0.0.1:PORT/NAME.rar",
                       "ftp_libcurl_resume_bench ftp://127.0.0.1:PORT/NAME.rar anonymous "
                       "PASSWORD FILE"],
    "download-limited": ["download_bench http://127.0.0.1:PORT/limited/ten.rar OUT 3",
                         "aria2c -x3 -s3 -k1M -q --allow-overwrite=true "
                         "--auto-file-renaming=false -d DIR -o NAME URL",
                         "curl -sS -o OUT URL"],
    "download": ["download_bench http://127.0.0.1:PORT/files/random.rar OUT 3",
                 "aria2c -x3 -s3 -q --allow-overwrite=true --auto-file-renaming=false "
                 "-d DIR -o NAME URL", "curl -sS -o OUT URL"],
    "download-cut": ["download_bench http://127.0.0.1:PORT/files/random.rar OUT 3",
                     "aria2c -x3 -s3 -q --allow-overwrite=true --auto-file-renaming=false "
                     "-d DIR -o NAME URL (bench/cutting_http_server.py resets at 30 % and 70 %)"],
    "download-killed": ["download_bench URL OUT 3 600 RECORDS, killed at half, then again",
                        "aria2c -x3 -s3 -q --auto-file-renaming=false -d DIR -o NAME URL, killed "
                        "at half, then the same with -c"],
    "companion-checks": ["corvale-companion --frontend=headless --self-name=_8001_.exe "
                         "(driven over its protocol: click 下载, wait for the completion box)",
                         "companion_check_bench http://127.0.0.1:PORT/steady/random.rar OUT MD5 "
                         "2000 TIMEOUT"],
    "md5": ["md5_bench FILE", "openssl dgst -md5 FILE"],
    "parse": ["file_list_parse_bench ours PAGE", "file_list_parse_bench bare PAGE"],
    "parse-no-last-literal": ["file_list_parse_bench ours PAGE",
                              "perl bench/file_list_match.pl PAGE PATTERN"],
    "stall": ["corvale --frontend=headless --manual-timers (driven over its protocol)",
              "window_watch ping TITLE 60000 -- corvale (CORVALE_QT_SCRIPT=sign in, 首页)",
              "window_watch ping minimal 8000 -- minimal_window minimal"],
    "start-up": ["window_watch shown 请先登录 30000 -- corvale",
                 "window_watch shown minimal 30000 -- minimal_window minimal",
                 "window_watch shown minimal 30000 -- minimal_window_text minimal"],
}

HEADER = ["figure", "ours: median (min-max)", "reference: median (min-max)", "ratio", "goal",
          "met", "benchmark, measured"]
TABLE_BEGIN = "<!-- bench table: written by bench/run.sh -->"
TABLE_END = "<!-- end of bench table -->"
RUN_BEGIN = "<!-- bench run: written by bench/run.sh -->"
RUN_END = "<!-- end of bench run -->"


def markdown_table(rows):
    lines = ["| " + " | ".join(HEADER) + " |", "|" + "---|" * len(HEADER)]
    lines += ["| " + " | ".join(cells) + " |" for cells in rows]
    return "\n".join(lines)


def terminal_table(rows):
    widths = [max(len(r[i]) for r in [HEADER] + rows) for i in range(len(HEADER))]
    line = lambda cells: "  ".join(c.ljust(w) for c, w in zip(cells, widths)).rstrip()
    return "\n".join([line(HEADER), line(["-" * w for w in widths])] + [line(r) for r in rows])


def read_table(text):
    """The rows of the table in docs/performance.md, by figure."""
    if TABLE_BEGIN not in text:
        return {}
    block = text.split(TABLE_BEGIN, 1)[1].split(TABLE_END, 1)[0]
    rows = {}
    for line in block.strip().splitlines()[2:]:  # below the header and its rule
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == len(HEADER):
            rows[cells[0]] = cells
    return rows


def versions():
    return {
        "machine": f"{os.cpu_count()} cores, {platform.processor() or platform.machine()}, "
                   f"Linux {platform.release()}",
        "g++": tool_version(["g++", "--version"], r"\d+\.\d+\.\d+"),
        "libcurl (ours)": dpkg_version("libcurl4"),
        "curl": tool_version(["curl", "--version"], r"curl \S+"),
        "aria2c": tool_version(["aria2c", "--version"], r"aria2 version \S+"),
        "nginx": dpkg_version("nginx-light"),
        "vsftpd": dpkg_version("vsftpd"),
        "openssl": tool_version(["openssl", "version"], r"OpenSSL \S+"),
        "perl": tool_version(["perl", "-e", "print $^V"], r"v\S+"),
        "Boost.Regex": dpkg_version("libboost-regex1.74.0"),
    }


def run_section(args, ran):
    lines = [f"Last run: {datetime.date.today().isoformat()}, `bench/run.sh"
             f"{' ' + ' '.join(ran) if args.names else ''}` "
             f"({args.rounds or 5} rounds).", ""]
    lines += [f"- {name}: {value}" for name, value in versions().items()]
    lines += ["", "Commands (drivers in build-bench/), of every benchmark in the table:", ""]
    for name in BENCHMARKS:
        lines += [f"- {name}: " + "; ".join(f"`{c}`" for c in COMMANDS.get(name, []))]
    return "\n".join(lines)


def write_doc(doc, rows, args, ran):
    """Puts rows into the table of doc: a figure measured now replaces its old row in place,
    a new one goes to the end, the rows of the benchmarks not run stay as they were, and the
    old rows of a benchmark run now that it no longer gives are dropped."""
    text = doc.read_text() if doc.exists() else f"{TABLE_BEGIN}\n{TABLE_END}\n"
    fresh = {row[0]: row for row in rows}
    merged = [fresh.pop(figure, cells) for figure, cells in read_table(text).items()
              if figure in fresh or cells[-1].split(",")[0] not in ran]
    merged += fresh.values()
    # In the order of the benchmarks, which the last column names.
    order = list(BENCHMARKS)
    merged.sort(key=lambda cells: order.index(cells[-1].split(",")[0])
                if cells[-1].split(",")[0] in order else len(order))
    table = markdown_table(merged)
    text = re.sub(re.escape(TABLE_BEGIN) + ".*?" + re.escape(TABLE_END),
                  lambda _: f"{TABLE_BEGIN}\n{table}\n{TABLE_END}", text, flags=re.S)
    text = re.sub(re.escape(RUN_BEGIN) + ".*?" + re.escape(RUN_END),
                  lambda _: f"{RUN_BEGIN}\n{run_section(args, ran)}\n{RUN_END}", text,
                  flags=re.S)
    doc.write_text(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("names", nargs="*", help=f"benchmarks to run: {', '.join(BENCHMARKS)}")
    parser.add_argument("--quick", action="store_true",
                        help="small files, two rounds; the table is only printed")
    parser.add_argument("--rounds", type=int, help="rounds per benchmark")
    parser.add_argument("--build", required=True, help="folder of the built drivers")
    parser.add_argument("--client", help="the client program for the stall figure")
    parser.add_argument("--scratch", required=True, help="folder for data and peers")
    parser.add_argument("--doc", default=str(REPO / "docs" / "performance.md"))
    parser.add_argument("--no-doc", action="store_true", help="print the table only")
    args = parser.parse_args()
    unknown = [n for n in args.names if n not in BENCHMARKS]
    if unknown:
        parser.error(f"unknown benchmark {', '.join(unknown)}; known: {', '.join(BENCHMARKS)}")
    names = args.names or list(BENCHMARKS)

    sys.path.insert(0, str(REPO / "bench"))
    bench = Bench(args)
    started = time.monotonic()
    failed = []
    try:
        for name in names:
            first_row = len(bench.rows)
            try:
                BENCHMARKS[name](bench)
            except Exception as error:  # one failing benchmark does not hide the others
                failed.append(name)
                print(f"{name}: FAILED: {error}", file=sys.stderr, flush=True)
            for row in bench.rows[first_row:]:
                row.benchmark = name
    finally:
        bench.stop_peers()
    date = datetime.date.today().isoformat()
    rows = [row.cells(f"{row.benchmark}, {date}") for row in bench.rows]
    print()
    print(terminal_table(rows))
    print(f"\n{len(names)} benchmarks in {time.monotonic() - started:.0f} s"
          + (f"; failed: {', '.join(failed)}" if failed else ""))
    if not args.no_doc and not args.quick and rows:
        write_doc(Path(args.doc), rows, args, names)
        print(f"table written to {args.doc}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
