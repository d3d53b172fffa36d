// The GBK text operations (character references among them) on arbitrary bytes: input = text
// NUL sub NUL other.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "text/charset.h"
#include "text/html_references.h"
#include "text/text.h"

using namespace corvale;

namespace {

std::string Join(const std::vector<std::string>& pieces, std::string_view delimiter) {
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) joined += delimiter;
        joined += pieces[i];
    }
    return joined;
}

// C's atoi on the text up to its first NUL, where the value fits in an int.
bool CReading(const std::string& text, long* value) {
    errno = 0;
    *value = std::strtol(text.c_str(), nullptr, 10);
    return errno == 0 && *value >= INT_MIN && *value <= INT_MAX;
}

void CheckSearches(std::string_view text, std::string_view sub, int start, bool caseInsensitive) {
    const int found = text::FindText(text, sub, start, caseInsensitive);
    // (An empty sub is found at 1 whatever the start, as the platform's search does.)
    FUZZ_CHECK(found == -1 || sub.empty() || (found >= std::max(start, 1) &&
                               static_cast<size_t>(found) - 1 + sub.size() <= text.size()));
    if (found != -1 && !caseInsensitive) {
        FUZZ_CHECK(text.substr(static_cast<size_t>(found) - 1, sub.size()) == sub);
    }
    const int first = text::FindText(text, sub, 1, caseInsensitive);
    const int last = text::FindLastText(text, sub, caseInsensitive);
    FUZZ_CHECK((first == -1) == (last == -1));
    FUZZ_CHECK(last >= first);
    FUZZ_CHECK(text::Contains(text, sub, caseInsensitive) == (first != -1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto pieces = fuzz::SplitInput(data, size, 3);
    const std::string_view text = pieces[0], sub = pieces[1], other = pieces[2];
    const int start = static_cast<int>(other.size() % 9) - 2;

    CheckSearches(text, sub, start, false);
    CheckSearches(text, sub, start, true);

    const std::string between = text::TextBetween(text, sub, other);
    FUZZ_CHECK(between.empty() || text.find(between) != std::string_view::npos);

    // Splitting and joining again gives the text back, less a trailing delimiter.
    const std::vector<std::string> split = text::SplitText(text, sub);
    if (!sub.empty()) {
        const std::string joined = Join(split, sub);
        FUZZ_CHECK(joined == text || joined + std::string(sub) == text);
    }

    FUZZ_CHECK(text::ReplaceAll(text, sub, sub) == text);
    if (!sub.empty()) {
        // At most one replacement per sub.size() bytes of the text.
        const std::string replaced = text::ReplaceAll(text, sub, other);
        FUZZ_CHECK(replaced.size() <= text.size() + text.size() / sub.size() * other.size());
    }

    // The text operations take every byte of 0x80 and above for the first half of a character,
    // so a blank right after a stray lead byte or the one-byte euro sign 0x80 stays; in GBK text
    // without those every blank goes.
    const std::string noSpaces = text::RemoveSpaces(text);
    FUZZ_CHECK(noSpaces.size() <= text.size());
    bool clean = false;
    text::ToUtf8(text, &clean);
    if (clean && text.find('\x80') == std::string_view::npos) {
        FUZZ_CHECK(noSpaces.find(' ') == std::string::npos);
    }
    const std::string trimmed = text::TrimSpaces(text);
    FUZZ_CHECK(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));

    const std::string lower = text::ToLowerAscii(text);
    const std::string upper = text::ToUpperAscii(text);
    FUZZ_CHECK(lower.size() == text.size() && upper.size() == text.size());
    FUZZ_CHECK(text::ToLowerAscii(upper) == lower);

    const int count = static_cast<int>(sub.size()) - 3;
    FUZZ_CHECK(text::Left(text, count).size() <= text.size());
    FUZZ_CHECK(text::Right(text, count).size() <= text.size());
    FUZZ_CHECK(text::Middle(text, start, count).size() <= text.size());
    const std::string at = text::ReplaceAt(text, start, count, other);
    FUZZ_CHECK(at.size() <= text.size() + other.size());

    // A reference is never shorter than what it decodes to, and GBK text stays GBK text.
    const std::string decoded = text::DecodeCharacterReferences(text);
    FUZZ_CHECK(decoded.size() <= text.size());
    if (clean) {
        bool stillClean = false;
        text::ToUtf8(decoded, &stillClean);
        FUZZ_CHECK(stillClean);
    }

    const std::string cut = text::CutAtNul(text);
    long expected = 0;
    if (CReading(cut, &expected)) FUZZ_CHECK(text::ToInt(text) == expected);

    // The shortest decimal text reads back as the same number.
    const double number = text::ToNumber(text);
    if (std::isfinite(number)) {
        const std::string written = text::NumberText(number);
        FUZZ_CHECK(!written.empty() && text::ToNumber(written) == number);
    }
    return 0;
}
