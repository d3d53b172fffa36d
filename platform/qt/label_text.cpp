#include "platform/qt/label_text.h"

#include <QApplication>
#include <QLabel>
#include <cmath>

namespace corvale::qt {

namespace {

// The labels were laid out for a desktop font whose lines are hardly higher than its characters;
// a CJK font's own line spacing (nearly one and a half times its size) would push the last lines
// of a long label out of its box. Lines are set this far apart instead, in font sizes: the
// characters then fill a line with a pixel to spare above (a fixed line puts the baseline at
// four fifths of its height) and below.
constexpr double kLinePitch = 1.25;
constexpr double kSmallestSize = 0.75;  // of the application's font size
const QString kEllipsis = QStringLiteral("…");

QString LabelHtml(const QString& text, int linePixels) {
    QString html;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        html += QStringLiteral(
                    "<p style=\"margin:0; white-space:pre-wrap; line-height:%1px;"
                    " -qt-line-height-type:fixed;\">%2</p>")
                    .arg(linePixels)
                    .arg(line.toHtmlEscaped());
    }
    return html;
}

// Sets the text in a font of pixelSize; true when it fits the label's box.
bool SetAndFits(QLabel* label, const QString& text, int pixelSize) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setText(LabelHtml(text, static_cast<int>(std::ceil(pixelSize * kLinePitch))));
    return label->heightForWidth(label->width()) <= label->height();
}

}  // namespace

QLabel* CreateLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);  // only for the line spacing; see LabelHtml
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void ShowLabelText(QLabel* label, const QString& text) {
    label->setToolTip(QString());
    if (text.isEmpty()) {
        label->clear();
        return;
    }
    const int size = QApplication::font().pixelSize();
    const int smallest = static_cast<int>(std::ceil(size * kSmallestSize));
    for (int pixels = size; pixels >= smallest; --pixels) {
        if (SetAndFits(label, text, pixels)) return;
    }
    // Even the smallest size does not fit: the text is cut short, as little as needed.
    for (qsizetype kept = text.size() - 1; kept > 0; --kept) {
        if (SetAndFits(label, text.left(kept) + kEllipsis, smallest)) break;
    }
    label->setToolTip(text);
}

}  // namespace corvale::qt
