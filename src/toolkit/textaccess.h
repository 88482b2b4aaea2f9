#pragma once

#include <QAccessibleWidget>

namespace velmarin {

// Stands in for Qt 6.4's reading of a text control, shared by the edits and the page view: the
// characters, words, sentences and lines of textItem(), since Qt's own search for them
// (QAccessibleTextInterface's textAtOffset() and its two siblings) never returns at some
// offsets; the text as one run of attributes, where Qt's edits give an empty run at every
// offset and a screen reader then cuts each line's last character off; and one object per
// field, where Qt's reading of a scroll area lists its viewport too, a nameless child that also
// claims the focus.
class AccessibleText : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    void* interface_cast(QAccessible::InterfaceType type) override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    using QAccessibleWidget::text;
    // An end of -1, or past the text, is its end.
    QString text(int start, int end) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override;
    QString attributes(int offset, int* start, int* end) const override;
    void addSelection(int start, int end) override;

protected:
    // The text as its items are sought in: what characterCount() counts.
    virtual QString plainText() const = 0;

    // The item at the offset (step 0), or the one before (-1) or after (1) it.
    virtual QString item(int offset, QAccessible::TextBoundaryType type, int step, int* start,
                         int* end) const;

private:
    // Where the viewport stands among the widget's children, or -1.
    int viewportIndex() const;
};

} // namespace velmarin
