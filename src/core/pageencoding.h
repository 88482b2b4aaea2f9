#pragma once

#include "core/htmlscan.h"
#include "core/labels.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmarin {

// Whether the head can be written in an encoding, or why not.
enum class Writability {
    Writable,
    UnknownLabel,
    // Its characters can hold the bytes of a body tag or of a line break (ISO-2022-JP), or
    // browsers do not read a page in it at all (the replacement encoding).
    Unsafe,
    NoConverter, // the platform cannot convert it
};

Writability writability(const PageEncoding& encoding);

// The UTF-8 byte order mark when the page starts with it, else nothing.
QByteArrayView utf8ByteOrderMark(QByteArrayView page);

// "UTF-16" or "UTF-32" when the page starts with that byte order mark, or with an XML
// declaration in UTF-16, else empty. Such a page is not changed: pairing its line breaks would
// break its characters.
QString wideEncodingName(QByteArrayView page);

// Tells a page's encoding from its bytes, given in pieces, so that a big page is never held
// whole. A page is UTF-8 when it starts with the UTF-8 byte order mark. Otherwise its
// declaration tells, as the HTML standard's prescan finds it in the page's first 1,024 bytes
// and in everything before the body tag, named by the page's own label; a label that names no
// encoding stays unknown. A page that declares nothing is told from a sample of its text: the
// bytes from its first one beyond ASCII, as many as a detector needs. It is UTF-8 when they are
// valid UTF-8, else what the detector finds there, named by the encoding's own label; a page of
// ASCII alone, and one the detector is not sure of, is windows-1251.
class EncodingSniffer
{
public:
    void feed(QByteArrayView piece);
    // Whether more bytes can no longer change the result: nothing more need be fed.
    bool decided() const;
    // The encoding of the bytes fed so far, taken as the whole page.
    PageEncoding result() const;

private:
    void searchHead(QByteArrayView piece);
    void takeSample(QByteArrayView piece);
    PageEncoding sampleEncoding() const;

    QByteArray m_start; // the first bytes, for the byte order mark
    bool m_byteOrderMark = false;
    qsizetype m_fed = 0; // the bytes of the page fed so far
    QByteArray m_edge;   // the last bytes, where a body tag may begin
    qsizetype m_bodyAt = -1;
    CharsetPrescan m_prescan;
    bool m_headEnded = false; // as far as the prescan reads
    QByteArray m_sample;
};

// The head block as it is written: the encoding its Content-Type line (or any declaration in it)
// names, read as the prescan reads a page, windows-1251 without one; whether the head can be
// written in that encoding; and where it can, the head's bytes in it, as encodeText() makes them.
struct EncodedHead
{
    PageEncoding encoding;
    Writability writability = Writability::Writable;
    QByteArray bytes;
};
EncodedHead encodeHead(QStringView head);

// Text as bytes; a character the encoding lacks becomes a numeric character reference
// ("&#8364;"). An encoding that cannot be written is taken as windows-1251.
QByteArray encodeText(QStringView text, const PageEncoding& encoding);

// Bytes from anywhere in a page as text: a byte order mark among them is a character.
QString decodeText(QByteArrayView bytes, const PageEncoding& encoding);

// Where the character that holds the byte at `at` starts, in bytes that start with a character.
qsizetype characterStart(QByteArrayView bytes, qsizetype at, const PageEncoding& encoding);

} // namespace velmarin
