#pragma once

#include <QString>

class QApplication;
class QWidget;

namespace velmarin {

// Sets the title, the caption of every message box; loads Qt's Russian translation, maps fonts
// missing here to metric-compatible ones, sets up what assistive technology is told and the
// contrast of the controls' edges, and has big buffers returned to the system once freed.
void setupApplication(QApplication& app, const QString& title);

// Ends the program politely when asked to stop (SIGTERM, SIGHUP, SIGINT): the window is closed,
// as if by its user, so that what it does first (finishing a page being written) is done, and
// then the application quits. Where the system has no such signals, nothing.
void closeOnSignals(QWidget* window);

} // namespace velmarin
