#pragma once
// A tab control as the window definitions lay it out: the page captions on a tab bar along the
// top edge, and one page per caption covering the whole control. Controls on a page are placed
// relative to the tab control itself (so the top rows lie under the tab bar, as designed) and
// are clipped at its edges; only the current page is shown. Window thread only.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QTabBar;

namespace corvale::qt {

class TabControl : public QWidget {
public:
    explicit TabControl(QWidget* parent);

    void setPages(const QStringList& captions);
    QStringList captions() const;
    QWidget* page(int index) const;  // nullptr when out of range
    int current() const;
    // Shows page index; does not count as the member's choice.
    void setCurrent(int index);
    QTabBar* tabBar() const { return bar_; }

    // Called when the member picks a page on the tab bar (the page is already shown).
    std::function<void(int)> onPicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    void showOnly(int index);

    QTabBar* bar_;
    std::vector<QWidget*> pages_;
    bool settingCurrent_ = false;
};

}  // namespace corvale::qt
