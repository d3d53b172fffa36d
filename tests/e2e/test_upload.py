"""Uploading: the file chooser fills the upload queue (列表框1), 上传按钮 sends the queued files
one after another over FTP, each stored file is registered with tjwj.php and the file list is
reloaded; a file whose transfer failed is never registered."""

import ftplib
import hashlib
import io
import os
import socket
import struct
import threading
import time
import unittest
from urllib.parse import unquote_to_bytes

import common
from common import DEMO_ACCOUNT

STARTED = "开始上传文件"
DONE = "上传完成！"
FAILED = "上传失败，请重新上传！"
CAN_CONTINUE = "上传失败，可继续上传：再次上传该文件时从中断处继续！"
RESTORED = "已恢复上次未完成的上传：{}个文件，点击“上传”继续。\r\n"
CHANGED = "上传队列中的文件已被修改，已移出队列：{}\r\n"
VANISHED = "上传队列中的文件已不存在，已移出队列：{}\r\n"
LIST_LOADED = "获取指定目录文件完毕。\r\n"
QQ_ACCOUNT = "QQ用户"
WAIT_S = 20


def wire(raw: bytes) -> bytes:
    """A request target as the client puts it on the wire: blanks, control bytes and bytes of
    0x80 and above as %XX, every other byte as it is."""
    return b"".join(b"%%%02X" % b if b <= 0x20 or b == 0x7F or b >= 0x80 else bytes([b])
                    for b in raw)


def md5(data: bytes) -> str:
    return hashlib.md5(data).hexdigest()


def started(path) -> str:
    return f"{STARTED}{path}\r\n"


class UploadCase(common.ClientTestCase):
    """A signed-in client and a folder of local files to upload."""

    def setUp(self):
        super().setUp()
        self.home = self.new_home()
        self.folder = self.home.root / "待传 文件"
        self.folder.mkdir()

    def local_file(self, name: str, data: bytes) -> str:
        path = self.folder / name
        path.write_bytes(data)
        return str(path)

    def choose(self, client, paths) -> dict:
        """Clicks 选择文件 and answers the dialog with paths (None: cancel); the dialog's event."""
        click = client.send("click", win="main", ctl="选择文件")
        dialog = client.wait_box("filedialog")
        if paths is None:
            client.answer(dialog["box"], button="cancel")
        else:
            client.answer(dialog["box"], files=[str(p) for p in paths])
        self.assertTrue(client.reply(click)["ok"])
        return dialog

    def queue(self, client) -> list:
        return [common.gbk_text(item) for item in client.get("main", "列表框1")["items"]]

    def upload(self, client) -> str:
        """Clicks 上传按钮, waits until the queue has run empty; the log written meanwhile."""
        before = common.log_text(client)
        client.click("main", "上传按钮")
        common.wait_idle(client, 60000)
        log = common.log_text(client)
        self.assertTrue(log.startswith(before))
        return log[len(before):]

    def assert_idle_state(self, client):
        self.assertEqual(self.queue(client), [])
        self.assertTrue(client.get("main", "上传按钮")["enabled"])
        self.assertEqual(client.get("main", "上传速度时钟")["interval"], 0)
        self.assertEqual(client.get("main", "进度条")["pos"], 0)

    def registrations(self, since=0) -> list:
        return self.service.requests(path="/tjwj.php", since=since)

    def last_seq(self) -> int:
        requests = self.service.requests()
        return requests[-1].seq if requests else 0

    def member(self, account=DEMO_ACCOUNT) -> dict:
        return self.service.state(account)["member"]

    def files_named(self, name: str, account=DEMO_ACCOUNT) -> list:
        return [f for f in self.member(account)["files"] if f["name"] == name]

    def inbox(self) -> list:
        return [bytes.fromhex(name) for name in self.service.state()["inbox"]]

    def store_in_inbox(self, name: str, data: bytes):
        """Stores data as /web/name on the stand-in's FTP server, as another client would."""
        with ftplib.FTP() as ftp:
            ftp.connect(self.service.host, self.service.port("ftp"), timeout=WAIT_S)
            ftp.encoding = "gbk"
            ftp.login(self.service.ftp_user, self.service.ftp_password)
            ftp.storbinary(f"STOR /web/{name}", io.BytesIO(data))

    def kept_queue(self, home, account=DEMO_ACCOUNT) -> list:
        """(stage, path) of each file the account's upload queue state file keeps."""
        state = home.state / "uploads" / f"{self.member(account)['id']}.queue"
        if not state.exists():
            return []
        lines = state.read_text().splitlines()
        self.assertEqual(lines[0], "corvale upload queue 1")
        return [(line.split()[0], bytes.fromhex(line.split()[3]).decode("gbk"))
                for line in lines[1:]]


