"""Test-only control addresses under /_test/ on the service host (see README.md). They answer
JSON; parameters come from the query string or a JSON object body. Requests to them are not
written to the request log."""

import json
import os

from .answers import Refused
from .session_pages import VersionFile, authorise_qq
from .wire import Response


def json_answer(value, status=200) -> Response:
    return Response(status=status, content_type="application/json; charset=utf-8",
                    body=json.dumps(value, ensure_ascii=False).encode("utf-8"))


def params(request) -> dict:
    values = {key: value.decode("utf-8", "replace") for key, value in request.query.items()}
    if request.body.strip():
        try:
            body = json.loads(request.body)
        except ValueError:
            raise Refused("the body is not JSON") from None
        if not isinstance(body, dict):
            raise Refused("the body must be a JSON object")
        values.update(body)
    return values


def member_named(store, values):
    account = values.get("account")
    member = store.member_by_account(account) if account else store.qq_member()
    if member is None:
        raise Refused(f"no account {account!r}" if account else "no QQ account", 404)
    return member


def overview(site, request):
    return json_answer({"endpoints": [
        "POST /_test/qq/authorise {account?}",
        "POST /_test/version {version?, address?, state?: normal|empty|unreachable}",
        "POST /_test/displace {account | key}",
        "GET /_test/requests?host=&path=&since=", "POST /_test/requests/clear",
        "GET /_test/faults", "POST /_test/faults {path, host?, delay_ms?, late_ms?, close?, "
        "raw_hex?, body_hex?, status?, content_type?, trickle_ms?, times?}",
        "POST /_test/faults/clear",
        "GET /_test/state?account=",
    ]})


def qq_authorise(site, request):
    """Authorises every pending QQ sign-in (sessions that opened the QQ page or asked
    qdlxx.php) for the QQ demo account, or for `account`. With none pending, the next
    session that asks is authorised at once."""
    store = site.store
    member = member_named(store, params(request))
    pending = store.pending_qq_sessions()
    for session in pending:
        authorise_qq(store, session["id"], member)
    site.qq_armed_for = None if pending else member["id"]
    return json_answer({"authorised": len(pending), "armed": not pending,
                        "account": member["account"]})


def version(site, request):
    values = params(request)
    file = site.version
    if "state" in values:
        if values["state"] not in VersionFile.STATES:
            raise Refused(f"state must be one of {VersionFile.STATES}")
        file.state = values["state"]
    if "version" in values:
        file.version = str(values["version"])
        file.state = values.get("state", "normal")
    if "address" in values:
        file.address = str(values["address"])
    return json_answer({"version": file.version, "address": file.address, "state": file.state})


def displace(site, request):
    """Signs the account in from a new session, as another computer would: every key it had
    is displaced. Takes `account`, or `key` for the account of that key."""
    store = site.store
    values = params(request)
    if "key" in values:
        member = store.member_by_key(str(values["key"]))
        if member is None:
            raise Refused("unknown key", 404)
    else:
        member = member_named(store, values)
    displaced = [row["key"] for row in store.sign_ins_of(member["id"]) if not row["displaced"]]
    key = store.sign_in(member["id"], store.new_session())
    return json_answer({"account": member["account"], "displaced": displaced, "key": key})


def requests_log(site, request):
    values = params(request)
    try:
        since = int(values.get("since", 0) or 0)
    except ValueError:
        raise Refused('"since" must be a number') from None
    return json_answer({"requests": site.log.entries(values.get("host"), values.get("path"),
                                                     since)})


def requests_clear(site, request):
    site.log.clear()
    return json_answer({"cleared": True})


def faults(site, request):
    if request.method == "POST":
        try:
            site.faults.add(params(request))
        except ValueError as err:
            raise Refused(str(err)) from None
    return json_answer({"faults": site.faults.rules()})


def faults_clear(site, request):
    site.faults.clear()
    return json_answer({"faults": []})


def member_state(store, member) -> dict:
    state = dict(member)
    state["password_hex"] = state.pop("password").hex()
    state["invites"] = store.invite_count(member["id"])
    state["sign_ins"] = [dict(row) for row in store.sign_ins_of(member["id"])]
    state["folders"] = [{"id": row["id"], "name": row["name"], "parent_id": row["parent_id"],
                         "depth": depth}
                        for row, depth in store.folders_in_tree_order(member["id"])]
    state["files"] = [dict(row) for row in store.db.execute(
        "SELECT * FROM files WHERE member_id = ? ORDER BY id", (member["id"],))]
    state["withdrawals"] = [dict(row) for row in store.withdrawals(member["id"])]
    return state


def state(site, request):
    """The whole state of one account (`account`), or a summary of all accounts; always the
    visit count, the version file and the FTP inbox (names as hex bytes)."""
    store = site.store
    values = params(request)
    answer = {
        "visits": store.counter("visits"),
        "version": {"version": site.version.version, "address": site.version.address,
                    "state": site.version.state},
        "inbox": sorted(name.hex() for name in os.listdir(os.fsencode(store.inbox_dir))),
    }
    if values.get("account"):
        answer["member"] = member_state(store, member_named(store, values))
    else:
        answer["members"] = [{"id": row["id"], "account": row["account"], "qq": row["qq"]}
                             for row in store.all_members()]
    return json_answer(answer)


ROUTES = {
    "/_test/": (overview, "json"),
    "/_test/qq/authorise": (qq_authorise, "json"),
    "/_test/version": (version, "json"),
    "/_test/displace": (displace, "json"),
    "/_test/requests": (requests_log, "json"),
    "/_test/requests/clear": (requests_clear, "json"),
    "/_test/faults": (faults, "json"),
    "/_test/faults/clear": (faults_clear, "json"),
    "/_test/state": (state, "json"),
}
