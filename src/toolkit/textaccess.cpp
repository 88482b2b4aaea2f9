#include "toolkit/textaccess.h"

#include "toolkit/textboundary.h"

#include <algorithm>

namespace velmarin {

void* AccessibleText::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleText::text(int start, int end) const
{
    const QString text = plainText();
    if (end < 0 || end > text.size())
        end = int(text.size());
    start = std::clamp(start, 0, end);
    return text.mid(start, end - start);
}

namespace {

// By Qt's convention -2 is the caret and -1 the end.
int resolved(const QAccessibleTextInterface& text, int offset)
{
    return offset == -2 ? text.cursorPosition() : offset == -1 ? text.characterCount() : offset;
}

} // namespace

QString AccessibleText::textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                                         int* end) const
{
    return item(resolved(*this, offset), type, -1, start, end);
}

QString AccessibleText::textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                                        int* end) const
{
    return item(resolved(*this, offset), type, 1, start, end);
}

QString AccessibleText::textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                                     int* end) const
{
    return item(resolved(*this, offset), type, 0, start, end);
}

QString AccessibleText::attributes(int, int* start, int* end) const
{
    *start = 0;
    *end = characterCount();
    return {};
}

void AccessibleText::addSelection(int start, int end)
{
    setSelection(0, start, end);
}

QString AccessibleText::item(int offset, QAccessible::TextBoundaryType type, int step, int* start,
                             int* end) const
{
    return textItem(plainText(), offset, type, step, start, end);
}

} // namespace velmarin
