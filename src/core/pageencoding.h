#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmarin {

// The two encodings a page's head is written in.
enum class PageEncoding { Windows1251, Utf8 };

// The UTF-8 byte order mark when the page starts with it, else nothing.
QByteArrayView utf8ByteOrderMark(QByteArrayView page);

// "UTF-16" or "UTF-32" when the page starts with that byte order mark, else empty. Such a page
// is not changed: pairing its line breaks would break its characters.
QString wideEncodingName(QByteArrayView page);

// Tells a page's encoding from its bytes, given in pieces, so that a big page is never held
// whole. A page is UTF-8 when it starts with the UTF-8 byte order mark, when its part before the
// body tag declares utf-8, or, without any declaration, when it is valid UTF-8 holding at
// least one character beyond ASCII. Every other page is windows-1251.
class EncodingSniffer
{
public:
    void feed(QByteArrayView piece);
    // Whether more bytes can no longer change the result: nothing more need be fed.
    bool decided() const;
    // The encoding of the bytes fed so far, taken as the whole page.
    PageEncoding result() const;

private:
    void checkUtf8(QByteArrayView piece);
    void searchHead(QByteArrayView piece);

    QByteArray m_start; // the first bytes, for the byte order mark
    bool m_byteOrderMark = false;
    // Until the body tag is found: the last bytes, where it may begin, and those that the search
    // for a declaration keeps. A tag cut off is searched again once that keep has doubled.
    QByteArray m_edge;
    QByteArray m_head;
    qsizetype m_rescanAt = 0;
    std::optional<QByteArray> m_charset; // known once the part before the body tag is searched
    QByteArray m_cutShort;               // a UTF-8 sequence that goes on in the next piece
    bool m_valid = true;
    bool m_beyondAscii = false;
};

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
