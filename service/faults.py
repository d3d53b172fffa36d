"""The fault switch: per host and path, answer late, not at all, or with given bytes, so tests
can see how the client copes with a slow, silent or broken server."""

import http
import threading

MAX_DELAY_MS = 120000
MAX_TRICKLE_MS = 10000


class FaultSwitch:
    """A fault rule is a dict with "path" (e.g. "/wdwj.php"), optional "host" (any when absent),
    and what to do: "delay_ms" (then answer normally unless another field says otherwise),
    "late_ms" (do the work at once, as a slow network would, and send the answer this much later),
    "close" (true: close the connection without answering), "raw_hex" (send these bytes as the
    whole answer), or "body_hex" with optional "status" and "content_type" (a normal answer
    with this body); "trickle_ms" sends the answer's body one byte every that many ms.
    "times" limits how many requests it hits (every one when absent)."""

    def __init__(self):
        self._lock = threading.Lock()
        self._rules = []

    def add(self, rule: dict):
        rule = dict(rule)
        if not isinstance(rule.get("path"), str) or not rule["path"].startswith("/"):
            raise ValueError('a fault needs "path", starting with "/"')
        for key in ("delay_ms", "late_ms"):
            delay = rule.get(key, 0)
            if not isinstance(delay, int) or not 0 <= delay <= MAX_DELAY_MS:
                raise ValueError(f'"{key}" must be an integer from 0 to {MAX_DELAY_MS}')
        trickle = rule.get("trickle_ms", 1)
        if not isinstance(trickle, int) or not 1 <= trickle <= MAX_TRICKLE_MS:
            raise ValueError(f'"trickle_ms" must be an integer from 1 to {MAX_TRICKLE_MS}')
        for key in ("raw_hex", "body_hex"):
            if key in rule:
                bytes.fromhex(rule[key])  # raises ValueError on bad hex
        if "status" in rule:
            http.HTTPStatus(rule["status"])  # raises ValueError for a status it cannot send
        if "\n" in str(rule.get("content_type", "")):
            raise ValueError('"content_type" must be one line')
        times = rule.get("times")
        if times is not None and (not isinstance(times, int) or times < 1):
            raise ValueError('"times" must be a positive integer')
        with self._lock:
            self._rules.append(rule)

    def take(self, host: str, path: str) -> dict | None:
        """The first rule for this request, counting it as used."""
        with self._lock:
            for rule in self._rules:
                if rule["path"] == path and rule.get("host", host) == host:
                    if "times" in rule:
                        rule["times"] -= 1
                        if rule["times"] == 0:
                            self._rules.remove(rule)
                    return dict(rule)
        return None

    def rules(self) -> list:
        with self._lock:
            return [dict(rule) for rule in self._rules]

    def clear(self):
        with self._lock:
            self._rules.clear()
