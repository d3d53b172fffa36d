"""The web side of the stand-in: which script each host serves, and what every request goes
through on its way there (request log, fault switch, data lock, failure answers)."""

import sys
import time

from . import (account_pages, control, download, file_pages, folder_pages, session_pages)
from .answers import Refused, failure_answer
from .faults import FaultSwitch
from .recorder import RequestLog
from .wire import Response

SESSION_COOKIE = "cvsid"


class Site:
    """Shared by the three web hosts. Scripts are functions (site, request) -> Response that
    run while holding the store's lock; a Refused they raise becomes their failure answer."""

    def __init__(self, store, urls: dict):
        self.store = store
        self.service_url = urls["service"]  # each ends with "/"
        self.download_url = urls["download"]
        self.log = RequestLog()
        self.faults = FaultSwitch()
        self.version = session_pages.VersionFile(self.service_url)
        self.qq_armed_for = None  # member id a test authorised the next QQ sign-in for
        self.routes = {
            "service": {**session_pages.ROUTES, **folder_pages.SERVICE_ROUTES,
                        **file_pages.ROUTES, **account_pages.ROUTES, **control.ROUTES},
            "folder": {**folder_pages.FOLDER_HOST_ROUTES, **file_pages.FOLDER_HOST_ROUTES},
            "download": download.ROUTES,
        }

    def dispatch(self, request) -> Response:
        testing = request.path.startswith("/_test/")
        fault = None
        if not testing:
            self.log.record(request)
            fault = self.faults.take(request.host, request.path)
            if fault:
                faulty = self._apply_fault(fault)
                if faulty:
                    return faulty
        response = self._answer(request, testing, fault)
        if fault and "trickle_ms" in fault:
            response.trickle_ms = fault["trickle_ms"]
        return response

    def _answer(self, request, testing: bool, fault: dict | None) -> Response:
        route = self.routes[request.host].get(request.path)
        if route is None:
            return failure_answer("json" if testing else "code", "unknown address", 404)
        script, failure_style = route
        if request.method not in ("GET", "POST", "HEAD"):
            return failure_answer(failure_style, "不支持的请求方法", 405)
        try:
            with self.store.lock:
                response = script(self, request)
            if fault and fault.get("late_ms"):
                time.sleep(fault["late_ms"] / 1000)
            return response
        except Refused as refusal:
            return failure_answer(failure_style, refusal.why, refusal.status)
        except Exception as err:  # a fault of ours: answer it like any failure, keep serving
            print(f"standin: {request.method} {request.path}: {type(err).__name__}: {err}",
                  file=sys.stderr)
            return failure_answer(failure_style, "服务器内部错误", 500)

    @staticmethod
    def _apply_fault(fault: dict) -> Response | None:
        if fault.get("delay_ms"):
            time.sleep(fault["delay_ms"] / 1000)
        if fault.get("close"):
            return Response(drop=True)
        if "raw_hex" in fault:
            return Response(raw=bytes.fromhex(fault["raw_hex"]))
        if "body_hex" in fault:
            return Response(status=fault.get("status", 200), body=bytes.fromhex(fault["body_hex"]),
                            content_type=fault.get("content_type", "text/html; charset=GBK"),
                            trickle_ms=fault.get("trickle_ms", 0))
        return None

    # --- what the scripts share

    def member_for_key(self, pairs: dict, name: str):
        """The member whose key is the value `name` of pairs (query or form)."""
        key = pairs.get(name, b"").decode("latin-1")
        member = self.store.member_by_key(key) if key else None
        if member is None:
            raise Refused("帐号未登录或登录已失效", 403)
        return member

    def cookie_session(self, request) -> tuple[str, list]:
        """The visitor's cookie session, started when the request carries none; also the
        header that sets the cookie (empty when it is already set)."""
        session_id = request.cookies.get(SESSION_COOKIE, "")
        if session_id and self.store.session(session_id):
            return session_id, []
        session_id = self.store.new_session()
        return session_id, [("Set-Cookie", f"{SESSION_COOKIE}={session_id}; path=/")]
