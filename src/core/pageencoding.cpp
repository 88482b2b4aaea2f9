#include "core/pageencoding.h"

#include "core/codepage.h"
#include "core/converter.h"
#include "core/detect.h"
#include "core/text.h"

#include <QStringDecoder>

#ifdef __SSE2__
#include <emmintrin.h>
#else
#include <cstring>
#endif

namespace velmarin {

// How an encoding makes its characters of bytes, where a character may begin.
enum class Layout {
    SingleByte,
    Utf8,
    ShiftJis,
    Gb,         // GBK and gb18030
    DoubleByte, // Big5 and EUC-KR: a lead byte from 0x81 and one more
    EucJp,
    // Never written: ISO-2022-JP makes its characters of ASCII bytes, "<body" and line breaks
    // among them; browsers read the replacement encoding as one replacement character, and a
    // declaration of UTF-16 or x-user-defined as another encoding.
    Refused,
};

struct EncodingEntry
{
    const char* name;
    const char* labels; // separated by blanks
    unsigned codePage;
    Layout layout;
};

const EncodingEntry* entryOf(const PageEncoding& encoding)
{
    return encoding.m_entry;
}

namespace {

// The Encoding Standard's encodings and labels, with the Windows code page of each.
constexpr EncodingEntry Encodings[] = {
    {"UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8", 65001,
     Layout::Utf8},
    {"IBM866", "866 cp866 csibm866 ibm866", 866, Layout::SingleByte},
    {"ISO-8859-2",
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2",
     28592, Layout::SingleByte},
    {"ISO-8859-3",
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3",
     28593, Layout::SingleByte},
    {"ISO-8859-4",
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4",
     28594, Layout::SingleByte},
    {"ISO-8859-5",
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
     "iso_8859-5:1988",
     28595, Layout::SingleByte},
    {"ISO-8859-6",
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
     "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987",
     28596, Layout::SingleByte},
    {"ISO-8859-7",
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 "
     "iso_8859-7 iso_8859-7:1987 sun_eu_greek",
     28597, Layout::SingleByte},
    {"ISO-8859-8",
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
     "iso_8859-8 iso_8859-8:1988 visual",
     28598, Layout::SingleByte},
    {"ISO-8859-8-I", "csiso88598i iso-8859-8-i logical", 38598, Layout::SingleByte},
    {"ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6", 0,
     Layout::SingleByte},
    {"ISO-8859-13", "iso-8859-13 iso8859-13 iso885913", 28603, Layout::SingleByte},
    {"ISO-8859-14", "iso-8859-14 iso8859-14 iso885914", 0, Layout::SingleByte},
    {"ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9", 28605,
     Layout::SingleByte},
    {"ISO-8859-16", "iso-8859-16", 0, Layout::SingleByte},
    {"KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r", 20866, Layout::SingleByte},
    {"KOI8-U", "koi8-ru koi8-u", 21866, Layout::SingleByte},
    {"macintosh", "csmacintosh mac macintosh x-mac-roman", 10000, Layout::SingleByte},
    {"windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874", 874,
     Layout::SingleByte},
    {"windows-1250", "cp1250 windows-1250 x-cp1250", 1250, Layout::SingleByte},
    {"windows-1251", "cp1251 windows-1251 x-cp1251", 1251, Layout::SingleByte},
    {"windows-1252",
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 "
     "iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252",
     1252, Layout::SingleByte},
    {"windows-1253", "cp1253 windows-1253 x-cp1253", 1253, Layout::SingleByte},
    {"windows-1254",
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 "
     "latin5 windows-1254 x-cp1254",
     1254, Layout::SingleByte},
    {"windows-1255", "cp1255 windows-1255 x-cp1255", 1255, Layout::SingleByte},
    {"windows-1256", "cp1256 windows-1256 x-cp1256", 1256, Layout::SingleByte},
    {"windows-1257", "cp1257 windows-1257 x-cp1257", 1257, Layout::SingleByte},
    {"windows-1258", "cp1258 windows-1258 x-cp1258", 1258, Layout::SingleByte},
    {"x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian", 10007, Layout::SingleByte},
    {"GBK", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk", 936,
     Layout::Gb},
    {"gb18030", "gb18030", 54936, Layout::Gb},
    {"Big5", "big5 big5-hkscs cn-big5 csbig5 x-x-big5", 950, Layout::DoubleByte},
    {"EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp", 20932, Layout::EucJp},
    {"ISO-2022-JP", "csiso2022jp iso-2022-jp", 50220, Layout::Refused},
    {"Shift_JIS", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis", 932,
     Layout::ShiftJis},
    {"EUC-KR",
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 "
     "ksc_5601 windows-949",
     949, Layout::DoubleByte},
    {"replacement", "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement", 0,
     Layout::Refused},
    {"UTF-16BE", "unicodefffe utf-16be", 1201, Layout::Refused},
    {"UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le", 1200,
     Layout::Refused},
    {"x-user-defined", "x-user-defined", 0, Layout::Refused},
};

constexpr bool sameName(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr const EncodingEntry* entryNamed(const char* name)
{
    for (const EncodingEntry& entry : Encodings) {
        if (sameName(entry.name, name))
            return &entry;
    }
    return nullptr;
}

constexpr const EncodingEntry* Utf8Entry = entryNamed("UTF-8");
constexpr const EncodingEntry* Windows1251Entry = entryNamed("windows-1251");

const EncodingEntry* entryForLabel(QByteArrayView label)
{
    for (const EncodingEntry& entry : Encodings) {
        for (QByteArrayView labels(entry.labels); !labels.isEmpty();) {
            qsizetype end = labels.indexOf(' ');
            if (end < 0)
                end = labels.size();
            if (labels.first(end).compare(label, Qt::CaseInsensitive) == 0)
                return &entry;
            labels = labels.sliced(qMin(end + 1, labels.size()));
        }
    }
    return nullptr;
}

// A declaration as the prescan takes it: UTF-16 named in bytes read as ASCII is UTF-8, and
// x-user-defined is windows-1252, each named by its own name.
PageEncoding declaredEncoding(const CharsetDeclaration& declaration)
{
    if (!declaration.known)
        return PageEncoding::unknown(declaration.label);
    const PageEncoding encoding = *PageEncoding::fromLabel(declaration.label);
    if (encoding.name().startsWith(u"UTF-16"))
        return PageEncoding::utf8();
    if (encoding.name() == u"x-user-defined")
        return *PageEncoding::fromLabel("windows-1252");
    return encoding;
}

constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF", 3);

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

// Browsers read the first 1,024 bytes for a declaration whatever their tags; the program also
// reads everything before the body tag, since its own head block, with a long description, puts
// the Content-Type line further on.
constexpr qsizetype PrescanBytes = 1024;

qsizetype prescanEnd(qsizetype bodyAt)
{
    return qMax(bodyAt, PrescanBytes);
}

// As much text as the detector needs to tell a paragraph's encoding with room to spare, and as
// little as it reads in a few milliseconds.
constexpr qsizetype SampleSize = 64 << 10;

// Whether the 64 bytes at p are ASCII.
bool isAsciiBlock(const char* p)
{
#ifdef __SSE2__
    const auto* v = reinterpret_cast<const __m128i*>(p);
    const __m128i all = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                     _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    return _mm_movemask_epi8(all) == 0;
#else
    quint64 words[8];
    std::memcpy(words, p, sizeof words);
    quint64 all = 0;
    for (const quint64 word : words)
        all |= word;
    return (all & 0x8080808080808080) == 0;
#endif
}

// Where the first byte beyond ASCII is, or -1. A page may hold hundreds of megabytes of ASCII
// first: looked at 64 bytes at a time.
qsizetype firstBeyondAscii(QByteArrayView bytes)
{
    qsizetype at = 0;
    while (at + 64 <= bytes.size() && isAsciiBlock(bytes.data() + at))
        at += 64;
    for (; at < bytes.size(); ++at) {
        if (uchar(bytes[at]) >= 0x80)
            return at;
    }
    return -1;
}

bool inRange(uchar c, uchar from, uchar to)
{
    return c >= from && c <= to;
}

bool isMultiByte(Layout layout)
{
    return layout == Layout::ShiftJis || layout == Layout::Gb || layout == Layout::DoubleByte ||
           layout == Layout::EucJp;
}

// How many bytes the character at the start of bytes takes in a legacy multi-byte encoding; a
// lead byte without the bytes it needs stands alone, as decoders read it.
qsizetype characterLength(Layout layout, QByteArrayView bytes)
{
    const uchar lead = uchar(bytes[0]);
    const uchar second = bytes.size() > 1 ? uchar(bytes[1]) : 0;
    switch (layout) {
    case Layout::ShiftJis:
        return (inRange(lead, 0x81, 0x9F) || inRange(lead, 0xE0, 0xFC)) &&
                       (inRange(second, 0x40, 0x7E) || inRange(second, 0x80, 0xFC))
                   ? 2
                   : 1;
    case Layout::Gb:
        if (!inRange(lead, 0x81, 0xFE))
            return 1;
        if (inRange(second, 0x30, 0x39))
            return bytes.size() > 3 && inRange(uchar(bytes[2]), 0x81, 0xFE) &&
                           inRange(uchar(bytes[3]), 0x30, 0x39)
                       ? 4
                       : 1;
        return inRange(second, 0x40, 0x7E) || inRange(second, 0x80, 0xFE) ? 2 : 1;
    case Layout::DoubleByte:
        return inRange(lead, 0x81, 0xFE) && inRange(second, 0x40, 0xFE) ? 2 : 1;
    case Layout::EucJp:
        if (lead == 0x8F)
            return bytes.size() > 2 && inRange(second, 0xA1, 0xFE) &&
                           inRange(uchar(bytes[2]), 0xA1, 0xFE)
                       ? 3
                       : 1;
        return (lead == 0x8E || inRange(lead, 0xA1, 0xFE)) && inRange(second, 0xA1, 0xFE) ? 2 : 1;
    case Layout::SingleByte:
    case Layout::Utf8:
    case Layout::Refused:
        break;
    }
    return 1;
}

Layout layoutOf(const PageEncoding& encoding)
{
    const EncodingEntry* entry = entryOf(encoding);
    return entry ? entry->layout : Layout::SingleByte;
}

// Whether the bytes make as many characters as the text has, as browsers tell a multi-byte
// encoding's characters apart. Windows's EUC-JP writes the characters of JIS X 0212 in a form
// of its own, with ASCII bytes among them.
bool holdsTheCharacters(QByteArrayView bytes, QStringView text, Layout layout)
{
    if (!isMultiByte(layout))
        return true;
    qsizetype characters = 0;
    for (qsizetype at = 0; at < bytes.size(); at += characterLength(layout, bytes.sliced(at)))
        ++characters;
    for (const QChar c : text)
        characters -= c.isLowSurrogate() ? 0 : 1;
    return characters == 0;
}

// Appends the text's bytes in the encoding, those it has in one go, and each character it
// lacks, or that would not read back as itself, as a numeric character reference.
void encodeExactly(QStringView text, const PageEncoding& encoding, QByteArray& out)
{
    if (text.isEmpty())
        return;
    QByteArray bytes;
    if (platformEncode(text, encoding, bytes) && platformDecode(bytes, encoding) == text &&
        holdsTheCharacters(bytes, text, layoutOf(encoding))) {
        out += bytes;
        return;
    }
    const bool pair = text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate();
    if (text.size() == 1 || pair) {
        const char32_t c = pair ? QChar::surrogateToUcs4(text[0], text[1]) : text[0].unicode();
        out += "&#" + QByteArray::number(quint32(c)) + ';';
        return;
    }
    // Halves that keep a surrogate pair whole.
    qsizetype half = text.size() / 2;
    if (text[half].isLowSurrogate() && text[half - 1].isHighSurrogate())
        half += half > 1 ? -1 : 1;
    encodeExactly(text.first(half), encoding, out);
    encodeExactly(text.sliced(half), encoding, out);
}

} // namespace

PageEncoding::PageEncoding() : PageEncoding(Windows1251Entry, QStringLiteral("windows-1251")) {}

PageEncoding::PageEncoding(const EncodingEntry* entry, QString label)
    : m_entry(entry), m_label(std::move(label))
{
}

PageEncoding PageEncoding::utf8()
{
    return PageEncoding(Utf8Entry, QStringLiteral("utf-8"));
}

std::optional<PageEncoding> PageEncoding::fromLabel(QByteArrayView label)
{
    label = trimmed(label);
    if (const EncodingEntry* entry = entryForLabel(label))
        return PageEncoding(entry, QString::fromLatin1(label));
    return {};
}

PageEncoding PageEncoding::unknown(QByteArrayView label)
{
    return PageEncoding(nullptr, QString::fromLatin1(trimmed(label)));
}

QString PageEncoding::name() const
{
    return m_entry ? QString::fromLatin1(m_entry->name) : QString();
}

bool PageEncoding::isUtf8() const
{
    return m_entry == Utf8Entry;
}

bool PageEncoding::isWindows1251() const
{
    return m_entry == Windows1251Entry;
}

unsigned PageEncoding::windowsCodePage() const
{
    return m_entry ? m_entry->codePage : 0;
}

Writability writability(const PageEncoding& encoding)
{
    if (!encoding.isKnown())
        return Writability::UnknownLabel;
    if (layoutOf(encoding) == Layout::Refused)
        return Writability::Unsafe;
    if (encoding.isUtf8() || encoding.isWindows1251() || platformConverts(encoding))
        return Writability::Writable;
    return Writability::NoConverter;
}

QByteArrayView utf8ByteOrderMark(QByteArrayView page)
{
    return page.startsWith(Utf8Bom) ? Utf8Bom : QByteArrayView();
}

QString wideEncodingName(QByteArrayView page)
{
    if (page.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)) ||
        page.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)))
        return QStringLiteral("UTF-32");
    // The prescan takes "<?x" in UTF-16 for UTF-16, whatever the declaration says.
    if (page.startsWith("\xFE\xFF") || page.startsWith("\xFF\xFE") ||
        page.startsWith(QByteArrayView("<\0?\0x\0", 6)) ||
        page.startsWith(QByteArrayView("\0<\0?\0x", 6)))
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
    if (m_sample.size() < SampleSize)
        takeSample(piece);
    if (!m_headEnded)
        searchHead(piece);
    m_fed += piece.size();
}

