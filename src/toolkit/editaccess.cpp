#include "toolkit/editaccess.h"

#include "toolkit/textaccess.h"
#include "toolkit/textboundary.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QValidator>

#include <algorithm>

namespace velmarin {

namespace {

// What both edits share: the editing assistive technology asks for, refused while read-only.
class AccessibleEdit : public AccessibleText, public QAccessibleEditableTextInterface
{
public:
    using AccessibleText::AccessibleText;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return AccessibleText::interface_cast(type);
    }

    void deleteText(int start, int end) override { change(start, end, QString()); }
    void insertText(int offset, const QString& text) override { change(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override { change(start, end, text); }

protected:
    // The widget's own texts, the description as it is now.
    QString widgetText(QAccessible::Text type) const
    {
        const QVariant live = widget()->property(LiveDescriptionProperty);
        if (type == QAccessible::Description && live.isValid())
            return live.toString();
        return QAccessibleWidget::text(type);
    }

    virtual bool isReadOnly() const = 0;
    // Puts the text in place of the range, start <= end within the text.
    virtual void replace(int start, int end, const QString& text) = 0;

private:
    void change(int start, int end, const QString& text)
    {
        if (isReadOnly())
            return;
        const int count = characterCount();
        start = std::clamp(start, 0, count);
        replace(start, std::clamp(end, start, count), text);
    }
};

class AccessibleLineEdit : public AccessibleEdit
{
public:
    explicit AccessibleLineEdit(QLineEdit* edit) : AccessibleEdit(edit, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    using AccessibleEdit::text;
    QString text(QAccessible::Text type) const override
    {
        QString text;
        if (type == QAccessible::Value && edit()->echoMode() == QLineEdit::Normal)
            text = edit()->text();
        else if (type == QAccessible::Value && edit()->echoMode() != QLineEdit::NoEcho)
            text = QString(edit()->text().size(), u'*');
        if (text.isEmpty())
            text = widgetText(type);
        if (text.isEmpty() && type == QAccessible::Description)
            text = edit()->placeholderText();
        return text;
    }
    void setText(QAccessible::Text type, const QString& text) override
    {
        if (type != QAccessible::Value) {
            QAccessibleWidget::setText(type, text);
            return;
        }
        QString value = text;
        int position = 0;
        if (!isReadOnly() &&
            (!edit()->validator() ||
             edit()->validator()->validate(value, position) == QValidator::Acceptable))
            edit()->setText(value);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = edit()->isReadOnly();
        state.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    int characterCount() const override { return int(edit()->text().size()); }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !edit()->hasSelectedText())
            return;
        *start = edit()->selectionStart();
        *end = edit()->selectionEnd();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            edit()->setSelection(start, end - start);
    }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    QRect characterRect(int offset) const override
    {
        const QString character = text(offset, offset + 1);
        if (character.isEmpty())
            return {};
        // Measured from the caret, where the field draws it, however far its text is scrolled.
        const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QFontMetrics metrics(edit()->font());
        const QString shown = edit()->displayText();
        const int x = caret.x() + metrics.horizontalAdvance(shown.left(offset)) -
                      metrics.horizontalAdvance(shown.left(edit()->cursorPosition()));
        const QRect rect(x, caret.y(), metrics.horizontalAdvance(character), metrics.height());
        return rect.translated(edit()->mapToGlobal(QPoint()));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int end) override
    {
        edit()->setCursorPosition(end);
        edit()->setCursorPosition(start);
    }

protected:
    bool isReadOnly() const override { return edit()->isReadOnly(); }
    void replace(int start, int end, const QString& text) override
    {
        edit()->setText(edit()->text().replace(start, end - start, text));
    }
    // A hidden text is read as nothing.
    QString plainText() const override
    {
        return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : QString();
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
};

class AccessiblePlainTextEdit : public AccessibleEdit
{
public:
    explicit AccessiblePlainTextEdit(QPlainTextEdit* edit)
        : AccessibleEdit(edit, QAccessible::EditableText)
    {
    }

    using AccessibleEdit::text;
    QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Value ? plainText() : widgetText(type);
    }
    void setText(QAccessible::Text type, const QString& text) override
    {
        if (type != QAccessible::Value)
            QAccessibleWidget::setText(type, text);
        else if (!isReadOnly())
            edit()->setPlainText(text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectableText = true;
        state.multiLine = true;
        state.readOnly = edit()->isReadOnly();
        state.editable = !edit()->isReadOnly();
        return state;
    }

    int characterCount() const override { return edit()->document()->characterCount() - 1; }
    int cursorPosition() const override { return edit()->textCursor().position(); }
    void setCursorPosition(int position) override { edit()->setTextCursor(cursorAt(position)); }
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        const QTextCursor cursor = edit()->textCursor();
        if (index != 0 || !cursor.hasSelection())
            return;
        *start = cursor.selectionStart();
        *end = cursor.selectionEnd();
    }
    int selectionCount() const override { return edit()->textCursor().hasSelection() ? 1 : 0; }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            edit()->setTextCursor(cursorAt(start, end));
    }
    void removeSelection(int index) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = edit()->textCursor();
        cursor.clearSelection();
        edit()->setTextCursor(cursor);
    }
    QRect characterRect(int offset) const override
    {
        const QString character = text(offset, offset + 1);
        if (character.isEmpty())
            return {};
        QRect rect = edit()->cursorRect(cursorAt(offset));
        rect.setWidth(QFontMetrics(edit()->font()).horizontalAdvance(character));
        return rect.translated(edit()->viewport()->mapToGlobal(QPoint()));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint at = edit()->viewport()->mapFromGlobal(point);
        if (!edit()->viewport()->rect().contains(at))
            return -1;
        return edit()->cursorForPosition(at).position();
    }
    void scrollToSubstring(int start, int) override
    {
        const QTextCursor cursor = cursorAt(start);
        edit()->setTextCursor(cursor);
        edit()->ensureCursorVisible();
    }

protected:
    bool isReadOnly() const override { return edit()->isReadOnly(); }
    void replace(int start, int end, const QString& text) override
    {
        cursorAt(start, end).insertText(text);
    }
    QString plainText() const override
    {
        QString text = edit()->document()->toRawText();
        text.replace(QChar::ParagraphSeparator, u'\n');
        text.replace(QChar::LineSeparator, u'\n');
        return text;
    }

