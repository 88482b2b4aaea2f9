#include "core/detect.h"

#include <uchardet/uchardet.h>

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

} // namespace

QByteArray detectedLabel(QByteArrayView sample)
{
    const std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), sample.data(), size_t(sample.size())))
        return {};
    uchardet_data_end(detector.get());
    const QByteArray found = QByteArray(uchardet_get_charset(detector.get())).toLower();
    // Its names where the Encoding Standard has other labels, or reads the text as another
    // encoding: browsers read GB2312 text as GBK, and Korean text as EUC-KR, which is
    // Windows's code page 949 (UHC).
    if (found == "uhc")
        return "euc-kr";
    if (found == "gb18030")
        return holdsFourByteGb(sample) ? "gb18030" : "gbk";
    if (found == "mac-cyrillic")
        return "x-mac-cyrillic";
    if (found == "ascii")
        return {};
    return found;
}

} // namespace velmarin
