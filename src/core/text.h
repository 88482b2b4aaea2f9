#pragma once

#include <QString>
#include <QStringList>

namespace velmarin {

inline constexpr QStringView LineBreak = u"\r\n";

// The HTML standard's ASCII whitespace.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}
inline bool isBlank(QChar c)
{
    return c.unicode() < 0x80 && isBlank(char(c.unicode()));
}

// Bytes without the blanks around them.
QByteArrayView trimmed(QByteArrayView bytes);

// Splits text into lines at CR LF, lone CR or lone LF; a final line break starts no new line.
QStringList splitLines(QStringView text);

// The lines, each followed by CR LF.
QString linesText(const QStringList& lines);

// The text with each of its line breaks, lone CRs and lone LFs among them, as CR LF.
QString crlfText(QStringView text);

// Characters of a text whose line breaks are CR LF, each break counting two.
qsizetype descriptionLength(QStringView text);

// A decimal integer, or a hexadecimal one after "$", "x", "X", "0x" or "0X", with leading
// blanks and an optional sign; false for anything else or a value outside 32 bits.
bool strToInt(QStringView text, qint32* value = nullptr);

// Whether strToInt() refuses the text only for the blanks after its number.
bool numberBeforeBlanks(QStringView text);

} // namespace velmarin
