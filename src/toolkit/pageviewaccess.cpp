#include "toolkit/pageviewaccess.h"

#include "toolkit/pageview.h"
#include "toolkit/textaccess.h"

#include <QTextLayout>

#include <algorithm>

namespace velmarin {

class AccessiblePageView : public AccessibleText
{
public:
    explicit AccessiblePageView(PageView* view) : AccessibleText(view, QAccessible::EditableText) {}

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
    int characterCount() const override { return int(view()->textWindow().text.size()); }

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

protected:
    // Its lines are the page's own, whatever the wrapping on screen: a wrap read as a line
    // break cannot be told from one.
    QString plainText() const override { return view()->textWindow().text; }

private:
    PageView* view() const { return static_cast<PageView*>(widget()); }
};

QAccessibleInterface* accessiblePageView(const QString&, QObject* object)
{
    auto* view = qobject_cast<PageView*>(object);
    return view ? new AccessiblePageView(view) : nullptr;
}

} // namespace velmarin
