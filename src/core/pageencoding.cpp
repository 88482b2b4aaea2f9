#include "pageencoding.h"

#include "codepage.h"
#include "pagefile.h"

#include <QStringDecoder>

#include <optional>

namespace velmarin {

namespace {

constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF", 3);

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool isCharsetChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':';
}

qsizetype indexOfInsensitive(QByteArrayView text, QByteArrayView what, qsizetype from)
{
    const QLatin1StringView haystack(text.data(), text.size());
    return haystack.indexOf(QLatin1StringView(what.data(), what.size()), from, Qt::CaseInsensitive);
}

// The value after "charset" and "=" in a Content-Type value, or nothing.
QByteArrayView charsetIn(QByteArrayView contentType)
{
    for (qsizetype at = 0; (at = indexOfInsensitive(contentType, "charset", at)) >= 0;) {
        qsizetype i = at += 7;
        while (i < contentType.size() && isBlank(contentType[i]))
            ++i;
        if (i >= contentType.size() || contentType[i] != '=')
            continue;
        ++i;
        while (i < contentType.size() &&
               (isBlank(contentType[i]) || contentType[i] == '"' || contentType[i] == '\''))
            ++i;
        qsizetype end = i;
        while (end < contentType.size() && isCharsetChar(contentType[end]))
            ++end;
        if (end > i)
            return contentType.sliced(i, end - i);
    }
    return {};
}

struct MetaTag
{
    QByteArrayView charset;
    QByteArrayView httpEquiv;
    QByteArrayView content;
    qsizetype end = 0;
};

// The attributes of a META tag whose attributes start at i, read up to the tag's closing
// bracket outside quotes, where a typed value may hold one.
MetaTag metaTagAt(QByteArrayView html, qsizetype i)
{
    MetaTag tag;
    const qsizetype size = html.size();
    while (i < size && html[i] != '>') {
        if (isBlank(html[i]) || html[i] == '/') {
            ++i;
            continue;
        }
        const qsizetype nameStart = i;
        while (i < size && !isBlank(html[i]) && html[i] != '=' && html[i] != '>')
            ++i;
        const QByteArray name = html.sliced(nameStart, i - nameStart).toByteArray().toLower();
        while (i < size && isBlank(html[i]))
            ++i;
        QByteArrayView value;
        if (i < size && html[i] == '=') {
            ++i;
            while (i < size && isBlank(html[i]))
                ++i;
            if (i < size && (html[i] == '"' || html[i] == '\'')) {
                const char quote = html[i++];
                qsizetype end = html.indexOf(quote, i);
                if (end < 0)
                    end = size;
                value = html.sliced(i, end - i);
                i = qMin(end + 1, size);
            } else {
                const qsizetype start = i;
                while (i < size && !isBlank(html[i]) && html[i] != '>')
                    ++i;
                value = html.sliced(start, i - start);
            }
        }
        if (name == "charset")
            tag.charset = value;
        else if (name == "http-equiv")
            tag.httpEquiv = value;
        else if (name == "content")
            tag.content = value;
    }
    tag.end = i;
    return tag;
}

bool isUtf8Name(QByteArrayView charset)
{
    return charset == "utf-8" || charset == "utf8";
}

struct Declaration
{
    QByteArray charset;   // in small letters; empty without one
    qsizetype resume = 0; // where the search goes on once more bytes follow
};

// Far longer than any real META tag. One not closed within it, such as one whose quote is never
// closed, declares nothing and the search goes on after it: the bytes kept for a tag cut off
// stay few, and no tag is read more than once.
constexpr qsizetype longestMetaTag = 64 << 10;

// The charset of the first META tag declaring one. With more bytes to follow, the search stops
// at a tag the end cuts off, to take it up again from its start.
Declaration firstDeclaration(QByteArrayView html, bool more)
{
    qsizetype from = 0;
    for (qsizetype at; (at = indexOfInsensitive(html, "<meta", from)) >= 0;) {
        from = at + 5;
        if (from < html.size() && !isBlank(html[from]) && html[from] != '/')
            continue;
        const qsizetype limit = qMin(html.size(), at + longestMetaTag);
        const MetaTag tag = metaTagAt(html.first(limit), from);
        if (tag.end == limit && limit < html.size()) {
            from = limit;
            continue;
        }
        if (more && tag.end == html.size())
            return {{}, at};
        QByteArrayView charset = tag.charset.trimmed();
        if (charset.isEmpty() &&
            tag.httpEquiv.trimmed().compare("content-type", Qt::CaseInsensitive) == 0)
            charset = charsetIn(tag.content);
        if (!charset.isEmpty())
            return {charset.toByteArray().toLower(), tag.end};
        from = tag.end;
    }
    // A "<meta" may begin in the last bytes.
    return {{}, qMax(from, html.size() - 4)};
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

QByteArray declaredCharset(QByteArrayView html)
{
    return firstDeclaration(html, false).charset;
}

PageEncoding pageEncoding(const std::function<QByteArrayView()>& nextPiece)
{
    constexpr qsizetype bodyTagEdge = 4; // a body tag's bytes but the last
    QByteArray start;                    // the first bytes, for the byte order mark
    // Until the body tag is found: the last bytes, where it may begin, and those that the search
    // for a declaration keeps. A tag cut off is searched again once that keep has doubled.
    QByteArray edge;
    QByteArray head;
    qsizetype rescanAt = 0;
    std::optional<QByteArray> charset; // known once the part before the body tag is searched
    QByteArray cutShort;               // a UTF-8 sequence that goes on in the next piece
    bool valid = true;
    bool beyondAscii = false;
    for (QByteArrayView piece; !(piece = nextPiece()).isEmpty();) {
        if (start.size() < Utf8Bom.size()) {
            start.append(piece.first(qMin(piece.size(), Utf8Bom.size() - start.size())));
            if (!utf8ByteOrderMark(start).isEmpty())
                return PageEncoding::Utf8;
        }
        if (valid) {
            QByteArrayView rest = piece;
            if (!cutShort.isEmpty()) {
                const qsizetype missing =
                    qMin(sequenceLength(cutShort[0]) - cutShort.size(), rest.size());
                cutShort.append(rest.first(missing));
                rest = rest.sliced(missing);
                if (cutShort.size() == sequenceLength(cutShort[0])) {
                    valid = QByteArrayView(cutShort).isValidUtf8();
                    cutShort.clear();
                }
            }
            const qsizetype whole = wholeSequences(rest);
            valid = valid && rest.first(whole).isValidUtf8();
            cutShort.append(rest.sliced(whole));
            beyondAscii = beyondAscii || !isAscii(piece);
        }
        if (!charset) {
            // Where the body tag begins, counted from the piece's start.
            std::optional<qsizetype> body;
            QByteArray seam = edge;
            seam.append(piece.first(qMin(piece.size(), bodyTagEdge)));
            if (const qsizetype at = bodyTagPosition(seam); at >= 0)
                body = at - edge.size();
            else if (const qsizetype at = bodyTagPosition(piece); at >= 0)
                body = at;
            if (body) {
                if (*body < 0)
                    head.chop(-*body);
                else
                    head.append(piece.first(*body));
                charset = firstDeclaration(head, false).charset;
                head.clear();
            } else {
                edge.append(piece.last(qMin(piece.size(), bodyTagEdge)));
                edge = edge.right(bodyTagEdge);
                head.append(piece);
                if (head.size() >= rescanAt) {
                    Declaration declaration = firstDeclaration(head, true);
                    if (!declaration.charset.isEmpty())
                        charset = std::move(declaration.charset);
                    head.remove(0, declaration.resume);
                    rescanAt = 2 * head.size();
                }
            }
        }
        if (charset && (!charset->isEmpty() || !valid))
            break;
    }
    if (!charset)
        charset = firstDeclaration(head, false).charset;
    if (!charset->isEmpty())
        return isUtf8Name(*charset) ? PageEncoding::Utf8 : PageEncoding::Windows1251;
    return valid && cutShort.isEmpty() && beyondAscii ? PageEncoding::Utf8
                                                      : PageEncoding::Windows1251;
}

PageEncoding namedEncoding(QStringView head)
{
    return isUtf8Name(declaredCharset(head.toUtf8())) ? PageEncoding::Utf8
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
