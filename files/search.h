#pragma once
// File search on the tab page "文件搜索": the keyword of 编辑框34 is posted to the service, and
// each hit of the answer goes into 列表框4 (entry text = file name, item data = file id).

namespace corvale::shell {
class App;
}

namespace corvale::files {

// 按钮21 "搜索", on a worker: 按钮21 is disabled from the start of the search to its end, so one
// search runs at a time through the button. While the request runs, 编辑框34 shows the keyword's
// UTF-8 bytes (as sent); afterwards the keyword as typed again. A page without hits, or a
// request the service refused, leaves the list empty; a search that could not reach the service
// lists the one entry "无法连接服务器" (data -1) instead, so it does not read as "no results".
void SearchFiles(shell::App& app);

// Search menu "打开指定文件": the selected hit's file page in the default browser (with no hit
// selected, or the note selected, the page of id -1). Window thread.
void OpenSearchHit(shell::App& app);

}  // namespace corvale::files
