// Names a server or a page gives to files saved on this machine: the download facility's name
// from Content-Disposition or the URL, and the companion's save name from the file's page.
// Whatever the input, the name stays inside its folder: one plain, non-empty file name, never
// "." or "..", no "/" or "\", no control bytes, at most 200 bytes, in the file system's charset.
// Input = header value NUL url.
#include <string>

#include "companion/names.h"
#include "fuzz_input.h"
#include "text/charset.h"
#include "transfer/download_name.h"

using namespace corvale;

namespace {

void CheckPlainName(std::string_view utf8) {
    FUZZ_CHECK(!utf8.empty() && utf8.size() <= 200);
    FUZZ_CHECK(utf8 != "." && utf8 != "..");
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        FUZZ_CHECK(byte >= 0x20 && byte != 0x7F && c != '/' && c != '\\');
    }
    FUZZ_CHECK(text::ConvertCharset(utf8, "UTF-8", "UTF-8") == utf8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto pieces = fuzz::SplitInput(data, size, 2);
    CheckPlainName(transfer::detail::DownloadFileName(pieces[0], pieces[1]));
    CheckPlainName(transfer::detail::SafeFileName(pieces[0]));

    // The companion's name is GBK; on disk it is its UTF-8 form.
    const std::string gbk = companion::SafeSaveName(pieces[0]);
    bool clean = false;
    const std::string onDisk = text::ToUtf8(gbk, &clean);
    FUZZ_CHECK(clean);
    CheckPlainName(onDisk);
    FUZZ_CHECK(gbk.size() <= 200);

    (void)companion::FileIdFromName(pieces[1]);
    return 0;
}
