#pragma once

#include <QByteArray>
#include <QString>

namespace velmarin {

// Pages are windows-1251 text. Characters the code page lacks become numeric character
// references ("&#8364;"), so a browser still shows them.
QByteArray encodeAnsi(QStringView text);
QString decodeAnsi(QByteArrayView bytes);

} // namespace velmarin
