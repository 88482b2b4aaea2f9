#include "core/htmlscan.h"

#include "core/labels.h"
#include "core/text.h"

#include <QLatin1StringView>

#include <cstring>

namespace velmarin {

qsizetype bodyTagPosition(QByteArrayView page)
{
    constexpr qsizetype tagSize = 5;
    qsizetype first = -1;
    for (const char* tag : {"<body", "<BODY", "<Body"}) {
        // Only a match before the earliest one so far matters.
        const QByteArrayView area = first < 0 ? page : page.first(first + tagSize - 1);
        // After a match at 100 the area ends before byte 104, so five bytes can start at 99 at the
        // latest and a new hit is always an earlier one.
        const qsizetype at = area.indexOf(QByteArrayView(tag, tagSize));
        if (at >= 0)
            first = at;
    }
    return first;
}

namespace {

// Compares plain ASCII ranges, so the answer does not depend on the locale.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Far longer than any attribute value or XML declaration a page declares its encoding in. One
// longer declares nothing, and the prescan keeps no more of a page than this.
constexpr qsizetype LongestValue = 64 << 10;

bool isKnownLabel(QByteArrayView label)
{
    return PageEncoding::fromLabel(label).has_value();
}

qsizetype indexOfInsensitive(QByteArrayView text, QLatin1StringView what, qsizetype from)
{
    return QLatin1StringView(text.data(), text.size()).indexOf(what, from, Qt::CaseInsensitive);
}

// What a "<" and the bytes after it open, once there are enough of them to tell.
enum class Opening { Unclear, Comment, Meta, Tag, Markup, Nothing };

// Answers Unclear while the bytes still fit more than one opening, so the caller adds a byte and
// asks again. "<!-" is Unclear, "<!--" a comment and "<!D" markup; "<me" is Unclear and "<metx" a
// tag. Six bytes, "<meta" and the one after it, are enough for any answer.
Opening openingOf(QByteArrayView b)
{
    if (b.size() < 2)
        return Opening::Unclear;
    switch (b[1]) {
    case '!':
        if (b.size() < 3)
            return Opening::Unclear;
        if (b[2] != '-')
            return Opening::Markup;
        if (b.size() < 4)
            return Opening::Unclear;
        return b[3] == '-' ? Opening::Comment : Opening::Markup;
    case '?':
        return Opening::Markup;
    case '/':
        if (b.size() < 3)
            return Opening::Unclear;
        return isLetter(b[2]) ? Opening::Tag : Opening::Markup;
    default:
        break;
    }
    if (!isLetter(b[1]))
        return Opening::Nothing;
    constexpr QByteArrayView meta("<meta");
    for (qsizetype i = 1; i < meta.size(); ++i) {
        if (i >= b.size())
            return Opening::Unclear;
        if (lower(b[i]) != meta[i])
            return Opening::Tag;
    }
    if (b.size() <= meta.size())
        return Opening::Unclear;
    // "<metadata" is an ordinary tag, and so is "<meta>", which has no attributes to read.
    const char after = b[meta.size()];
    return isBlank(after) || after == '/' ? Opening::Meta : Opening::Tag;
}

// The label after "charset=" in a META tag's content, as the standard extracts it.
std::optional<QByteArray> charsetInContent(QByteArrayView content)
{
    for (qsizetype at = 0;
         (at = indexOfInsensitive(content, QLatin1StringView("charset"), at)) >= 0;) {
        qsizetype i = at + 7;
        while (i < content.size() && isBlank(content[i]))
            ++i;
        if (i >= content.size() || content[i] != '=') {
            at = i;
            continue;
        }
        ++i;
        while (i < content.size() && isBlank(content[i]))
            ++i;
        if (i >= content.size())
            return {};
        const char quote = content[i];
        if (quote == '"' || quote == '\'') {
            const qsizetype end = content.indexOf(quote, i + 1);
            if (end < 0)
                return {};
            return trimmed(content.sliced(i + 1, end - i - 1)).toByteArray();
        }
        qsizetype end = i;
        while (end < content.size() && !isBlank(content[end]) && content[end] != ';')
            ++end;
        return content.sliced(i, end - i).toByteArray();
    }
    return {};
}

// The label an XML declaration gives as its encoding: the bytes from the page's start to its
// first ">", which start with "<?xml".
std::optional<QByteArray> xmlEncoding(QByteArrayView declaration)
{
    qsizetype i = declaration.first(declaration.size() - 1).indexOf("encoding");
    if (i < 0)
        return {};
    // Every byte up to 0x20 counts as a blank here, which is wider than isBlank().
    const auto skipControls = [&] {
        while (i < declaration.size() && uchar(declaration[i]) <= 0x20)
            ++i;
    };
    i += 8;
    skipControls();
    if (i >= declaration.size() || declaration[i] != '=')
        return {};
    ++i;
    skipControls();
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    // A quote closed only past the first ">" holds that ">", which no label does.
    const qsizetype end = declaration.indexOf(declaration[i], i + 1);
    if (end < 0)
        return {};
    const QByteArrayView label = declaration.sliced(i + 1, end - i - 1);
    // A blank or control byte inside the quotes, as in "utf 8", voids the declaration.
    for (const char c : label) {
        if (uchar(c) <= 0x20)
            return {};
    }
    return label.toByteArray();
}

// The characters of a label that may stand in the Content-Type line.
bool isLabel(QByteArrayView label)
{
    for (const char c : label) {
        if (!isLetter(c) && !(c >= '0' && c <= '9') && !QByteArrayView("-_.:+").contains(c))
            return false;
    }
    return !label.isEmpty();
}

} // namespace

void CharsetPrescan::feed(QByteArrayView bytes)
{
    if (found())
        return;
    // The state machine reads these same bytes as markup up to the ">", so this neither consumes
    // nor delays them.
    if (!m_xmlRead)
        readXmlDeclaration(bytes);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // Where only one byte can end the state, the bytes up to it are passed over at once.
    const auto next = [&p, end](char c) {
        const auto* at = static_cast<const char*>(std::memchr(p, c, size_t(end - p)));
        return at ? at : end;
    };
    while (p < end && !found()) {
        switch (m_state) {
        case State::Text:
            p = next('<');
            break;
        case State::ToBracket:
            p = next('>');
            break;
        case State::Comment: {
            // The two bytes before a ">" tell whether it ends the comment.
            const char* const bracket = next('>');
            int dashes = 0;
            while (dashes < 2 && bracket - dashes > p && bracket[-dashes - 1] == '-')
                ++dashes;
            // If only dashes stand before the ">", those counted in an earlier piece still belong
            // to the run: one dash stored and "->" arriving make two, and the comment ends. Any
            // other byte in between makes the old count void.
            m_dashes = dashes == bracket - p ? qMin(m_dashes + dashes, 2) : dashes;
            p = bracket;
            break;
        }
        case State::QuotedValue: {
            const char* const quote = next(m_quote);
            // The closing quote is left for step(), which ends the attribute. Without one in this
            // piece, the value goes on in the next.
            keep(QByteArrayView(p, quote));
            p = quote;
            break;
        }
        default:
            break;
        }
        // p is at the end when the byte looked for is not in this piece; the state then waits for
        // the next feed().
        if (p < end)
            step(*p++);
    }
}

CharsetDeclaration CharsetPrescan::result() const
{
    if (found())
        return {m_found, true};
    // An XML label the table lacks was offered to noteUnknown() before any tag behind the
    // declaration was read, so it comes first among the unknown ones.
    if (m_xml.known)
        return m_xml;
    if (!m_unknown.isEmpty())
        return {m_unknown, false};
    return {};
}

// One byte of the prescan. A byte that ends an attribute without being part of it is taken
// again in the state that follows, as the standard's position stays on it.
void CharsetPrescan::step(char c)
{
    switch (m_state) {
    case State::Text:
        if (c == '<') {
            m_opening[0] = c;
            m_openingSize = 1;
            m_state = State::Opening;
        }
        return;
    case State::Opening:
        open(c);
        return;
    case State::Comment:
        // The dashes of "<!--" itself may end it, as in "<!-->".
        if (c == '>' && m_dashes >= 2)
            m_state = State::Text;
        else
            m_dashes = c == '-' ? qMin(m_dashes + 1, 2) : 0;
        return;
    case State::ToBracket:
        if (c == '>')
            m_state = State::Text;
        return;
    case State::TagName:
        if (isBlank(c) || c == '>') {
            m_state = State::BeforeAttribute;
            step(c);
        }
        return;
    case State::BeforeAttribute:
        if (c == '>') {
            endTag();
        } else if (!isBlank(c) && c != '/') {
            // The last attribute's value must go, or a name without "=", as in a bare "charset",
            // would be read with it.
            m_nameSize = 0;
            m_value.clear();
            m_tooLong = false;
            m_state = State::AttributeName;
            step(c);
        }
        return;
    case State::AttributeName:
        // An "=" in first place belongs to the name: "=x=y" is the name "=x" with the value "y".
        if (c == '=' && m_nameSize > 0) {
            m_state = State::BeforeValue;
        } else if (isBlank(c)) {
            m_state = State::AfterName;
        } else if (c == '/' || c == '>') {
            endAttribute();
            step(c);
        } else if (m_nameSize < int(sizeof m_name)) {
            // m_name has room for eleven bytes and "http-equiv" takes ten, so a longer name cut at
            // eleven can never match it.
            m_name[m_nameSize++] = lower(c);
        }
        return;
    case State::AfterName:
        if (c == '=') {
            m_state = State::BeforeValue;
        } else if (!isBlank(c)) {
            // No "=" followed, so the attribute ends with an empty value and this byte begins the
            // next one or closes the tag.
            endAttribute();
            step(c);
        }
        return;
    case State::BeforeValue:
        if (c == '"' || c == '\'') {
            m_quote = c;
            m_state = State::QuotedValue;
        } else if (c == '>') {
            endAttribute();
            step(c);
        } else if (!isBlank(c)) {
            m_state = State::Value;
            step(c);
        }
        return;
    case State::QuotedValue:
        if (c == m_quote)
            endAttribute();
        else
            keep(QByteArrayView(&c, 1));
        return;
    case State::Value:
        if (isBlank(c) || c == '>') {
            endAttribute();
            step(c);
        } else {
            keep(QByteArrayView(&c, 1));
        }
        return;
    }
}

// Only a META tag's values are kept, and none longer than any declaration.
void CharsetPrescan::keep(QByteArrayView bytes)
{
    if (!m_meta || m_tooLong)
        return;
    if (m_value.size() + bytes.size() <= LongestValue) {
        m_value += bytes;
    } else {
        // A cut value could still yield a label, so it is emptied instead. The flag stays until
        // the next attribute begins, which keeps the value's tail from being taken for the whole.
        m_tooLong = true;
        m_value.clear();
    }
}

void CharsetPrescan::open(char c)
{
    // openingOf() decides at six bytes at the latest, which is the size of m_opening, so the index
    // stays in range.
    m_opening[m_openingSize++] = c;
    const Opening opening = openingOf(QByteArrayView(m_opening, m_openingSize));
    if (opening == Opening::Unclear)
        return;
    char after[sizeof m_opening];
    const int afterSize = m_openingSize - 1;
    // Copied first, because a step() below may meet a new "<", as in "<<meta", and write to
    // m_opening again.
    std::memcpy(after, m_opening + 1, size_t(afterSize));
    m_openingSize = 0;
    switch (opening) {
    case Opening::Comment:
        m_dashes = 2;
        m_state = State::Comment;
        return;
    case Opening::Meta:
        // The blank or slash after "<meta" goes before the first attribute.
        startTag(true);
        m_state = State::BeforeAttribute;
        return;
    case Opening::Tag:
        startTag(false);
        m_state = State::TagName;
        break;
    case Opening::Markup:
        m_state = State::ToBracket;
        break;
    case Opening::Nothing:
    case Opening::Unclear:
        m_state = State::Text;
        break;
    }
    // The bytes used to tell the opening are read again in the new state, since one may end it at
    // once: "<m>" is known for a tag only at its ">", which must also close it.
    for (int i = 0; i < afterSize; ++i)
        step(after[i]);
}

// Clears what belongs to a single tag; m_found, m_xml and m_unknown outlive it. With m_meta false,
// keep() and endAttribute() pass over the tag's attributes.
void CharsetPrescan::startTag(bool meta)
{
    m_meta = meta;
    m_seen = 0;
    m_gotPragma = false;
    m_needPragma = Pragma::Unset;
    m_charset.reset();
    m_contentUnknown.clear();
}

void CharsetPrescan::endAttribute()
{
    m_state = State::BeforeAttribute;
    if (!m_meta)
        return;
    static constexpr const char* Names[] = {"http-equiv", "content", "charset"};
    int which = 0;
    while (which < 3 && QByteArrayView(m_name, m_nameSize) != Names[which])
        ++which;
    // A name that comes again counts only the first time.
    if (which == 3 || (m_seen & (1 << which)))
        return;
    m_seen |= 1 << which;
    switch (which) {
    case 0:
        m_gotPragma = m_value.compare("content-type", Qt::CaseInsensitive) == 0;
        break;
    case 1:
        if (m_charset)
            break;
        if (std::optional<QByteArray> label = charsetInContent(m_value)) {
            if (isKnownLabel(*label)) {
                m_charset = std::move(*label);
                m_needPragma = Pragma::Needed;
            } else {
                m_contentUnknown = std::move(*label);
            }
        }
        break;
    default:
        m_charset = trimmed(m_value).toByteArray();
        m_needPragma = Pragma::NotNeeded;
        break;
    }
}

void CharsetPrescan::endTag()
{
    m_state = State::Text;
    if (!m_meta)
        return;
    m_meta = false;
    // Here the tag gave no usable label. One the table lacks is noted only if the tag was a
    // Content-Type one.
    if (m_needPragma == Pragma::Unset) {
        if (m_gotPragma)
            noteUnknown(m_contentUnknown);
        return;
    }
    // A "charset=utf-8" in the content of, say, a description declares nothing.
    if (m_needPragma == Pragma::Needed && !m_gotPragma)
        return;
    // m_charset holds a value whenever m_needPragma is not Unset, as endAttribute() sets both
    // together.
    if (!isKnownLabel(*m_charset)) {
        noteUnknown(*m_charset);
        return;
    }
    m_found = *m_charset;
}

// Gathers the page's first bytes over as many calls as it takes to reach a ">". It gives up for
// good once they differ from "<?xml" or grow to LongestValue without one.
void CharsetPrescan::readXmlDeclaration(QByteArrayView bytes)
{
    constexpr QByteArrayView Start("<?xml");
    const qsizetype bracket = bytes.indexOf('>');
    m_xmlStart += bytes.first(bracket < 0 ? qMin(bytes.size(), LongestValue) : bracket + 1);
    // Only the bytes at hand are compared, so "<?x" passes and waits for more.
    const qsizetype known = qMin(m_xmlStart.size(), Start.size());
    if (QByteArrayView(m_xmlStart).first(known) != Start.first(known) ||
        (bracket < 0 && m_xmlStart.size() >= LongestValue)) {
        m_xmlRead = true;
        m_xmlStart.clear();
        return;
    }
    if (bracket < 0)
        return;
    m_xmlRead = true;
    if (std::optional<QByteArray> label = xmlEncoding(m_xmlStart)) {
        m_xml = {*label, isKnownLabel(*label)};
        if (!m_xml.known)
            noteUnknown(*label);
    }
    m_xmlStart.clear();
}

// The first label stays. One that isLabel() turns down leaves the place free for a later one.
void CharsetPrescan::noteUnknown(const QByteArray& label)
{
    if (m_unknown.isEmpty() && isLabel(label))
        m_unknown = label;
}

} // namespace velmarin