bool EncodingSniffer::decided() const
{
    return m_byteOrderMark || m_prescan.found() ||
           (m_headEnded && (!m_prescan.result().label.isEmpty() || m_sample.size() == SampleSize));
}

PageEncoding EncodingSniffer::result() const
{
    if (m_byteOrderMark)
        return PageEncoding::utf8();
    if (const CharsetDeclaration declaration = m_prescan.result(); !declaration.label.isEmpty())
        return declaredEncoding(declaration);
    return sampleEncoding();
}

void EncodingSniffer::searchHead(QByteArrayView piece)
{
    constexpr qsizetype bodyTagEdge = 4; // a body tag's bytes but the last
    if (m_bodyAt < 0) {
        QByteArray seam = m_edge;
        seam.append(piece.first(qMin(piece.size(), bodyTagEdge)));
        if (const qsizetype at = bodyTagPosition(seam); at >= 0)
            m_bodyAt = m_fed - m_edge.size() + at;
        else if (const qsizetype in = bodyTagPosition(piece); in >= 0)
            m_bodyAt = m_fed + in;
        m_edge.append(piece.last(qMin(piece.size(), bodyTagEdge)));
        m_edge = m_edge.right(bodyTagEdge);
    }
    // A body tag that began in the last piece has had its first bytes read by the prescan,
    // which they cannot end a tag for.
    const qsizetype end = m_bodyAt < 0 ? m_fed + piece.size() : prescanEnd(m_bodyAt);
    m_prescan.feed(piece.first(qBound(qsizetype(0), end - m_fed, piece.size())));
    m_headEnded = m_bodyAt >= 0 && m_fed + piece.size() >= end;
}

