#pragma once
// The widget of each control kind, and how it shows a control's state. Window thread only.
//
//   edit box      QLineEdit (password boxes masked with "*"), or QPlainTextEdit when multi-line
//   label         QLabel (plain text, wrapped, fitted to its box: label_text.h)
//   button        QPushButton          check box     QCheckBox
//   combo box     QComboBox (drop-down list)         list box      QListWidget
//   tab control   TabControl           HTML view     HtmlView
//   progress bar  QProgressBar (0 to 100, no text)
// Timers have no widget.

#include <QWidget>

#include "platform/gui/window_model.h"

namespace corvale::qt {

class BrowserHost;

// A widget for the control at its design position under parent (the window, or the page of its
// tab control); nullptr for a timer.
QWidget* CreateControlWidget(const gui::ControlState& state, QWidget* parent,
                             BrowserHost& browsers);

// Makes widget show state. before: what it shows now (nullptr right after creation), so only
// what changed is touched and a text box keeps its cursor when its text did not change.
// addressSet: an HTML view was pointed at its address again and loads it again.
void ShowControlState(QWidget* widget, const gui::ControlState& state,
                      const gui::ControlState* before, bool addressSet = false);

}  // namespace corvale::qt
