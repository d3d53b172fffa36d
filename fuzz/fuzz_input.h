#pragma once
// Helpers shared by the fuzz targets: cutting one input into the arguments of a call, and a check
// that turns a broken promise into a crash the fuzzer reports.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace corvale::fuzz {

// The input cut at its first count - 1 NUL bytes: always exactly count pieces (missing ones
// empty); the last piece is the rest, NUL bytes included.
inline std::vector<std::string_view> SplitInput(const std::uint8_t* data, std::size_t size,
                                                std::size_t count) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> pieces;
    while (pieces.size() + 1 < count) {
        const std::size_t nul = rest.find('\0');
        pieces.push_back(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
    }
    pieces.push_back(rest);
    return pieces;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

[[noreturn]] inline void CheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, condition);
    std::abort();
}

}  // namespace corvale::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? void(0) : ::corvale::fuzz::CheckFailed(#condition, __FILE__, __LINE__))
