#include "pagefile.h"

#include "failure.h"
#include "text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmarin {

namespace {

// The permission bits as stored; Qt's "User" flags describe this process, not the file.
QFileDevice::Permissions modeBits(const QFileInfo& info)
{
    return info.permissions() &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// The next CR or LF at or after p, or end.
const char* nextBreak(const char* p, const char* end)
{
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* stop = lf ? lf : end;
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(stop - p)));
    return cr ? cr : stop;
}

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
    for (const char* p = lone ? nextBreak(start, end) : end; p < end; p = nextBreak(p, end)) {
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

qsizetype bodyTagPosition(QByteArrayView page)
{
    constexpr qsizetype tagSize = 5;
    qsizetype first = -1;
    for (const char* tag : {"<body", "<BODY", "<Body"}) {
        // Only a match before the earliest one so far matters.
        const QByteArrayView area = first < 0 ? page : page.first(first + tagSize - 1);
        const qsizetype at = area.indexOf(QByteArrayView(tag, tagSize));
        if (at >= 0)
            first = at;
    }
    return first;
}

QByteArray spliceHead(QStringView head, QByteArray page)
{
    // Pages can be large: the tail stays in the page's own buffer where it can.
    const qsizetype body = bodyTagPosition(page);
    if (body > 0)
        page.remove(0, body);
    if (const qsizetype lone = loneBreaks(page))
        page = pairBreaks(page, lone);
    return page.prepend(encodeAnsi(head));
}

QByteArray newPage(QStringView head)
{
    return encodeAnsi(linesText(splitLines(head)));
}

QByteArray readFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Не удаётся открыть файл \"%1\": %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Не удаётся прочитать файл \"%1\": %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

void createEmptyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Failure(QStringLiteral("Не удаётся создать файл \"%1\": %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
}

bool isWriteProtected(const QString& path)
{
    // Root may write anything, yet a file without any write bit is read-only for everyone.
    const QFileInfo info(path);
    constexpr auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return info.exists() && (!(modeBits(info) & anyWrite) || !info.isWritable());
}

void saveFileSafely(const QString& path, QByteArrayView bytes)
{
    const QFileInfo link(path);
    const QString target = link.exists() ? link.canonicalFilePath() : link.absoluteFilePath();
    const QString shown = QDir::toNativeSeparators(path);
    const auto fail = [&shown](const QString& reason) {
        throw WriteFailure(
            QStringLiteral("Не удаётся записать файл \"%1\": %2").arg(shown, reason));
    };

    const QFileInfo info(target);
    if (info.exists() && !info.isFile())
        fail(QStringLiteral("это не обычный файл"));
    if (isWriteProtected(target))
        fail(QStringLiteral("файл только для чтения"));

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    const auto abandon = [&](const QString& reason) {
        file.cancelWriting();
        fail(reason);
    };
    if (info.exists() && !file.setPermissions(modeBits(info)))
        abandon(file.errorString());
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        abandon(file.errorString());
#ifdef Q_OS_UNIX
    // Keep the owner and group where we may; an ordinary user may not give files away.
    if (info.exists())
        (void)::fchown(file.handle(), info.ownerId(), info.groupId());
    if (::fdatasync(file.handle()) != 0)
        abandon(qt_error_string(errno));
#endif
    if (!file.commit())
        fail(file.errorString());
#ifdef Q_OS_UNIX
    const int dir =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
}

} // namespace velmarin