class UploadQueueTest(UploadCase):

    def test_three_chosen_files_are_uploaded_registered_and_listed_in_turn(self):
        client = self.signed_in_client(home=self.home)
        member = self.member()
        key = [s["key"] for s in member["sign_ins"] if not s["displaced"]][-1]
        since = self.last_seq()

        # An empty queue: the button stays usable and nothing is sent.
        client.click("main", "上传按钮")
        common.wait_idle(client)
        self.assert_idle_state(client)

        # A Chinese name with a blank (ASCII mode, line ends of both kinds), binary data, and an
        # empty file.
        contents = {
            "季度 报表.txt": "第一行\r\n第二行\nend".encode("gbk"),
            "data.zip": bytes(range(256)) * 300 + b"\r\n\n\r",
            "empty.rar": b"",
        }
        paths = [self.local_file(name, data) for name, data in contents.items()]
        inbox = self.inbox()
        dialog = self.choose(client, paths)
        self.assertEqual((dialog["title"], dialog["filter"], dialog["dir"], dialog["multi"]),
                         ("请选择文件", "所有文件（*.*）", "", True))
        self.assertEqual(self.queue(client), paths)
        self.assertEqual(self.service.requests(since=since), [])
        self.assertEqual(self.inbox(), inbox)

        log = self.upload(client)
        self.assertEqual(log, "".join(started(p) + DONE + LIST_LOADED for p in paths))
        self.assert_idle_state(client)
        self.assertEqual(common.text(client, "main", "文件路径编辑框"), paths[-1])

        # Each registration names the file raw (GBK), the member's key and the current folder,
        # and is followed by the reload of that folder's file list.
        sent = [(r.path, r.target) for r in self.service.requests(since=since)]
        expected = []
        for name in contents:
            expected.append(("/tjwj.php", wire(b"/tjwj.php?wjdl=" + name.encode("gbk") +
                                               f"&bsm={key}&mlid=0".encode())))
            expected.append(("/wdwj.php", f"/wdwj.php?pid={member['id']}&ml=0".encode()))
        self.assertEqual(sent, expected)

        # The files arrived whole, in the default folder.
        for name, data in contents.items():
            with self.subTest(name=name):
                [filed] = self.files_named(name)
                self.assertEqual((filed["folder_id"], filed["size"], filed["md5"]),
                                 (0, len(data), md5(data)))
        self.assertEqual(self.inbox(), inbox)  # each stored file has been filed

        # The chooser now opens in the folder of the last upload; cancelling adds nothing.
        dialog = self.choose(client, None)
        self.assertEqual(dialog["dir"], str(self.folder) + "/")
        self.assertEqual(self.queue(client), [])

    def test_upload_goes_into_the_current_folder(self):
        client = self.signed_in_client(home=self.home)
        member = self.member()
        folder = member["folders"][0]
        # "首页" of a folder selected in the folder list makes it the current folder.
        entries = client.get("main", "列表框2")["items"]
        index = [item["data"] for item in entries].index(folder["id"])
        client.select("main", "列表框2", index)
        common.wait_idle(client)
        client.click("main", "按钮3")
        common.wait_idle(client)

        path = self.local_file("into-folder.txt", b"filed into a folder\n")
        self.choose(client, [path])
        since = self.last_seq()
        self.assertEqual(self.upload(client), started(path) + DONE + LIST_LOADED)
        [filed] = self.files_named("into-folder.txt")
        self.assertEqual(filed["folder_id"], folder["id"])
        [registration] = self.registrations(since)
        self.assertTrue(registration.target.endswith(f"&mlid={folder['id']}".encode()))
        self.assertEqual(self.service.requests(path="/wdwj.php", since=since)[-1].target,
                         f"/wdwj.php?pid={member['id']}&ml={folder['id']}".encode())
        self.assertIn("into-folder.txt",
                      [common.gbk_text(item) for item in client.get("main", "列表框3")["items"]])

    def test_registration_query_carries_the_name_unescaped(self):
        client = self.signed_in_client(home=self.home)
        path = self.local_file("a&b=c.txt", b"x")
        self.choose(client, [path])
        since = self.last_seq()
        log = self.upload(client)
        [registration] = self.registrations(since)
        self.assertTrue(registration.target.startswith(b"/tjwj.php?wjdl=a&b=c.txt&bsm="))
        # The service splits the query at "&", so it cannot find this name: the client says so
        # rather than report an upload that was not filed.
        self.assertEqual(log, started(path) + FAILED)
        self.assertEqual(self.files_named("a&b=c.txt"), [])

    def test_answer_without_the_exact_marker_is_a_failure(self):
        client = self.signed_in_client(home=self.home)
        path = self.local_file("marker.txt", b"x")
        self.service.add_fault("/tjwj.php", body=b"insert into `wenjian` (id) VALUES (1)",
                               status=200, content_type="text/html", times=1)
        self.choose(client, [path])
        since = self.last_seq()
        self.assertEqual(self.upload(client), started(path) + FAILED)
        self.assertEqual(len(self.registrations(since)), 1)
        self.assertEqual(self.service.requests(path="/wdwj.php", since=since), [])
        self.assert_idle_state(client)


