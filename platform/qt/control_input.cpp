// What the member does to a control, handed to the Ui's input members: they write it into the
// model and then dispatch the control's event, as the driver's commands do.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/qt/gbk_text.h"
#include "platform/qt/tab_control.h"
#include "platform/qt/window_view.h"

namespace corvale::qt {

namespace {

// The right button on a list box raises the list's own events (and its pop-up menus) and, as on
// the desktop the program was designed for, does not select the entry under the cursor.
class RightButtonFilter : public QObject {
public:
    RightButtonFilter(QObject* parent, std::function<void(bool released)> onButton)
        : QObject(parent), onButton_(std::move(onButton)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        bool press = event->type() == QEvent::MouseButtonPress ||
                     event->type() == QEvent::MouseButtonDblClick;
        bool release = event->type() == QEvent::MouseButtonRelease;
        if (!press && !release) return false;
        if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton) return false;
        onButton_(release);
        return true;
    }

private:
    std::function<void(bool)> onButton_;
};

}  // namespace

void WindowView::connectInput(const std::string& ctl, Control& control) {
    QWidget* widget = control.widget;
    const std::string& win = name_;
    switch (control.shown.kind) {
        case gui::ControlKind::Edit:
            if (auto* line = qobject_cast<QLineEdit*>(widget)) {
                connect(line, &QLineEdit::textChanged, this, [this, win, ctl](const QString& t) {
                    input(ctl, [&] { return ui_.typeText(win, ctl, ToGbk(t)); });
                });
            } else if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
                connect(box, &QPlainTextEdit::textChanged, this, [this, win, ctl, box] {
                    input(ctl,
                          [&] { return ui_.typeText(win, ctl, HeldLines(box->toPlainText())); });
                });
            }
            break;
        case gui::ControlKind::Button:
            connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                    [this, win, ctl] { input(ctl, [&] { return ui_.click(win, ctl); }); });
            break;
        case gui::ControlKind::CheckBox:
            connect(
                static_cast<QCheckBox*>(widget), &QCheckBox::clicked, this,
                [this, win, ctl](bool on) { input(ctl, [&] { return ui_.check(win, ctl, on); }); });
            break;
        case gui::ControlKind::ComboBox:
            connect(static_cast<QComboBox*>(widget), &QComboBox::activated, this,
                    [this, win, ctl](int index) {
                        input(ctl, [&] { return ui_.select(win, ctl, index); });
                    });
            break;
        case gui::ControlKind::ListBox: {
            auto* list = static_cast<QListWidget*>(widget);
            // A click selects, even the entry already selected (which reloads what it shows);
            // the keyboard selects by moving the current entry.
            connect(list, &QAbstractItemView::pressed, this,
                    [this, win, ctl](const QModelIndex& index) {
                        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
                        input(ctl, [&] { return ui_.select(win, ctl, index.row()); });
                    });
            connect(list, &QListWidget::currentRowChanged, this, [this, win, ctl](int row) {
                if (row < 0 || QGuiApplication::mouseButtons() != Qt::NoButton) return;
                input(ctl, [&] { return ui_.select(win, ctl, row); });
            });
            list->viewport()->installEventFilter(
                new RightButtonFilter(list, [this, win, ctl](bool released) {
                    input(ctl, [&] { return ui_.rightButton(win, ctl, released); });
                }));
            connectListKeys(ctl, control);
            break;
        }
        case gui::ControlKind::Tab:
            static_cast<TabControl*>(widget)->onPicked = [this, win, ctl](int page) {
                input(ctl, [&] { return ui_.select(win, ctl, page); });
            };
            break;
        default:
            break;  // labels, progress bars and HTML views take no input of the model's
    }
}

}  // namespace corvale::qt
