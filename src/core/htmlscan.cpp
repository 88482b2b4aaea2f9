#include "core/htmlscan.h"

#include <QLatin1StringView>

namespace velmarin {

qsizetype bodyTagPosition(QByteArrayView page)
{
    constexpr qsizetype tagSize = 5;
    qsizetype first = -1;
    for (const char* tag : {"<body", "<BODY", "<Body"}) {
        // Only a match before the earliest one so far matters.
        const QByteArrayView area = first < 0 ? page : page.first(first + tagSize - 1);
        const qsizetype at = area.indexOf(QByteArrayView(tag, tagSize));
        if (at >= 0)
            first = at;
    }
    return first;
}

namespace {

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

// Far longer than any real META tag. One not closed within it, such as one whose quote is never
// closed, declares nothing and the search goes on after it: the bytes kept for a tag cut off
// stay few, and no tag is read more than once.
constexpr qsizetype longestMetaTag = 64 << 10;

} // namespace

CharsetDeclaration findCharsetDeclaration(QByteArrayView html, bool more)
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

} // namespace velmarin
