// The regular-expression readers on hostile pages.
//
// Input = page: every pattern of the client's hidden fields and the announcement reduction run
// over it; each match must be a piece of the page. Input = "\x01" pattern NUL text with both
// sides plain ASCII: the matches must be exactly plain Boost's, so that the client's search
// shortcuts never change a result.
#include <boost/regex.hpp>
#include <string>

#include "fields.h"
#include "fuzz_input.h"
#include "text/regex.h"

using namespace corvale;

namespace {

const std::vector<std::string>& ClientPatterns() {
    static const std::vector<std::string> patterns = {
        fuzz::Field("main", "编辑框5"),    // file list entries
        fuzz::Field("main", "编辑框1"),    // folder list entries
        fuzz::Field("folder", "编辑框1"),  // folder window entries
        fuzz::Field("main", "编辑框17"),   // withdrawal records
        fuzz::Field("main", "编辑框35"),   // search hits
    };
    return patterns;
}

bool IsPlainAscii(std::string_view bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0 || byte >= 0x80) return false;
    }
    return true;
}

void CheckAgainstPlainBoost(std::string_view pattern, std::string_view page, bool icase) {
    // Plain Boost backtracks without the client's shortcuts: keep its work small.
    if (pattern.size() > 64 || page.size() > 512) return;
    std::vector<std::string> expected;
    try {
        auto flags = boost::regex::perl | boost::regex::mod_s | boost::regex::no_mod_m;
        if (icase) flags |= boost::regex::icase;
        boost::regex re(pattern.begin(), pattern.end(), flags);
        const std::string text(page);
        for (boost::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
            expected.push_back(it->str());
        }
    } catch (const std::exception&) {
        return;  // does not compile, or the engine gives up: no reference
    }
    FUZZ_CHECK(text::RegexMatchAll(pattern, page, icase) == expected);
}

void CheckMatchesArePieces(const std::vector<std::string>& matches, std::string_view page) {
    size_t from = 0;
    for (const std::string& match : matches) {
        const size_t at = page.find(match, from);
        FUZZ_CHECK(at != std::string_view::npos);
        from = at + match.size();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::AsText(data, size);
    if (!input.empty() && (input[0] == '\x01' || input[0] == '\x02')) {
        const auto pieces = fuzz::SplitInput(data + 1, size - 1, 2);
        // Boost 1.74 reads one byte past the end of some malformed patterns (a "[=" set left
        // open at the end); the client's patterns are fixed texts held in strings, whose
        // terminator is that byte. The same here.
        const std::string pattern(pieces[0]);
        if (IsPlainAscii(pattern) && IsPlainAscii(pieces[1])) {
            CheckAgainstPlainBoost(pattern, pieces[1], input[0] == '\x02');
        }
        return 0;
    }
    for (const std::string& pattern : ClientPatterns()) {
        CheckMatchesArePieces(text::RegexMatchAll(pattern, input), input);
        CheckMatchesArePieces(text::RegexMatchAll(pattern, input, true), input);
        FUZZ_CHECK(text::RegexReplaceAll(input, pattern).size() <= input.size());
    }
    FUZZ_CHECK(text::HtmlToText(input).size() <= input.size());
    return 0;
}
