#pragma once

#include <QByteArray>
#include <QString>

namespace velmarin {

// A file's name as text that keeps every byte of it. Unix names are bytes, mostly UTF-8: bytes
// that are not stand for themselves as U+DC80 to U+DCFF, lone surrogates that no typed or
// decoded text holds, so that no name reads as another's (where Qt's own decoding makes each
// such byte U+FFFD, as a name that holds U+FFFD reads). Windows names are UTF-16 already.
QString fileNameFromBytes(QByteArrayView bytes);
QByteArray fileNameBytes(QStringView name);

} // namespace velmarin
