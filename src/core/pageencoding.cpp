#include "pageencoding.h"

#include "pagefile.h"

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

// The value after "charset" and "=" in one tag, or nothing.
QByteArrayView charsetIn(QByteArrayView tag)
{
    for (qsizetype at = 0; (at = indexOfInsensitive(tag, "charset", at)) >= 0;) {
        qsizetype i = at += 7;
        while (i < tag.size() && isBlank(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && (isBlank(tag[i]) || tag[i] == '"' || tag[i] == '\''))
            ++i;
        qsizetype end = i;
        while (end < tag.size() && isCharsetChar(tag[end]))
            ++end;
        if (end > i)
            return tag.sliced(i, end - i);
    }
    return {};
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
        qsizetype end = html.indexOf('>', at);
        if (end < 0)
            end = html.size();
        const QByteArrayView charset = charsetIn(html.sliced(at, end - at));
        if (!charset.isEmpty())
            return charset.toByteArray().toLower();
        at = end;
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
    return QString::fromUtf8(page.sliced(utf8ByteOrderMark(page).size()));
}

} // namespace velmarin