class FailedTransferTest(UploadCase):
    """A file the FTP server did not confirm is not registered, even when a file of the same
    name waits in the server's inbox from an earlier upload: the service would file that one."""

    def stale_inbox_file(self, name: str, data: bytes = b"an earlier upload"):
        with ftplib.FTP() as ftp:
            ftp.connect(self.service.host, self.service.port("ftp"), timeout=WAIT_S)
            ftp.encoding = "gbk"
            ftp.login(self.service.ftp_user, self.service.ftp_password)
            ftp.storbinary(f"STOR /web/{name}", io.BytesIO(data))

    def test_failed_transfers_are_not_registered_and_the_queue_goes_on(self):
        client = self.signed_in_client(home=self.home)
        deleted = self.local_file("已删除.txt", b"gone before its turn")
        line_break = self.local_file("line\r\nbreak.txt", b"x")
        good = self.local_file("after-failures.txt", b"still uploaded")
        self.stale_inbox_file("已删除.txt")
        self.choose(client, [deleted, line_break, good])
        os.remove(deleted)
        since = self.last_seq()

        log = self.upload(client)
        self.assertEqual(log, started(deleted) + FAILED + started(line_break) + FAILED +
                         started(good) + DONE + LIST_LOADED)
        [registration] = self.registrations(since)
        self.assertIn(b"wjdl=after-failures.txt&", registration.target)
        self.assertEqual(self.files_named("已删除.txt"), [])
        self.assertEqual(self.inbox(), ["已删除.txt".encode("gbk")])
        self.assert_idle_state(client)
        # A failed file still counts as the last upload for the chooser.
        self.assertEqual(self.choose(client, None)["dir"], str(self.folder) + "/")

        # A wrong password typed into the account field: the login is refused.
        refused = self.local_file("refused.txt", b"not stored")
        self.stale_inbox_file("refused.txt")
        client.set("main", "密码编辑框", "wrong-password")
        self.choose(client, [refused])
        since = self.last_seq()
        self.assertEqual(self.upload(client), started(refused) + FAILED)
        self.assertEqual(self.registrations(since), [])
        self.assertEqual(self.files_named("refused.txt"), [])
        self.assert_idle_state(client)


