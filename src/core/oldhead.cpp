#include "core/oldhead.h"

#include "core/text.h"

#include <QLatin1StringView>
#include <QList>

#include <initializer_list>
#include <utility>

namespace velmarin {

namespace {

const QString UnclearNote =
    QStringLiteral("<!-- Дальше старый заголовок страницы, как он был: программа не смогла его "
                   "разобрать. Эту строку можно удалить. -->");

QString unreadNote()
{
    return QStringLiteral("<!-- В первых %1 МБ страницы нет тега body: её старый заголовок сюда "
                          "не перенесён, и «Применить» заменит этим блоком всё, что стоит перед "
                          "тегом body. Эту строку можно удалить. -->")
        .arg(LongestOldHead >> 20);
}

bool isLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Tag and attribute names and the values the standard compares are matched in ASCII case alone.
QString asciiLower(QStringView text)
{
    QString lower = text.toString();
    for (QChar& c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lower;
}

bool isOneOf(QStringView text, std::initializer_list<const char*> names)
{
    const QString lower = asciiLower(text);
    for (const char* name : names) {
        if (lower == QLatin1StringView(name))
            return true;
    }
    return false;
}

struct Attribute
{
    QString name; // in small letters
    QStringView value;
    QStringView text; // the name and its value as written
};

struct Tag
{
    QString name; // in small letters
    bool isEnd = false;
    QList<Attribute> attributes; // the first of each name, as browsers keep them
    qsizetype end = -1;          // past its ">"; -1 when the text ends first

    const Attribute* attribute(QStringView which) const
    {
        for (const Attribute& a : attributes) {
            if (a.name == which)
                return &a;
        }
        return nullptr;
    }
};

// The tag whose "<" stands at `at`, read as the standard's tokeniser reads it.
Tag readTag(QStringView s, qsizetype at)
{
    Tag tag;
    qsizetype i = at + 1;
    if (i < s.size() && s[i] == u'/') {
        tag.isEnd = true;
        ++i;
    }
    const auto ends = [&s](qsizetype j, bool equals) {
        return isBlank(s[j]) || s[j] == u'/' || s[j] == u'>' || (equals && s[j] == u'=');
    };
    const auto skipBlanks = [&] {
        while (i < s.size() && isBlank(s[i]))
            ++i;
    };
    const qsizetype nameStart = i;
    while (i < s.size() && !ends(i, false))
        ++i;
    tag.name = asciiLower(s.sliced(nameStart, i - nameStart));
    for (;;) {
        while (i < s.size() && (isBlank(s[i]) || s[i] == u'/'))
            ++i;
        if (i >= s.size())
            return tag;
        if (s[i] == u'>') {
            tag.end = i + 1;
            return tag;
        }
        // A first "=" belongs to the name.
        const qsizetype start = i++;
        while (i < s.size() && !ends(i, true))
            ++i;
        Attribute attribute{asciiLower(s.sliced(start, i - start)), {}, {}};
        qsizetype textEnd = i;
        skipBlanks();
        if (i < s.size() && s[i] == u'=') {
            ++i;
            skipBlanks();
            if (i >= s.size())
                return tag;
            const QChar quote = s[i];
            if (quote == u'"' || quote == u'\'') {
                const qsizetype close = s.indexOf(quote, i + 1);
                if (close < 0)
                    return tag;
                attribute.value = s.sliced(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype from = i;
                while (i < s.size() && !isBlank(s[i]) && s[i] != u'>')
                    ++i;
                attribute.value = s.sliced(from, i - from);
            }
            textEnd = i;
        }
        attribute.text = s.sliced(start, textEnd - start);
        if (!tag.attribute(attribute.name))
            tag.attributes.append(attribute);
    }
}

// Past the end tag that closes a raw text element whose content starts at `from`; -1 where the
// text ends before it.
qsizetype rawTextEnd(QStringView s, qsizetype from, const QString& name)
{
    for (qsizetype i = from; (i = s.indexOf(u"</", i)) >= 0; i += 2) {
        const qsizetype after = i + 2 + name.size();
        if (after >= s.size())
            return -1;
        if (asciiLower(s.sliced(i + 2, name.size())) != name)
            continue;
        if (isBlank(s[after]) || s[after] == u'/' || s[after] == u'>')
            return readTag(s, i).end;
    }
    return -1;
}

enum class Kind {
    Text,
    Comment,
    Markup, // a document type, a processing instruction, any other "<!" or "<?"
    Tag,
    Unclear, // ends only past the head's end, or cannot be read with certainty
};

struct Token
{
    Kind kind;
    qsizetype end = -1;
    Tag tag;
};

// The token that starts at `i`. A raw text element (script, style, title, ...) is one token up
// to its end tag.
Token nextToken(QStringView s, qsizetype i)
{
    const auto text = [&s](qsizetype from) {
        const qsizetype next = s.indexOf(u'<', from);
        return Token{Kind::Text, next < 0 ? s.size() : next, {}};
    };
    if (s[i] != u'<')
        return text(i);
    if (s.sliced(i).startsWith(u"<!--")) {
        // "<!-->" and "<!--->" end where they start; "--!>" ends a comment too.
        for (qsizetype j = i + 2; (j = s.indexOf(u"--", j)) >= 0; ++j) {
            if (j + 2 < s.size() && s[j + 2] == u'>')
                return {Kind::Comment, j + 3, {}};
            if (j >= i + 4 && j + 3 < s.size() && s[j + 2] == u'!' && s[j + 3] == u'>')
                return {Kind::Comment, j + 4, {}};
        }
        return {Kind::Unclear, -1, {}};
    }
    if (i + 1 >= s.size())
        return text(i + 1);
    const QChar c = s[i + 1];
    if (c == u'!' || c == u'?' || (c == u'/' && (i + 2 >= s.size() || !isLetter(s[i + 2])))) {
        const qsizetype close = s.indexOf(u'>', i + 2);
        if (close < 0)
            return {Kind::Unclear, -1, {}};
        return {Kind::Markup, close + 1, {}};
    }
    if (!isLetter(c) && c != u'/')
        return text(i + 1);
    Tag tag = readTag(s, i);
    if (tag.end < 0)
        return {Kind::Unclear, -1, {}};
    if (tag.isEnd || !isOneOf(tag.name, {"script", "style", "title", "noscript", "noframes",
                                         "textarea", "xmp", "iframe", "noembed"}))
        return {Kind::Tag, tag.end, tag};
    const qsizetype end = rawTextEnd(s, tag.end, tag.name);
    if (end < 0)
        return {Kind::Unclear, -1, {}};
    // In a script, "<!--" and a "<script" after it hide the first end tag from browsers.
    const QStringView content = s.sliced(tag.end, end - tag.end);
    if (tag.name == u"script" && content.contains(u"<!--") &&
        content.contains(u"<script", Qt::CaseInsensitive))
        return {Kind::Unclear, -1, {}};
    return {Kind::Tag, end, tag};
}

// Past the end tag of the template whose content starts at `from`, templates within it
// counted; -1 where the text ends before it.
qsizetype templateEnd(QStringView s, qsizetype from)
{
    int depth = 1;
    for (qsizetype i = from; i < s.size();) {
        const Token token = nextToken(s, i);
        if (token.kind == Kind::Unclear)
            return -1;
        if (token.kind == Kind::Tag && token.tag.name == u"template") {
            depth += token.tag.isEnd ? -1 : 1;
            if (depth == 0)
                return token.end;
        }
        i = token.end;
    }
    return -1;
}

// The block writes its own META of these kinds, and its own declaration of the encoding.
bool blockWrites(const Tag& meta)
{
    if (meta.attribute(u"charset"))
        return true;
    if (const Attribute* pragma = meta.attribute(u"http-equiv");
        pragma && isOneOf(pragma->value, {"refresh", "pragma", "content-type"}))
        return true;
    const Attribute* name = meta.attribute(u"name");
    return name && isOneOf(name->value, {"description", "keywords", "robots", "author", "reply-to",
                                         "generator"});
}

// Elements a browser keeps in the head where they stand before the body's content.
bool belongsInHead(const QString& name)
{
    return isOneOf(
        name, {"link", "base", "basefont", "bgsound", "script", "style", "noscript", "noframes"});
}

} // namespace

OldHead takeApartHead(QStringView s)
{
    OldHead old;
    bool inProlog = true;
    bool htmlRead = false;
    bool headRead = false;
    const auto keepRest = [&old, &s](qsizetype from, bool unclear) {
        old.rest = s.sliced(from).toString();
        if (unclear)
            old.rest.prepend(UnclearNote + QStringLiteral("\r\n"));
        return old;
    };
    for (qsizetype i = 0; i < s.size();) {
        if (isBlank(s[i])) {
            ++i;
            continue;
        }
        const Token token = nextToken(s, i);
        if (token.kind == Kind::Unclear || token.kind == Kind::Text)
            return keepRest(i, token.kind == Kind::Unclear);
        const qsizetype start = std::exchange(i, token.end);
        const QString text = s.sliced(start, token.end - start).toString();
        if (token.kind == Kind::Comment && (text == UnclearNote || text == unreadNote()))
            continue;
        if (token.kind != Kind::Tag) {
            (inProlog ? old.prolog : old.parts).append(text);
            continue;
        }
        inProlog = false;
        const Tag& tag = token.tag;
        if (tag.isEnd) {
            if (tag.name != u"head" && tag.name != u"html")
                old.parts.append(text);
        } else if (tag.name == u"html" || tag.name == u"head") {
            // The first one's, as a block has one of each.
            QString& attributes = tag.name == u"html" ? old.htmlAttributes : old.headAttributes;
            bool& read = tag.name == u"html" ? htmlRead : headRead;
            if (!std::exchange(read, true)) {
                QStringList texts;
                for (const Attribute& attribute : tag.attributes)
                    texts.append(attribute.text.toString());
                attributes = texts.join(u' ');
            }
        } else if (tag.name == u"meta") {
            if (!blockWrites(tag))
                old.parts.append(text);
        } else if (tag.name == u"template") {
            const qsizetype end = templateEnd(s, token.end);
            if (end < 0)
                return keepRest(start, true);
            old.parts.append(s.sliced(start, end - start).toString());
            i = end;
        } else if (belongsInHead(tag.name)) {
            old.parts.append(text);
        } else if (tag.name != u"title") {
            // Anything else begins the body's content, where every byte may show.
            return keepRest(start, false);
        }
    }
    return old;
}

OldHead unreadHead()
{
    OldHead old;
    old.rest = unreadNote() + QStringLiteral("\r\n");
    return old;
}

} // namespace velmarin
