"""Everything the service remembers, in one SQLite file under the data folder, plus the stored
file bytes beside it (files/<id>) and the FTP inbox (ftp/web/).

One connection, used under `lock` only: the web hosts serve each request's data work while
holding it, so the pages never see half of a change."""

import datetime
import hashlib
import os
import secrets
import sqlite3
import threading
from pathlib import Path

SCHEMA = """
CREATE TABLE IF NOT EXISTS members (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account TEXT NOT NULL UNIQUE,
    password BLOB NOT NULL,            -- GBK bytes, as the sign-in sends them
    qq INTEGER NOT NULL DEFAULT 0,     -- 1: offered by the QQ sign-in page
    invited_by INTEGER,
    earning INTEGER NOT NULL DEFAULT 1,
    enhanced INTEGER NOT NULL DEFAULT 0,
    forced_charge INTEGER NOT NULL DEFAULT 0,
    show_name INTEGER NOT NULL DEFAULT 1,
    show_count INTEGER NOT NULL DEFAULT 1,
    download_mode INTEGER NOT NULL DEFAULT 2,
    access_password TEXT NOT NULL DEFAULT '',
    notice TEXT NOT NULL DEFAULT '',
    question TEXT NOT NULL DEFAULT '',
    answer TEXT NOT NULL DEFAULT '',
    payout_account TEXT NOT NULL DEFAULT '',
    payout_name TEXT NOT NULL DEFAULT '',
    payout_email TEXT NOT NULL DEFAULT '',
    total_ip INTEGER NOT NULL DEFAULT 0,
    total_downloads INTEGER NOT NULL DEFAULT 0,
    today_ip INTEGER NOT NULL DEFAULT 0,
    today_downloads INTEGER NOT NULL DEFAULT 0,
    invite_ip INTEGER NOT NULL DEFAULT 0,
    balance_cents INTEGER NOT NULL DEFAULT 0,
    paid_cents INTEGER NOT NULL DEFAULT 0,
    created TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sign_ins (
    key TEXT PRIMARY KEY,
    member_id INTEGER NOT NULL,
    session_id TEXT NOT NULL,
    displaced INTEGER NOT NULL DEFAULT 0,
    created TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
    id TEXT PRIMARY KEY,
    qq_state TEXT NOT NULL DEFAULT '',  -- '', 'pending' or 'authorised'
    qq_member INTEGER,
    qq_key TEXT,
    qq_asked INTEGER NOT NULL DEFAULT 0,  -- order in which sessions started a QQ sign-in
    invited_by INTEGER
);
CREATE TABLE IF NOT EXISTS folders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    parent_id INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS files (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL,
    folder_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    size INTEGER NOT NULL,
    md5 TEXT NOT NULL,
    downloads INTEGER NOT NULL DEFAULT 0,
    created TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS withdrawals (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    amount_cents INTEGER NOT NULL,
    state TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS announcements (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    date TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS counters (
    name TEXT PRIMARY KEY,
    value INTEGER NOT NULL
);
"""

# First ids, so member, folder and file ids never look alike.
FIRST_IDS = {"members": 10001, "folders": 101, "files": 8401}

MEMBER_SETTINGS = {
    "earning", "enhanced", "forced_charge", "show_name", "show_count", "download_mode",
    "access_password", "notice", "question", "answer", "payout_account", "payout_name",
    "payout_email", "password", "total_ip", "total_downloads", "today_ip", "today_downloads",
    "invite_ip", "balance_cents", "paid_cents", "qq", "invited_by",
}


def now_text() -> str:
    return datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S")


