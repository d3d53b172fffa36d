"""Sign-in (also through the QQ page), registration, password recovery, the version file,
announcements and visit count, the invite page and the sign-in watchdog page."""

import urllib.parse

from .answers import Refused, document, gbk_page, need, need_int, need_text, short
from .encoding import esc, gbk_bytes, valid_name
from .wire import Response

CLIENT_VERSION = "55"
MAX_ACCOUNT_CHARS = 32

# Answer of the watchdog page once the sign-in has been displaced. The client cuts a page
# without the "sxwj.php?zh=" marker from byte 11 up to its first double quote and closes when
# that reads "CTYPE html PUBLIC ", so the document type starts after six leading bytes (the
# blank lines the page template leaves before it).
DISPLACED_PAGE = (
    "\r\n\r\n\r\n"
    '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" '
    '"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">\n'
    '<html xmlns="http://www.w3.org/1999/xhtml">\n<head>\n'
    '<meta http-equiv="Content-Type" content="text/html; charset=GBK" />\n'
    "<title>帐号已在其它地方登录</title>\n</head>\n"
    "<body><p>您的帐号已在其它地方登录，本处的登录已失效。</p></body>\n</html>\n")


class VersionFile:
    """What ge.txt announces: "version|address". `state` "empty" serves an empty file,
    "unreachable" closes the connection without an answer."""

    STATES = ("normal", "empty", "unreachable")

    def __init__(self, service_url: str):
        self.version = CLIENT_VERSION
        self.address = service_url + "rj/index.php"
        self.state = "normal"


def version_file(site, request):
    version = site.version
    if version.state == "unreachable":
        return Response(drop=True)
    if version.state == "empty":
        return short(b"")
    return short(f"{version.version}|{version.address}")


def update_page(site, request):
    return gbk_page(document("Corvale网盘客户端下载",
                             f"<h2>Corvale网盘客户端</h2><p>最新版本：{esc(site.version.version)}</p>"))


def home(site, request):
    links = "".join(f'<li><a href="{href}">{text}</a></li>' for href, text in (
        ("guanli.php", "网盘公告"), ("zhaohui.php", "找回密码"),
        ("QQ/example/oauth/index.php", "QQ登录")))
    return gbk_page(document("Corvale网盘", f"<h1>Corvale网盘</h1><ul>{links}</ul>"))


# --- sign-in


def sign_in(site, request):
    """csx.php: zh = account (UTF-8), mm = password (GBK); answers memberId "x" key."""
    account = need_text(request.form, "zh", "utf-8")
    password = need(request.form, "mm")
    member = site.store.member_by_account(account)
    if member is None or member["password"] != password:
        raise Refused("帐号或密码错误", 200)
    session_id, cookie = site.cookie_session(request)
    key = site.store.sign_in(member["id"], session_id)
    return short(f"{member['id']}x{key}", headers=cookie)


def authorise_qq(store, session_id: str, member) -> str:
    """The QQ sign-in of a session succeeds for member: it is signed in like at csx.php."""
    key = store.sign_in(member["id"], session_id)
    store.update_session(session_id, qq_state="authorised", qq_member=member["id"], qq_key=key)
    return key


def mark_qq_pending(site, session_id):
    """The session has started a QQ sign-in. A test may have authorised it in advance."""
    store = site.store
    if store.session(session_id)["qq_state"] != "":
        return
    store.update_session(session_id, qq_state="pending", qq_asked=store.next_counter("qq"))
    if site.qq_armed_for is not None:
        authorise_qq(store, session_id, store.member(site.qq_armed_for))
        site.qq_armed_for = None


def qq_page(site, request):
    """QQ/example/oauth/index.php, shown in the client's browser window: the visitor authorises
    the QQ demo account; act=authorise does it."""
    store = site.store
    session_id, cookie = site.cookie_session(request)
    mark_qq_pending(site, session_id)
    member = store.qq_member()
    if member is None:
        return gbk_page(document("QQ登录", "<p>没有可以授权的QQ帐号。</p>"), headers=cookie)
    if request.query.get("act") == b"authorise":
        authorise_qq(store, session_id, member)
        body = f"<h2>授权成功</h2><p>已使用QQ帐号“{esc(member['account'])}”登录，请返回客户端。</p>"
    else:
        body = (f"<h2>QQ登录</h2><p>授权Corvale网盘使用QQ帐号“{esc(member['account'])}”登录？</p>"
                '<p><a href="index.php?act=authorise">授权并登录</a></p>')
    return gbk_page(document("QQ登录", body), headers=cookie)


def qq_result(site, request):
    """qdlxx.php: key|name|id|password once this cookie session's QQ sign-in is authorised,
    an empty answer until then."""
    store = site.store
    session_id, cookie = site.cookie_session(request)
    mark_qq_pending(site, session_id)
    session = store.session(session_id)
    if session["qq_state"] != "authorised":
        return short(b"", headers=cookie)
    member = store.member(session["qq_member"])
    answer = gbk_bytes(f"{session['qq_key']}|{member['account']}|{member['id']}|")
    return short(answer + member["password"], headers=cookie)


# --- registration and recovery


