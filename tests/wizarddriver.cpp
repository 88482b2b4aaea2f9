/*
 * Drives the wizard window as a user would, clicking buttons and sending keys, then reads back
 * what it shows. Navigation asks visiblePage afresh at each step and keeps no position of its own.
 * After a click that may start work, the helpers wait for the override cursor to clear, up to 30
 * seconds.
 */
#include "wizarddriver.h"

#include "toolkit/pageview.h"
#include "toolkit/widgets.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace controls;

int visiblePage(const TForm1& form)
{
    // isVisible also needs visible ancestors, so a form not yet shown gives 0.
    int shown = 0;
    for (int page = 1; page <= 11; ++page) {
        if (control(form, Page[page])->isVisible()) {
            if (shown)
                return 0;
            shown = page;
        }
    }
    return shown;
}

bool forwardTo(TForm1& form, int page)
{
    for (int step = 0; step < 11 && visiblePage(form) != page; ++step) {
        const int now = visiblePage(form);
        // Pages 10 and 11 have no forward button, and control() would abort on a null name. Asking
        // for an earlier page also ends here: from 5 to 3, the clicks run on past 9.
        if (now < 1 || now > 9)
            return false;
        control<QPushButton>(form, ForwardButton[now])->click();
        // "Готово" goes on once the page's encoding is told, the busy cursor showing meanwhile.
        if (!QTest::qWaitFor([] { return !QApplication::overrideCursor(); }, 30000))
            return false;
    }
    return visiblePage(form) == page;
}

bool apply(TForm1& form)
{
    control<QPushButton>(form, ApplyButton)->click();
    // The busy cursor stays until the outcome is shown.
    return QTest::qWaitFor([] { return !QApplication::overrideCursor(); }, 30000);
}

QString previewText(const TForm1& form)
{
    const auto* page = control<velmarin::PageView>(form, WrittenPageView);
    // isHidden ignores whether the parents are shown, unlike isVisible.
    if (!page->isHidden())
        return page->text();
    return velmarin::editorText(control<QPlainTextEdit>(form, PreviewField));
}

void typeText(QWidget* widget, const QString& text)
{
    // The text travels in the event, not the key code, so handlers that test for particular keys
    // won't react.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