class ScriptedFtpServer:
    """A small FTP server on loopback for what the stand-in's server cannot be made to do: it
    records the commands of each control connection, can hold its answers until the test releases them,
    refuse STOR, or never greet. Every wait is bounded."""

    def __init__(self, mode="normal", cut_at=0):
        # "normal", "hold", "refuse_stor", "silent", or "cut_then_busy": the first upload's data
        # connection is reset after cut_at bytes, and every later connection is greeted with
        # 421 (busy) and closed.
        self.mode = mode
        self.cut_at = cut_at
        self.commands = []  # one list of command lines per control connection
        self.received = []  # the data bytes of each STOR
        self.at_stor = threading.Event()
        self.release_stor = threading.Event()
        self.data_done = threading.Event()
        self.release_end = threading.Event()
        self._listener = socket.create_server(("127.0.0.1", 0))
        self._listener.settimeout(0.2)
        self._stopping = threading.Event()
        self._threads = [threading.Thread(target=self._accept, daemon=True)]
        self._threads[0].start()

    @property
    def address(self) -> str:
        return "127.0.0.1:%d" % self._listener.getsockname()[1]

    def stop(self):
        self._stopping.set()
        for event in (self.release_stor, self.release_end):
            event.set()
        for thread in self._threads:
            thread.join(WAIT_S)
        self._listener.close()

    def _accept(self):
        while not self._stopping.is_set():
            try:
                connection, _ = self._listener.accept()
            except socket.timeout:
                continue
            thread = threading.Thread(target=self._serve, args=(connection,), daemon=True)
            self._threads.append(thread)
            thread.start()

    def _serve(self, connection):
        commands = []
        self.commands.append(commands)
        with connection:
            connection.settimeout(WAIT_S)
            if self.mode == "silent":
                self._stopping.wait(WAIT_S)
                return
            send = lambda line: connection.sendall(line.encode() + b"\r\n")
            if self.mode == "cut_then_busy" and len(self.commands) > 1:
                send("421 Too busy, try later")
                return
            reader = connection.makefile("rb")
            send("220 ready")
            data_listener = None
            try:
                for raw in reader:
                    line = raw.rstrip(b"\r\n").decode("gbk", "replace")
                    commands.append(line)
                    verb = line.split(" ")[0].upper()
                    if verb == "USER":
                        send("331 password please")
                    elif verb == "PASS":
                        send("230 logged in")
                    elif verb == "TYPE":
                        send("200 type set")
                    elif verb == "PASV":
                        data_listener = socket.create_server(("127.0.0.1", 0))
                        data_listener.settimeout(WAIT_S)
                        port = data_listener.getsockname()[1]
                        send("227 Entering Passive Mode (127,0,0,1,%d,%d)" % divmod(port, 256))
                    elif verb == "STOR":
                        self._store(send, data_listener)
                    elif verb == "QUIT":
                        send("221 bye")
                        return
                    else:
                        send("502 not here")
            except OSError:
                return
            finally:
                if data_listener:
                    data_listener.close()

    def _store(self, send, data_listener):
        self.at_stor.set()
        if self.mode == "refuse_stor":
            send("550 not allowed")
            return
        if self.mode == "hold":
            self.release_stor.wait(WAIT_S)
        send("150 go ahead")
        data, _ = data_listener.accept()
        with data:
            data.settimeout(WAIT_S)
            chunks = []
            limit = self.cut_at if self.mode == "cut_then_busy" else None
            while chunk := data.recv(65536 if limit is None else min(65536, limit)):
                chunks.append(chunk)
                if limit is not None:
                    limit -= len(chunk)
                    if limit == 0:  # reset, not closed: the client sees the connection break
                        data.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                        struct.pack("ii", 1, 0))
                        break
        self.received.append(b"".join(chunks))
        self.data_done.set()
        if self.mode == "cut_then_busy":
            return
        if self.mode == "hold":
            self.release_end.wait(WAIT_S)
        send("226 stored")


