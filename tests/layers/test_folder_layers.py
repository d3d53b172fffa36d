"""Every #include "..." of the program's sources against the allowed edges between folders.

A folder may include its own headers and those of the folders its row names; a row entry with a
file name allows that one header only. The table is the README's layer picture: it has no
cycles, so neither has the code.
"""

import pathlib
import re
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]

# Each folder's allowed uses, lowest layer first.
ALLOWED = {
    "text": set(),
    "net": {"text"},
    "platform/gui": {"text"},
    "platform/desktop": {"text"},
    "platform/headless": {"platform/gui", "text"},
    "platform/qt/web": {"net/cookie.h"},
    "platform/qt": {"platform/qt/web", "platform/gui", "platform/desktop", "net", "text"},
    "platform": {"platform/headless", "platform/qt", "platform/gui", "net"},
    "transfer": {"text"},
    "controls": set(),
    "shell": {"controls", "transfer", "net", "platform/gui", "platform/desktop", "text"},
    "files": {"shell", "controls", "net", "platform/gui", "platform/desktop", "text"},
    "account": {"files", "shell", "controls", "net", "platform/gui", "platform/desktop", "text"},
    "updown": {"files", "shell", "controls", "transfer", "net", "platform/gui",
               "platform/desktop", "text"},
    "ui": {"updown", "account", "files", "shell", "controls", "platform/gui", "text"},
    "companion": {"shell", "controls", "transfer", "net", "platform", "platform/gui",
                  "platform/desktop", "text"},
    "app": {"ui", "shell", "net", "platform", "platform/gui", "platform/desktop", "text"},
}

OUTSIDE = ("tests", "fuzz", "bench", "service", "build")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def program_sources():
    for path in sorted(ROOT.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        relative = path.relative_to(ROOT)
        if relative.parts[0] in OUTSIDE or relative.parts[0].startswith("build"):
            continue
        yield relative


def allows(folder, included):
    target_folder = str(pathlib.PurePosixPath(included).parent)
    if target_folder == folder:
        return True
    rules = ALLOWED.get(folder, set())
    return target_folder in rules or included in rules


class FolderLayers(unittest.TestCase):
    def test_every_include_follows_an_allowed_edge(self):
        faults = []
        seen = 0
        for source in program_sources():
            folder = str(source.parent)
            if folder not in ALLOWED:
                faults.append(f"{source}: folder {folder} has no row in the layer table")
                continue
            for included in INCLUDE.findall((ROOT / source).read_text(encoding="utf-8")):
                seen += 1
                if not allows(folder, included):
                    faults.append(f"{source}: includes {included}")
        self.assertGreater(seen, 0, "no includes read: is the source root right?")
        self.assertEqual(faults, [], "includes outside the layer table:\n" + "\n".join(faults))

    def test_the_table_has_no_cycles(self):
        def folder_of(entry):
            return str(pathlib.PurePosixPath(entry).parent) if entry.endswith(".h") else entry

        state = {}

        def visit(folder, trail):
            if state.get(folder) == "done":
                return
            self.assertNotEqual(state.get(folder), "open", "cycle: " + " -> ".join(trail))
            state[folder] = "open"
            for used in ALLOWED.get(folder, ()):
                visit(folder_of(used), trail + [folder_of(used)])
            state[folder] = "done"

        for folder in ALLOWED:
            visit(folder, [folder])


if __name__ == "__main__":
    unittest.main()
