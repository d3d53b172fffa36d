#include "platform/qt/tab_control.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <algorithm>

namespace corvale::qt {

TabControl::TabControl(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
    bar_->setExpanding(false);
    bar_->setElideMode(Qt::ElideNone);
    bar_->setUsesScrollButtons(true);
    bar_->setDrawBase(false);
    // The design fits nine four-character captions across a 635-pixel control: tabs keep a
    // narrow margin around their captions. The bar is no higher than the space above the
    // highest controls of the pages (26 pixels), which it would cover.
    bar_->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 3px 7px; margin-right: 1px; border: 1px solid #b4b4b4;"
        " border-bottom: none; border-top-left-radius: 3px; border-top-right-radius: 3px;"
        " background: #e4e4e4; }"
        "QTabBar::tab:selected { background: #fafafa; }"
        "QTabBar::tab:!selected { margin-top: 2px; }"));
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        showOnly(index);
        if (!settingCurrent_ && index >= 0 && onPicked) onPicked(index);
    });
}

void TabControl::setPages(const QStringList& captions) {
    settingCurrent_ = true;
    while (bar_->count() > 0) bar_->removeTab(bar_->count() - 1);
    for (const QString& caption : captions) bar_->addTab(caption);
    while (static_cast<int>(pages_.size()) < captions.size()) {
        auto* page = new QWidget(this);
        pages_.push_back(page);
    }
    settingCurrent_ = false;
    layOut();
    showOnly(bar_->currentIndex());
}

QStringList TabControl::captions() const {
    QStringList list;
    for (int i = 0; i < bar_->count(); ++i) list << bar_->tabText(i);
    return list;
}

QWidget* TabControl::page(int index) const {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
    return pages_[index];
}

int TabControl::current() const { return bar_->currentIndex(); }

void TabControl::setCurrent(int index) {
    if (index < 0 || index >= bar_->count() || index == bar_->currentIndex()) return;
    settingCurrent_ = true;
    bar_->setCurrentIndex(index);
    settingCurrent_ = false;
}

void TabControl::showOnly(int index) {
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) pages_[i]->setVisible(i == index);
}

void TabControl::layOut() {
    // Pages cover the whole control; the tab bar lies above them.
    for (QWidget* page : pages_) page->setGeometry(rect());
    int barHeight = bar_->sizeHint().height();
    bar_->setGeometry(2, 0, std::max(0, width() - 4), barHeight);
    bar_->raise();
    update();
}

void TabControl::resizeEvent(QResizeEvent*) { layOut(); }

void TabControl::paintEvent(QPaintEvent*) {
    // The pane's frame below the tab bar, as a tab widget draws it.
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    int top = bar_->sizeHint().height() - 1;
    frame.rect = QRect(0, top, width(), height() - top);
    frame.tabBarSize = bar_->sizeHint();
    frame.shape = QTabBar::RoundedNorth;
    frame.selectedTabRect = bar_->tabRect(bar_->currentIndex()).translated(bar_->pos());
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

}  // namespace corvale::qt
