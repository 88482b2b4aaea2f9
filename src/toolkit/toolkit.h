#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QUrl>

#include <functional>

class QApplication;
class QPlainTextEdit;
class QWidget;

namespace velmarin {

// The title of the program: the caption of every message box.
QString applicationTitle();

// Sets the title, loads Qt's Russian translation and maps fonts missing here to
// metric-compatible ones.
void setupApplication(QApplication& app, const QString& title);

// The face to draw in for a named one: itself where it is installed, else its first installed
// substitute, else the system's sans-serif face. Cheaper than letting the font system resolve
// a missing name on its own, which may end in a serif or symbol face.
QString installedFace(const QString& family);

// Where the window draws in a face other than the family its layout was drawn for or one of the
// family's substitutes, makes the window's font smaller, a pixel at a time, until every label's
// text fits its label and every button's text its button: a wider face would cut them.
void fitFont(QWidget* window, const QString& family);

// One of the program's own PNG pictures for a screen of the given pixel ratio, read once and
// then shared. Beside each "name.png" lie "name@2x.png" and "name@3x.png", drawn at two and
// three times its size; a ratio between them is served smoothly from the larger. Read as PNG
// outright: left to guess, Qt would load every image plugin installed to ask whether it knows
// the format, a few per cent of start-up.
QPixmap picture(const QString& path, qreal ratio = 1);

// The same picture as an icon that offers it at every ratio.
QIcon pictureIcon(const QString& path);

// The program's icon at every size of the desktop's icon themes, each read when first asked for.
QIcon programIcon();

// Gives each widget of the window whose "picture" property names a picture that picture: a
// button its icon, a label its pixmap at the screen's pixel ratio. The window definitions name
// pictures that way.
void showPictures(QWidget* window);

// Whether a background is dark enough that light text reads better on it than dark text.
bool isDark(const QColor& background);

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
qreal contrastRatio(const QColor& a, const QColor& b);

// The colour itself on a light background. On a dark one, the colour lightened just enough to
// keep a contrast of 4.5 : 1, the usual floor for text.
QColor readableOn(const QColor& color, const QColor& background);

// Lets Enter press the window's buttons when they have the focus, as Space does.
void pressWithEnter(QWidget* window);

// Gives the editor the keyboard focus, its cursor at the start of its text.
void focusAtStart(QPlainTextEdit* editor);

// A modal box with the application title, the text and an OK button.
void showMessage(QWidget* parent, const QString& text);

// The standard error report: a stop icon, the application title, the text and OK.
void showErrorReport(QWidget* parent, const QString& text);

// Runs a handler; a failure escaping it ends the handler and is shown in the error report.
// It never reaches Qt's frames, which are not exception-safe.
void runGuarded(QWidget* owner, const std::function<void()>& handler);

template <class Window> auto guarded(Window* window, void (Window::*handler)())
{
    return [window, handler] { runGuarded(window, [window, handler] { (window->*handler)(); }); };
}

// The system's alert sound, played once without waiting.
void beep();
// Replaces where beeps go (for tests); returns the previous sink, or an empty one.
std::function<void()> setBeepSink(std::function<void()> sink);

// Opens the link with the desktop's handler for it, without waiting; the result is ignored.
void openLink(const QUrl& url);

// A Qt name filter for a filter written "description|pattern|...", where "*.*" means
// every file; the description is shown alone.
QString nameFilters(QStringView filter);

// Places the window in the middle of its screen.
void centreOnScreen(QWidget* window);

// An editor's text exactly as it stands, its line breaks as CR LF.
QString editorText(const QPlainTextEdit* editor);

} // namespace velmarin
