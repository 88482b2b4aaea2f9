#include "core/labels.h"

#include "core/text.h"

namespace velmarin {

struct EncodingEntry
{
    const char* name;
    const char* labels; // separated by blanks
    unsigned codePage;
    EncodingLayout layout;
};

namespace {

// The Encoding Standard's encodings and labels, with the Windows code page of each.
constexpr EncodingEntry Encodings[] = {
    {"UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8", 65001,
     EncodingLayout::Utf8},
    {"IBM866", "866 cp866 csibm866 ibm866", 866, EncodingLayout::SingleByte},
    {"ISO-8859-2",
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2",
     28592, EncodingLayout::SingleByte},
    {"ISO-8859-3",
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3",
     28593, EncodingLayout::SingleByte},
    {"ISO-8859-4",
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4",
     28594, EncodingLayout::SingleByte},
    {"ISO-8859-5",
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
     "iso_8859-5:1988",
     28595, EncodingLayout::SingleByte},
    {"ISO-8859-6",
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
     "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987",
     28596, EncodingLayout::SingleByte},
    {"ISO-8859-7",
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 "
     "iso_8859-7 iso_8859-7:1987 sun_eu_greek",
     28597, EncodingLayout::SingleByte},
    {"ISO-8859-8",
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
     "iso_8859-8 iso_8859-8:1988 visual",
     28598, EncodingLayout::SingleByte},
    {"ISO-8859-8-I", "csiso88598i iso-8859-8-i logical", 38598, EncodingLayout::SingleByte},
    {"ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6", 0,
     EncodingLayout::SingleByte},
    {"ISO-8859-13", "iso-8859-13 iso8859-13 iso885913", 28603, EncodingLayout::SingleByte},
    {"ISO-8859-14", "iso-8859-14 iso8859-14 iso885914", 0, EncodingLayout::SingleByte},
    {"ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9", 28605,
     EncodingLayout::SingleByte},
    {"ISO-8859-16", "iso-8859-16", 0, EncodingLayout::SingleByte},
    {"KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r", 20866, EncodingLayout::SingleByte},
    {"KOI8-U", "koi8-ru koi8-u", 21866, EncodingLayout::SingleByte},
    {"macintosh", "csmacintosh mac macintosh x-mac-roman", 10000, EncodingLayout::SingleByte},
    {"windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874", 874,
     EncodingLayout::SingleByte},
    {"windows-1250", "cp1250 windows-1250 x-cp1250", 1250, EncodingLayout::SingleByte},
    {"windows-1251", "cp1251 windows-1251 x-cp1251", 1251, EncodingLayout::SingleByte},
    {"windows-1252",
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 "
     "iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252",
     1252, EncodingLayout::SingleByte},
    {"windows-1253", "cp1253 windows-1253 x-cp1253", 1253, EncodingLayout::SingleByte},
    {"windows-1254",
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 "
     "latin5 windows-1254 x-cp1254",
     1254, EncodingLayout::SingleByte},
    {"windows-1255", "cp1255 windows-1255 x-cp1255", 1255, EncodingLayout::SingleByte},
    {"windows-1256", "cp1256 windows-1256 x-cp1256", 1256, EncodingLayout::SingleByte},
    {"windows-1257", "cp1257 windows-1257 x-cp1257", 1257, EncodingLayout::SingleByte},
    {"windows-1258", "cp1258 windows-1258 x-cp1258", 1258, EncodingLayout::SingleByte},
    {"x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian", 10007, EncodingLayout::SingleByte},
    {"GBK", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk", 936,
     EncodingLayout::Gb},
    {"gb18030", "gb18030", 54936, EncodingLayout::Gb},
    {"Big5", "big5 big5-hkscs cn-big5 csbig5 x-x-big5", 950, EncodingLayout::DoubleByte},
    {"EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp", 20932, EncodingLayout::EucJp},
    {"ISO-2022-JP", "csiso2022jp iso-2022-jp", 50220, EncodingLayout::Refused},
    {"Shift_JIS", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis", 932,
     EncodingLayout::ShiftJis},
    {"EUC-KR",
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 "
     "ksc_5601 windows-949",
     949, EncodingLayout::DoubleByte},
    {"replacement", "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement", 0,
     EncodingLayout::Refused},
    {"UTF-16BE", "unicodefffe utf-16be", 1201, EncodingLayout::Refused},
    {"UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le", 1200,
     EncodingLayout::Refused},
    {"x-user-defined", "x-user-defined", 0, EncodingLayout::Refused},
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

EncodingLayout PageEncoding::layout() const
{
    return m_entry ? m_entry->layout : EncodingLayout::SingleByte;
}

} // namespace velmarin
