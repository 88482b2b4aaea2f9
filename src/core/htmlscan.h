#pragma once

#include <QByteArray>

#include <optional>

namespace velmarin {

// Where the body start tag begins: the first "<body", "<BODY" or "<Body", or -1.
qsizetype bodyTagPosition(QByteArrayView page);

// The encoding a page declares, by the label it gives, as the page spells it.
struct CharsetDeclaration
{
    QByteArray label;   // empty without a declaration
    bool known = false; // whether the Encoding Standard's table holds the label
};

// The HTML standard's prescan for the encoding a page declares, fed the page in pieces: comments
// are skipped, every tag's attributes are read as the standard reads them, and only a META tag
// counts, with its charset or a Content-Type http-equiv's; without one, the XML declaration at the
// page's start. Browsers stop after 1,024 bytes; the program gives it those and everything before
// the body tag. It keeps no more of the page than an attribute's value.
class CharsetPrescan
{
public:
    void feed(QByteArrayView bytes);
    // Whether a META tag has declared a known encoding, which more bytes cannot change.
    bool found() const { return !m_found.isEmpty(); }
    // Taking the bytes fed as all there are: the first META tag's declaration of a known
    // encoding, else the XML declaration's, else the first label that names none.
    CharsetDeclaration result() const;

private:
    enum class State {
        Text,
        Opening, // after "<", until the next bytes tell what it opens
        Comment,
        ToBracket,
        TagName,
        BeforeAttribute,
        AttributeName,
        AfterName,
        BeforeValue,
        QuotedValue,
        Value,
    };
    enum class Pragma { Unset, Needed, NotNeeded };

    void step(char c);
    void open(char c);
    void keep(QByteArrayView bytes);
    void startTag(bool meta);
    void endAttribute();
    void endTag();
    void readXmlDeclaration(QByteArrayView bytes);
    void noteUnknown(const QByteArray& label);

    State m_state = State::Text;
    // Kept in place: a page has a tag every few bytes.
    char m_opening[6] = {};
    int m_openingSize = 0;
    int m_dashes = 0;
    bool m_meta = false;
    char m_name[11] = {}; // as much of the name as may tell it is one that matters
    int m_nameSize = 0;
    QByteArray m_value;
    bool m_tooLong = false;
    char m_quote = 0;
    // The META tag's state, as the standard names it.
    int m_seen = 0;
    bool m_gotPragma = false;
    Pragma m_needPragma = Pragma::Unset;
    std::optional<QByteArray> m_charset;
    QByteArray m_contentUnknown;

    QByteArray m_found;
    QByteArray m_xmlStart; // the page's first bytes, while they may be an XML declaration
    bool m_xmlRead = false;
    CharsetDeclaration m_xml;
    QByteArray m_unknown;
};

} // namespace velmarin
