// Every text of every window fits the box it was designed for, as the fonts Debian ships draw it,
// at the scale the test runs at (QT_SCALE_FACTOR: the test runs at 1 and at 2): no line of a
// label falls below its box or under the tab bar, no caption is wider than its button.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <cstdlib>
#include <map>

#include "client_test_config.h"
#include "companion/companion_windows.h"
#include "desktop_program.h"
#include "platform/qt/tab_control.h"
#include "ui/client_windows.h"

namespace corvale::qt::testing {
namespace {

std::vector<gui::WindowDef> EveryWindow() {
    std::vector<gui::WindowDef> windows = ui::ClientWindows(ClientTestConfig());
    for (gui::WindowDef& window : companion::CompanionWindows()) windows.push_back(window);
    return windows;
}

// The rows and columns of image that hold ink: pixels clearly darker or lighter than the corner's
// (the faint edge of a smoothed glyph that spills into the next row is not the glyph).
QRect InkIn(const QImage& image) {
    constexpr int kClearly = 32;  // of 255 grey levels
    const int background = qGray(image.pixel(image.width() - 1, image.height() - 1));
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (std::abs(qGray(image.pixel(x, y)) - background) > kClearly)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The part of the widget's box the member sees: inside its window or tab page, and not under
// the tab bar. In the widget's coordinates.
QRect SeenPart(QWidget* widget) {
    QWidget* container = widget->parentWidget();
    QRect seen = QRect(QPoint(0, 0), container->size()).translated(-widget->pos());
    if (auto* tab = dynamic_cast<TabControl*>(container->parentWidget())) {
        seen.setTop(std::max(seen.top(), tab->tabBar()->geometry().bottom() + 1 - widget->y()));
    }
    return seen & widget->rect();
}

// Where the label's text is drawn when the label may grow downwards as far as its text goes, in
// the label's coordinates (its lines wrap at the same width). A label cuts what goes above its
// top: text reaching the top row has been cut there.
QRect LabelInk(QLabel* label) {
    const QSize designed = label->size();
    label->resize(designed.width(), designed.height() * 4);
    QImage picture = label->grab().toImage();
    label->resize(designed);
    QRect ink = InkIn(picture);
    const qreal ratio = picture.devicePixelRatio();
    QPoint topLeft = QPointF(ink.left() / ratio, ink.top() / ratio).toPoint();
    QPoint bottomRight = QPointF((ink.right() + 1) / ratio, (ink.bottom() + 1) / ratio).toPoint();
    return QRect(topLeft, bottomRight - QPoint(1, 1));
}

// Where a button's or check box's caption goes, and the room the style gives it.
QRect CaptionRoom(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    auto element = qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents
                                                    : QStyle::SE_PushButtonContents;
    return button->style()->subElementRect(element, &option, button);
}

// What is wrong with the text of the control's widget, or "" when it fits.
std::string TextFault(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty()) return {};
        QRect ink = LabelInk(label);
        QRect seen = SeenPart(label);
        if (ink.isEmpty() || (ink.top() > seen.top() && ink.bottom() <= seen.bottom())) return {};
        return "text drawn at " + std::to_string(ink.top()) + ".." + std::to_string(ink.bottom()) +
               " outside the rows seen, " + std::to_string(seen.top()) + ".." +
               std::to_string(seen.bottom());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QString caption = button->text().remove(QLatin1Char('&'));
        if (caption.isEmpty()) return {};
        QRect room = CaptionRoom(button) & SeenPart(button);
        QSize needed = button->fontMetrics().size(Qt::TextSingleLine, caption);
        if (needed.width() <= room.width() && needed.height() <= room.height()) return {};
        return "caption needs " + std::to_string(needed.width()) + "x" +
               std::to_string(needed.height()) + ", has " + std::to_string(room.width()) + "x" +
               std::to_string(room.height());
    }
    return {};
}

// Keeps a picture of the window for a person to look at after the run.
void SavePicture(DesktopProgram& program, const std::string& name) {
    QString folder = QString(CORVALE_BINARY_DIR) + "/tests/qt/pictures";
    QDir().mkpath(folder);
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    QWidget* window = program.frontend.window(name.substr(0, name.find('-')));
    window->grab().save(folder + "/fit-" + QString::fromStdString(name) + "-scale" +
                        (scale ? scale : "1") + ".png");
}

void ExpectTextsFit(DesktopProgram& program, const std::string& win) {
    std::optional<gui::WindowState> window = program.ui.model().window(win);
    ASSERT_TRUE(window);
    for (const gui::ControlState& c : window->controls) {
        QWidget* widget = program.frontend.controlWidget(win, c.name);
        if (!widget || !widget->isVisible()) continue;
        EXPECT_EQ(TextFault(widget), "") << win << " " << c.name;
    }
}

TEST(QtTextFit, EveryTextFitsItsBoxInEveryWindow) {
    DesktopProgram program(EveryWindow());
    program.run("main", [&] {
        const char* scale = std::getenv("QT_SCALE_FACTOR");
        EXPECT_EQ(program.frontend.window("main")->devicePixelRatioF(),
                  scale ? std::atof(scale) : 1);
        for (int page = 0; page < 9; ++page) {
            program.ui.setCurrentPage("main", "选择夹1", page);
            ExpectTextsFit(program, "main");
            SavePicture(program, "main-" + std::to_string(page + 1));
        }
        for (const char* win :
             {"login", "register", "folder", "records", "download", "companion"}) {
            program.ui.show(win);
            ASSERT_TRUE(program.pumpUntil([&] {
                WindowView* view = program.frontend.window(win);
                return view && view->isVisible();
            })) << win;
            ExpectTextsFit(program, win);
            SavePicture(program, win);
            program.ui.destroy(win);
        }
    });
}

}  // namespace
}  // namespace corvale::qt::testing
