#pragma once

#include <QAccessible>
#include <QString>

namespace velmarin {

// Stands in for Qt 6.4's own search for a text's items at an offset (the textAtOffset(),
// textBeforeOffset() and textAfterOffset() that QAccessibleTextInterface gives), which loops
// forever at the start of "<HTML>" and at the end of "Hello world". tst_access's
// qtsWordSearchStillLoops fails the day Debian's Qt returns there: this can go then.

// A stretch of a text: where it starts and where it ends, start <= end.
struct TextRange
{
    int start = 0;
    int end = 0;
};

// What assistive technology reads of a plain text at an offset (step 0), or the item before
// (-1) or after (1) that one: a character, a word or what stands between two words, a sentence,
// or a line (also for a paragraph) without its "\n". A "\n" is an item of its own. At the text's
// end the last word or sentence is the one at the offset. Offsets outside the text count as its
// nearest end, and where there is no such item the range is empty, so that it always lies within
// the text.
TextRange textItem(QStringView text, int offset, QAccessible::TextBoundaryType type, int step = 0);

// The same as a QAccessibleTextInterface answers it: the item's text, its range in start and end.
QString textItem(const QString& text, int offset, QAccessible::TextBoundaryType type, int step,
                 int* start, int* end);

} // namespace velmarin
