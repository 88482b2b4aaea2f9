#include "toolkit/textaccess.h"

#include "toolkit/textboundary.h"

#include <QAbstractScrollArea>

#include <algorithm>

namespace velmarin {

void* AccessibleText::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

int AccessibleText::viewportIndex() const
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget());
    if (!area)
        return -1;
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
        if (QAccessibleWidget::child(i)->object() == area->viewport())
            return i;
    }
    return -1;
}

int AccessibleText::childCount() const
{
    return QAccessibleWidget::childCount() - (viewportIndex() >= 0 ? 1 : 0);
}

QAccessibleInterface* AccessibleText::child(int index) const
{
    const int viewport = viewportIndex();
    return QAccessibleWidget::child(viewport >= 0 && index >= viewport ? index + 1 : index);
}

int AccessibleText::indexOfChild(const QAccessibleInterface* child) const
{
    const int index = QAccessibleWidget::indexOfChild(child);
    const int viewport = viewportIndex();
    if (viewport < 0 || index < viewport)
        return index;
    return index == viewport ? -1 : index - 1;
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
