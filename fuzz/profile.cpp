// The configuration file reader and writer on a hostile file. Input = file bytes NUL section NUL
// key NUL value. Reading never fails; a value written reads back exactly; writing one key
// never changes what another key of another section reads.
#include <fstream>
#include <string>

#include "fuzz_input.h"
#include "platform/desktop/profile.h"
#include "scratch_folder.h"
#include "text/text.h"

using namespace corvale;

namespace {

const std::string kOtherSection = "\xD5\xCA\xBA\xC5\xC3\xDC\xC2\xEB";  // 帐号密码
const std::string kOtherKey = "\xB4\xE6\xB4\xA2";                      // 存储

void WriteRaw(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool SameAsOther(std::string_view name, const std::string& other) {
    return text::ToLowerAscii(text::TrimSpaces(name)) == text::ToLowerAscii(other);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto pieces = fuzz::SplitInput(data, size, 4);
    const std::string_view content = pieces[0], section = pieces[1], key = pieces[2];
    const std::string_view value = pieces[3];
    const std::filesystem::path file = fuzz::ScratchFolder() / "profile.ini";
    WriteRaw(file, content);

    const size_t bufferSize = 1 + section.size() % 64;
    FUZZ_CHECK(desktop::ReadProfileString(file, section, key, value, bufferSize).size() <
               bufferSize);
    const std::string otherBefore =
        desktop::ReadProfileString(file, kOtherSection, kOtherKey, "-", 1 << 20);

    if (!desktop::WriteProfileString(file, section, key, value)) return 0;
    FUZZ_CHECK(desktop::ReadProfileString(file, section, key, "", 1 << 20) == value);
    if (!SameAsOther(section, kOtherSection)) {
        FUZZ_CHECK(desktop::ReadProfileString(file, kOtherSection, kOtherKey, "-", 1 << 20) ==
                   otherBefore);
    }
    return 0;
}