    // Lines as they wrap on screen, as the arrow keys go; everything else from the text.
    QString item(int offset, QAccessible::TextBoundaryType type, int step, int* start,
                 int* end) const override
    {
        if (type != QAccessible::LineBoundary)
            return AccessibleEdit::item(offset, type, step, start, end);
        const int count = characterCount();
        int next = 0;
        TextRange line = lineAt(std::clamp(offset, 0, count), &next);
        if (step < 0)
            line = line.start > 0 ? lineAt(line.start - 1, &next) : TextRange{0, 0};
        else if (step > 0)
            line = next <= count ? lineAt(next, &next) : TextRange{count, count};
        *start = line.start;
        *end = line.end;
        return text(line.start, line.end);
    }

private:
    QPlainTextEdit* edit() const { return static_cast<QPlainTextEdit*>(widget()); }

    // A cursor at the offset, or selecting from start to end.
    QTextCursor cursorAt(int start, int end = -1) const
    {
        QTextCursor cursor(edit()->document());
        const int count = characterCount();
        cursor.setPosition(std::clamp(start, 0, count));
        if (end >= 0)
            cursor.setPosition(std::clamp(end, 0, count), QTextCursor::KeepAnchor);
        return cursor;
    }

    // The line on screen at the offset, ended as the End key ends it, and where the next
    // one starts (past the end when there is none).
    TextRange lineAt(int offset, int* next) const
    {
        const QTextBlock block = edit()->document()->findBlock(offset);
        const int first = block.position();
        const int blockEnd = first + block.length() - 1;
        *next = blockEnd + 1;
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            return {first, blockEnd};
        QTextLine line = layout->lineForTextPosition(offset - first);
        if (!line.isValid())
            line = layout->lineAt(layout->lineCount() - 1);
        const int start = first + line.textStart();
        int end = start + line.textLength();
        if (line.lineNumber() + 1 < layout->lineCount()) {
            *next = end;
            if (end > start && block.text().at(end - first - 1).isSpace())
                --end;
        }
        return {start, end};
    }
};

} // namespace

QAccessibleInterface* accessibleEdit(const QString& className, QObject* object)
{
    if (auto* edit = qobject_cast<QLineEdit*>(object); edit && className == u"QLineEdit")
        return new AccessibleLineEdit(edit);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(object); edit && className == u"QPlainTextEdit")
        return new AccessiblePlainTextEdit(edit);
    return nullptr;
}

} // namespace velmarin
