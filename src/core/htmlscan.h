#pragma once

#include <QByteArray>

namespace velmarin {

// Where the body start tag begins: the first "<body", "<BODY" or "<Body", or -1.
qsizetype bodyTagPosition(QByteArrayView page);

// The first META tag in html that declares a charset: its charset attribute, or the charset of
// a Content-Type http-equiv.
struct CharsetDeclaration
{
    QByteArray charset;   // in small letters; empty without one
    qsizetype resume = 0; // where a search goes on once more bytes follow
};

// With more bytes to follow, the search stops at a tag the end cuts off, to take it up again
// from its start.
CharsetDeclaration findCharsetDeclaration(QByteArrayView html, bool more = false);

} // namespace velmarin