void EncodingSniffer::takeSample(QByteArrayView piece)
{
    if (m_sample.isEmpty()) {
        const qsizetype text = firstBeyondAscii(piece);
        if (text < 0)
            return;
        piece = piece.sliced(text);
        m_sample.reserve(SampleSize);
    }
    m_sample.append(piece.first(qMin(piece.size(), SampleSize - m_sample.size())));
}

PageEncoding EncodingSniffer::sampleEncoding() const
{
    if (m_sample.isEmpty())
        return {};
    // A sample that the bound, not the page's end, cuts short may cut a character.
    const QByteArrayView sample(m_sample);
    if (sample.first(m_sample.size() == SampleSize ? wholeSequences(sample) : sample.size())
            .isValidUtf8())
        return PageEncoding::utf8();
    const std::optional<PageEncoding> found = PageEncoding::fromLabel(detectedLabel(sample));
    if (!found || layoutOf(*found) == Layout::Refused)
        return {};
    return *PageEncoding::fromLabel(found->name().toLower().toLatin1());
}

PageEncoding namedEncoding(QStringView head)
{
    const QByteArray bytes = head.toUtf8();
    const qsizetype body = bodyTagPosition(bytes);
    CharsetPrescan prescan;
    prescan.feed(body < 0 ? QByteArrayView(bytes)
                          : QByteArrayView(bytes).first(qMin(prescanEnd(body), bytes.size())));
    const CharsetDeclaration declaration = prescan.result();
    return declaration.label.isEmpty() ? PageEncoding() : declaredEncoding(declaration);
}

