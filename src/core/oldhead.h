#pragma once

#include <QString>
#include <QStringList>

namespace velmarin {

// What the head block keeps of a page's old head, everything before its body tag: each part with
// its own text.
struct OldHead
{
    QStringList prolog;     // the document type and what else stands before the first tag
    QString htmlAttributes; // those of the first html start tag, as written, one blank apart
    QString headAttributes; // those of the first head start tag
    QStringList parts;      // the head's other elements and comments, in their order
    // From where the body's content begins before the body tag, or where the head cannot be
    // taken apart with certainty (after a note saying so), the rest of the head as it stands,
    // to the byte before the body tag.
    QString rest;
};

// The longest old head that is read, in bytes.
inline constexpr qsizetype LongestOldHead = 4 << 20;

// Takes the old head apart as browsers read it. Dropped, as the block writes its own: the html,
// head and title elements, every META of a kind the block writes, even where it leaves that
// kind out, and every other declaration of the encoding.
OldHead takeApartHead(QStringView head);

// In place of the head of a page without a body tag in its first LongestOldHead bytes, a note
// that it was not read.
OldHead unreadHead();

} // namespace velmarin
