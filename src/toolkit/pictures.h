#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QWidget;

namespace velmarin {

// Stands in for Qt 6.4's own reading of pictures by name, which loads every image plugin
// installed to ask whether it knows the file's format: a few per cent of start-up.

// One of the program's own PNG pictures for a screen of the given pixel ratio, read once and
// then shared. Beside each "name.png" lie "name@2x.png" and "name@3x.png", drawn at two and
// three times its size; a ratio between them is served smoothly from the larger. Read as PNG
// outright.
QPixmap picture(const QString& path, qreal ratio = 1);

// The program's icon at every size of the desktop's icon themes, each read when first asked for.
QIcon programIcon();

// Gives each widget of the window whose "picture" property names a picture that picture: a
// button its icon, a label its pixmap at the screen's pixel ratio. The window definitions name
// pictures that way.
void showPictures(QWidget* window);

} // namespace velmarin
