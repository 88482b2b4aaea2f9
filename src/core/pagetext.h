#pragma once

#include "core/pageencoding.h"

#include <QByteArray>
#include <QString>

namespace velmarin {

// The next CR or LF at or after p, or end. lf keeps the next LF found (start with nullptr), so
// that a page of bare CRs is not searched to its end for an LF once for every line.
const char* nextBreak(const char* p, const char* end, const char*& lf);

// An existing page with everything before its body tag replaced by the head's bytes; a byte order
// mark stays in front. The tail keeps its bytes, its line breaks paired. The page is read into the
// buffer from `start` on, the bytes before it room for the head: where the new head and the paired
// breaks fit in that room and the old head, the page is spliced where it lies, else the buffer
// grows at its end once. Either way the page is never held twice.
QByteArray spliceEncodedHead(QByteArrayView head, QByteArray buffer, qsizetype start = 0);

} // namespace velmarin