class ScriptedServerTest(UploadCase):
    """Uploads to a scripted FTP server typed into 服务器ip编辑框."""

    def server(self, mode) -> ScriptedFtpServer:
        server = ScriptedFtpServer(mode)
        self.addCleanup(server.stop)
        return server

    def point_at(self, client, server, user="someone", password="s3cret"):
        client.set("main", "服务器ip编辑框", server.address)
        client.set("main", "用户名编辑框", user)
        client.set("main", "密码编辑框", password)

    def test_task_is_built_from_the_fields_at_each_start(self):
        client = self.signed_in_client(home=self.home)
        server = self.server("normal")
        self.point_at(client, server)
        # The transfer type follows the extension: ASCII for a text format only; a name that
        # would break the command line never reaches the server.
        cases = [("x.rar", "TYPE I"), ("y.txt", "TYPE A"), ("z.7z", "TYPE I")]
        paths = [self.local_file(name, b"a\nb") for name, _ in cases]
        paths.insert(1, self.local_file("bad\nname.rar", b"a\nb"))
        self.choose(client, paths)
        self.upload(client)
        self.assertEqual(len(server.commands), len(cases))
        for (name, type_command), commands in zip(cases, server.commands):
            with self.subTest(name=name):
                # A binary upload asks for the stored size after the transfer; this server
                # does not know SIZE, so its 226 is taken for the whole file.
                size = [f"SIZE /web/{name}"] if type_command == "TYPE I" else []
                self.assertEqual(commands, ["USER someone", "PASS s3cret", type_command, "PASV",
                                            f"STOR /web/{name}", *size, "QUIT"])
        self.assertEqual(server.received, [b"a\nb", b"a\r\nb", b"a\nb"])

        # The fields are read afresh: a new password applies to the next file.
        client.set("main", "密码编辑框", "changed")
        self.choose(client, [self.local_file("again.zip", b"z")])
        self.upload(client)
        self.assertEqual(server.commands[-1][1], "PASS changed")

    def test_refused_store_and_silent_server_are_failures(self):
        # A refused STOR is final; a server that never greets is tried five times (with
        # pauses of 1, 2, 4 and 8 s) and the upload can then be continued.
        for mode, tries, told in (("refuse_stor", 1, FAILED), ("silent", 5, CAN_CONTINUE)):
            with self.subTest(mode=mode):
                home = self.new_home()
                client = self.signed_in_client(home=home)
                server = self.server(mode)
                self.point_at(client, server)
                path = self.local_file(f"{mode}.txt", b"never filed")
                self.choose(client, [path])
                since = self.last_seq()
                self.assertEqual(self.upload(client), started(path) + told)
                self.assertEqual(self.registrations(since), [])
                self.assertEqual(len(server.commands), tries)
                self.assert_idle_state(client)
                # Only the upload that can be continued is kept for the next sign-in.
                self.assertEqual(self.kept_queue(home),
                                 [("failed", path)] if told == CAN_CONTINUE else [])
                client.shutdown()

    def test_progress_while_a_file_is_in_flight(self):
        for name, data in (("big.zip", os.urandom(300_000)), ("nothing.zip", b"")):
            with self.subTest(name=name):
                client = self.signed_in_client(home=self.new_home())
                server = self.server("hold")
                self.point_at(client, server)
                path = self.local_file(name, data)
                self.choose(client, [path])
                client.click("main", "上传按钮")
                self.assertTrue(server.at_stor.wait(WAIT_S))

                self.assertFalse(client.get("main", "上传按钮")["enabled"])
                self.assertEqual(client.get("main", "上传速度时钟")["interval"], 1000)
                self.assertEqual(common.text(client, "main", "文件路径编辑框"), path)
                if data:
                    self.assertTrue(client.tick("main", "上传速度时钟"))
                    self.assertEqual(client.get("main", "进度条")["pos"], 0)

                # Every byte sent, the server's confirmation not yet given.
                server.release_stor.set()
                self.assertTrue(server.data_done.wait(WAIT_S))
                self.assertTrue(client.tick("main", "上传速度时钟"))
                self.assertEqual(client.get("main", "进度条")["pos"], 100)

                server.release_end.set()
                common.wait_idle(client)
                self.assertEqual(server.received, [data])
                self.assert_idle_state(client)
                self.assertFalse(client.tick("main", "上传速度时钟"))
                client.shutdown()


