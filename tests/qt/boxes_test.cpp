// Message boxes, the file and folder dialogs, and the desktop services, as they appear on screen
// and hand the member's answer back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "desktop_program.h"
#include "sample_windows.h"
#include "text/charset.h"

namespace corvale::qt::testing {
namespace {

using text::Gbk;
namespace fs = std::filesystem;

// A local path as the program holds it.
std::string GbkPath(const fs::path& path) { return text::FromUtf8(path.string()); }

// A scratch folder for one test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        path_ = fs::temp_directory_path() /
                ("corvale-qt-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    fs::path touch(const std::string& utf8Name) const {
        fs::path file = path_ / fs::u8path(utf8Name);
        std::ofstream(file) << "x";
        return file;
    }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

// The one box the front end shows, once it is up.
template <class Box>
Box* WaitForBox(DesktopProgram& program) {
    Box* box = nullptr;
    program.pumpUntil([&] {
        std::vector<int> open = program.frontend.openBoxes();
        box = open.size() == 1 ? qobject_cast<Box*>(program.frontend.box(open[0])) : nullptr;
        return box && box->isVisible();
    });
    if (box && !QTest::qWaitForWindowExposed(box)) box = nullptr;
    return box;
}

// What a worker shares with a test outlives the program, which waits for its workers.

TEST(QtBoxes, AWorkersMessageBoxShowsItsTextsAndReturnsTheButtonClicked) {
    std::atomic<bool> answered = false;
    gui::Answer answer = gui::Answer::Cancel;
    DesktopProgram program(SampleWindows());
    program.run("main", [&] {
        program.ui.startWorker([&] {
            answer =
                program.ui.messageBox(Gbk("发现新版本，是否马上更新？\r\n第二行"), Gbk("信息："),
                                      gui::MsgButtons::YesNo, gui::MsgIcon::Question);
            answered = true;
        });
        auto* box = WaitForBox<QMessageBox>(program);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QString("信息："));
        EXPECT_EQ(box->text(), QString("发现新版本，是否马上更新？\n第二行"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        // A worker's box belongs to its window (here the only one) and blocks that window only.
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->windowHandle()->transientParent(),
                  program.frontend.window("main")->windowHandle());
        Click(box->button(QMessageBox::No));
        ASSERT_TRUE(program.pumpUntil([&] { return answered.load(); }));
        EXPECT_EQ(answer, gui::Answer::No);
        EXPECT_TRUE(program.frontend.openBoxes().empty());
    });
}

// The sign-in worker tells of a failed sign-in while the login window is up, modally: the box
// must take the member's click, not sit blocked beneath the modal window.
TEST(QtBoxes, AWorkersBoxCanBeAnsweredWhileAModalWindowIsUp) {
    std::atomic<bool> answered = false;
    DesktopProgram program(SampleWindows());
    program.run("main", [&] {
        program.ui.post([&] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(program.frontend.window("modal")));
            program.ui.startWorker([&] {
                program.ui.messageBox(Gbk("登录失败，帐号密码错误！"), Gbk("信息："),
                                      gui::MsgButtons::Ok);
                answered = true;
            });
            auto* box = WaitForBox<QMessageBox>(program);
            ASSERT_NE(box, nullptr);
            Click(box->button(QMessageBox::Ok));
            EXPECT_TRUE(program.pumpUntil([&] { return answered.load(); }));
            program.ui.destroy("modal");
        });
        program.ui.showModal("modal");
        EXPECT_TRUE(answered);
    });
}

TEST(QtBoxes, ABoxOfTheWindowThreadBlocksTheWindowsBeneath) {
    DesktopProgram program(SampleWindows());
    int clicks = 0;
    program.ui.on("main", "按钮1", gui::EventKind::Click, [&] { ++clicks; });
    program.run("main", [&] {
        program.ui.post([&] {
            auto* box = WaitForBox<QMessageBox>(program);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
            Click(program.widget("main", "按钮1"));
            EXPECT_EQ(clicks, 0);
            QTest::keyClick(box, Qt::Key_Escape);  // closing an OK box answers OK
        });
        EXPECT_EQ(program.ui.messageBox(Gbk("已复制"), Gbk("信息："), gui::MsgButtons::Ok),
                  gui::Answer::Ok);
    });
}

