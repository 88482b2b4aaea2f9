#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The Encoding Standard's encodings, and the labels by which pages name them.
namespace velmarin {

// How an encoding makes its characters of bytes, where a character may begin.
enum class EncodingLayout {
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

struct EncodingEntry;

// The encoding of a page's text: one of the Encoding Standard's, and the label by which the
// page names it, which the head block's Content-Type line repeats; or a label that names none.
class PageEncoding
{
public:
    // windows-1251: that of a new page, and of a page that declares none and is not UTF-8.
    PageEncoding();
    static PageEncoding utf8();
    // The encoding the Encoding Standard's table gives a label, in any case and with blanks
    // around it, named by the label as it stands; nothing for a label the table lacks.
    static std::optional<PageEncoding> fromLabel(QByteArrayView label);
    // A label that names no encoding.
    static PageEncoding unknown(QByteArrayView label);

    bool isKnown() const { return m_entry != nullptr; }
    // The Encoding Standard's name ("KOI8-R"); empty for an unknown label.
    QString name() const;
    // As the page spells it ("koi8-r").
    const QString& label() const { return m_label; }
    bool isUtf8() const;
    bool isWindows1251() const;
    // The Windows code page of the encoding, 0 where Windows has none.
    unsigned windowsCodePage() const;
    // SingleByte for a label that names no encoding.
    EncodingLayout layout() const;

    friend bool operator==(const PageEncoding& a, const PageEncoding& b)
    {
        return a.m_entry == b.m_entry && a.m_label == b.m_label;
    }
    friend bool operator!=(const PageEncoding& a, const PageEncoding& b) { return !(a == b); }

private:
    PageEncoding(const EncodingEntry* entry, QString label);

    const EncodingEntry* m_entry;
    QString m_label;
};

} // namespace velmarin
