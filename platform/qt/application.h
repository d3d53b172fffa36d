#pragma once
// The Qt application as the front end wants it, for the program and for the tests.

class QApplication;

namespace corvale::qt {

// Before the QApplication exists: what WebEngine needs from the environment (no Chromium sandbox
// when running as root, where it cannot start, unless QTWEBENGINE_DISABLE_SANDBOX is already set).
// Its shared OpenGL context is made later, with the first web view.
void PrepareApplication();
// Right after: one style everywhere, a font with Chinese glyphs at the size the design's
// controls were laid out for, Qt's own texts in Chinese (the member's Chinese locale, else
// simplified Chinese), and no quitting by Qt when a window closes (the window model decides
// when the program ends).
void SetUpApplication(QApplication& app);

}  // namespace corvale::qt