class QueueOutlivesTheProgramTest(UploadCase):
    """The upload queue is kept per account across runs; a file whose upload had begun goes on
    from what the server holds."""

    def test_queue_comes_back_at_the_next_sign_in_and_goes_on(self):
        big_data = os.urandom(4 << 20)
        big = self.local_file("big.rar", big_data)
        waiting = self.local_file("waiting.txt", b"queued, never started\n")
        changed = self.local_file("changed.txt", b"queued, then edited\n")
        vanished = self.local_file("vanished.txt", b"queued, then deleted\n")

        # The first run: the upload of big.rar breaks at 1 MiB and the server is then busy; the
        # program ends while it waits to try again.
        client = self.signed_in_client(home=self.home)
        server = ScriptedFtpServer("cut_then_busy", cut_at=1 << 20)
        self.addCleanup(server.stop)
        client.set("main", "服务器ip编辑框", server.address)
        self.choose(client, [big, changed, waiting, vanished])
        client.click("main", "上传按钮")
        self.assertTrue(server.data_done.wait(WAIT_S))
        deadline = time.monotonic() + WAIT_S
        while len(server.commands) < 2 and time.monotonic() < deadline:
            time.sleep(0.05)
        client.shutdown()
        self.assertEqual(self.kept_queue(self.home), [("begun", big), ("waiting", changed),
                                                      ("waiting", waiting),
                                                      ("waiting", vanished)])

        # Meanwhile the service's FTP server holds what arrived of big.rar; two files change.
        [part] = server.received
        self.assertEqual(part, big_data[:1 << 20])
        self.store_in_inbox("big.rar", part)
        with open(changed, "ab") as edited:
            edited.write(b"more\n")
        os.remove(vanished)

        # The next run: the queue is back, without the changed and the vanished file.
        client = self.signed_in_client(home=self.home)
        log = common.log_text(client)
        for line in (CHANGED.format(changed), VANISHED.format(vanished), RESTORED.format(2)):
            self.assertIn(line, log)
        self.assertEqual(self.queue(client), [big, waiting])
        self.assertTrue(client.get("main", "上传按钮")["enabled"])

        # "上传" goes on with big.rar from the server's quarter, then uploads the other file.
        self.assertEqual(self.upload(client),
                         started(big) + "已从25%处继续\r\n" + DONE + LIST_LOADED +
                         started(waiting) + DONE + LIST_LOADED)
        [filed] = self.files_named("big.rar")
        self.assertEqual((filed["size"], filed["md5"]), (len(big_data), md5(big_data)))
        self.assertEqual(len(self.files_named("waiting.txt")), 1)
        self.assertEqual(self.files_named("changed.txt"), [])
        self.assert_idle_state(client)
        self.assertEqual(self.kept_queue(self.home), [])

    def test_registration_answered_too_late_counts_when_the_folder_lists_the_file(self):
        # The service files the upload at once, but its answer comes after the client has given
        # up waiting (30 s without a byte): the file is in the folder, filed once.
        client = self.signed_in_client(home=self.home)
        data = b"filed, answered late\n"
        path = self.local_file("late.txt", data)
        self.service.add_fault("/tjwj.php", late_ms=33000, times=1)
        self.choose(client, [path])
        since = self.last_seq()
        # The registration that got no answer is an outage of the service, said once.
        self.assertEqual(self.upload(client),
                         started(path) + "无法连接服务器，请检查网络连接。\r\n" + DONE + LIST_LOADED)
        [filed] = self.files_named("late.txt")
        self.assertEqual(filed["md5"], md5(data))
        # One registration; then the folder's list and the file's page were looked at.
        paths = [r.path for r in self.service.requests(since=since)]
        self.assertEqual(paths.count("/tjwj.php"), 1)
        self.assertIn("/ym.php", paths)


class QqUploadTest(UploadCase):

    def qq_signed_in_client(self):
        client = self.start_client(self.home)
        common.wait_login_window(client)
        click = client.send("click", win="login", ctl="按钮4")
        client.wait_window("qq", "shown")
        client.tick("qq", "时钟1")
        self.service.authorise_qq()
        self.assertTrue(client.tick("qq", "时钟1"))
        self.assertTrue(client.reply(click)["ok"])
        client.wait_window("login", "destroyed")
        common.wait_idle(client)
        return client

    def test_name_is_registered_in_utf8_after_a_qq_sign_in(self):
        client = self.qq_signed_in_client()
        name = "季度汇总 QQ.txt"
        path = self.local_file(name, "内容".encode("gbk"))
        self.choose(client, [path])
        since = self.last_seq()
        self.assertEqual(self.upload(client), started(path) + DONE + LIST_LOADED)
        [registration] = self.registrations(since)
        self.assertTrue(registration.target.startswith(
            wire(b"/tjwj.php?wjdl=" + name.encode("utf-8") + b"&bsm=")))
        self.assertEqual(len(self.files_named(name, QQ_ACCOUNT)), 1)


if __name__ == "__main__":
    unittest.main()
