#include "core/pageencoding.h"

#include "core/codepage.h"
#include "core/htmlscan.h"

#include <QStringDecoder>

#include <optional>

namespace velmarin {

namespace {

constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF", 3);

bool isUtf8Name(QByteArrayView charset)
{
    return charset == "utf-8" || charset == "utf8";
}

// How many bytes the UTF-8 sequence this byte starts takes; 1 for any other byte.
qsizetype sequenceLength(char lead)
{
    const uchar c = uchar(lead);
    return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

// The bytes before a UTF-8 sequence that the end cuts short: all of them without one.
qsizetype wholeSequences(QByteArrayView bytes)
{
    for (qsizetype i = bytes.size() - 1; i >= 0 && i >= bytes.size() - 3; --i) {
        if ((uchar(bytes[i]) & 0xC0) != 0x80)
            return i + sequenceLength(bytes[i]) > bytes.size() ? i : bytes.size();
    }
    return bytes.size();
}

bool isAscii(QByteArrayView bytes)
{
    uchar all = 0;
    for (const char c : bytes)
        all |= uchar(c);
    return all < 0x80;
}

} // namespace

QByteArrayView utf8ByteOrderMark(QByteArrayView page)
{
    return page.startsWith(Utf8Bom) ? Utf8Bom : QByteArrayView();
}

QString wideEncodingName(QByteArrayView page)
{
    if (page.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)) ||
        page.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)))
        return QStringLiteral("UTF-32");
    if (page.startsWith("\xFE\xFF") || page.startsWith("\xFF\xFE"))
        return QStringLiteral("UTF-16");
    return {};
}

void EncodingSniffer::feed(QByteArrayView piece)
{
    if (decided() || piece.isEmpty())
        return;
    if (m_start.size() < Utf8Bom.size()) {
        m_start.append(piece.first(qMin(piece.size(), Utf8Bom.size() - m_start.size())));
        m_byteOrderMark = !utf8ByteOrderMark(m_start).isEmpty();
        if (m_byteOrderMark)
            return;
    }
    if (m_valid)
        checkUtf8(piece);
    if (!m_charset)
        searchHead(piece);
}

bool EncodingSniffer::decided() const
{
    return m_byteOrderMark || (m_charset && (!m_charset->isEmpty() || !m_valid));
}

PageEncoding EncodingSniffer::result() const
{
    if (m_byteOrderMark)
        return PageEncoding::Utf8;
    const QByteArray charset = m_charset ? *m_charset : findCharsetDeclaration(m_head).charset;
    if (!charset.isEmpty())
        return isUtf8Name(charset) ? PageEncoding::Utf8 : PageEncoding::Windows1251;
    return m_valid && m_cutShort.isEmpty() && m_beyondAscii ? PageEncoding::Utf8
                                                            : PageEncoding::Windows1251;
}

void EncodingSniffer::checkUtf8(QByteArrayView piece)
{
    QByteArrayView rest = piece;
    if (!m_cutShort.isEmpty()) {
        const qsizetype missing =
            qMin(sequenceLength(m_cutShort[0]) - m_cutShort.size(), rest.size());
        m_cutShort.append(rest.first(missing));
        rest = rest.sliced(missing);
        if (m_cutShort.size() == sequenceLength(m_cutShort[0])) {
            m_valid = QByteArrayView(m_cutShort).isValidUtf8();
            m_cutShort.clear();
        }
    }
    const qsizetype whole = wholeSequences(rest);
    m_valid = m_valid && rest.first(whole).isValidUtf8();
    m_cutShort.append(rest.sliced(whole));
    m_beyondAscii = m_beyondAscii || !isAscii(piece);
}

void EncodingSniffer::searchHead(QByteArrayView piece)
{
    constexpr qsizetype bodyTagEdge = 4; // a body tag's bytes but the last
    // Where the body tag begins, counted from the piece's start.
    std::optional<qsizetype> body;
    QByteArray seam = m_edge;
    seam.append(piece.first(qMin(piece.size(), bodyTagEdge)));
    if (const qsizetype at = bodyTagPosition(seam); at >= 0)
        body = at - m_edge.size();
    else if (const qsizetype at = bodyTagPosition(piece); at >= 0)
        body = at;
    if (body) {
        if (*body < 0)
            m_head.chop(-*body);
        else
            m_head.append(piece.first(*body));
        m_charset = findCharsetDeclaration(m_head).charset;
        m_head.clear();
        return;
    }
    m_edge.append(piece.last(qMin(piece.size(), bodyTagEdge)));
    m_edge = m_edge.right(bodyTagEdge);
    m_head.append(piece);
    if (m_head.size() >= m_rescanAt) {
        CharsetDeclaration declaration = findCharsetDeclaration(m_head, true);
        if (!declaration.charset.isEmpty())
            m_charset = std::move(declaration.charset);
        m_head.remove(0, declaration.resume);
        m_rescanAt = 2 * m_head.size();
    }
}

PageEncoding namedEncoding(QStringView head)
{
    return isUtf8Name(findCharsetDeclaration(head.toUtf8()).charset) ? PageEncoding::Utf8
                                                                     : PageEncoding::Windows1251;
}

QString charsetName(PageEncoding encoding)
{
    return encoding == PageEncoding::Utf8 ? QStringLiteral("utf-8")
                                          : QStringLiteral("windows-1251");
}

QByteArray encodeText(QStringView text, PageEncoding encoding)
{
    return encoding == PageEncoding::Utf8 ? text.toUtf8() : encodeAnsi(text);
}

QString decodePage(QByteArrayView page, PageEncoding encoding)
{
    if (encoding == PageEncoding::Windows1251)
        return decodeAnsi(page);
    return decodeText(page.sliced(utf8ByteOrderMark(page).size()), encoding);
}

QString decodeText(QByteArrayView bytes, PageEncoding encoding)
{
    if (encoding == PageEncoding::Windows1251)
        return decodeAnsi(bytes);
    // QString::fromUtf8 would drop a mark at the start.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                    QStringConverter::Flag::Stateless);
    return utf8.decode(bytes);
}

} // namespace velmarin
