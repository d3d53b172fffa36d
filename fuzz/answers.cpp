// The readers of the service's short answers: sign-in, QQ sign-in, version file and watchdog
// page. A reader either gives every field it promises or nothing.
#include <string>

#include "fuzz_input.h"
#include "shell/sign_in.h"
#include "shell/update_check.h"
#include "shell/watchdog.h"
#include "text/text.h"

using namespace corvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view answer = fuzz::AsText(data, size);
    if (auto login = shell::ReadLoginAnswer(answer)) {
        FUZZ_CHECK(!login->memberId.empty() && !login->accountKey.empty());
        // The fields were split at every "x" that is a character of its own (an "x" byte may
        // be the second half of a GBK character).
        FUZZ_CHECK(!text::Contains(login->memberId, "x"));
        FUZZ_CHECK(!text::Contains(login->accountKey, "x"));
    }
    if (auto qq = shell::ReadQqAnswer(answer)) {
        FUZZ_CHECK(!qq->accountKey.empty() && !qq->memberId.empty());
    }
    if (auto version = shell::ReadVersionFile(answer)) {
        FUZZ_CHECK(version->version.size() + version->address.size() <= answer.size());
    }
    (void)shell::IsSignInDisplaced(answer);
    return 0;
}
