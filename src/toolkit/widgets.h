#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

namespace velmarin {

// Lets Enter press the window's buttons when they have the focus, as Space does.
void pressWithEnter(QWidget* window);

// Gives a control the focus as a page is entered. A set of choices is entered at its checked
// one, as Tab enters it: on another, Space would silently change the answer given.
void focusOnArrival(QWidget* control);

// Gives the editor the keyboard focus, its cursor at the start of its text.
void focusAtStart(QPlainTextEdit* editor);

// A Qt name filter for a filter written "description|pattern|...", where "*.*" means
// every file; the description is shown alone.
QString nameFilters(QStringView filter);

// Places the window in the middle of its screen.
void centreOnScreen(QWidget* window);

// Closes the completion lists of the window's fields with the window, and any that opens while
// it is hidden. Enter in a file dialog's name field closes the dialog while the list under the
// field still shows, and the list opens again once the folder typed is read; left open, it takes
// every key and click of the program.
void closeLateCompletions(QWidget* window);

// An editor's text exactly as it stands, its line breaks as CR LF.
QString editorText(const QPlainTextEdit* editor);

// Fills the editor with the text. A text with a word of many thousand characters (a picture's
// data in a style, say) wraps anywhere, since Qt 6.4 takes a time that grows with the square of
// such a word's length to wrap it between words: a minute for a word of a megabyte.
void setEditorText(QPlainTextEdit* editor, const QString& text);

} // namespace velmarin
