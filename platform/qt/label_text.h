#pragma once
// How a label shows its text: in the box it was designed for. Window thread only.

#include <QString>

class QLabel;
class QWidget;

namespace corvale::qt {

// A label for text that wraps at the label's width, top-aligned.
QLabel* CreateLabel(QWidget* parent);

// Shows text (nothing in it is markup) so that it fits the label's box: in the application's
// font when it fits, else in the largest smaller size (down to three quarters of it) at which
// it does, and only at the smallest size, if it still does not fit, cut short with "…" (the
// whole text then shows as the label's tool tip).
void ShowLabelText(QLabel* label, const QString& text);

}  // namespace corvale::qt
