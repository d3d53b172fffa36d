#include "companion/names.h"

#include <cstdio>

#include "text/charset.h"
#include "text/text.h"
#include "transfer/download_name.h"

namespace corvale::companion {
namespace {

// Byte-wise replacement in UTF-8 text (text::ReplaceAll reads its text as GBK).
std::string ReplaceInUtf8(std::string_view text, std::string_view from, std::string_view to) {
    std::string replaced;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
        replaced.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return replaced.append(text);
}

}  // namespace

std::string FileIdFromName(std::string_view ownName) {
    bool ok = false;
    const std::string gbk = text::FromUtf8(ownName, &ok);
    return text::TextBetween(ok ? std::string_view(gbk) : ownName, "_", "_");
}

std::string SafeSaveName(std::string_view pageName) {
    // Cut in UTF-8, where a "\" byte is always the character: in GBK it may be the second
    // byte of a character. The download facility's rule for names is the one used here.
    const std::string utf8 = text::ToUtf8Lossy(pageName);
    const std::string safe =
        ReplaceInUtf8(transfer::detail::SafeFileName(utf8), "\xEF\xBF\xBD", "_");
    bool ok = false;
    std::string gbk = text::FromUtf8(safe, &ok);
    return ok && !gbk.empty() ? gbk : std::string("download");
}

std::string GbkPath(const std::filesystem::path& path) {
    bool ok = false;
    std::string gbk = text::FromUtf8(path.string(), &ok);
    return ok ? gbk : std::string();
}

std::filesystem::path FileSystemPath(std::string_view gbkPath) {
    bool ok = false;
    std::string utf8 = text::ToUtf8(gbkPath, &ok);
    return ok ? std::filesystem::path(utf8) : std::filesystem::path();
}

std::string SpeedText(std::int64_t bytes) {
    char number[64];
    std::snprintf(number, sizeof number, "%.13g", static_cast<double>(bytes) / 1024.0);
    return text::Gbk("下载速度(") + number + "KB/s)";
}

}  // namespace corvale::companion