// A button's text as the member reads it: without the mark of its shortcut.
QString Shown(const QAbstractButton* button) { return button->text().remove(QLatin1Char('&')); }

TEST(QtBoxes, StandardButtonsAndTheFileDialogReadChinese) {
    DesktopProgram program(SampleWindows());
    program.run("main", [&] {
        std::atomic<int> answered = 0;
        program.ui.startWorker([&] {
            program.ui.messageBox(Gbk("发现新版本，是否马上更新？"), Gbk("信息："),
                                  gui::MsgButtons::YesNo);
            program.ui.messageBox(Gbk("已复制"), Gbk("信息："), gui::MsgButtons::Ok);
            program.ui.openFiles({});
            answered = 3;
        });
        auto* question = WaitForBox<QMessageBox>(program);
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(Shown(question->button(QMessageBox::Yes)).startsWith(QString("是")));
        EXPECT_TRUE(Shown(question->button(QMessageBox::No)).startsWith(QString("否")));
        question->button(QMessageBox::Yes)->click();
        auto* note = WaitForBox<QMessageBox>(program);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(Shown(note->button(QMessageBox::Ok)), QString("确定"));
        note->button(QMessageBox::Ok)->click();
        auto* dialog = WaitForBox<QFileDialog>(program);
        ASSERT_NE(dialog, nullptr);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_TRUE(Shown(buttons->button(QDialogButtonBox::Open)).startsWith(QString("打开")));
        EXPECT_TRUE(Shown(buttons->button(QDialogButtonBox::Cancel)).startsWith(QString("取消")));
        static_cast<QDialog*>(dialog)->reject();
        EXPECT_TRUE(program.pumpUntil([&] { return answered.load() == 3; }));
    });
}

TEST(QtBoxes, TheFileDialogOpensAsAskedAndReturnsGbkPaths) {
    ScratchFolder folder;
    folder.touch("甲.txt");
    folder.touch("乙");
    folder.touch("\xF0\x9F\x98\x80.txt");  // a name without a GBK form
    std::atomic<bool> answered = false;
    std::vector<std::string> files;
    DesktopProgram program(SampleWindows());
    program.run("main", [&] {
        gui::FileDialogOptions options;
        options.title = Gbk("请选择文件");
        options.filter = Gbk("所有文件（*.*）");
        options.initialDir = GbkPath(folder.path()) + "/";
        options.multiSelect = true;
        program.ui.startWorker([&] {
            files = program.ui.openFiles(options);
            answered = true;
        });
        auto* dialog = WaitForBox<QFileDialog>(program);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString("请选择文件"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), folder.path());
        // The filter's text is shown and matches any file, with or without a dot in its name.
        ASSERT_EQ(dialog->nameFilters().size(), 1);
        EXPECT_TRUE(dialog->nameFilters()[0].startsWith(QString("所有文件（*.*）")));
        // The member types the names (as picking several in the list would put them there).
        auto* names = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(names, nullptr);
        names->setText("\"甲.txt\" \"乙\" \"\xF0\x9F\x98\x80.txt\"");
        EXPECT_EQ(dialog->selectedFiles().size(), 3);
        static_cast<QDialog*>(dialog)->accept();  // the Open button
        ASSERT_TRUE(program.pumpUntil([&] { return answered.load(); }));
        // The name without a GBK form is left out (and the member told), never passed on mangled.
        std::vector<std::string> expected = {GbkPath(folder.path() / fs::u8path("甲.txt")),
                                             GbkPath(folder.path() / fs::u8path("乙"))};
        std::sort(files.begin(), files.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected);
    });
}

