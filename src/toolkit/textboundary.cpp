#include "toolkit/textboundary.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace velmarin {

namespace {

// The line the offset is in, without its "\n"; an offset on a "\n" is in the line it ends.
TextRange lineAt(QStringView text, int offset)
{
    const int start = offset > 0 ? int(text.lastIndexOf(u'\n', offset - 1)) + 1 : 0;
    const qsizetype end = text.indexOf(u'\n', offset);
    return {start, end < 0 ? int(text.size()) : int(end)};
}

// The character, word or sentence the offset is in. Sought within its line only: a "\n" ends
// every one of them, and a page's long line costs no more than itself.
TextRange itemAt(QStringView text, int offset, QTextBoundaryFinder::BoundaryType type)
{
    if (offset < text.size() && text[offset] == u'\n')
        return {offset, offset + 1};
    const TextRange line = lineAt(text, offset);
    const QStringView part = text.sliced(line.start, line.end - line.start);
    QTextBoundaryFinder finder(type, part.data(), part.size());
    // A word's or a sentence's edges; between two words lies an item too. Every boundary
    // between characters.
    const auto isEdge = [&] {
        const QTextBoundaryFinder::BoundaryReasons reasons = finder.boundaryReasons();
        if (type == QTextBoundaryFinder::Grapheme)
            return reasons != QTextBoundaryFinder::NotAtBoundary;
        return bool(reasons & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem));
    };
    qsizetype start = offset - line.start;
    finder.setPosition(start);
    while (start > 0 && !isEdge())
        start = std::max<qsizetype>(0, finder.toPreviousBoundary());
    finder.setPosition(start);
    qsizetype end = start;
    do
        end = finder.toNextBoundary();
    while (end > 0 && end < part.size() && !isEdge());
    if (end < 0)
        end = part.size();
    return {line.start + int(start), line.start + int(end)};
}

TextRange itemAt(QStringView text, int offset, QAccessible::TextBoundaryType type)
{
    switch (type) {
    case QAccessible::CharBoundary:
        return itemAt(text, offset, QTextBoundaryFinder::Grapheme);
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary: {
        const auto kind = type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                            : QTextBoundaryFinder::Sentence;
        // At the end, the word or sentence that ends there.
        if (offset == text.size() && offset > 0 && text[offset - 1] != u'\n')
            --offset;
        return itemAt(text, offset, kind);
    }
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return lineAt(text, offset);
    case QAccessible::NoBoundary:
        break;
    }
    return {0, int(text.size())};
}

} // namespace

TextRange textItem(QStringView text, int offset, QAccessible::TextBoundaryType type, int step)
{
    const int count = int(text.size());
    const TextRange at = itemAt(text, std::clamp(offset, 0, count), type);
    if (step < 0)
        return at.start > 0 && type != QAccessible::NoBoundary ? itemAt(text, at.start - 1, type)
                                                               : TextRange{0, 0};
    if (step > 0) {
        // A line's "\n" lies outside it; the next line begins after it.
        const bool line =
            type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary;
        const int next = line ? at.end + 1 : at.end;
        return next <= count && at.end < count && type != QAccessible::NoBoundary
                   ? itemAt(text, next, type)
                   : TextRange{count, count};
    }
    return at;
}

QString textItem(const QString& text, int offset, QAccessible::TextBoundaryType type, int step,
                 int* start, int* end)
{
    const TextRange range = textItem(QStringView(text), offset, type, step);
    *start = range.start;
    *end = range.end;
    return text.mid(range.start, range.end - range.start);
}

} // namespace velmarin
