"""Reads the service's pages the way the client does: GBK bytes, 1-based positions that never
start on the second byte of a two-byte character, text between two markers (with the
client's rule for a missing start marker), Perl-style regular expressions whose "." crosses
line breaks, and the client's patterns and markers byte for byte. A page change that would
break the client breaks these readers first."""

import re


def gbk(text: str) -> bytes:
    return text.encode("gbk")


FILE_SECTION_START = gbk('</script><div style="margin-bottom:3px;  height:30px;" id="c')
FILE_ENTRY = gbk('<div style="float:left;">.*?&nbsp;.*?&nbsp.*?&nbsp;下载量：.*?')
FOLDER_ENTRY = gbk('<div  style="height:35px;">.*?id="x.*?">')
SEARCH_HIT = gbk('<div style="margin-bottom:5px;    margin-top: 5px;">.*?&nbsp;.*?&nbsp;.*?</div>')
WITHDRAWAL_RECORD = gbk('<div style="margin-top:5px;">.*?&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;.*?&nbsp;'
                        '.*?</div>')
ANNOUNCEMENTS_START = gbk("公告列表：</div>")
ANNOUNCEMENTS_END = gbk('<div title="关闭窗口" style="float: left;cursor:pointer" id="hcid1">'
                        "关闭窗口</div>")


def find_text(text: bytes, sub: bytes, start: int = 1) -> int:
    """1-based position of sub at or after start, stepping over two-byte characters; -1."""
    position = max(start, 1)
    if position > len(text):
        return -1
    if not sub:
        return position
    index = position - 1
    while index + len(sub) <= len(text):
        if text.startswith(sub, index):
            return index + 1
        index += 2 if text[index] >= 0x80 else 1
    return -1


def text_between(text: bytes, start_marker: bytes, end_marker: bytes) -> bytes:
    start = find_text(text, start_marker) + len(start_marker)
    end = find_text(text, end_marker, start)
    if end == -1 or start < 1 or start > len(text):
        return b""
    return text[start - 1:end - 1]


def match_all(pattern: bytes, text: bytes) -> list:
    return [m.group(0) for m in re.finditer(pattern, text, re.DOTALL)]


def int_value(text: bytes) -> int:
    match = re.match(rb"\s*([+-]?\d+)", text)
    return int(match.group(1)) if match else 0


def as_gbk(utf8_page: bytes) -> bytes:
    """The client's UTF-8 -> GBK conversion: all or nothing (raises on any failure)."""
    return utf8_page.decode("utf-8").encode("gbk")


def no_crlf(answer: bytes) -> bytes:
    return answer.replace(b"\r\n", b"")


def file_list(page: bytes) -> tuple:
    """(page count, [(name, file id)]) of a wdwj.php page."""
    section = text_between(page, FILE_SECTION_START, b"</body>")
    pages = int_value(text_between(section, gbk("总共有"), gbk("页")))
    entries = [(text_between(match, b'5px;">', b"&nbsp;"),
                int_value(text_between(match, b"?pid=", b'"')))
               for match in match_all(FILE_ENTRY, section)]
    return pages, entries


def folder_entries(page: bytes) -> list:
    """[(name, folder id)] of a folder page."""
    entries = []
    for match in match_all(FOLDER_ENTRY, page):
        inner = text_between(match, b"margin-left: 10px;", b"</a>")
        label = text_between(inner, b"_blank", b"&nbsp;")
        entries.append((label.rsplit(b">", 1)[-1], int_value(text_between(inner, b"&ml=", b'"'))))
    return entries


def search_hits(utf8_page: bytes) -> list:
    """[(name, file id)] of a post/czwj.php answer."""
    page = as_gbk(utf8_page)
    return [(text_between(match, b'5px;">', b"<").replace(b"&nbsp;", b" "),
             int_value(text_between(match, b'display:none;">', b"<")))
            for match in match_all(SEARCH_HIT, page)]


def withdrawal_records(page: bytes) -> list:
    return [text_between(match.replace(b"&nbsp;", b" "), b">", b"<")
            for match in match_all(WITHDRAWAL_RECORD, page)]


def file_page(page: bytes) -> dict:
    """What the companion downloader reads from ym.php."""
    return {"title": text_between(page, b"<h2>", b"</h2>"),
            "save_name": text_between(page, gbk("下载地址："), b"<"),
            "size": text_between(page, gbk("大小"), b"&nbsp;"),
            "md5": text_between(page, b"MD5:", b"<")}


def watchdog_token(page: bytes) -> bytes:
    return text_between(page.split(b"\0")[0], b"sxwj.php?zh=", b'"')


DISPLACED_TOKEN = b"CTYPE html PUBLIC "
