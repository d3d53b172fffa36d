#include "files/search.h"

#include <string>

#include "files/list_items.h"
#include "files/page_readers.h"
#include "shell/app.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::files {

void SearchFiles(shell::App& app) {
    gui::Ui& ui = app.ui;
    ui.clearItems("main", "列表框4");
    ui.setEnabled("main", "按钮21", false);

    const std::string keyword = ui.text("main", "编辑框34");
    const std::string keywordUtf8 = text::ConvertCharset(keyword, "GBK", "UTF-8");
    ui.setText("main", "编辑框34", keywordUtf8);
    const std::string answer = text::CutAtNul(app.sendHttpRequest(
        app.config.serviceBaseUrl + "post/czwj.php", "POST", "gjc=" + keywordUtf8));
    // The keyword as typed, rather than the box's bytes converted back: a conversion that
    // failed would empty the box.
    ui.setText("main", "编辑框34", keyword);

    const std::string page = text::ConvertCharset(answer, "UTF-8", "GBK");
    const std::vector<Entry> hits =
        ReadSearchHits(page, ui.text("main", "编辑框35"), ui.text("main", "编辑框36"),
                       ui.text("main", "编辑框37"));
    ui.setItems("main", "列表框4", ToItems(hits));
    ui.setEnabled("main", "按钮21", true);
}

void OpenSearchHit(shell::App& app) {
    app.ui.openTarget(app.config.serviceBaseUrl +
                          "ym.php?pid=" + text::NumberText(app.ui.selectedData("main", "列表框4")),
                      "open");
}

}  // namespace corvale::files
