#pragma once

#include <QByteArray>

#include <vector>

namespace velmarin {

// A page's bytes and where each of its pieces starts. A piece is a line, or a part of a line too
// long to lay out at once; a piece never splits a UTF-8 character. Indexing reads the whole
// page once, so a big page is best indexed away from the GUI thread.
struct IndexedPage
{
    QByteArray bytes;
    std::vector<qsizetype> starts;
};

// The text starts at textStart: bytes before it, a byte order mark, are kept but not shown.
IndexedPage indexPage(QByteArray bytes, qsizetype textStart = 0);

} // namespace velmarin
