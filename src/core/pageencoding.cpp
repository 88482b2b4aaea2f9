#include "core/pageencoding.h"

#include "core/codepage.h"
#include "core/converter.h"
#include "core/detect.h"

#include <QStringDecoder>

#ifdef __SSE2__
#include <emmintrin.h>
#else
#include <cstring>
#endif

namespace velmarin {

namespace {

// A declaration as the prescan takes it: UTF-16 named in bytes read as ASCII is UTF-8, and
// x-user-defined is windows-1252, each named by its own name.
PageEncoding declaredEncoding(const CharsetDeclaration& declaration)
{
    if (!declaration.known)
        return PageEncoding::unknown(declaration.label);
    // A declaration is marked known only if fromLabel() found its label, so there is a value to
    // take.
    const PageEncoding encoding = *PageEncoding::fromLabel(declaration.label);
    // Covers both byte orders: a page declaring "unicode", a label of UTF-16LE, is read as UTF-8.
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
    // Steps back over at most three bytes to the last one that is not a continuation byte. In 41
    // E2 82 that is E2 at index 1; it needs three bytes and 1 + 3 is more than 3, so 1 is returned
    // and two bytes wait for the next piece.
    for (qsizetype i = bytes.size() - 1; i >= 0 && i >= bytes.size() - 3; --i) {
        if ((uchar(bytes[i]) & 0xC0) != 0x80)
            return i + sequenceLength(bytes[i]) > bytes.size() ? i : bytes.size();
    }
    // No start byte among the last three: the bytes end in a full four-byte sequence, are invalid
    // or are empty. The validity check tells which.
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

// How far a page is read for what tells its encoding, so that one that claims to be huge (a
// sparse file of a terabyte, say) is told in well under a second. A declaration is looked for
// within the first megabytes, where even a long head of ours puts its Content-Type line; text
// beyond ASCII within the first 256 MiB, far past where any page's own text begins.
constexpr qsizetype HeadSearched = 4 << 20;
constexpr qsizetype TextSearched = 256 << 20;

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

bool isMultiByte(EncodingLayout layout)
{
    return layout == EncodingLayout::ShiftJis || layout == EncodingLayout::Gb ||
           layout == EncodingLayout::DoubleByte || layout == EncodingLayout::EucJp;
}

// How many bytes the character at the start of bytes takes in a legacy multi-byte encoding; a
// lead byte without the bytes it needs stands alone, as decoders read it.
qsizetype characterLength(EncodingLayout layout, QByteArrayView bytes)
{
    const uchar lead = uchar(bytes[0]);
    const uchar second = bytes.size() > 1 ? uchar(bytes[1]) : 0;
    switch (layout) {
    case EncodingLayout::ShiftJis:
        return (inRange(lead, 0x81, 0x9F) || inRange(lead, 0xE0, 0xFC)) &&
                       (inRange(second, 0x40, 0x7E) || inRange(second, 0x80, 0xFC))
                   ? 2
                   : 1;
    case EncodingLayout::Gb:
        if (!inRange(lead, 0x81, 0xFE))
            return 1;
        if (inRange(second, 0x30, 0x39))
            return bytes.size() > 3 && inRange(uchar(bytes[2]), 0x81, 0xFE) &&
                           inRange(uchar(bytes[3]), 0x30, 0x39)
                       ? 4
                       : 1;
        return inRange(second, 0x40, 0x7E) || inRange(second, 0x80, 0xFE) ? 2 : 1;
    case EncodingLayout::DoubleByte:
        return inRange(lead, 0x81, 0xFE) && inRange(second, 0x40, 0xFE) ? 2 : 1;
    case EncodingLayout::EucJp:
        if (lead == 0x8F)
            return bytes.size() > 2 && inRange(second, 0xA1, 0xFE) &&
                           inRange(uchar(bytes[2]), 0xA1, 0xFE)
                       ? 3
                       : 1;
        return (lead == 0x8E || inRange(lead, 0xA1, 0xFE)) && inRange(second, 0xA1, 0xFE) ? 2 : 1;
    case EncodingLayout::SingleByte:
    case EncodingLayout::Utf8:
    case EncodingLayout::Refused:
        break;
    }
    return 1;
}

// Whether the bytes make as many characters as the text has, as browsers tell a multi-byte
// encoding's characters apart. Windows's EUC-JP writes the characters of JIS X 0212 in a form
// of its own, with ASCII bytes among them.
bool holdsTheCharacters(QByteArrayView bytes, QStringView text, EncodingLayout layout)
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
        holdsTheCharacters(bytes, text, encoding.layout())) {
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

Writability writability(const PageEncoding& encoding)
{
    if (!encoding.isKnown())
        return Writability::UnknownLabel;
    if (encoding.layout() == EncodingLayout::Refused)
        return Writability::Unsafe;
    if (encoding.isUtf8() || encoding.isWindows1251() || platformConverts(encoding))
        return Writability::Writable;
    return Writability::NoConverter;
}

// Returns an empty view without a mark, so callers can cut off its size without a test.
QByteArrayView utf8ByteOrderMark(QByteArrayView page)
{
    return page.startsWith(Utf8Bom) ? Utf8Bom : QByteArrayView();
}

QString wideEncodingName(QByteArrayView page)
{
    // UTF-32 goes first, as its mark FF FE 00 00 begins with UTF-16's FF FE. The sizes are given
    // because a zero byte would otherwise end the literal.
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
    const bool textFound =
        m_sample.size() == SampleSize || (m_sample.isEmpty() && m_fed >= TextSearched);
    return m_byteOrderMark || m_prescan.found() ||
           (m_headEnded && (!m_prescan.result().label.isEmpty() || textFound));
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
    const qsizetype end =
        qMin(m_bodyAt < 0 ? m_fed + piece.size() : prescanEnd(m_bodyAt), HeadSearched);
    m_prescan.feed(piece.first(qBound(qsizetype(0), end - m_fed, piece.size())));
    m_headEnded = (m_bodyAt >= 0 || end == HeadSearched) && m_fed + piece.size() >= end;
}

void EncodingSniffer::takeSample(QByteArrayView piece)
{
    if (m_sample.isEmpty()) {
        if (m_fed >= TextSearched)
            return;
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
    if (!found || found->layout() == EncodingLayout::Refused)
        return {};
    return *PageEncoding::fromLabel(found->name().toLower().toLatin1());
}

namespace {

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

} // namespace

EncodedHead encodeHead(QStringView head)
{
    EncodedHead encoded{namedEncoding(head), Writability::Writable, {}};
    encoded.writability = writability(encoded.encoding);
    if (encoded.writability == Writability::Writable)
        encoded.bytes = encodeText(head, encoded.encoding);
    return encoded;
}

QByteArray encodeText(QStringView text, const PageEncoding& encoding)
{
    if (encoding.isUtf8())
        return text.toUtf8();
    // An encoding that cannot be written falls back to the ANSI conversion; callers that must not
    // have this ask writability() first.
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
        // Nothing is carried over to another call, so a sequence cut short at the end is not
        // completed later. Bytes taken in parts have to be cut where characterStart() says.
        return utf8.decode(bytes);
    }
    if (encoding.isWindows1251() || writability(encoding) != Writability::Writable)
        return decodeAnsi(bytes);
    return platformDecode(bytes, encoding);
}

qsizetype characterStart(QByteArrayView bytes, qsizetype at, const PageEncoding& encoding)
{
    const EncodingLayout layout = encoding.layout();
    if (layout == EncodingLayout::Utf8) {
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
