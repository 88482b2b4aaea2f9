#pragma once

#include "Unit1.h"

#include <QString>

// Finds a control of the window by its name; fails the test when there is none.
template <class T = QWidget> T* control(const QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// The number of the one page shown, or 0 when not exactly one is.
int visiblePage(const TForm1& form);

// Presses the forward buttons from the page shown until the given page shows (11: "Готово",
// waiting for its answer).
bool forwardTo(TForm1& form, int page);

// Presses "Применить" and waits until the page is written or the failure shown.
bool apply(TForm1& form);

// The text page 11 shows: the preview, or after writing the written page; line breaks as CR LF.
QString previewText(const TForm1& form);

// Types the text key by key, letters outside ASCII included.
void typeText(QWidget* widget, const QString& text);
