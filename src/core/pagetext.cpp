#include "core/pagetext.h"

#include "core/htmlscan.h"
#include "core/text.h"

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

// The bytes with their lone CRs and LFs made into pairs, given how many there are.
QByteArray pairBreaks(QByteArrayView bytes, qsizetype lone)
{
    QByteArray out;
    out.reserve(bytes.size() + lone);
    const char* const end = bytes.data() + bytes.size();
    const char* start = bytes.data();
    const char* lf = nullptr;
    for (const char* p = lone ? nextBreak(start, end, lf) : end; p < end;
         p = nextBreak(p, end, lf)) {
        if (*p == '\r' && p + 1 < end && p[1] == '\n') {
            p += 2;
            continue;
        }
        out.append(start, p - start);
        out.append("\r\n", 2);
        start = ++p;
    }
    out.append(start, end - start);
    return out;
}

} // namespace

QByteArray crlfLineBreaks(QByteArrayView bytes)
{
    return pairBreaks(bytes, loneBreaks(bytes));
}

QByteArray spliceHead(QStringView head, QByteArray page, PageEncoding encoding)
{
    // Pages can be large: the tail stays in the page's own buffer where it can.
    const QByteArrayView bom = utf8ByteOrderMark(page);
    const qsizetype body = bodyTagPosition(page);
    const qsizetype cut = body > 0 ? body : bom.size();
    const QByteArray front = bom.toByteArray() + encodeText(head, encoding);
    if (cut > 0)
        page.remove(0, cut);
    if (const qsizetype lone = loneBreaks(page))
        page = pairBreaks(page, lone);
    return page.prepend(front);
}

QByteArray newPage(QStringView head, PageEncoding encoding)
{
    return encodeText(linesText(splitLines(head)), encoding);
}

} // namespace velmarin
