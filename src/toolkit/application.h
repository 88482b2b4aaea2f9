#pragma once

#include <QString>

class QApplication;

namespace velmarin {

// Sets the title, the caption of every message box; loads Qt's Russian translation, maps fonts
// missing here to metric-compatible ones, sets up what assistive technology is told and the
// contrast of the controls' edges, and has big buffers returned to the system once freed.
void setupApplication(QApplication& app, const QString& title);

} // namespace velmarin
