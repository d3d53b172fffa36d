// Removing entries from the upload queue: the entry being uploaded stays in place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/operations.h"
#include "net/request_engine.h"
#include "platform/gui/ui.h"
#include "shell/app.h"
#include "shell/config.h"
#include "ui/client_windows.h"

namespace corvale::files {
namespace {

std::vector<std::string> QueueAfterRemoving(bool uploading, int selected) {
    shell::Config config;
    gui::Ui ui(ui::ClientWindows(config));
    ui.create("main");
    net::RequestEngine engine;
    shell::App app(config, ui, engine, {});
    ui.setItems("main", "列表框1", {{"/a/1.txt", 0}, {"/a/2.txt", 0}, {"/a/3.txt", 0}}, selected);
    // The upload flow keeps its button disabled while the queue's first file is under way.
    ui.setEnabled("main", "上传按钮", !uploading);

    RemoveFromUploadQueue(app);

    std::vector<std::string> left;
    for (const gui::Item& item : ui.items("main", "列表框1")) left.push_back(item.text);
    return left;
}

TEST(UploadQueueTest, RemovesTheSelectedEntryButNotTheOneInFlight) {
    const struct {
        bool uploading;
        int selected;
        std::vector<std::string> left;
    } cases[] = {
        {false, 0, {"/a/2.txt", "/a/3.txt"}},
        {false, 2, {"/a/1.txt", "/a/2.txt"}},
        {false, -1, {"/a/1.txt", "/a/2.txt", "/a/3.txt"}},
        // Removing the first entry now would make the end of its upload register and drop the
        // second file, which was never sent.
        {true, 0, {"/a/1.txt", "/a/2.txt", "/a/3.txt"}},
        {true, 1, {"/a/1.txt", "/a/3.txt"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QueueAfterRemoving(c.uploading, c.selected), c.left)
            << "uploading " << c.uploading << ", selected " << c.selected;
    }
}

}  // namespace
}  // namespace corvale::files
