#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace velmarin {

// The two encodings a page's head is written in.
enum class PageEncoding { Windows1251, Utf8 };

// The UTF-8 byte order mark when the page starts with it, else nothing.
QByteArrayView utf8ByteOrderMark(QByteArrayView page);

// "UTF-16" or "UTF-32" when the page starts with that byte order mark, else empty. Such a page
// is not changed: pairing its line breaks would break its characters.
QString wideEncodingName(QByteArrayView page);

// The charset the first META tag declaring one names (its charset attribute, or the charset of
// a Content-Type http-equiv), in small letters; empty without one.
QByteArray declaredCharset(QByteArrayView html);

// A page is UTF-8 when it starts with the UTF-8 byte order mark, when its part before the
// body tag declares utf-8, or, without any declaration, when it is valid UTF-8 holding at
// least one character beyond ASCII. Every other page is windows-1251.
// The page comes in pieces, as nextPiece gives them (empty at its end), so that a big page is
// never held whole; no piece is asked for once the answer is known.
PageEncoding pageEncoding(const std::function<QByteArrayView()>& nextPiece);

// The encoding the head block's Content-Type line (or any charset declaration) names:
// UTF-8 where it says utf-8, else windows-1251.
PageEncoding namedEncoding(QStringView head);

// The charset value the head block's Content-Type line gives.
QString charsetName(PageEncoding encoding);

// Text as bytes; windows-1251 writes characters it lacks as numeric character references.
QByteArray encodeText(QStringView text, PageEncoding encoding);

// A page's bytes as text, without its byte order mark.
QString decodePage(QByteArrayView page, PageEncoding encoding);

// Bytes from anywhere in a page as text: a byte order mark among them is a character.
QString decodeText(QByteArrayView bytes, PageEncoding encoding);

} // namespace velmarin