QByteArray encodeText(QStringView text, const PageEncoding& encoding)
{
    if (encoding.isUtf8())
        return text.toUtf8();
    if (encoding.isWindows1251() || writability(encoding) != Writability::Writable)
        return encodeAnsi(text);
    QByteArray bytes;
    bytes.reserve(text.size());
    encodeExactly(text, encoding, bytes);
    return bytes;
}

QString decodeText(QByteArrayView bytes, const PageEncoding& encoding)
{
    if (encoding.isUtf8()) {
        // QString::fromUtf8 would drop a mark at the start.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                        QStringConverter::Flag::Stateless);
        return utf8.decode(bytes);
    }
    if (encoding.isWindows1251() || writability(encoding) != Writability::Writable)
        return decodeAnsi(bytes);
    return platformDecode(bytes, encoding);
}

qsizetype characterStart(QByteArrayView bytes, qsizetype at, const PageEncoding& encoding)
{
    const Layout layout = layoutOf(encoding);
    if (layout == Layout::Utf8) {
        // Back to the lead byte within three bytes, if its sequence reaches that far; a
        // continuation byte without one stands alone, as decoders read it.
        for (qsizetype i = at; i >= 0 && i >= at - 3; --i) {
            if ((uchar(bytes[i]) & 0xC0) != 0x80)
                return i + sequenceLength(bytes[i]) > at ? i : at;
        }
        return at;
    }
    if (!isMultiByte(layout))
        return at;
    // Lead and trail bytes overlap: only reading from a character's start tells them apart.
    qsizetype start = 0;
    for (qsizetype next; (next = start + characterLength(layout, bytes.sliced(start))) <= at;)
        start = next;
    return start;
}

} // namespace velmarin