class Store:
    def __init__(self, data_dir: Path):
        self.data_dir = Path(data_dir)
        self.files_dir = self.data_dir / "files"
        self.inbox_dir = self.data_dir / "ftp" / "web"
        for folder in (self.files_dir, self.inbox_dir):
            folder.mkdir(parents=True, exist_ok=True)
        self.lock = threading.RLock()
        self.db = sqlite3.connect(self.data_dir / "standin.sqlite3", check_same_thread=False,
                                  isolation_level=None)
        self.db.row_factory = sqlite3.Row
        self.db.execute("PRAGMA journal_mode=WAL")
        self.is_new = not self.db.execute(
            "SELECT 1 FROM sqlite_master WHERE name = 'members'").fetchone()
        self.db.executescript(SCHEMA)
        if self.is_new:
            for table, first in FIRST_IDS.items():
                self.db.execute("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)",
                                (table, first - 1))

    def close(self):
        with self.lock:
            self.db.close()

    def _one(self, sql, *args):
        return self.db.execute(sql, args).fetchone()

    def _all(self, sql, *args):
        return self.db.execute(sql, args).fetchall()

    def _insert(self, sql, *args) -> int:
        return self.db.execute(sql, args).lastrowid

    # --- members

    def member(self, member_id):
        return self._one("SELECT * FROM members WHERE id = ?", member_id)

    def member_by_account(self, account: str):
        return self._one("SELECT * FROM members WHERE account = ?", account)

    def add_member(self, account: str, password: bytes, **settings) -> int:
        member_id = self._insert("INSERT INTO members (account, password, created) "
                                 "VALUES (?, ?, ?)", account, password, now_text())
        if settings:
            self.update_member(member_id, **settings)
        return member_id

    def update_member(self, member_id: int, **settings):
        unknown = set(settings) - MEMBER_SETTINGS
        if unknown:
            raise KeyError(f"unknown member fields {sorted(unknown)}")
        for name, value in settings.items():  # names checked above, so safe to format
            self.db.execute(f"UPDATE members SET {name} = ? WHERE id = ?", (value, member_id))

    def invite_count(self, member_id: int) -> int:
        return self._one("SELECT COUNT(*) FROM members WHERE invited_by = ?", member_id)[0]

    def qq_member(self):
        return self._one("SELECT * FROM members WHERE qq = 1 ORDER BY id LIMIT 1")

    def all_members(self):
        return self._all("SELECT * FROM members ORDER BY id")

    # --- sign-ins: each is a member key bound to the cookie session that signed in

    def sign_in(self, member_id: int, session_id: str) -> str:
        """The member key for this session. Signing in from one session displaces the keys of
        every other session of the same member; signing in again from the same session keeps
        its key."""
        self.db.execute("UPDATE sign_ins SET displaced = 1 "
                        "WHERE member_id = ? AND session_id != ?", (member_id, session_id))
        row = self._one("SELECT key FROM sign_ins WHERE member_id = ? AND session_id = ? "
                        "AND displaced = 0", member_id, session_id)
        if row:
            return row["key"]
        key = secrets.token_hex(8)  # hex: never holds the "x" that separates the answer
        self._insert("INSERT INTO sign_ins (key, member_id, session_id, created) "
                     "VALUES (?, ?, ?, ?)", key, member_id, session_id, now_text())
        return key

    def sign_in_by_key(self, key: str):
        return self._one("SELECT * FROM sign_ins WHERE key = ?", key)

    def member_by_key(self, key: str):
        """The member a key belongs to. A displaced key still names its member: the client
        finds out about the displacement through the watchdog page."""
        return self._one("SELECT members.* FROM sign_ins JOIN members "
                         "ON members.id = sign_ins.member_id WHERE sign_ins.key = ?", key)

    def sign_ins_of(self, member_id: int):
        return self._all("SELECT * FROM sign_ins WHERE member_id = ? ORDER BY created, key",
                         member_id)

    # --- cookie sessions

    def new_session(self) -> str:
        session_id = secrets.token_hex(12)
        self._insert("INSERT INTO sessions (id) VALUES (?)", session_id)
        return session_id

    def session(self, session_id: str):
        return self._one("SELECT * FROM sessions WHERE id = ?", session_id)

    def update_session(self, session_id: str, **fields):
        for name, value in fields.items():
            if name not in ("qq_state", "qq_member", "qq_key", "qq_asked", "invited_by"):
                raise KeyError(name)
            self.db.execute(f"UPDATE sessions SET {name} = ? WHERE id = ?", (value, session_id))

    def pending_qq_sessions(self):
        return self._all("SELECT * FROM sessions WHERE qq_state = 'pending' ORDER BY qq_asked")

    def next_counter(self, name: str) -> int:
        self.db.execute("INSERT INTO counters (name, value) VALUES (?, 1) "
                        "ON CONFLICT(name) DO UPDATE SET value = value + 1", (name,))
        return self._one("SELECT value FROM counters WHERE name = ?", name)[0]

    def counter(self, name: str) -> int:
        row = self._one("SELECT value FROM counters WHERE name = ?", name)
        return row[0] if row else 0

    # --- folders (folder 0, the default folder, exists for every member without a row)

    def folder(self, folder_id: int):
        return self._one("SELECT * FROM folders WHERE id = ?", folder_id)

    def owns_folder(self, member_id: int, folder_id: int) -> bool:
        if folder_id == 0:
            return True
        row = self.folder(folder_id)
        return row is not None and row["member_id"] == member_id

    def folders_in_tree_order(self, member_id: int) -> list:
        """[(folder row, depth)], each folder followed by its sub-folders, siblings by id."""
        rows = self._all("SELECT * FROM folders WHERE member_id = ? ORDER BY id", member_id)
        children = {}
        for row in rows:
            children.setdefault(row["parent_id"], []).append(row)
        ordered = []

        def walk(parent_id, depth):
            for row in children.get(parent_id, []):
                ordered.append((row, depth))
                walk(row["id"], depth + 1)

        walk(0, 0)
        return ordered

    def descendant_ids(self, folder_id: int) -> set:
        found, frontier = set(), [folder_id]
        while frontier:
            rows = self._all("SELECT id FROM folders WHERE parent_id = ?", frontier.pop())
            for row in rows:
                if row["id"] not in found:
                    found.add(row["id"])
                    frontier.append(row["id"])
        return found

    def add_folder(self, member_id: int, name: str, parent_id: int) -> int:
        return self._insert("INSERT INTO folders (member_id, name, parent_id) VALUES (?, ?, ?)",
                            member_id, name, parent_id)

    def update_folder(self, folder_id: int, name: str, parent_id: int):
        self.db.execute("UPDATE folders SET name = ?, parent_id = ? WHERE id = ?",
                        (name, parent_id, folder_id))

    def has_subfolders(self, folder_id: int) -> bool:
        return self._one("SELECT 1 FROM folders WHERE parent_id = ? LIMIT 1", folder_id) is not None

    def delete_folder(self, folder_id: int):
        """Deletes a folder and the files in it (its bytes included)."""
        for row in self._all("SELECT id FROM files WHERE folder_id = ?", folder_id):
            self.delete_file(row["id"])
        self.db.execute("DELETE FROM folders WHERE id = ?", (folder_id,))

    # --- files

    def file(self, file_id: int):
        return self._one("SELECT * FROM files WHERE id = ?", file_id)

    def file_path(self, file_id: int) -> Path:
        return self.files_dir / str(file_id)

    def files_in_folder(self, member_id: int, folder_id: int, offset=0, limit=-1):
        return self._all("SELECT * FROM files WHERE member_id = ? AND folder_id = ? "
                         "ORDER BY id LIMIT ? OFFSET ?", member_id, folder_id, limit, offset)

    def count_files(self, member_id: int, folder_id: int) -> int:
        return self._one("SELECT COUNT(*) FROM files WHERE member_id = ? AND folder_id = ?",
                         member_id, folder_id)[0]

    def add_file(self, member_id: int, folder_id: int, name: str, size: int, md5: str) -> int:
        """Adds the file's row; the caller puts its bytes at file_path(id)."""
        return self._insert("INSERT INTO files (member_id, folder_id, name, size, md5, created) "
                            "VALUES (?, ?, ?, ?, ?, ?)",
                            member_id, folder_id, name, size, md5, now_text())

    def save_file(self, member_id: int, folder_id: int, name: str, data: bytes) -> int:
        file_id = self.add_file(member_id, folder_id, name, len(data), hashlib.md5(data).hexdigest())
        self.file_path(file_id).write_bytes(data)
        return file_id

    def take_file(self, member_id: int, folder_id: int, name: str, source: Path) -> int:
        """Files the bytes at source, moving them out of their place (the FTP inbox), so a
        later upload under the same name cannot change a file already filed."""
        digest, size = hashlib.md5(), 0
        with open(source, "rb") as data:
            while chunk := data.read(1 << 20):
                digest.update(chunk)
                size += len(chunk)
        file_id = self.add_file(member_id, folder_id, name, size, digest.hexdigest())
        try:
            os.replace(source, self.file_path(file_id))
        except OSError:
            self.db.execute("DELETE FROM files WHERE id = ?", (file_id,))
            raise
        return file_id

    def delete_file(self, file_id: int):
        self.db.execute("DELETE FROM files WHERE id = ?", (file_id,))
        try:
            os.remove(self.file_path(file_id))
        except FileNotFoundError:
            pass

    def count_download(self, file_id: int):
        self.db.execute("UPDATE files SET downloads = downloads + 1 WHERE id = ?", (file_id,))

    def search_files(self, keyword: str, limit: int):
        """Files of all members whose name holds the keyword, ASCII letters in any case."""
        pattern = "%" + keyword.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_") + "%"
        return self._all("SELECT * FROM files WHERE name LIKE ? ESCAPE '\\' ORDER BY id LIMIT ?",
                         pattern, limit)

    # --- withdrawals and announcements

    def withdrawals(self, member_id: int):
        return self._all("SELECT * FROM withdrawals WHERE member_id = ? ORDER BY date, id",
                         member_id)

    def add_withdrawal(self, member_id: int, date: str, amount_cents: int, state: str):
        self._insert("INSERT INTO withdrawals (member_id, date, amount_cents, state) "
                     "VALUES (?, ?, ?, ?)", member_id, date, amount_cents, state)

    def announcements(self):
        return self._all("SELECT * FROM announcements ORDER BY date DESC, id DESC")

    def add_announcement(self, title: str, body: str, date: str):
        self._insert("INSERT INTO announcements (title, body, date) VALUES (?, ?, ?)",
                     title, body, date)
