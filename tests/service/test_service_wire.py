"""The stand-in's HTTP side and its control addresses: the request log keeps the exact bytes,
faults are applied per path, bad requests get answers (never a crash), and the launcher
starts, keeps and stops the service as tests need."""

import ftplib
import socket
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

from standin import PYTHON, REPO_ROOT, Answer, Standin

SERVICE = None


def setUpModule():
    global SERVICE
    SERVICE = Standin()
    SERVICE.start()


def tearDownModule():
    SERVICE.stop()


def exchange(data: bytes, host="service", finish_sending=False) -> bytes:
    """Sends raw bytes and returns everything the server answers until it closes."""
    with socket.create_connection((SERVICE.host, SERVICE.port(host)), timeout=30) as sock:
        sock.sendall(data)
        if finish_sending:
            sock.shutdown(socket.SHUT_WR)
        chunks = []
        while chunk := sock.recv(65536):
            chunks.append(chunk)
    return b"".join(chunks)


class RequestLogTest(unittest.TestCase):
    def setUp(self):
        SERVICE.clear_requests()

    def test_log_keeps_the_request_byte_for_byte(self):
        body = "fwmm=中文&ejml=0".encode()
        header_lines = [b"Host: 127.0.0.1", b"Accept: image/gif, */*",
                        b"Referer: http://127.0.0.1/post/cjml.php?zh=k%D6%D0",
                        b"X-Odd:  two  blanks ", b"Content-Type: application/x-www-form-urlencoded",
                        b"Content-Length: %d" % len(body), b"Connection: close"]
        exchange(b"POST /post/cjml.php?zh=k%D6%D0 HTTP/1.1\r\n" + b"\r\n".join(header_lines)
                 + b"\r\n\r\n" + body)
        [logged] = SERVICE.requests()
        self.assertEqual((logged.host, logged.method, logged.path, logged.target),
                         ("service", "POST", "/post/cjml.php", b"/post/cjml.php?zh=k%D6%D0"))
        self.assertEqual(logged.header_lines, header_lines)
        self.assertEqual(logged.body, body)
        self.assertEqual(logged.header("x-odd"), b"two  blanks")

    def test_log_names_the_host_and_filters(self):
        SERVICE.get("/sc/index.php?zh=x", host="folder")
        SERVICE.get("/zalei/yunxz1.php?pid=1", host="download")
        SERVICE.get("/ge.txt")
        SERVICE.state()  # control addresses are not logged
        self.assertEqual([(r.host, r.path) for r in SERVICE.requests()],
                         [("folder", "/sc/index.php"), ("download", "/zalei/yunxz1.php"),
                          ("service", "/ge.txt")])
        self.assertEqual([r.path for r in SERVICE.requests(host="folder")], ["/sc/index.php"])
        first = SERVICE.requests()[0]
        self.assertEqual([r.path for r in SERVICE.requests(since=first.seq)],
                         ["/zalei/yunxz1.php", "/ge.txt"])
        self.assertEqual(len(SERVICE.requests(path="/ge.txt")), 1)
        SERVICE.clear_requests()
        self.assertEqual(SERVICE.requests(), [])


class FaultTest(unittest.TestCase):
    def tearDown(self):
        SERVICE.clear_faults()

    def test_faults_per_path(self):
        raw = b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi"
        cases = [  # fault fields, status and body of the answer (status 0: no answer at all)
            ({"close": True}, 0, b""),
            ({"raw": raw}, 200, b"hi"),
            ({"body": b"\xd6\xd0", "status": 500}, 500, b"\xd6\xd0"),
            ({"body": b"slow", "trickle_ms": 5}, 200, b"slow"),
        ]
        for fields, status, body in cases:
            with self.subTest(fields=fields):
                SERVICE.add_fault("/ge.txt", **fields)
                answer = SERVICE.get("/ge.txt")
                self.assertEqual((answer.status, answer.body), (status, body))
                self.assertEqual(SERVICE.get("/guanli.php").status, 200, "other paths unchanged")
                SERVICE.clear_faults()
        self.assertEqual(exchange(b"GET /ge.txt HTTP/1.1\r\n\r\n")[:15], b"HTTP/1.1 200 OK")

    def test_delay_then_normal_answer(self):
        SERVICE.add_fault("/ge.txt", delay_ms=300)
        started = time.monotonic()
        self.assertTrue(SERVICE.get("/ge.txt").body.startswith(b"55|"))
        self.assertGreaterEqual(time.monotonic() - started, 0.3)

    def test_late_answer_comes_after_the_work_is_done(self):
        SERVICE.add_fault("/guanli.php", late_ms=1000, times=1)
        visits = SERVICE.state()["visits"]
        answers = []
        request = threading.Thread(target=lambda: answers.append(SERVICE.get("/guanli.php?pid=1")))
        request.start()
        deadline = time.monotonic() + 0.8
        while SERVICE.state()["visits"] == visits and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual(SERVICE.state()["visits"], visits + 1, "counted before the answer")
        self.assertTrue(request.is_alive(), "the answer is still held back")
        request.join(10)
        self.assertEqual(answers[0].status, 200)

    def test_times_and_host_limit_a_fault(self):
        SERVICE.add_fault("/sc/index.php", host="folder", close=True, times=1)
        self.assertEqual(SERVICE.get("/sc/index.php?zh=x", host="service").status, 403)
        SERVICE.clear_requests()
        self.assertEqual(SERVICE.get("/sc/index.php?zh=x", host="folder").status, 0)
        self.assertEqual(SERVICE.get("/sc/index.php?zh=x", host="folder").status, 403)
        self.assertEqual(len(SERVICE.requests(host="folder")), 2, "faulted requests are logged")

    def test_bad_fault_rules_are_refused(self):
        for rule in ({}, {"path": "ge.txt"}, {"path": "/x", "raw_hex": "zz"},
                     {"path": "/x", "delay_ms": -1}, {"path": "/x", "late_ms": 999999},
                     {"path": "/x", "times": 0}, {"path": "/x", "trickle_ms": 0},
                     {"path": "/x", "body_hex": "", "status": 999}):
            with self.subTest(rule=rule):
                with self.assertRaises(RuntimeError):
                    SERVICE.control("POST", "/_test/faults", rule)
        self.assertEqual(SERVICE.control("GET", "/_test/faults")["faults"], [])


