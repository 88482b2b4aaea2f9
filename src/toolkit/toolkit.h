#pragma once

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
// substitute. Cheaper than letting the font system resolve a missing name on its own.
QString installedFace(const QString& family);

// One of the program's own PNG pictures, read once and then shared. Read as PNG outright: left
// to guess, Qt would load every image plugin installed to ask whether it knows the format, a
// few per cent of start-up.
QPixmap picture(const QString& path);

// Gives each widget of the window whose "picture" property names a picture that picture: a
// button its icon, a label its pixmap. The window definitions name pictures that way.
void showPictures(QWidget* window);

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
