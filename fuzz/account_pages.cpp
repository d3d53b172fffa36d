// The readers of the account tab pages, with the markers and patterns of the client's hidden
// fields, on hostile pages.
#include <string>

#include "account/tab_page_readers.h"
#include "fields.h"
#include "fuzz_input.h"

using namespace corvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string questionMarker = fuzz::Field("main", "编辑框8");
    static const account::WithdrawalMarkers withdrawal{
        fuzz::Field("main", "编辑框14"), fuzz::Field("main", "编辑框15"),
        fuzz::Field("main", "编辑框16"), fuzz::Field("main", "编辑框17")};
    static const account::SettingsMarkers settings{
        fuzz::Field("main", "编辑框30"), fuzz::Field("main", "编辑框18"),
        fuzz::Field("main", "编辑框19"), fuzz::Field("main", "编辑框20"),
        fuzz::Field("main", "编辑框21"), fuzz::Field("main", "编辑框22"),
        fuzz::Field("main", "编辑框23"), fuzz::Field("main", "编辑框26"),
        fuzz::Field("main", "编辑框27")};
    const std::string_view page = fuzz::AsText(data, size);

    (void)account::ReadProfilePage(page);
    if (auto security = account::ReadSecurityPage(page, questionMarker)) {
        FUZZ_CHECK(security->question.size() <= page.size());
        FUZZ_CHECK(security->questionSet || security->question.empty());
    } else {
        FUZZ_CHECK(page.empty());
    }
    const account::WithdrawalPage paid = account::ReadWithdrawalPage(page, withdrawal);
    FUZZ_CHECK(paid.locked || (paid.records.empty() && paid.account.empty()));
    for (const std::string& record : paid.records) FUZZ_CHECK(record.size() <= page.size());
    // The selection is an item of the four-entry download mode box, or none.
    const account::SettingsPage read = account::ReadSettingsPage(page, settings);
    FUZZ_CHECK(read.modeSelection >= -1);
    return 0;
}
