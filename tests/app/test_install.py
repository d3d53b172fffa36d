"""The client as `cmake --install` lays it out, in a scratch DESTDIR: the desktop's own validators
pass its desktop entry and AppStream data, its icons and manual page are there, and the installed
program, run on a private X server, signs in to the stand-in service and shows the profile page
through the web-page library of its installed place (never the build's copy)."""

import gzip
import json
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from standin import Standin

BUILD_DIR = os.environ["CORVALE_BUILD_DIR"]
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
INSTALL_TIMEOUT_S = 300
TOOL_TIMEOUT_S = 60
TOUR_TIMEOUT_S = 240
XVFB_START_TIMEOUT_S = 30


class Xvfb:
    """A private X server on a display number it picks itself."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            number = b""
            deadline = time.monotonic() + XVFB_START_TIMEOUT_S
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise TimeoutError("Xvfb did not report its display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError("Xvfb ended at start")
                number += chunk
        except BaseException:
            self.__exit__()
            raise
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def png_size(path):
    """(width, height) from a PNG file's header."""
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def run_tool(args):
    return subprocess.run(args, capture_output=True, timeout=TOOL_TIMEOUT_S,
                          stdin=subprocess.DEVNULL)


class InstalledClient(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="corvale-install-"))
        cls.destdir = cls.scratch / "destdir"
        installed = subprocess.run(
            [CMAKE, "--install", BUILD_DIR, "--prefix", "/usr"], capture_output=True,
            env=dict(os.environ, DESTDIR=str(cls.destdir)), timeout=INSTALL_TIMEOUT_S)
        if installed.returncode != 0:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise AssertionError(f"cmake --install failed: {installed.stderr.decode()}")
        cls.prefix = cls.destdir / "usr"
        cls.program = cls.prefix / "bin" / "corvale"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def installed_web_library(self):
        found = list((self.prefix / "lib").rglob("libcorvale_web_browser.so"))
        self.assertEqual(len(found), 1, found)
        return found[0]

    def test_desktop_entry_appstream_icons_and_manual_page(self):
        desktop = self.prefix / "share" / "applications" / "corvale.desktop"
        validated = run_tool(["desktop-file-validate", str(desktop)])
        self.assertEqual((validated.returncode, validated.stdout + validated.stderr), (0, b""))
        entry = dict(line.split("=", 1) for line in desktop.read_text("utf-8").splitlines()
                     if "=" in line)
        self.assertEqual(entry["Name"], "Corvale网盘")
        self.assertEqual(entry["Categories"], "Network;FileTransfer;")
        self.assertIn("GenericName", entry)
        self.assertTrue((self.prefix / "bin" / entry["Exec"].split()[0]).is_file())

        icons = self.prefix / "share" / "icons" / "hicolor"
        self.assertTrue((icons / "scalable" / "apps" / f"{entry['Icon']}.svg").is_file())
        for size in ICON_SIZES:
            png = icons / f"{size}x{size}" / "apps" / f"{entry['Icon']}.png"
            self.assertEqual(png_size(png), (size, size), png)

        metainfo = list((self.prefix / "share" / "metainfo").glob("*.metainfo.xml"))
        self.assertEqual(len(metainfo), 1, metainfo)
        validated = run_tool(["appstreamcli", "validate", "--no-net", str(metainfo[0])])
        self.assertEqual(validated.returncode, 0, validated.stdout.decode())
        self.assertIn("<launchable type=\"desktop-id\">corvale.desktop</launchable>",
                      metainfo[0].read_text("utf-8"))

        manual = self.prefix / "share" / "man" / "man1" / "corvale.1.gz"
        rendered = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"],
                                  input=gzip.decompress(manual.read_bytes()),
                                  capture_output=True, timeout=TOOL_TIMEOUT_S)
        self.assertEqual((rendered.returncode, rendered.stderr), (0, b""))

    def test_installed_program_shows_the_profile_page_with_its_installed_web_library(self):
        installed_library = self.installed_web_library()
        home = self.scratch / "home"
        for folder in ("Documents", "Desktop", "tmp", "state"):
            (home / folder).mkdir(parents=True, exist_ok=True)
        profile_picture = self.scratch / "profile.png"
        tour = self.scratch / "tour.jsonl"
        tour.write_text("".join(json.dumps(step, ensure_ascii=False) + "\n" for step in [
            {"cmd": "await", "win": "login", "state": "shown", "timeout_ms": 60000},
            {"cmd": "set", "win": "login", "ctl": "编辑框1", "text": "demo"},
            {"cmd": "set", "win": "login", "ctl": "编辑框2", "text": "demo123"},
            {"cmd": "click", "win": "login", "ctl": "按钮1"},
            {"cmd": "await", "win": "login", "state": "gone", "timeout_ms": 60000},
            {"cmd": "await", "win": "main", "ctl": "列表框2", "state": "items",
             "timeout_ms": 60000},
            {"cmd": "select", "win": "main", "ctl": "选择夹1", "index": 2},  # 个人信息
            {"cmd": "sleep", "ms": 3000},
            {"cmd": "shot", "win": "main", "file": str(profile_picture)},
            {"cmd": "sleep", "ms": 1000},
            {"cmd": "quit"},
        ]), encoding="utf-8")

        with Standin() as service, Xvfb() as xvfb:
            env = {k: v for k, v in os.environ.items()
                   if k not in ("CORVALE_FRONTEND", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
            env.update(service.client_env(), DISPLAY=xvfb.display, HOME=str(home),
                       XDG_DOCUMENTS_DIR=str(home / "Documents"),
                       XDG_DESKTOP_DIR=str(home / "Desktop"), TMPDIR=str(home / "tmp"),
                       XDG_STATE_HOME=str(home / "state"), CORVALE_QT_SCRIPT=str(tour))
            stderr_file = self.scratch / "client.stderr"
            with open(stderr_file, "wb") as stderr_sink:
                client = subprocess.Popen([str(self.program)], env=env, stdin=subprocess.DEVNULL,
                                          stdout=subprocess.DEVNULL, stderr=stderr_sink)
            mapped = self.watch_mapped_files(client)
            code = client.wait()
            stderr = stderr_file.read_text("utf-8", "replace")

        self.assertEqual(code, 0, stderr)
        self.assertNotIn("corvale: script", stderr)
        self.assertTrue(profile_picture.is_file(), stderr)
        profile_copies = list((home / "tmp").glob("corvale-*/1.htm"))
        self.assertEqual(len(profile_copies), 1, "the profile page was not fetched")
        web_libraries = {path for path in mapped if "corvale_web_browser" in path}
        self.assertEqual(web_libraries, {str(installed_library)}, stderr)
        self.assertTrue(any("libQt6WebEngineCore" in path for path in mapped), stderr)

    @staticmethod
    def watch_mapped_files(process):
        """Every file the running process had mapped while it ran: the web-page library, once
        loaded, stays until the end."""
        mapped = set()
        deadline = time.monotonic() + TOUR_TIMEOUT_S
        while process.poll() is None:
            if time.monotonic() > deadline:
                process.kill()
                break
            try:
                with open(f"/proc/{process.pid}/maps", encoding="utf-8",
                          errors="replace") as maps:
                    mapped.update(line.split(None, 5)[5].strip() for line in maps
                                  if len(line.split(None, 5)) == 6)
            except (FileNotFoundError, ProcessLookupError, IndexError):
                pass
            time.sleep(0.05)
        return mapped


if __name__ == "__main__":
    unittest.main()