TEST(QtBoxes, TheFolderBrowserReturnsTheChosenFolder) {
    ScratchFolder folder;
    fs::create_directory(folder.path() / fs::u8path("下载"));
    std::optional<std::string> chosen;
    DesktopProgram program(SampleWindows());
    program.run("main", [&] {
        program.ui.startWorker([&] { chosen = program.ui.browseFolder(Gbk("请选择一个文件夹")); });
        auto* dialog = WaitForBox<QFileDialog>(program);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString("请选择一个文件夹"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        dialog->setDirectory(QString::fromStdString(folder.path().string()));
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString("下载"));
        static_cast<QDialog*>(dialog)->accept();  // the Open button
        ASSERT_TRUE(program.pumpUntil([&] { return chosen.has_value(); }));
        EXPECT_EQ(*chosen, GbkPath(folder.path() / fs::u8path("下载")));
    });
}

TEST(QtBoxes, ClipboardAndDetachedStartUseTheDesktop) {
    ScratchFolder folder;
    DesktopProgram program(SampleWindows());
    // A program to start under a Chinese name, which the program knows by its GBK bytes.
    fs::path starter = folder.path() / fs::u8path("_启动_.sh");
    fs::path marker = folder.path() / "started";
    std::ofstream(starter) << "#!/bin/sh\necho \"$0\" > \"" << marker.string() << "\"\n";
    fs::permissions(starter, fs::perms::owner_all);
    program.run("main", [&] {
        program.ui.startWorker([&] {
            program.ui.setClipboard(Gbk("哥们儿，快加入"));
            program.ui.spawn(GbkPath(starter), GbkPath(starter));
        });
        EXPECT_TRUE(program.pumpUntil(
            [&] { return QGuiApplication::clipboard()->text() == QString("哥们儿，快加入"); }));
        EXPECT_TRUE(program.pumpUntil([&] { return fs::exists(marker) && fs::file_size(marker); }));
    });
    std::string firstLine;
    std::getline(std::ifstream(marker), firstLine);
    EXPECT_EQ(firstLine, starter.string());
}

// Answering Yes to "发现新版本，是否马上更新？" opens the new version's page, and the program ends
// right after: the desktop's opener (here the test's own xdg-open, first on PATH) must have
// been started by then, not left to a task of the window thread, which no longer runs.
TEST(QtBoxes, TheDesktopsOpenerStartsBeforeTheWindowThreadRunsAgain) {
    ScratchFolder folder;
    const fs::path record = folder.path() / "opened";
    const fs::path opener = folder.path() / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$*\" > \"" << record.string()
                          << ".part\" && mv \"" << record.string() << ".part\" \""
                          << record.string() << "\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (folder.path().string() + ":" + path).c_str(), 1);
    const std::string address = "http://127.0.0.1:9/rj/index.php?v=56";

    std::atomic<bool> answered = false;
    std::atomic<bool> windowThreadIdle = false;
    std::atomic<bool> opened = false;
    DesktopProgram program(SampleWindows());
    program.run("main", [&] {
        program.ui.startWorker([&] {
            const gui::Answer answer = program.ui.messageBox(Gbk("发现新版本，是否马上更新？"),
                                                             Gbk("信息："), gui::MsgButtons::YesNo);
            answered = true;
            while (!windowThreadIdle) std::this_thread::sleep_for(10ms);
            if (answer == gui::Answer::Yes) program.ui.openTarget(address, "open");
            opened = true;  // the update check ends the process here
        });
        auto* box = WaitForBox<QMessageBox>(program);
        ASSERT_NE(box, nullptr);
        Click(box->button(QMessageBox::Yes));
        ASSERT_TRUE(program.pumpUntil([&] { return answered.load(); }));
        // From here the window thread runs no task, as when the process has ended.
        windowThreadIdle = true;
        for (int i = 0; i < 1000 && !(opened && fs::exists(record)); ++i) {
            std::this_thread::sleep_for(10ms);
        }
    });
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(fs::exists(record)) << "the desktop's opener was not started";
    std::string recorded;
    std::getline(std::ifstream(record), recorded);
    EXPECT_EQ(recorded, address);
}

}  // namespace
}  // namespace corvale::qt::testing