def valid_account(account: str) -> bool:
    # "|" separates the fields of the QQ answer.
    return valid_name(account, MAX_ACCOUNT_CHARS) and "|" not in account


def register(site, request):
    """zc.php: zh1 = account (UTF-8), mm1 and cfmm1 = password twice (GBK). Any non-empty
    answer is a success; an empty one a failure."""
    store = site.store
    account = need_text(request.form, "zh1", "utf-8")
    password, again = need(request.form, "mm1"), need(request.form, "cfmm1")
    need_text(request.form, "mm1", "gbk")  # a password the sign-in could never send
    if not valid_account(account):
        raise Refused("帐号不合要求")
    if not password or password != again:
        raise Refused("两次密码不一致")
    if store.member_by_account(account):
        raise Refused("帐号已被注册", 200)
    session_id, _ = site.cookie_session(request)
    inviter = store.session(session_id)["invited_by"]
    store.add_member(account, password, invited_by=inviter)
    return short("注册成功")


def invite_page(site, request):
    """zhuce.php?yq=MEMBER: the invite page; remembers the inviter in the visitor's session."""
    inviter = site.store.member(need_int(request.query, "yq"))
    if inviter is None:
        raise Refused("邀请人不存在", 404)
    session_id, cookie = site.cookie_session(request)
    site.store.update_session(session_id, invited_by=inviter["id"])
    return gbk_page(document("加入Corvale网盘", (
        f"<h2>您的朋友“{esc(inviter['account'])}”邀请您加入Corvale网盘</h2>"
        "<p>下载Corvale网盘客户端，点击“注册”即可创建帐号，分享文件赚取收益。</p>")),
        headers=cookie)


RECOVERY_FORM = """<h2>找回密码</h2>
<form method="post" action="zhaohui.php">
<p>帐号：<input name="zh"></p>
<p>密保答案：<input name="daan"></p>
<p>新密码：<input name="xmm" type="password"></p>
<p><input type="submit" value="重置密码"></p>
</form>"""


def recovery_page(site, request):
    """zhaohui.php, opened in a web browser: a member with a security question sets a new
    password by giving the answer. The browser's form is percent-encoded in the page's GBK."""
    if request.method != "POST":
        return gbk_page(document("找回密码", RECOVERY_FORM))
    try:
        fields = urllib.parse.parse_qs(request.body.decode("latin-1"), encoding="gbk",
                                       errors="strict", keep_blank_values=True)
    except UnicodeDecodeError:
        fields = {}
    account, answer, password = (fields.get(name, [""])[0] for name in ("zh", "daan", "xmm"))
    member = site.store.member_by_account(account)
    if member is None or not member["question"] or member["answer"] != answer or not password:
        message = "帐号、密保答案或新密码不正确，密码未修改。"
    else:
        site.store.update_member(member["id"], password=password.encode("gbk"))
        message = "密码已重置，请用新密码登录。"
    return gbk_page(document("找回密码", f"<p>{message}</p>{RECOVERY_FORM}"))


# --- announcements, visits, watchdog

ANNOUNCEMENT_START = "公告列表：</div>"
ANNOUNCEMENT_END = ('<div title="关闭窗口" style="float: left;cursor:pointer" id="hcid1">'
                    "关闭窗口</div>")


def announcements(site, request):
    """guanli.php: the announcements between the two block markers; guanli.php?pid=1 is the
    visit notice the client sends at start and exit, counted."""
    if request.query.get("pid") == b"1":
        site.store.next_counter("visits")
        return gbk_page(document("Corvale网盘", "<p>欢迎使用Corvale网盘。</p>"))
    items = "".join(f"<li><b>{esc(row['title'])}</b>（{esc(row['date'])}）<br />\n"
                    f"{esc(row['body'])}</li>\n" for row in site.store.announcements())
    body = (f'<div class="gg"><div class="bt">{ANNOUNCEMENT_START}\n<ul>\n{items}</ul>\n'
            f"{ANNOUNCEMENT_END}</div>")
    return gbk_page(document("网盘公告", body))


def watchdog_page(site, request):
    """sc/index1.php?zh=KEY: a page holding sxwj.php?zh=KEY" while the sign-in holds; the
    displaced page once the account has signed in from another session."""
    key = need(request.query, "zh").decode("latin-1")
    sign_in_row = site.store.sign_in_by_key(key)
    if sign_in_row is None:
        raise Refused("帐号未登录", 403)
    if sign_in_row["displaced"]:
        return gbk_page(DISPLACED_PAGE)
    return gbk_page(document("文件管理", f'<p><a href="sxwj.php?zh={esc(key)}">刷新文件列表</a></p>'))


ROUTES = {
    "/": (home, "gbk"),
    "/csx.php": (sign_in, "code"),
    "/qdlxx.php": (qq_result, "empty"),
    "/QQ/example/oauth/index.php": (qq_page, "gbk"),
    "/zc.php": (register, "empty"),
    "/zhaohui.php": (recovery_page, "gbk"),
    "/zhuce.php": (invite_page, "gbk"),
    "/ge.txt": (version_file, "gbk"),
    "/rj/index.php": (update_page, "gbk"),
    "/guanli.php": (announcements, "gbk"),
    "/sc/index1.php": (watchdog_page, "gbk"),
}
