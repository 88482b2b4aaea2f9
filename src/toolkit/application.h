#pragma once

#include <QString>

class QApplication;

namespace velmarin {

// The title of the program: the caption of every message box.
QString applicationTitle();

// Sets the title, loads Qt's Russian translation and maps fonts missing here to
// metric-compatible ones.
void setupApplication(QApplication& app, const QString& title);

} // namespace velmarin
