#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace velmarin {

// The caption of every box below: the program's title.
void setMessageTitle(const QString& title);

// A modal box with the application title, the text and an OK button; the detail, if any, below
// the text.
void showMessage(QWidget* parent, const QString& text, const QString& detail = QString());

// A question box with the application title, the text and two buttons: yes, the default one
// (Enter presses it), and no. True for yes.
bool askQuestion(QWidget* parent, const QString& text, const QString& yes, const QString& no);

// Runs a handler; a failure escaping it ends the handler and is shown in the error report.
// It never reaches Qt's frames, which are not exception-safe.
void runGuarded(QWidget* owner, const std::function<void()>& handler);

template <class Window> auto guarded(Window* window, void (Window::*handler)())
{
    return [window, handler] { runGuarded(window, [window, handler] { (window->*handler)(); }); };
}

} // namespace velmarin
