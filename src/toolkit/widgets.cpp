#include "toolkit/widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QWidget>

namespace velmarin {

namespace {

// Watches the window, and the lists of its completers.
class LateCompletionCloser : public QObject
{
public:
    explicit LateCompletionCloser(QWidget* window) : QObject(window)
    {
        window->installEventFilter(this);
        for (QCompleter* completer : completers())
            completer->popup()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched == parent()) {
            for (QCompleter* completer : completers())
                completer->popup()->hide();
        } else if (event->type() == QEvent::Show && watched != parent() &&
                   !static_cast<QWidget*>(parent())->isVisible()) {
            // Not while it is being shown: it would be shown all the same.
            auto* list = static_cast<QWidget*>(watched);
            QMetaObject::invokeMethod(
                list, [list] { list->hide(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QList<QCompleter*> completers() const { return parent()->findChildren<QCompleter*>(); }
};

} // namespace

void pressWithEnter(QWidget* window)
{
    // What dialogs' buttons do already; outside a dialog it presses only the focused button.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->setAutoDefault(true);
}

void focusOnArrival(QWidget* control)
{
    // The choices exclusive with it are the buttons beside it, as Qt groups them.
    const auto* choice = qobject_cast<QAbstractButton*>(control);
    if (choice && choice->autoExclusive() && !choice->isChecked() && control->parentWidget()) {
        const auto siblings = control->parentWidget()->findChildren<QAbstractButton*>(
            QString(), Qt::FindDirectChildrenOnly);
        for (QAbstractButton* other : siblings) {
            if (other->autoExclusive() && other->isChecked()) {
                other->setFocus();
                return;
            }
        }
    }
    control->setFocus();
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

void closeLateCompletions(QWidget* window)
{
    new LateCompletionCloser(window);
}

QString editorText(const QPlainTextEdit* editor)
{
    // toPlainText() would also turn non-breaking spaces into plain ones.
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

void setEditorText(QPlainTextEdit* editor, const QString& text)
{
    // Far longer than a word of prose, and wrapped between words in a few milliseconds.
    constexpr qsizetype LongestWord = 10000;
    qsizetype run = 0;
    bool longWord = false;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > LongestWord) {
            longWord = true;
            break;
        }
    }
    editor->setWordWrapMode(longWord ? QTextOption::WrapAnywhere
                                     : QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor->setPlainText(text);
}

} // namespace velmarin
