#pragma once

#include "core/pageencoding.h"

#include <QByteArray>

#include <vector>

namespace velmarin {

// A page's bytes and where each of its pieces starts. A piece is a line, or a part of a line too
// long to lay out at once; a piece never splits a character of the page's encoding. Indexing
// reads the whole page once, so a big page is best indexed away from the GUI thread.
struct IndexedPage
{
    QByteArray bytes;
    std::vector<qsizetype> starts;
};

// The text starts at textStart: bytes before it, a byte order mark, are kept but not shown.
IndexedPage indexPage(QByteArray bytes, qsizetype textStart = 0,
                      const PageEncoding& encoding = PageEncoding::utf8());

} // namespace velmarin
