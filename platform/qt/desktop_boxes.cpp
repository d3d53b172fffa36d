// Message boxes, the open-file dialog and the folder browser. The Ui runs the wait for the
// answer (a nested loop on the window thread, or a blocked worker); these only show the box and
// hand the member's answer back.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include "platform/qt/desktop_frontend.h"
#include "platform/qt/gbk_text.h"

namespace corvale::qt {

namespace {

QMessageBox::Icon BoxIcon(gui::MsgIcon icon) {
    switch (icon) {
        case gui::MsgIcon::Question:
            return QMessageBox::Question;
        case gui::MsgIcon::Information:
            return QMessageBox::Information;
        case gui::MsgIcon::Warning:
            return QMessageBox::Warning;
        case gui::MsgIcon::Error:
            return QMessageBox::Critical;
        case gui::MsgIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Closing a box with its close box or Escape answers as its last button would: OK, or No.
gui::Answer BoxAnswer(QMessageBox* box, gui::MsgButtons buttons) {
    QAbstractButton* clicked = box->clickedButton();
    switch (clicked ? box->standardButton(clicked) : QMessageBox::NoButton) {
        case QMessageBox::Yes:
            return gui::Answer::Yes;
        case QMessageBox::No:
            return gui::Answer::No;
        case QMessageBox::Ok:
            return gui::Answer::Ok;
        default:
            break;
    }
    return buttons == gui::MsgButtons::YesNo ? gui::Answer::No : gui::Answer::Ok;
}

// The one filter entry: its display text, matching every file whatever that text says.
QString NameFilter(const std::string& gbkDisplayText) {
    if (gbkDisplayText.empty()) return {};
    return FromGbk(gbkDisplayText) + QStringLiteral(" (*)");
}

// Whether the box being shown blocks the windows beneath it. The Ui records a box opened on the
// window thread as blocking every window that exists before it shows it; a box opened by a worker
// blocks nothing. So the newest window is blocked exactly when such a box is (or was already) up.
bool BlocksWindows(const gui::Ui& ui) {
    std::vector<gui::WindowState> windows = ui.model().windows();
    return !windows.empty() && ui.blocked(windows.back().name);
}

// The program works with GBK names only; a name without a GBK form would name another file.
// Say so rather than pass it on, in a note that belongs to the window whose dialog chose them.
void TellUnusableNames(const QStringList& names, QWidget* owner) {
    if (names.isEmpty()) return;
    auto* note = new QMessageBox(
        QMessageBox::Warning, QString::fromUtf8("信息："),
        QString::fromUtf8("以下名称无法用GBK表示，未被选用：\n") + names.join(QLatin1Char('\n')),
        QMessageBox::Ok, owner);
    note->setAttribute(Qt::WA_DeleteOnClose);
    if (owner) note->setWindowModality(Qt::WindowModal);
    note->show();
}

}  // namespace

void DesktopFrontend::showBox(int box, QWidget* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // A box opened on the window thread blocks every window beneath it, as the Ui records; a
    // worker's box blocks the window that asked, and the worker waits.
    dialog->setWindowModality(BlocksWindows(ui_) ? Qt::ApplicationModal : Qt::WindowModal);
    // The box belongs to its window: the window manager keeps it above that window. Under a
    // modal window that is not the box's own, it belongs to the modal window instead, so the
    // member can still reach it.
    QWidget* owner = window(ui_.boxOwner(box));
    if (owner && !owner->isVisible()) owner = nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != owner) owner = modal;
    dialog->winId();
    if (QWindow* handle = dialog->windowHandle(); handle && owner) {
        handle->setTransientParent(owner->windowHandle());
    }
    boxes_[box] = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void DesktopFrontend::openMessageBox(int box, const gui::MessageBoxRequest& request) {
    QMessageBox::StandardButtons buttons = request.buttons == gui::MsgButtons::YesNo
                                               ? (QMessageBox::Yes | QMessageBox::No)
                                               : QMessageBox::StandardButtons(QMessageBox::Ok);
    auto* dialog = new QMessageBox(BoxIcon(request.icon), FromGbk(request.caption),
                                   ShownLines(request.text), buttons);
    dialog->setTextFormat(Qt::PlainText);
    gui::MsgButtons kind = request.buttons;
    QObject::connect(dialog, &QMessageBox::finished, dialog, [this, box, dialog, kind] {
        ui_.answerMessageBox(box, BoxAnswer(dialog, kind));
    });
    showBox(box, dialog);
}

void DesktopFrontend::openFileDialog(int box, const gui::FileDialogOptions& options) {
    auto* dialog = new QFileDialog(nullptr, FromGbk(options.title));
    // Qt's own dialog: the same on every desktop, and it never runs a loop of its own.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(options.multiSelect ? QFileDialog::ExistingFiles
                                            : QFileDialog::ExistingFile);
    if (QString filter = NameFilter(options.filter); !filter.isEmpty()) {
        dialog->setNameFilter(filter);
    }
    if (std::optional<std::string> dir = FileSystemPath(options.initialDir); dir && !dir->empty()) {
        dialog->setDirectory(QString::fromStdString(*dir));
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog, [this, box, dialog](int result) {
        answerFiles(box, result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    showBox(box, dialog);
}

void DesktopFrontend::answerFiles(int box, const QStringList& chosen) {
    std::vector<std::string> files;
    QStringList unusable;
    for (const QString& path : chosen) {
        if (std::optional<std::string> gbk = ToGbkExact(path)) {
            files.push_back(std::move(*gbk));
        } else {
            unusable << path;
        }
    }
    TellUnusableNames(unusable, window(ui_.boxOwner(box)));
    ui_.answerFileDialog(box, std::move(files));
}

void DesktopFrontend::openFolderDialog(int box, const std::string& title) {
    auto* dialog = new QFileDialog(nullptr, FromGbk(title));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [this, box, dialog](int result) {
        QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
        std::optional<std::string> folder =
            chosen.isEmpty() ? std::optional<std::string>("") : ToGbkExact(chosen.first());
        if (!folder) {
            TellUnusableNames(chosen, window(ui_.boxOwner(box)));
            folder = std::string();
        }
        ui_.answerFolderDialog(box, std::move(*folder));
    });
    showBox(box, dialog);
}

void DesktopFrontend::boxClosed(int box) {
    if (!onWindowThread()) {
        post([this, box] { boxClosed(box); });
        return;
    }
    auto it = boxes_.find(box);
    if (it == boxes_.end()) return;
    retire(it->second.data());
    boxes_.erase(it);
}

QWidget* DesktopFrontend::box(int id) const {
    auto it = boxes_.find(id);
    return it == boxes_.end() ? nullptr : it->second.data();
}

std::vector<int> DesktopFrontend::openBoxes() const {
    std::vector<int> ids;
    for (const auto& [id, dialog] : boxes_) {
        if (dialog) ids.push_back(id);
    }
    return ids;
}

}  // namespace corvale::qt
