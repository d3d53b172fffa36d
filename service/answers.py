"""How the scripts answer: pages in GBK or UTF-8, short plain answers, and refusals.

Every script has one failure style, the answer the client already reads as a failure: the
short code "0" (no success digit in it), an empty answer, or a small error page without any
of the markers the client looks for."""

import json

from .encoding import BadInput, decode, esc, gbk_bytes, parse_int, utf8_page_bytes
from .wire import Response

GBK_HTML = "text/html; charset=GBK"
UTF8_HTML = "text/html; charset=UTF-8"
GBK_TEXT = "text/plain; charset=GBK"


class Refused(Exception):
    """Ends a script with its failure answer. `why` is shown on error pages (Chinese, as the
    pages are); `status` is the HTTP status: the client takes an error status (400 and up) for
    a failed request, as it takes the failure answer itself."""

    def __init__(self, why: str, status: int = 400):
        super().__init__(why)
        self.why = why
        self.status = status


def document(title: str, body: str, charset: str = "GBK", head: str = "") -> str:
    return ("<!DOCTYPE html>\n<html>\n<head>\n"
            f'<meta http-equiv="Content-Type" content="text/html; charset={charset}">\n'
            f"<title>{esc(title)}</title>\n{head}</head>\n<body>\n{body}\n</body>\n</html>\n")


def gbk_page(html: str, status: int = 200, headers=()) -> Response:
    return Response(status=status, body=gbk_bytes(html), content_type=GBK_HTML,
                    headers=list(headers))


def utf8_page(html: str, status: int = 200, headers=()) -> Response:
    return Response(status=status, body=utf8_page_bytes(html), content_type=UTF8_HTML,
                    headers=list(headers))


def short(text, status: int = 200, headers=()) -> Response:
    """A short plain answer; text is GBK-encoded, bytes are sent as they are."""
    body = text if isinstance(text, bytes) else gbk_bytes(text)
    return Response(status=status, body=body, content_type=GBK_TEXT, headers=list(headers))


def failure_answer(style: str, why: str, status: int) -> Response:
    if style == "code":
        return short("0", status)
    if style == "empty":
        return short(b"", status)
    if style == "utf8":
        return utf8_page(document("错误", f"<p>错误：{esc(why)}</p>", "UTF-8"), status)
    if style == "gbk":
        return gbk_page(document("错误", f"<p>错误：{esc(why)}</p>"), status)
    if style == "json":
        return Response(status=status, content_type="application/json; charset=utf-8",
                        body=json.dumps({"error": why}, ensure_ascii=False).encode("utf-8"))
    raise ValueError(f"unknown failure style {style!r}")


def need(pairs: dict, name: str) -> bytes:
    """A required form or query value, as bytes."""
    if name not in pairs:
        raise Refused(f"缺少参数 {name}")
    return pairs[name]


def need_int(pairs: dict, name: str) -> int:
    value = parse_int(need(pairs, name))
    if value is None:
        raise Refused(f"参数 {name} 不是数字")
    return value


def need_text(pairs: dict, name: str, charset: str) -> str:
    try:
        return decode(need(pairs, name), charset, name)
    except BadInput:
        raise Refused(f"参数 {name} 不是有效的 {charset} 文本") from None
