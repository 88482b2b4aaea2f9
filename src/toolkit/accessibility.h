#pragma once

#include <QList>
#include <QString>

class QLabel;
class QWidget;

namespace velmarin {

// Lets assistive technology see the windows as they are meant, where Qt 6.4 makes every plain
// widget a client area, the window included: a window of plain widgets as a window, a named
// container (a page, a group of choices) as a grouping whose name a screen reader says on
// entering it, and line and multi-line edits through interfaces of ours. A line edit that Tab
// enters selects its text once its focus is told, not before as in Qt 6.4.
void installAccessibility();

// Names a page after its heading, or a control after the labels that ask for it, their texts in
// their order. A screen reader says a page's name before the control focused in it.
void nameWith(QWidget* widget, const QList<QLabel*>& labels);

// Describes a control with the texts of the labels beside it, in their order: a screen reader
// says them after the control's name.
void describeWith(QWidget* control, const QList<QLabel*>& labels);

// Either way the labels' texts are told with the widget, and no more as loose texts of the page,
// which a screen reader reads on entering it.

// Puts the controls (siblings, a set of choices) into a grouping named by the question asked of
// them, without moving them on screen or in the tab order. Returns the grouping.
QWidget* groupControls(QLabel* question, QList<QWidget*> controls);

// Describes a line or multi-line edit with a label whose text keeps changing, such as a count:
// assistive technology reads the latest text whenever it asks for the description, and while
// the edit has the focus a screen reader is told it as a notification, at most once a second
// and at once when the change is urgent. (Qt 6.4 tells a changed description without the text,
// and Orca 43 then says nothing.) Call it again whenever the label's text changes.
void describeLive(QWidget* edit, QLabel* label, bool urgent = false);

} // namespace velmarin
