// The keyboard in a window: Enter presses the default button, Escape closes the windows made to
// close that way, Tab follows the visual order, and on a list the Menu key or Shift+F10 opens
// its pop-up menu at the selected entry and Delete chooses the menu's delete item.

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "platform/qt/tab_control.h"
#include "platform/qt/window_view.h"

namespace corvale::qt {

namespace {

bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool OpensMenu(const QKeyEvent* event) {
    return event->key() == Qt::Key_Menu ||
           (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
}

// Keys on a list box, handed to the window before the list sees them.
class ListKeyFilter : public QObject {
public:
    ListKeyFilter(QObject* parent, std::function<bool(QKeyEvent*)> onKey)
        : QObject(parent), onKey_(std::move(onKey)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        return onKey_(static_cast<QKeyEvent*>(event));
    }

private:
    std::function<bool(QKeyEvent*)> onKey_;
};

struct TabStop {
    std::string name;
    std::string tab;  // the tab control holding it, "" = the window
    int page = -1;
    gui::Rect rect;
    QWidget* widget = nullptr;
};

// Rows are formed by controls whose tops lie within the upper half of the row's first (highest)
// control; a row is read from the left.
void SortVisually(std::vector<const TabStop*>& stops) {
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TabStop* a, const TabStop* b) { return a->rect.top < b->rect.top; });
    for (auto row = stops.begin(); row != stops.end();) {
        const gui::Rect& first = (*row)->rect;
        auto end = std::find_if(row, stops.end(), [&](const TabStop* s) {
            return s->rect.top >= first.top + std::max(1, first.height / 2);
        });
        std::stable_sort(row, end, [](const TabStop* a, const TabStop* b) {
            return a->rect.left < b->rect.left;
        });
        row = end;
    }
}

// Appends the focusable widgets of one container (the window, or a page of a tab control) in
// visual order; a tab control's bar is followed by its pages, page by page.
void AppendTabStops(const std::vector<TabStop>& all, const std::string& tab, int page,
                    std::vector<QWidget*>& chain) {
    std::vector<const TabStop*> here;
    for (const TabStop& stop : all) {
        if (stop.tab == tab && (tab.empty() || stop.page == page)) here.push_back(&stop);
    }
    SortVisually(here);
    for (const TabStop* stop : here) {
        if (auto* tabControl = dynamic_cast<TabControl*>(stop->widget)) {
            chain.push_back(tabControl->tabBar());
            for (int p = 0; p < tabControl->captions().size(); ++p) {
                AppendTabStops(all, stop->name, p, chain);
            }
        } else if (stop->widget->focusPolicy() & Qt::TabFocus) {
            chain.push_back(stop->widget);
        }
    }
}

}  // namespace

void WindowView::connectListKeys(const std::string& ctl, Control& control) {
    auto* list = static_cast<QListWidget*>(control.widget);
    const std::string& win = name_;
    list->installEventFilter(new ListKeyFilter(list, [this, win, ctl, list](QKeyEvent* event) {
        if (OpensMenu(event)) {
            // The menu opens at the selected entry, or at the list's top when none is.
            QListWidgetItem* item = list->currentItem();
            if (item && item->isSelected()) list->scrollToItem(item);
            QRect place = item && item->isSelected() ? list->visualItemRect(item) : QRect();
            menuAnchor_ = list->viewport()->mapToGlobal(place.bottomLeft());
            // As the right button does: pressed, then released.
            input(ctl, [&] { return ui_.rightButton(win, ctl, false); });
            input(ctl, [&] { return ui_.rightButton(win, ctl, true); });
            menuAnchor_.reset();
            return true;
        }
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            input(ctl, [&] { return ui_.pressDelete(win, ctl); });
            return true;
        }
        return false;
    }));
}

void WindowView::orderTabStops() {
    std::vector<TabStop> stops;
    for (const std::string& name : order_) {
        const Control& control = controls_.at(name);
        if (!control.widget) continue;
        stops.push_back(
            {name, control.shown.tab, control.shown.tabPage, control.shown.rect, control.widget});
    }
    std::vector<QWidget*> chain;
    AppendTabStops(stops, "", -1, chain);
    for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

std::string WindowView::controlOf(const QWidget* widget) const {
    for (; widget && widget != this; widget = widget->parentWidget()) {
        auto it = controls_.find(widget->objectName().toStdString());
        if (it != controls_.end() && it->second.widget == widget) return it->first;
    }
    return {};
}

QPushButton* WindowView::defaultButtonFor(const QWidget* focus) const {
    auto own = defaultButtons_.find(controlOf(focus));
    const std::string& name = own != defaultButtons_.end() ? own->second : windowDefaultButton_;
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : qobject_cast<QPushButton*>(it->second.widget);
}

void WindowView::showDefaultButton(const QWidget* focus) {
    if (focus && focus->window() != this) return;
    // A button with the focus is pressed by Enter itself; otherwise the focus's default button.
    auto* focusButton = qobject_cast<const QPushButton*>(focus);
    const QPushButton* shown = focusButton ? focusButton : defaultButtonFor(focus);
    for (auto& [name, control] : controls_) {
        if (auto* button = qobject_cast<QPushButton*>(control.widget)) {
            button->setDefault(button == shown);
        }
    }
}

void WindowView::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QPushButton* button = defaultButtonFor(focusWidget());
        if (button && button->isVisible() && button->isEnabled()) {
            button->animateClick();
            return;
        }
    } else if (event->key() == Qt::Key_Escape && escapeCloses_) {
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace corvale::qt
