"""The member's account: the get/ pages the client's tab pages read (UTF-8), and the post/
switches and forms that change the settings. Form bodies arrive in UTF-8."""

from .answers import Refused, document, need, need_text, short, utf8_page
from .encoding import attr_text, esc, money_text, parse_int, valid_name

MAX_TEXT_CHARS = 100
MAX_NOTICE_CHARS = 2000
MAX_PASSWORD_CHARS = 32
DOWNLOAD_MODES = {1: "网赚1，高收益", 2: "网赚2，收益一般", 3: "收费模式3，下载需开通VIP", 4: "无广告4"}


def member_page(title: str, body: str):
    return utf8_page(document(title, body, "UTF-8"))


def profile_page(site, request):
    """get/cs1.php?pid=KEY: statistics and earning plan, in UTF-8 as its header and its meta
    tag say (the client saves it converted to GBK and shows that copy as GBK)."""
    member = site.member_for_key(request.query, "pid")
    invites = site.store.invite_count(member["id"])
    if not member["earning"]:
        mode = "当前关闭了网赚模式，文件下载纯净无广告。"
    elif member["enhanced"]:
        mode = "当前开启了网赚模式（加强版）。<a href=\"#\">网赚模式→切换到一般</a>"
    else:
        mode = "当前开启了网赚模式（一般）。<a href=\"#\">网赚模式→切换到加强</a>"
    body = (
        f"<h3>个人信息</h3>\n<p>帐号：{esc(member['account'])}（用户ID：{member['id']}）</p>\n"
        f"<p>{mode}</p>\n"
        f"<p>分享统计：总IP数量：{member['total_ip']}。总下载量：{member['total_downloads']}。"
        f"可提现收入：{money_text(member['balance_cents'])}元。</p>\n"
        f"<p>今天的数据：<br />IP数量{member['today_ip']}。下载量：{member['today_downloads']}次</p>\n"
        f"<p>下线提成数据：总邀请数量：{invites}，有效下线{invites}人，"
        f"总IP数量：{member['invite_ip']}。<br /></p>")
    return member_page("个人信息", body)


def security_page(site, request):
    """get/aq.php?pid=KEY: "还没有设置，危险！" until a security question is set, then the
    question in id="dan" value="..."."""
    member = site.member_for_key(request.query, "pid")
    if member["question"]:
        state = (f'<p>密保状态：已设置。</p>\n<p>密保问题：<input id="dan" value="'
                 f'{attr_text(member["question"])}" readonly></p>')
    else:
        state = "<p>密保状态：还没有设置，危险！</p>"
    return member_page("帐号安全", f"<h3>帐号安全</h3>\n{state}")


def withdrawal_page(site, request):
    """get/tx.php?pid=KEY: amount paid out, the payout account ("已锁定" once set) and the
    past withdrawals, one <div style="margin-top:5px;"> each."""
    member = site.member_for_key(request.query, "pid")
    lock = "<p>支付宝信息已锁定，不能修改。</p>\n" if member["payout_account"] else ""
    fields = "".join(
        f'<p>{label}<input name="{name}" value="{attr_text(member[field])}"></p>\n'
        for label, name, field in (("支付宝：", "dlmm", "payout_account"),
                                   ("真实姓名：", "dlzh", "payout_name"),
                                   ("邮箱：", "lxyx", "payout_email")))
    records = "".join(
        f'<div style="margin-top:5px;">{esc(row["date"])}&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;'
        f'{money_text(row["amount_cents"])}元&nbsp;{esc(row["state"])}</div>\n'
        for row in site.store.withdrawals(member["id"]))
    body = (f"<h3>佣金提现</h3>\n<p>已提现佣金：{money_text(member['paid_cents'])}元<br />"
            f"可提现收入：{money_text(member['balance_cents'])}元</p>\n{lock}{fields}"
            f"<h4>提现记录</h4>\n{records}")
    return member_page("佣金提现", body)


def caption(marker: str, text: str, tag: str = "button") -> str:
    return f"<{tag} {marker}>{text}</{tag}>\n"


def settings_page(site, request):
    """get/sz.php?pid=KEY: the download mode as "selected [N]", each switch's caption after
    its marker, the access password and the notice."""
    member = site.member_for_key(request.query, "pid")
    width = 'style="width:325px;"'
    name_shown, count_shown = member["show_name"], member["show_count"]
    modes = "".join(f'<option value="{n}"{" selected" if n == member["download_mode"] else ""}>'
                    f"{text}</option>" for n, text in DOWNLOAD_MODES.items())
    body = (
        "<h3>网盘设置</h3>\n"
        f'<p>网盘模式：<select id="lx" title="selected [{member["download_mode"]}]">{modes}'
        "</select></p>\n"
        + caption(f'id="btn3qzsf" {width}',
                  "√开启了强制收费模式" if member["forced_charge"] else "×关闭了强制收费模式")
        + caption(f'id="btn3" {width}',
                  "√开启了网赚模式" if member["earning"] else "×关闭了网赚模式")
        + caption(f'id="qxbtn2" {width}', "切换到普通" if member["enhanced"] else "切换到加强")
        + caption('id="xdan4"', "用户名公开：" + ("√" if name_shown else "×"), "p")
        + caption(f'id="xbtn2" {width}', "关闭" if name_shown else "开启")
        + caption('id="dan4"', "下载量公开：" + ("√" if count_shown else "×"), "p")
        + caption(f'id="btn2" {width}', "关闭" if count_shown else "开启")
        + f'<p>访问密码：<input id="fwmm" value="{attr_text(member["access_password"])}"></p>\n'
        f'<p>公告：<textarea id="body" cols="60" rows="10">{esc(member["notice"])}'
        "</textarea></p>")
    return member_page("网盘设置", body)


