#pragma once

#include <QString>

class QWidget;

namespace velmarin {

// The face to draw in for a named one: itself where it is installed, else its first installed
// substitute, else the system's sans-serif face. Cheaper than letting the font system resolve
// a missing name on its own, which may end in a serif or symbol face.
QString installedFace(const QString& family);

// The window's font as its layout was drawn for it: the family, or the face that stands in for
// it, bold, 13 pixels high.
void setWindowFont(QWidget* window, const QString& family);

// Where the window draws in a face other than the family its layout was drawn for or one of the
// family's substitutes, makes the window's font smaller, a pixel at a time, until every label's
// text fits its label and every button's text its button: a wider face would cut them.
void fitFont(QWidget* window, const QString& family);

} // namespace velmarin
