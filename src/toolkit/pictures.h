#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QWidget;

namespace velmarin {

// One of the program's own PNG pictures for a screen of the given pixel ratio, read once and
// then shared. Beside each "name.png" lie "name@2x.png" and "name@3x.png", drawn at two and
// three times its size; a ratio between them is served smoothly from the larger. Read as PNG
// outright: left to guess, Qt would load every image plugin installed to ask whether it knows
// the format, a few per cent of start-up.
QPixmap picture(const QString& path, qreal ratio = 1);

// The program's icon at every size of the desktop's icon themes, each read when first asked for.
QIcon programIcon();

// Gives each widget of the window whose "picture" property names a picture that picture: a
// button its icon, a label its pixmap at the screen's pixel ratio. The window definitions name
// pictures that way.
void showPictures(QWidget* window);

} // namespace velmarin
