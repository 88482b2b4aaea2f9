#include "toolkit/pageviewaccess.h"

#include "toolkit/pageview.h"
#include "toolkit/textboundary.h"

#include <QAccessibleWidget>
#include <QTextLayout>

#include <algorithm>

namespace velmarin {

class AccessiblePageView : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessiblePageView(PageView* view) : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !view()->hasSelection())
            return;
        *start = view()->offsetOf(std::min(view()->m_anchor, view()->m_cursor));
        *end = view()->offsetOf(std::max(view()->m_anchor, view()->m_cursor));
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            view()->select(view()->m_cursor, view()->m_cursor);
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0 || !view()->pieceCount())
            return;
        const PageView::Position anchor = view()->positionOf(start);
        const PageView::Position cursor = view()->positionOf(end);
        view()->select(anchor, cursor);
        view()->ensureVisible(cursor);
    }

    int cursorPosition() const override { return view()->offsetOf(view()->m_cursor); }
    void setCursorPosition(int position) override
    {
        if (view()->pieceCount())
            view()->moveCursor(view()->positionOf(position), false);
    }

    using QAccessibleWidget::text;
    QString text(int start, int end) const override
    {
        const QString& text = view()->textWindow().text;
        if (end < 0 || end > text.size())
            end = int(text.size());
        start = std::clamp(start, 0, end);
        return text.mid(start, end - start);
    }
    int characterCount() const override { return int(view()->textWindow().text.size()); }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override
    {
        return item(resolved(offset), type, -1, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override
    {
        return item(resolved(offset), type, 1, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override
    {
        return item(resolved(offset), type, 0, start, end);
    }

    QRect characterRect(int offset) const override
    {
        PageView* v = view();
        if (!v->pieceCount())
            return {};
        const PageView::Position at = v->positionOf(offset);
        const PageView::Line line = v->lineOf(at);
        const std::optional<qreal> top = v->lineTop(line);
        if (!top)
            return {};
        const QTextLine shown = v->layout(line.piece).lineAt(line.line);
        const qreal x = shown.cursorToX(at.offset);
        const qreal next =
            at.offset < shown.textStart() + shown.textLength() ? shown.cursorToX(at.offset + 1) : x;
        const QRect rect = QRectF(x, *top, std::max<qreal>(1, next - x), shown.height()).toRect();
        return rect.translated(v->viewport()->mapToGlobal(QPoint()));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        PageView* v = view();
        const QPoint at = v->viewport()->mapFromGlobal(point);
        if (!v->pieceCount() || !v->viewport()->rect().contains(at))
            return -1;
        return v->offsetOf(v->positionAt(at));
    }
    void scrollToSubstring(int start, int) override
    {
        if (view()->pieceCount())
            view()->ensureVisible(view()->positionOf(start));
    }
    // No runs of its own: a screen reader that splits lines by runs keeps them whole.
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    PageView* view() const { return static_cast<PageView*>(widget()); }

    // By Qt's convention -2 is the caret and -1 the end.
    int resolved(int offset) const
    {
        return offset == -2 ? cursorPosition() : offset == -1 ? characterCount() : offset;
    }

    // Lines as they wrap on screen; paragraphs, the page's own lines, and everything else
    // from the text.
    QString item(int offset, QAccessible::TextBoundaryType type, int step, int* start,
                 int* end) const
    {
        const QString& text = view()->textWindow().text;
        if (type != QAccessible::LineBoundary || !view()->pieceCount())
            return textItem(text, offset, type, step, start, end);
        const TextRange line = lineText(std::clamp(offset, 0, int(text.size())), step);
        *start = line.start;
        *end = line.end;
        return text.mid(line.start, line.end - line.start);
    }

    // The line on screen at the offset, or the one before or after it, as the End key ends it;
    // nothing at the text's start or end where the one asked for lies outside the text.
    TextRange lineText(int offset, int step) const
    {
        PageView* v = view();
        const PageView::TextWindow& window = v->textWindow();
        const int count = window.starts.back();
        const PageView::Line at = v->lineOf(inWindow(offset));
        const PageView::Line line = v->moved(at, step);
        const qsizetype i = line.piece - window.first;
        if ((step && !(at < line) && !(line < at)) || i < 0 ||
            i + 1 >= qsizetype(window.starts.size()))
            return step < 0 ? TextRange{0, 0} : TextRange{count, count};
        const QTextLayout& text = v->layout(line.piece);
        const QTextLine shown = text.lineAt(line.line);
        return {window.starts[size_t(i)] + shown.textStart(),
                window.starts[size_t(i)] + PageView::lineEnd(text, shown)};
    }

    // Where the offset lies in the window's pieces, the end of its last piece included.
    PageView::Position inWindow(int offset) const
    {
        const std::vector<int>& starts = view()->textWindow().starts;
        const auto next = std::upper_bound(starts.begin(), starts.end() - 1, offset);
        const size_t i = size_t(std::max<qsizetype>(0, next - starts.begin() - 1));
        return {view()->textWindow().first + qsizetype(i), offset - starts[i]};
    }
};

QAccessibleInterface* accessiblePageView(const QString&, QObject* object)
{
    auto* view = qobject_cast<PageView*>(object);
    return view ? new AccessiblePageView(view) : nullptr;
}

} // namespace velmarin
