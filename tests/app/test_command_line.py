"""The client's and the companion's command line where no display is: --help and --version
answer and exit 0, and a desktop start without a display says in one line what is missing and
how to run instead of letting the toolkit abort."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

RUN_TIMEOUT_S = 30
DISPLAY_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "CORVALE_FRONTEND")


def programs():
    """(name, path) of each program of this build."""
    found = [("corvale", os.environ["CORVALE_BIN"])]
    if os.environ.get("CORVALE_COMPANION_BIN"):
        found.append(("corvale-companion", os.environ["CORVALE_COMPANION_BIN"]))
    return found


def run_without_display(program, args, state_home, extra_env=None):
    env = {k: v for k, v in os.environ.items() if k not in DISPLAY_VARIABLES}
    env["XDG_STATE_HOME"] = str(state_home)
    env.update(extra_env or {})
    return subprocess.run([program, *args], env=env, capture_output=True,
                          timeout=RUN_TIMEOUT_S, stdin=subprocess.DEVNULL)


class CommandLineWithoutDisplay(unittest.TestCase):

    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="corvale-cli-")
        self.addCleanup(scratch.cleanup)
        self.state_home = Path(scratch.name) / "state"

    def test_help_and_version_answer_and_exit_0(self):
        for name, program in programs():
            with self.subTest(program=name):
                helped = run_without_display(program, ["--help"], self.state_home)
                self.assertEqual(helped.returncode, 0, helped.stderr)
                self.assertEqual(helped.stderr, b"")
                help_text = helped.stdout.decode("utf-8")
                self.assertTrue(help_text.startswith(f"Usage: {name} [OPTION]..."), help_text)
                for told in ("--frontend=headless", "CORVALE_SERVICE_URL", "XDG_STATE_HOME",
                             str(self.state_home / "corvale" / "corvale.log")):
                    self.assertIn(told, help_text)

                version = run_without_display(program, ["--version"], self.state_home)
                self.assertEqual(version.returncode, 0, version.stderr)
                self.assertRegex(version.stdout.decode(), rf"^{name} \d+(\.\d+)+ .*\n$")
                # Saying what it is writes nothing.
                self.assertFalse(self.state_home.exists())

    def test_a_start_that_cannot_run_says_why_in_one_line(self):
        cases = [
            ([], {}, 1, ["DISPLAY", "WAYLAND_DISPLAY", "--frontend=headless"]),
            ([], {"QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": "wayland-0"}, 1, ["'xcb'"]),
            (["--frontend=tk"], {}, 2, ["unknown front end 'tk'", "--help"]),
        ]
        for name, program in programs():
            for args, env, code, told in cases:
                with self.subTest(program=name, args=args, env=env):
                    started = run_without_display(program, args, self.state_home, env)
                    self.assertEqual(started.returncode, code, started.stderr)
                    self.assertEqual(started.stdout, b"")
                    said = started.stderr.decode("utf-8")
                    self.assertEqual(said.count("\n"), 1, said)
                    self.assertTrue(said.startswith(f"{name}: "), said)
                    for part in told:
                        self.assertIn(part, said)


if __name__ == "__main__":
    unittest.main()
