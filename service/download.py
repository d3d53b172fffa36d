"""The download host: zalei/yunxz1.php?pid=FILE serves a file's bytes, with Content-Length
and byte ranges (206 with Content-Range), as the download facilities fetch them. Like a real
web server it names each version of a file (ETag, Last-Modified) and honours If-Range: a range
asked for a version that is no longer there gets the whole new file."""

import email.utils
import re
import urllib.parse

from .answers import Refused, need_int
from .encoding import gbk_bytes
from .wire import Response

RANGE = re.compile(rb"bytes=(\d*)-(\d*)")


def content_disposition(name: str) -> str:
    """attachment with the name twice: in GBK bytes (what the client's charset reads) and,
    for browsers, as RFC 6266 UTF-8. Returned as latin-1 text so the bytes go out unchanged."""
    quoted = gbk_bytes(name).replace(b"\\", b"\\\\").replace(b'"', b'\\"').decode("latin-1")
    return (f'attachment; filename="{quoted}"; '
            f"filename*=UTF-8''{urllib.parse.quote(name, safe='')}")


def byte_range(header: bytes, size: int):
    """(first, last) of a single "bytes=" range; None to send the whole file (no range, a
    list of ranges, or one we do not read); "unsatisfiable" when it lies beyond the file."""
    match = RANGE.fullmatch(header.strip())
    if not header or not match or match.group(1) == match.group(2) == b"":
        return None
    first_text, last_text = match.groups()
    if first_text:
        first = int(first_text)
        last = min(int(last_text), size - 1) if last_text else size - 1
        if first >= size or (last_text and int(last_text) < first):
            return "unsatisfiable"
        return first, last
    suffix = int(last_text)  # "bytes=-N": the last N bytes
    if suffix == 0 or size == 0:
        return "unsatisfiable"
    return max(0, size - suffix), size - 1


def validators(path):
    """(ETag, Last-Modified) of the stored file as it is now."""
    status = path.stat()
    etag = f'"{status.st_size:x}-{status.st_mtime_ns:x}"'
    return etag, email.utils.formatdate(status.st_mtime, usegmt=True)


def download(site, request):
    store = site.store
    row = store.file(need_int(request.query, "pid"))
    if row is None:
        raise Refused("文件不存在", 404)
    size = row["size"]
    path = store.file_path(row["id"])
    etag, last_modified = validators(path)
    headers = [("Accept-Ranges", "bytes"), ("ETag", etag), ("Last-Modified", last_modified),
               ("Content-Disposition", content_disposition(row["name"]))]
    range_header = request.header("range")
    if_range = request.header("if-range").strip()
    if if_range and if_range.decode("latin-1") not in (etag, last_modified):
        range_header = b""  # another version: the whole file is sent
    wanted = byte_range(range_header, size)
    if wanted == "unsatisfiable":
        return Response(status=416, content_type="text/plain; charset=us-ascii",
                        headers=[("Content-Range", f"bytes */{size}")])
    first, last = wanted or (0, size - 1)
    if first == 0 and request.method != "HEAD":
        store.count_download(row["id"])
    if wanted:
        headers.append(("Content-Range", f"bytes {first}-{last}/{size}"))
    return Response(status=206 if wanted else 200, content_type="application/octet-stream",
                    headers=headers,
                    stream=(str(path), first, last - first + 1))


ROUTES = {
    "/zalei/yunxz1.php": (download, "gbk"),
}
