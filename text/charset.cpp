#include "text/charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace corvale::text {
namespace {

// Owns one iconv descriptor.
class Converter {
public:
    Converter(const char* from, const char* to)
        : cd_(from && to ? iconv_open(to, from) : kInvalid) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != kInvalid; }
    iconv_t get() const { return cd_; }

private:
    static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);
    iconv_t cd_;
};

constexpr int kMaxBufferSizes = 12;

// Bytes of the bad character at the start of rest, which get one replacement together: a UTF-8
// lead byte with its continuation bytes; a GBK lead byte with a well-formed second byte (a pair
// that GBK leaves unmapped, whose second byte may be an ASCII letter); else the one byte.
size_t BadCharacterLength(std::string_view rest, bool fromUtf8) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(rest[i]); };
    size_t length = 1;
    if (fromUtf8) {
        while (length < rest.size() && (byte(length) & 0xC0) == 0x80) ++length;
    } else if (rest.size() >= 2 && byte(0) >= 0x81 && byte(0) <= 0xFE && byte(1) >= 0x40 &&
               byte(1) <= 0xFE && byte(1) != 0x7F) {
        length = 2;
    }
    return length;
}

// Converts as much as possible, putting replacement in place of each character that cannot be
// converted.
std::string ConvertLossy(std::string_view bytes, const char* from, const char* to,
                         std::string_view replacement) {
    Converter converter(from, to);
    if (!converter.ok()) return {};
    const bool fromUtf8 = std::string_view(from) == "UTF-8";
    std::string out;
    char chunk[4096];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = chunk;
        size_t outLeft = sizeof chunk;
        size_t rc = iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft);
        int error = errno;
        out.append(chunk, outPtr);
        if (rc != static_cast<size_t>(-1)) continue;
        if (error == E2BIG && outPtr != chunk) continue;
        if (error != EILSEQ && error != EINVAL) break;
        out += replacement;
        size_t skipped = BadCharacterLength(std::string_view(in, inLeft), fromUtf8);
        in += skipped;
        inLeft -= skipped;
        iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = chunk;
    size_t outLeft = sizeof chunk;
    iconv(converter.get(), nullptr, nullptr, &outPtr, &outLeft);
    out.append(chunk, outPtr);
    return out;
}

}  // namespace

std::string ConvertCharset(std::string_view bytes, const char* from, const char* to) {
    Converter converter(from, to);
    if (!converter.ok() || bytes.empty()) return {};
    const size_t growth = bytes.size() / 2 + 128;
    std::string out(bytes.size(), '\0');
    size_t used = 0;
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    // When the output buffer is full it grows by a fixed step; after kMaxBufferSizes sizes in all
    // the conversion gives up. GBK <-> UTF-8 never needs more than two.
    int bufferSizes = 1;
    bool flushing = false;  // the input is used up; the last call flushes any shift state
    for (;;) {
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t rc = flushing ? iconv(converter.get(), nullptr, nullptr, &outPtr, &outLeft)
                             : iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft);
        int error = rc == static_cast<size_t>(-1) ? errno : 0;
        used = static_cast<size_t>(outPtr - out.data());
        if (error == E2BIG) {
            if (bufferSizes++ == kMaxBufferSizes) return {};
            out.resize(out.size() + growth);
            continue;
        }
        // Invalid or incomplete input, a character the target lacks, or a conversion iconv
        // itself calls irreversible: all or nothing.
        if (error != 0 || rc != 0) return {};
        if (flushing) break;
        flushing = true;
    }
    out.resize(used);
    return out;
}

std::string Gbk(std::string_view utf8Literal) {
    std::string gbk = ConvertCharset(utf8Literal, "UTF-8", "GBK");
    if (gbk.empty() && !utf8Literal.empty()) {
#ifndef NDEBUG
        std::fprintf(stderr, "Gbk: literal has no GBK form: %.*s\n",
                     static_cast<int>(utf8Literal.size()), utf8Literal.data());
        std::abort();
#else
        return ConvertLossy(utf8Literal, "UTF-8", "GBK", "?");
#endif
    }
    return gbk;
}

std::string ToUtf8Lossy(std::string_view gbk) {
    return ConvertLossy(gbk, "GBK", "UTF-8", "\xEF\xBF\xBD");
}

std::string ToUtf8(std::string_view gbk, bool* ok) {
    std::string utf8 = ConvertCharset(gbk, "GBK", "UTF-8");
    if (ok) *ok = !utf8.empty() || gbk.empty();
    return utf8;
}

std::string FromUtf8(std::string_view utf8, bool* ok) {
    std::string gbk = ConvertCharset(utf8, "UTF-8", "GBK");
    if (ok) *ok = !gbk.empty() || utf8.empty();
    return gbk;
}

}  // namespace corvale::text
