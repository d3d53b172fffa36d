"""Window-thread stall of the headless front end: while a button's handler waits for a request
that the stand-in service holds for 3 s, a probe command every 10 ms must still be answered at
once, since the handler pumps the window's events while it waits. The longest answer time of
the probes is the longest gap between two window-thread events. The same probes on the idle
client give the floor (the protocol's own round trip)."""

import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "support"))
sys.path.insert(0, str(REPO / "tests" / "e2e"))

HOLD_MS = 3000
PROBE_EVERY_S = 0.010


def probe_gaps(client, until):
    """Sends a `get` of the log box every 10 ms until until() holds; returns the longest time
    one waited for its reply, in ms."""
    longest = 0.0
    deadline = time.monotonic() + HOLD_MS / 1000 + 10
    while not until() and time.monotonic() < deadline:
        sent = time.perf_counter()
        client.call("get", win="main", ctl="日志编辑框", timeout=HOLD_MS / 1000 + 5)
        longest = max(longest, (time.perf_counter() - sent) * 1000)
        time.sleep(PROBE_EVERY_S)
    return longest


def measure(client_program, rounds, log):
    """(worst, idle): per round, the longest probe wait in ms while "首页" (a handler on the
    window thread that loads the file list) waits for its held page, and while idle."""
    import common

    common.CORVALE_BIN = str(client_program)
    worst, idle = [], []
    with common.Standin() as service:
        home = common.ScratchHome()
        client = common.start_client(service, home)
        try:
            common.sign_in(client)
            log(f"stall: {client_program} signed in; the file list page held {HOLD_MS} ms")
            for round_index in range(rounds):
                idle_until = time.monotonic() + HOLD_MS / 1000
                idle.append(probe_gaps(client, lambda: time.monotonic() > idle_until))
                service.add_fault("/wdwj.php", delay_ms=HOLD_MS, times=1)
                started = time.monotonic()
                click = client.send("click", win="main", ctl="按钮3")
                worst.append(probe_gaps(client, lambda: client.has_reply(click)))
                reply = client.reply(click, timeout=HOLD_MS / 1000 + 10)
                held = (time.monotonic() - started) * 1000
                if not reply.get("ok") or held < HOLD_MS * 0.9:
                    raise RuntimeError(f"the click did not wait for its held page: {reply}, "
                                       f"{held:.0f} ms")
                log(f"  round {round_index + 1}/{rounds} done")
        finally:
            client.shutdown()
            home.cleanup()
    return worst, idle
