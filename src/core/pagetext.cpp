#include "core/pagetext.h"

#include "core/htmlscan.h"

#include <cstring>

namespace velmarin {

const char* nextBreak(const char* p, const char* end, const char*& lf)
{
    if (!lf || lf < p) {
        lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf)
            lf = end;
    }
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(lf - p)));
    return cr ? cr : lf;
}

namespace {

// How many bytes pairing the breaks adds: one for each lone CR or LF.
qsizetype loneBreaks(QByteArrayView bytes)
{
    // memchr hops from line to line; lone CRs are CRs less those of CR LF pairs.
    if (bytes.isEmpty())
        return 0;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    qsizetype loneLf = 0;
    qsizetype pairs = 0;
    qsizetype cr = 0;
    for (const char* p = begin;
         (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p) {
        if (p > begin && p[-1] == '\r')
            ++pairs;
        else
            ++loneLf;
    }
    for (const char* p = begin;
         (p = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)))); ++p)
        ++cr;
    return loneLf + cr - pairs;
}

// Copies the bytes to `to` with their lone CRs and LFs made into pairs. `to` may lie in the same
// buffer before `from`, by at least as many bytes as there are lone breaks: each piece is then
// moved only over bytes already read.
void pairBreaks(const char* from, qsizetype size, char* to)
{
    const char* const end = from + size;
    const char* start = from;
    const char* lf = nullptr;
    for (const char* p = nextBreak(start, end, lf); p < end; p = nextBreak(p, end, lf)) {
        if (*p == '\r' && p + 1 < end && p[1] == '\n') {
            p += 2;
            continue;
        }
        std::memmove(to, start, size_t(p - start));
        to += p - start;
        *to++ = '\r';
        *to++ = '\n';
        start = ++p;
    }
    std::memmove(to, start, size_t(end - start));
}

} // namespace

QByteArray spliceEncodedHead(QByteArrayView head, QByteArray buffer, qsizetype start)
{
    const QByteArrayView page = QByteArrayView(buffer).sliced(start);
    const QByteArray bom = utf8ByteOrderMark(page).toByteArray();
    const qsizetype body = bodyTagPosition(page);
    const qsizetype cut = body > 0 ? body : bom.size();
    const qsizetype tailSize = page.size() - cut;
    const qsizetype lone = loneBreaks(page.sliced(cut));
    const qsizetype front = bom.size() + head.size();
    qsizetype tail = start + cut;
    if (tail < front + lone) {
        // Too little room in front: the tail moves back into room made at the end, which for a
        // big buffer the system maps anew rather than copies.
        const qsizetype moved = front + lone;
        buffer.reserve(moved + tailSize);
        buffer.resize(moved + tailSize);
        std::memmove(buffer.data() + moved, buffer.constData() + tail, size_t(tailSize));
        tail = moved;
    }
    char* const data = buffer.data();
    const qsizetype at = tail - lone;
    if (lone)
        pairBreaks(data + tail, tailSize, data + at);
    std::memcpy(data + at - front, bom.constData(), size_t(bom.size()));
    std::memcpy(data + at - front + bom.size(), head.data(), size_t(head.size()));
    // Dropping bytes at the front moves no byte.
    buffer.remove(0, at - front);
    return buffer;
}

} // namespace velmarin
