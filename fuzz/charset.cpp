// Charset conversion on arbitrary bytes: no input makes it loop, grow without bound, or give
// anything but clean text. The first byte picks the direction.
#include <string>

#include "fuzz_input.h"
#include "text/charset.h"

using namespace corvale;

namespace {

bool IsUtf8(std::string_view bytes) {
    return bytes.empty() || text::ConvertCharset(bytes, "UTF-8", "UTF-8") == bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes = fuzz::AsText(data + 1, size - 1);
    if (data[0] & 1) {
        // GBK in: one byte (the euro sign 0x80) or two become at most three bytes of UTF-8.
        const std::string utf8 = text::ConvertCharset(bytes, "GBK", "UTF-8");
        FUZZ_CHECK(utf8.size() <= bytes.size() * 3);
        FUZZ_CHECK(IsUtf8(utf8));
        if (!utf8.empty()) FUZZ_CHECK(text::ConvertCharset(utf8, "UTF-8", "GBK") == bytes);
        bool ok = false;
        FUZZ_CHECK(text::ToUtf8(bytes, &ok) == utf8);
        FUZZ_CHECK(ok == (!utf8.empty() || bytes.empty()));
        const std::string lossy = text::ToUtf8Lossy(bytes);
        FUZZ_CHECK(IsUtf8(lossy));
        FUZZ_CHECK(lossy.size() <= bytes.size() * 3);
        if (ok) FUZZ_CHECK(lossy == utf8);
    } else {
        // UTF-8 in: GBK never takes more bytes than UTF-8.
        const std::string gbk = text::ConvertCharset(bytes, "UTF-8", "GBK");
        FUZZ_CHECK(gbk.size() <= bytes.size());
        if (!gbk.empty()) FUZZ_CHECK(text::ConvertCharset(gbk, "GBK", "UTF-8") == bytes);
        bool ok = false;
        FUZZ_CHECK(text::FromUtf8(bytes, &ok) == gbk);
        FUZZ_CHECK(ok == (!gbk.empty() || bytes.empty()));
        // Any charset pair the client names, and an unknown one.
        const char* const names[] = {"UTF-8", "GBK", "GB2312", "UTF-16", "no-such-charset"};
        const char* from = names[(data[0] >> 1) % 5];
        const char* to = names[(data[0] >> 4) % 5];
        FUZZ_CHECK(text::ConvertCharset(bytes, from, to).size() <= bytes.size() * 4 + 16);
    }
    return 0;
}
