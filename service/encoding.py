"""Text functions shared by the pages: form and query decoding, charsets, HTML escaping.

The client keeps all text in GBK. Pages it reads as GBK are served in GBK; pages it reads as
UTF-8 are converted back to GBK on its side, and that conversion fails as a whole on a single
character GBK lacks, so every page is written with such characters as numeric references.
"""

import html
import re
import unicodedata
import urllib.parse


class BadInput(ValueError):
    """A request value that is missing, malformed or not valid in its charset."""


def parse_pairs(raw: bytes, percent_decode: bool) -> dict:
    """Splits "k=v&k=v" as it arrives: no value can hold "&" and the first "=" ends a key.
    Query strings are percent-decoded piece by piece (the client escapes bytes >= 0x80, spaces
    and control bytes in URLs); with percent_decode false the pieces stay as they are. The last
    of a repeated key wins. Keys become text (latin-1, so no byte is lost); values stay bytes."""
    pairs = {}
    for piece in raw.split(b"&"):
        if not piece:
            continue
        key, _, value = piece.partition(b"=")
        if percent_decode:
            key = urllib.parse.unquote_to_bytes(key)
            value = urllib.parse.unquote_to_bytes(value)
        pairs[key.decode("latin-1")] = value
    return pairs


def parse_form(raw: bytes) -> dict:
    """A form body (application/x-www-form-urlencoded) read as a web server reads it: split at
    "&" and the first "=", then "+" is a blank and %XX the byte it names, in keys and values
    alike; every other byte (raw GBK or UTF-8, a "%" that starts no escape) stays as it is."""
    return parse_pairs(raw.replace(b"+", b" "), percent_decode=True)


def decode(value: bytes, charset: str, what: str) -> str:
    try:
        return value.decode(charset)
    except UnicodeDecodeError:
        raise BadInput(f"{what} is not valid {charset}") from None


def parse_int(value) -> int | None:
    """Leading decimal number, C style (optional blanks and sign); None when there is none."""
    if isinstance(value, bytes):
        value = value.decode("latin-1")
    match = re.match(r"\s*([+-]?\d+)", value or "")
    return int(match.group(1)) if match else None


def gbk_safe(text: str) -> str:
    """The text with every character GBK cannot hold written as a numeric reference."""
    try:
        text.encode("gbk")
        return text
    except UnicodeEncodeError:
        return text.encode("gbk", "xmlcharrefreplace").decode("gbk")


def gbk_bytes(text: str) -> bytes:
    return gbk_safe(text).encode("gbk")


def utf8_page_bytes(text: str) -> bytes:
    """UTF-8 bytes that the client's UTF-8 -> GBK conversion always accepts."""
    return gbk_safe(text).encode("utf-8")


def esc(text) -> str:
    """Escape for element text (names in lists): a name can never forge a marker or a tag,
    since none of "&", "<", ">" reaches the page raw. Quotes stay as they are."""
    return html.escape(str(text), quote=False)


def attr_text(value: str) -> str:
    """A value inside value="...", escaped as a web page escapes it ("&", "<", ">" and both
    quotes): the client reads it up to the next double quote and decodes the references."""
    return html.escape(value, quote=True)


def nbsp_spaces(text: str) -> str:
    return text.replace(" ", "&nbsp;")


def size_text(size: int) -> str:
    """1536 -> "1.5 KB", as the pages show sizes."""
    if size < 1024:
        return f"{size} B"
    for unit in ("KB", "MB", "GB"):
        size /= 1024
        if size < 1024 or unit == "GB":
            return f"{size:.1f} {unit}"
    raise AssertionError("unreachable")


def money_text(cents: int) -> str:
    return f"{cents // 100}.{cents % 100:02d}"


def valid_name(name: str, max_chars: int) -> bool:
    """A name a member may give an account, folder or file: not blank, no control or line
    separator characters, not too long."""
    return (0 < len(name) <= max_chars and name.strip() != ""
            and not any(unicodedata.category(ch)[0] == "C" or ch in "\u2028\u2029"
                        for ch in name))