class BadRequestTest(unittest.TestCase):
    def test_malformed_requests_get_an_http_error(self):
        cases = [
            (b"GARBAGE\r\n\r\n", 400),
            (b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\n\r\n", 414),
            (b"GET / HTTP/1.1\r\nX: " + b"a" * 20000 + b"\r\n\r\n", 431),
            (b"POST /csx.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411),
            (b"POST /csx.php HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400),
            (b"PUT /csx.php HTTP/1.1\r\n\r\n", 405),
        ]
        for request, status in cases:
            with self.subTest(request=request[:30]):
                self.assertEqual(Answer(exchange(request)).status, status)
        cut_short = b"POST /csx.php HTTP/1.1\r\nContent-Length: 100\r\n\r\nzh=demo"
        self.assertEqual(Answer(exchange(cut_short, finish_sending=True)).status, 400)

    def test_scripts_answer_bad_values_with_their_failure_answer(self):
        cases = [  # method, target, body, what the answer must be
            ("POST", "/csx.php", b"zh=\xff\xfe&mm=x", b"0"),
            ("POST", "/zc.php", b"zh1=a&mm1=\x81&cfmm1=\x81", b""),
            ("POST", "/post/sz5.php?pid=&mlid=", b"", b"0"),
            ("POST", "/post/cjml.php?zh=0123456789abcdef", b"fwmm=a&ejml=x", b"0"),
            ("GET", "/tjwj.php?wjdl=%FF&bsm=&mlid=", b"", b"0"),
            ("GET", "/post/szx.php?lx=1", b"", b"0"),
            ("GET", "/nothing.php", b"", b"0"),
        ]
        for method, target, body, expected in cases:
            with self.subTest(target=target):
                self.assertEqual(SERVICE.request(method, target, body).body, expected)
        for target in ("/wdwj.php?pid=abc", "/get/aq.php", "/mlsx.php?pid=1&zh=x", "/ym.php"):
            with self.subTest(target=target):
                answer = SERVICE.get(target)
                self.assertIn(answer.status, (400, 403, 404))
                self.assertIn("错误".encode(answer.headers["content-type"].split(b"=")[1].decode()),
                              answer.body)
        self.assertIn(b"x", SERVICE.post("/csx.php", b"zh=demo&mm=demo123").body)

    def test_expect_continue(self):
        with socket.create_connection((SERVICE.host, SERVICE.port("service")), timeout=30) as sock:
            sock.sendall(b"POST /csx.php HTTP/1.1\r\nExpect: 100-continue\r\n"
                         b"Content-Length: 18\r\n\r\n")
            self.assertEqual(sock.recv(64), b"HTTP/1.1 100 Continue\r\n\r\n")
            sock.sendall(b"zh=demo&mm=demo123")
            chunks = []
            while chunk := sock.recv(65536):
                chunks.append(chunk)
            answer = Answer(b"".join(chunks))
        self.assertRegex(answer.body, rb"^\d+x[0-9a-f]+$")

    def test_control_addresses_report_errors_as_json(self):
        with self.assertRaisesRegex(RuntimeError, "nobody"):
            SERVICE.state("nobody")
        with self.assertRaises(RuntimeError):
            SERVICE.set_version(state="broken")
        with self.assertRaises(RuntimeError):
            SERVICE.control("POST", "/_test/displace", {"key": "0123456789abcdef"})


class LauncherTest(unittest.TestCase):
    def test_data_folder_is_kept_and_used_again(self):
        with tempfile.TemporaryDirectory() as data:
            with Standin(data_dir=data) as first:
                first.post("/zc.php", b"zh1=kept&mm1=pw&cfmm1=pw&xcfmm1=1")
                first_port = first.port("service")
            with Standin(data_dir=data) as second:
                self.assertIn(b"x", second.post("/csx.php", b"zh=kept&mm=pw").body)
                self.assertEqual(second.state("demo")["member"]["account"], "demo", "seeded once only")
                self.assertEqual(len(second.state()["members"]), 4)
            self.assertTrue((Path(data) / "standin.sqlite3").exists())
            self.assertIsInstance(first_port, int)

    def test_empty_service_and_own_ftp_account(self):
        with Standin(empty=True, ftp_user="other", ftp_password="s3cret") as service:
            self.assertEqual(service.state()["members"], [])
            self.assertEqual(service.post("/csx.php", b"zh=demo&mm=demo123").body, b"0")
            self.assertEqual(service.client_env()["CORVALE_FTP_USER"], "other")
            with ftplib.FTP(timeout=30) as ftp:
                ftp.connect(service.host, service.port("ftp"))
                ftp.login("other", "s3cret")
            data = service.data_dir
            process = service.process
        self.assertEqual(process.returncode, 0, "SIGTERM ends it cleanly")
        self.assertFalse(data.exists(), "the temporary data folder is removed")

    def test_only_loopback_addresses(self):
        result = subprocess.run([PYTHON, "-m", "service", "--host", "0.0.0.0"], cwd=REPO_ROOT,
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertIn(b"loopback", result.stderr)


if __name__ == "__main__":
    unittest.main()
