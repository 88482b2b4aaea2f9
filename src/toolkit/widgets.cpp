#include "toolkit/widgets.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QWidget>

namespace velmarin {

void pressWithEnter(QWidget* window)
{
    // What dialogs' buttons do already; outside a dialog it presses only the focused button.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->setAutoDefault(true);
}

void focusAtStart(QPlainTextEdit* editor)
{
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
}

QString nameFilters(QStringView filter)
{
    const QList<QStringView> parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QStringView pattern : parts[i + 1].split(u';'))
            patterns.append(pattern == u"*.*" ? QStringLiteral("*") : pattern.toString());
        filters.append(parts[i].toString() + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

void centreOnScreen(QWidget* window)
{
    // The frame's size is known only once the native window exists.
    window->winId();
    QRect frame = window->frameGeometry();
    frame.moveCenter(window->screen()->availableGeometry().center());
    window->move(frame.topLeft());
}

QString editorText(const QPlainTextEdit* editor)
{
    // toPlainText() would also turn non-breaking spaces into plain ones.
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

} // namespace velmarin
