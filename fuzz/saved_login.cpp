// The saved login. Input = configuration file bytes NUL account NUL password. Deciphering
// hostile bytes never fails; reading a hostile configuration file never fails; a login that is
// saved reads back exactly (up to its first zero byte) whatever the file held before.
#include <fstream>
#include <string>

#include "fuzz_input.h"
#include "scratch_folder.h"
#include "shell/saved_login.h"
#include "shell/saved_login_cipher.h"
#include "text/text.h"

using namespace corvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto pieces = fuzz::SplitInput(data, size, 3);
    const std::string_view file = pieces[0], account = pieces[1], password = pieces[2];

    const std::string deciphered = shell::SavedLoginCipher::decipher(file);
    FUZZ_CHECK(deciphered.size() <= file.size());
    const std::string plain = shell::SavedLoginCipher::plainText(account, password);
    FUZZ_CHECK(shell::SavedLoginCipher::decipher(shell::SavedLoginCipher::encipher(plain)) ==
               text::CutAtNul(plain));

    const std::filesystem::path& documents = fuzz::ScratchFolder();
    {
        std::ofstream out(shell::ConfigurationFile(documents), std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    (void)shell::ReadSavedLogin(documents);
    if (shell::WriteSavedLogin(documents, plain)) {
        FUZZ_CHECK(shell::ReadSavedLogin(documents) == text::CutAtNul(plain));
    }
    return 0;
}