# --- switches: form key, member field, and the stored value for a posted "1" and "0"

SWITCHES = {
    "/post/sz8.php": ("btnxa2", "forced_charge", 0, 1),  # "0" switches forced charging on
    "/post/sz1.php": ("btn3", "earning", 1, 0),
    "/post/sz3.php": ("btn2", "enhanced", 1, 0),
    "/post/sz2.php": ("btn2", "show_name", 0, 1),  # "1" hides the user name
    "/post/sz.php": ("btn2", "show_count", 0, 1),  # "1" hides the download count
}


def switch_script(form_key, field, value_for_one, value_for_zero):
    def switch(site, request):
        member = site.member_for_key(request.query, "pid")
        posted = need(request.form, form_key)
        if posted not in (b"0", b"1"):
            raise Refused("开关值只能是0或1")
        site.store.update_member(member["id"],
                                 **{field: value_for_one if posted == b"1" else value_for_zero})
        return short("1")
    return switch


def download_mode(site, request):
    """post/szx.php?zh=KEY&lx=N (a GET): download mode 1 to 4."""
    member = site.member_for_key(request.query, "zh")
    mode = parse_int(need(request.query, "lx"))
    if mode not in DOWNLOAD_MODES:
        raise Refused("没有这种网盘模式")
    site.store.update_member(member["id"], download_mode=mode)
    return short("1")


def short_text(pairs, key, max_chars) -> str:
    value = need_text(pairs, key, "utf-8")
    if not valid_name(value, max_chars):
        raise Refused(f"{key} 不合要求")
    return value


def set_security_question(site, request):
    """post/mb.php?pid=KEY, body dan=QUESTION&wenti=ANSWER: "2" once; a set question stays."""
    member = site.member_for_key(request.query, "pid")
    question = short_text(request.form, "dan", MAX_TEXT_CHARS)
    answer = short_text(request.form, "wenti", MAX_TEXT_CHARS)
    if member["question"]:
        raise Refused("密保已经设置", 200)
    site.store.update_member(member["id"], question=question, answer=answer)
    return short("2")


def change_password(site, request):
    """post/xgmm.php?pid=KEY, body cxdan=CONFIRM&cxwenti=NEW: "2" when both are equal and
    not empty. The sign-in sends passwords in GBK, so the new one is kept in GBK."""
    member = site.member_for_key(request.query, "pid")
    confirm = need_text(request.form, "cxdan", "utf-8")
    password = need_text(request.form, "cxwenti", "utf-8")
    if not password or password != confirm or len(password) > MAX_PASSWORD_CHARS:
        raise Refused("两次密码不一致或为空", 200)
    try:
        site.store.update_member(member["id"], password=password.encode("gbk"))
    except UnicodeEncodeError:
        raise Refused("密码含有无法登录的字符") from None
    return short("2")


def set_payout_account(site, request):
    """post/tx.php?pid=KEY, body zfbzh&cfzfbzh&zfbxm&zfbyx: "3" when set, "2" when it was
    set before (it cannot change), "0" for an incomplete or mismatched form."""
    member = site.member_for_key(request.query, "pid")
    if member["payout_account"]:
        return short("2")
    account = short_text(request.form, "zfbzh", MAX_TEXT_CHARS)
    again = need_text(request.form, "cfzfbzh", "utf-8")
    holder = short_text(request.form, "zfbxm", MAX_TEXT_CHARS)
    email = short_text(request.form, "zfbyx", MAX_TEXT_CHARS)
    if account != again:
        raise Refused("两次支付宝帐号不一致", 200)
    site.store.update_member(member["id"], payout_account=account, payout_name=holder,
                             payout_email=email)
    return short("3")


def set_notice(site, request):
    """post/cz1.php?pid=KEY, body body=NOTICE&fwmm=PASSWORD: "1"; either may be empty."""
    member = site.member_for_key(request.query, "pid")
    notice = need_text(request.form, "body", "utf-8")
    password = need_text(request.form, "fwmm", "utf-8")
    if len(notice) > MAX_NOTICE_CHARS or len(password) > MAX_TEXT_CHARS:
        raise Refused("公告或密码太长")
    site.store.update_member(member["id"], notice=notice, access_password=password)
    return short("1")


ROUTES = {
    "/get/cs1.php": (profile_page, "utf8"),
    "/get/aq.php": (security_page, "utf8"),
    "/get/tx.php": (withdrawal_page, "utf8"),
    "/get/sz.php": (settings_page, "utf8"),
    "/post/szx.php": (download_mode, "code"),
    "/post/mb.php": (set_security_question, "code"),
    "/post/xgmm.php": (change_password, "code"),
    "/post/tx.php": (set_payout_account, "code"),
    "/post/cz1.php": (set_notice, "code"),
    **{path: (switch_script(*switch), "code") for path, switch in SWITCHES.items()},
}
