#include "pageencoding.h"

#include "codepage.h"
#include "pagefile.h"

#include <QStringDecoder>

#include <algorithm>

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
    for (qsizetype at = 0; (at = indexOfInsensitive(html, "<meta", at)) >= 0;) {
        at += 5;
        if (at < html.size() && !isBlank(html[at]) && html[at] != '/')
            continue;
        const MetaTag tag = metaTagAt(html, at);
        QByteArrayView charset = tag.charset.trimmed();
        if (charset.isEmpty() &&
            tag.httpEquiv.trimmed().compare("content-type", Qt::CaseInsensitive) == 0)
            charset = charsetIn(tag.content);
        if (!charset.isEmpty())
            return charset.toByteArray().toLower();
        at = tag.end;
    }
    return {};
}

PageEncoding pageEncoding(QByteArrayView page)
{
    if (!utf8ByteOrderMark(page).isEmpty())
        return PageEncoding::Utf8;
    const qsizetype body = bodyTagPosition(page);
    const QByteArray charset = declaredCharset(body < 0 ? page : page.first(body));
    if (!charset.isEmpty())
        return isUtf8Name(charset) ? PageEncoding::Utf8 : PageEncoding::Windows1251;
    const bool beyondAscii =
        std::any_of(page.begin(), page.end(), [](char c) { return uchar(c) >= 0x80; });
    return beyondAscii && page.isValidUtf8() ? PageEncoding::Utf8 : PageEncoding::Windows1251;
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
