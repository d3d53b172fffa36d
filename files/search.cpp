#include "files/search.h"

#include <string>

#include "controls/names.h"
#include "files/list_items.h"
#include "files/page_readers.h"
#include "net/form_value.h"
#include "shell/app.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::files {

namespace main_window = controls::main_window;
namespace {

// The one entry of the result list when the search did not reach the service (data -1).
constexpr char kUnreachableNote[] = "无法连接服务器";

}  // namespace

void SearchFiles(shell::App& app) {
    gui::Ui& ui = app.ui;
    ui.clearItems(main_window::kWindow, main_window::kSearchResults);
    ui.setEnabled(main_window::kWindow, main_window::kSearch, false);

    const std::string keyword = ui.text(main_window::kWindow, main_window::kSearchKeyword);
    const std::string keywordUtf8 = text::ConvertCharset(keyword, "GBK", "UTF-8");
    ui.setText(main_window::kWindow, main_window::kSearchKeyword, keywordUtf8);
    bool reached = false;
    const std::string answer =
        text::CutAtNul(app.sendHttpRequest(app.config.serviceBaseUrl + "post/czwj.php", "POST",
                                           "gjc=" + net::FormValue(keywordUtf8), &reached));
    // The keyword as typed, rather than the box's bytes converted back: a conversion that
    // failed would empty the box.
    ui.setText(main_window::kWindow, main_window::kSearchKeyword, keyword);

    const std::string page = text::ConvertCharset(answer, "UTF-8", "GBK");
    const std::vector<Entry> hits =
        ReadSearchHits(page, ui.text(main_window::kWindow, main_window::kSearchResultPattern),
                       ui.text(main_window::kWindow, main_window::kSearchNameMarker),
                       ui.text(main_window::kWindow, main_window::kSearchIdMarker));
    std::vector<gui::Item> items = ToItems(hits);
    // An empty list would read as "nothing found": say that the service was not reached.
    if (!reached && !app.serviceReachable()) items.push_back({text::Gbk(kUnreachableNote), -1});
    ui.setItems(main_window::kWindow, main_window::kSearchResults, std::move(items));
    ui.setEnabled(main_window::kWindow, main_window::kSearch, true);
}

void OpenSearchHit(shell::App& app) {
    app.ui.openTarget(app.config.serviceBaseUrl + "ym.php?pid=" +
                          text::NumberText(app.ui.selectedData(main_window::kWindow,
                                                               main_window::kSearchResults)),
                      "open");
}

}  // namespace corvale::files
