#include "pagefile.h"

#include "failure.h"
#include "text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifdef Q_OS_UNIX
int openRegularFile(const QString& path, int flags)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}
#endif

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

void openToRead(QFile& file, const QString& path)
{
    const auto fail = [&path](const QString& reason) {
        throw Failure(QStringLiteral("Не удаётся открыть файл \"%1\": %2")
                          .arg(QDir::toNativeSeparators(path), reason));
    };
    const QString notRegular = QStringLiteral("это не обычный файл");
    // A FIFO or a device would block the open or the read.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        fail(notRegular);
#ifdef Q_OS_UNIX
    const int fd = openRegularFile(path, O_RDONLY);
    if (fd < 0)
        fail(errno == EISDIR ? notRegular : qt_error_string(errno));
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(file.errorString());
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(file.errorString());
#endif
}

QByteArray readFileBytes(const QString& path)
{
    QFile file;
    openToRead(file, path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Не удаётся прочитать файл \"%1\": %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

void createEmptyFile(const QString& path)
{
    // Opening a FIFO for writing would wait for a reader.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw Failure(QStringLiteral("Не удаётся создать файл \"%1\": это не обычный файл")
                          .arg(QDir::toNativeSeparators(path)));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Failure(QStringLiteral("Не удаётся создать файл \"%1\": %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace velmarin
