#include "core/detect.h"

#include "core/codepage.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <memory>

namespace velmarin {

namespace {

// A four-byte sequence of gb18030, which GBK lacks.
bool holdsFourByteGb(QByteArrayView text)
{
    for (qsizetype i = 0; i + 3 < text.size(); ++i) {
        const uchar lead = uchar(text[i]);
        if (lead < 0x81 || lead == 0xFF)
            continue;
        const uchar second = uchar(text[i + 1]);
        if (second >= 0x30 && second <= 0x39)
            return true;
        ++i; // a two-byte character
    }
    return false;
}

// A byte of KOI8-U's Ukrainian and Belarusian letters, where KOI8-R has box-drawing ones.
bool holdsKoi8uLetter(QByteArrayView text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        return QByteArrayView("\xA4\xA6\xA7\xAD\xAE\xB4\xB6\xB7\xBD\xBE").contains(c);
    });
}

bool isLatinLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether text reads as Cyrillic words in windows-1251: every byte beyond ASCII assigned there,
// and none of its letters next to a Latin one, as the accented letters of Latin words are.
bool readsAsCyrillicWords(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (uchar(text[i]) < 0x80)
            continue;
        const QChar c = decodeAnsi(text.sliced(i, 1)).front();
        if (c == QChar(0x98))
            return false;
        if (c.isLetter() && ((i > 0 && isLatinLetter(text[i - 1])) ||
                             (i + 1 < text.size() && isLatinLetter(text[i + 1]))))
            return false;
    }
    return true;
}

// The letters beyond ASCII from which the detector tells apart the encodings of a language, in
// hundreds of samples of Russian text in four encodings; with fewer it named others for a few
// words of windows-1251 ("Цена: 100 руб." x-mac-cyrillic, "Всё о нас" windows-1252).
constexpr qsizetype FewWords = 32;
// A letter or two tell no encoding.
constexpr qsizetype LeastToTell = 4;

} // namespace

QByteArray detectedLabel(QByteArrayView sample)
{
    const auto beyondAscii =
        std::count_if(sample.begin(), sample.end(), [](char c) { return uchar(c) >= 0x80; });
    if (beyondAscii < LeastToTell)
        return {};
    const std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), sample.data(), size_t(sample.size())))
        return {};
    uchardet_data_end(detector.get());
    // A few words that read as Cyrillic in windows-1251 are not told apart from it.
    if (beyondAscii < FewWords && readsAsCyrillicWords(sample))
        return {};
    const QByteArray found = QByteArray(uchardet_get_charset(detector.get())).toLower();
    // Its names where the Encoding Standard has other labels, or reads the text as another
    // encoding: browsers read GB2312 text as GBK, and Korean text as EUC-KR, which is
    // Windows's code page 949 (UHC). It takes KOI8-U for KOI8-R, which lacks its letters.
    if (found == "uhc")
        return "euc-kr";
    if (found == "gb18030")
        return holdsFourByteGb(sample) ? "gb18030" : "gbk";
    if (found == "koi8-r" && holdsKoi8uLetter(sample))
        return "koi8-u";
    if (found == "mac-cyrillic")
        return "x-mac-cyrillic";
    if (found == "ascii")
        return {};
    return found;
}

} // namespace velmarin
