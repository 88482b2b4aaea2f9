#pragma once

#include <QByteArray>
#include <QString>

namespace velmarin {

// windows-1251 by a table of our own, the same on every platform, as today's pages have always
// been written. Characters the code page lacks become numeric character references ("&#8364;"),
// so a browser still shows them.
QByteArray encodeAnsi(QStringView text);
QString decodeAnsi(QByteArrayView bytes);

} // namespace velmarin
