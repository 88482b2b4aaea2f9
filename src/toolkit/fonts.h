#pragma once

#include <QString>

class QWidget;

namespace velmarin {

// The window's font as its layout was drawn for it, bold, 13 pixels high: in the family where it
// is installed, else in its first installed substitute, else in the system's sans-serif face.
// Cheaper than letting the font system resolve a missing name on its own, which may end in a
// serif or symbol face.
void setWindowFont(QWidget* window, const QString& family);

// Where the window draws in a face other than the family its layout was drawn for or one of the
// family's substitutes, makes the window's font smaller, a pixel at a time, until every label's
// text fits its label and every button's text its button: a wider face would cut them.
void fitFont(QWidget* window, const QString& family);

} // namespace velmarin
