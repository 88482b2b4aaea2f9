#include "core/converter.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace velmarin {

namespace {

// The name ICU knows the encoding by, where the Encoding Standard's means less.
QByteArray icuName(const PageEncoding& encoding)
{
    const QString name = encoding.name();
    // The standard's EUC-KR is Windows's code page 949, its Big5 takes the Hong Kong additions,
    // and ISO-8859-8-I holds the characters of ISO-8859-8, shown in another order.
    if (name == u"EUC-KR")
        return "windows-949";
    if (name == u"Big5")
        return "Big5-HKSCS";
    if (name == u"ISO-8859-8-I")
        return "ISO-8859-8";
    return name.toLatin1();
}

} // namespace

bool platformConverts(const PageEncoding& encoding)
{
    return encoding.isKnown() && QStringEncoder(icuName(encoding).constData()).isValid();
}

bool platformEncode(QStringView text, const PageEncoding& encoding, QByteArray& bytes)
{
    QStringEncoder encoder(icuName(encoding).constData(), QStringConverter::Flag::Stateless);
    bytes = encoder.encode(text);
    return encoder.isValid() && !encoder.hasError();
}

QString platformDecode(QByteArrayView bytes, const PageEncoding& encoding)
{
    QStringDecoder decoder(icuName(encoding).constData(), QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace velmarin
