#include "core/pageindex.h"

#include "core/pagetext.h"

#include <QThread>
#include <QtConcurrentMap>

#include <algorithm>
#include <cstring>

namespace velmarin {

namespace {

// The longest piece laid out at once, in bytes: a few milliseconds of layout.
constexpr qsizetype MaxPiece = 8192;
// How far back from that limit a long line is rather cut after a blank, between two words.
constexpr qsizetype BlankSearch = 256;
// The least of a page indexed on a thread of its own.
constexpr qsizetype PartSize = 1 << 20;
// The least of a page indexed in parts at once: handing parts to the thread pool costs about a
// third of a millisecond, more than one pass over a few megabytes.
constexpr qsizetype PartsFrom = 16 << 20;

// Where the next piece of a long line starts: after a blank near the limit, which no
// character's later bytes are in any encoding written here, else at the start of the character
// at the limit.
const char* cutAfter(const char* from, const char* lineEnd, const PageEncoding& encoding)
{
    const char* const limit = from + MaxPiece;
    for (const char* p = limit; p > limit - BlankSearch; --p) {
        if (p[-1] == ' ')
            return p;
    }
    return from + characterStart(QByteArrayView(from, lineEnd), MaxPiece, encoding);
}

// The pieces of the lines from `from` on, up to `to`: the page's end or the start of a line.
std::vector<qsizetype> pieceStarts(const char* begin, const char* from, const char* to,
                                   const char* end, const PageEncoding& encoding)
{
    std::vector<qsizetype> starts;
    const char* lf = nullptr;
    for (const char* line = from;;) {
        const char* const lineEnd = nextBreak(line, to, lf);
        starts.push_back(line - begin);
        while (lineEnd - line > MaxPiece) {
            line = cutAfter(line, lineEnd, encoding);
            starts.push_back(line - begin);
        }
        if (lineEnd == end)
            break;
        line = lineEnd + (*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n' ? 2 : 1);
        if (line == to && to != end)
            break;
    }
    return starts;
}

} // namespace

IndexedPage indexPage(QByteArray bytes, qsizetype textStart, const PageEncoding& encoding)
{
    struct Part
    {
        const char* from;
        const char* to;
        std::vector<qsizetype> starts;
    };
    // A big page is indexed in parts at once, each from a line's start.
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    const qsizetype count =
        bytes.size() < PartsFrom
            ? 1
            : std::clamp<qsizetype>(bytes.size() / PartSize, 1, QThread::idealThreadCount());
    std::vector<Part> parts{{begin + textStart, end, {}}};
    for (qsizetype k = 1; k < count; ++k) {
        const char* const at = begin + bytes.size() / count * k;
        if (at <= parts.back().from)
            continue;
        const auto* lf = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (!lf || lf + 1 == end)
            break;
        parts.back().to = lf + 1;
        parts.push_back({lf + 1, end, {}});
    }
    const auto index = [&](Part& part) {
        part.starts = pieceStarts(begin, part.from, part.to, end, encoding);
    };
    if (parts.size() == 1)
        index(parts.front()); // here, without the pool's handoff
    else
        QtConcurrent::blockingMap(parts, index);
    std::vector<qsizetype> starts = std::move(parts.front().starts);
    for (size_t i = 1; i < parts.size(); ++i) {
        starts.insert(starts.end(), parts[i].starts.begin(), parts[i].starts.end());
        parts[i].starts = {};
    }
    return {std::move(bytes), std::move(starts)};
}

} // namespace velmarin
