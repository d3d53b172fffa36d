/*
 * Builds the Qt widget for each control kind and brings it up to date with a model snapshot.
 * ShowControlState compares the new state with the one shown before, when there is one, and
 * touches only what changed, so a widget being typed into or scrolled is not reset; a null before
 * means a first showing, where everything is applied. Timers have no widget, and enabled and
 * visible state are set on every call.
 */
#include "platform/qt/control_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

#include "platform/qt/gbk_text.h"
#include "platform/qt/html_view.h"
#include "platform/qt/label_text.h"
#include "platform/qt/tab_control.h"

namespace corvale::qt {

namespace {

using gui::ControlKind;

using gui::ControlState;

// Single-line boxes become QLineEdit and multi-line ones QPlainTextEdit; ShowKind and the input
// wiring tell them apart by that type.
QWidget* CreateEdit(const ControlState& state, QWidget* parent) {
    if (!state.multiLine) {
        auto* edit = new QLineEdit(parent);
        if (state.password) {
            edit->setEchoMode(QLineEdit::Password);
            edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
        }
        return edit;
    }
    auto* edit = new QPlainTextEdit(parent);
    edit->setTabChangesFocus(true);  // Tab moves on, as it does from every other control
    // Without a horizontal scroll bar, lines wrap at the box's width.
    edit->setLineWrapMode(state.hScroll ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    // Scroll bars are fixed on or off from the state, never shown as needed.
    edit->setHorizontalScrollBarPolicy(state.hScroll ? Qt::ScrollBarAlwaysOn
                                                     : Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(state.vScroll ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
    return edit;
}

// A Timer returns nullptr, which CreateControlWidget passes on unchanged; the return after the
// switch covers values outside the enumeration.
QWidget* Create(const ControlState& state, QWidget* parent, BrowserHost& browsers) {
    switch (state.kind) {
        case ControlKind::Edit:
            return CreateEdit(state, parent);
        case ControlKind::Label:
            return CreateLabel(parent);
        case ControlKind::Button: {
            auto* button = new QPushButton(parent);
            button->setAutoDefault(true);  // Enter presses the button that has the focus
            return button;
        }
        case ControlKind::CheckBox:
            return new QCheckBox(parent);
        case ControlKind::ComboBox:
            return new QComboBox(parent);
        case ControlKind::ListBox: {
            auto* list = new QListWidget(parent);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            // The right button belongs to the list's pop-up menus, never to Qt's context menu.
            list->setContextMenuPolicy(Qt::PreventContextMenu);
            return list;
        }
        case ControlKind::Tab:
            return new TabControl(parent);
        case ControlKind::HtmlView:
            return new HtmlView(browsers, parent);
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(parent);
            bar->setRange(0, 100);
            bar->setTextVisible(false);
            return bar;
        }
        case ControlKind::Timer:
            return nullptr;
    }
    return nullptr;
}

// A button caption shows "&" as it is rather than as a shortcut mark.
QString Caption(const std::string& gbk) {
    // Example: "Save & Exit" becomes "Save && Exit", which Qt shows with one "&" and no shortcut.
    QString caption = ShownLines(gbk);
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

void ShowLineEdit(QLineEdit* edit, const ControlState& state) {
    QString text = FromGbk(state.text);
    // Setting an equal text is skipped, since setText would move the cursor of a member typing in
    // the box.
    if (edit->text() != text) {
        edit->setText(text);
        // A text the program puts into a box shows from its start, as on the designed desktop;
        // the box the member is typing in keeps the cursor where it is.
        if (!edit->hasFocus()) edit->setCursorPosition(0);
    }
    edit->setReadOnly(state.readOnly);
}

void ShowPlainTextEdit(QPlainTextEdit* edit, const ControlState& state) {
    QString text = ShownLines(state.text);
    QString current = edit->toPlainText();
    if (current != text) {
        // Example: current "a\nb" and text "a\nb\nc" insert only "\nc". An empty box, or a text
        // that does not extend the current one, is replaced whole.
        if (!current.isEmpty() && text.startsWith(current)) {
            // Appended (the activity log): add the new part at the end and keep it in view.
            QTextCursor end(edit->document());
            end.movePosition(QTextCursor::End);
            end.insertText(text.mid(current.size()));
            edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
        } else {
            edit->setPlainText(text);
        }
    }
    edit->setReadOnly(state.readOnly);
}

QStringList ItemTexts(const std::vector<gui::Item>& items) {
    QStringList texts;
    for (const gui::Item& item : items) texts << FromGbk(item.text);
    return texts;
}

QStringList PageCaptions(const std::vector<std::string>& pages) {
    QStringList captions;
    for (const std::string& page : pages) captions << FromGbk(page);
    return captions;
}

void ShowList(QListWidget* list, const ControlState& state, const ControlState* before) {
    // The entries are rebuilt only when they differ from the shown snapshot's, or on first
    // showing.
    if (!before || before->items != state.items) {
        list->clear();
        list->addItems(ItemTexts(state.items));
    }
    // Clearing the entries drops the current row, so after a rebuild the selection is applied even
    // if the row numbers look equal; a negative selection leaves no current row and nothing
    // selected.
    if (list->currentRow() != state.selection || (!before || before->items != state.items)) {
        if (state.selection < 0) {
            list->setCurrentRow(-1);
            list->clearSelection();
        } else {
            list->setCurrentRow(state.selection);
            list->scrollToItem(list->currentItem());
        }
    }
}

void ShowCombo(QComboBox* combo, const ControlState& state, const ControlState* before) {
    if (!before || before->items != state.items) {
        combo->clear();
        combo->addItems(ItemTexts(state.items));
    }
    // A selection of -1 leaves the combo box with no entry shown.
    if (combo->currentIndex() != state.selection) combo->setCurrentIndex(state.selection);
}

void ShowKind(QWidget* widget, const ControlState& state, const ControlState* before,
              bool addressSet) {
    // True on first showing, when before is null.
    bool textChanged = !before || before->text != state.text;
    switch (state.kind) {
        case ControlKind::Edit:
            if (auto* line = qobject_cast<QLineEdit*>(widget)) {
                ShowLineEdit(line, state);
            } else if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
                ShowPlainTextEdit(box, state);
            }
            break;
        case ControlKind::Label:
            if (textChanged) ShowLabelText(static_cast<QLabel*>(widget), ShownLines(state.text));
            break;
        case ControlKind::Button:
            if (textChanged) static_cast<QPushButton*>(widget)->setText(Caption(state.text));
            break;
        case ControlKind::CheckBox: {
            auto* box = static_cast<QCheckBox*>(widget);
            if (textChanged) box->setText(Caption(state.text));
            // Set only when it differs; setChecked does not emit clicked, which is what
            // connectInput listens to, so this does not feed back into the model.
            if (box->isChecked() != state.checked) box->setChecked(state.checked);
            break;
        }
        case ControlKind::ComboBox:
            ShowCombo(static_cast<QComboBox*>(widget), state, before);
            break;
        case ControlKind::ListBox:
            ShowList(static_cast<QListWidget*>(widget), state, before);
            break;
        case ControlKind::Tab: {
            auto* tab = static_cast<TabControl*>(widget);
            if (!before || before->pages != state.pages) tab->setPages(PageCaptions(state.pages));
            // The current page is set on every call, even when the pages did not change.
            tab->setCurrent(state.selection);
            break;
        }
        case ControlKind::HtmlView:
            // A set address reloads even when it equals the shown one, since addressSet comes from
            // ChangeQueue::record for Url changes.
            if (!before || before->url != state.url || addressSet) {
                static_cast<HtmlView*>(widget)->setAddress(state.url);
            }
            break;
        case ControlKind::ProgressBar:
            // The bar's range is 0 to 100 from Create.
            static_cast<QProgressBar*>(widget)->setValue(state.progress);
            break;
        case ControlKind::Timer:
            break;
    }
}

}  // namespace

// The object name is the control's name and the geometry is the model's rect in parent pixels;
// mouseTransparent lets clicks pass through to what lies below.
QWidget* CreateControlWidget(const ControlState& state, QWidget* parent, BrowserHost& browsers) {
    QWidget* widget = Create(state, parent, browsers);
    if (!widget) return nullptr;
    widget->setObjectName(QString::fromStdString(state.name));
    widget->setGeometry(state.rect.left, state.rect.top, state.rect.width, state.rect.height);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, state.mouseTransparent);
    return widget;
}

void ShowControlState(QWidget* widget, const ControlState& state, const ControlState* before,
                      bool addressSet) {
    ShowKind(widget, state, before, addressSet);
    widget->setEnabled(state.enabled);
    // Enabled and visible are applied after the content on every call, whatever before holds.
    widget->setVisible(state.visible());
}

}  // namespace corvale::qt
