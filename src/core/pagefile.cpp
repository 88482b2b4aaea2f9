#include "pagefile.h"

#include "failure.h"
#include "text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <array>
#include <unordered_map>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmarin {

namespace {

constexpr auto CodePage = "windows-1251";

// The code page's 256 characters, decoded once; the encoder's error state is sticky,
// so unencodable characters are found through this table instead.
const std::unordered_map<char32_t, char>& ansiBytes()
{
    static const auto table = [] {
        std::unordered_map<char32_t, char> map;
        std::array<char, 256> all;
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QStringDecoder decode(CodePage);
        const QString chars = decode(QByteArrayView(all.data(), all.size()));
        Q_ASSERT(chars.size() == 256);
        for (int i = 0; i < 256; ++i)
            map.emplace(chars[i].unicode(), char(i));
        return map;
    }();
    return table;
}

// The permission bits as stored; Qt's "User" flags describe this process, not the file.
QFileDevice::Permissions modeBits(const QFileInfo& info)
{
    return info.permissions()
           & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

} // namespace

QByteArray encodeAnsi(QStringView text)
{
    const auto& table = ansiBytes();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const auto found = table.find(c);
        if (found != table.end())
            bytes += found->second;
        else
            bytes += "&#" + QByteArray::number(quint32(c)) + ';';
    }
    return bytes;
}

QString decodeAnsi(QByteArrayView bytes)
{
    QStringDecoder decode(CodePage);
    return decode(bytes);
}

QByteArray crlfLineBreaks(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 32);
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
            continue;
        }
        out.append(bytes.sliced(start, i - start));
        out.append("\r\n", 2);
        start = i + 1;
    }
    out.append(bytes.sliced(start));
    return out;
}

qsizetype bodyTagPosition(QByteArrayView page)
{
    qsizetype first = -1;
    for (const char* tag : {"<body", "<BODY", "<Body"}) {
        const qsizetype at = page.indexOf(QByteArrayView(tag));
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    return first;
}

QByteArray spliceHead(QStringView head, QByteArrayView page)
{
    const qsizetype body = bodyTagPosition(page);
    return encodeAnsi(head) + crlfLineBreaks(body < 0 ? page : page.sliced(body));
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
        throw WriteFailure(QStringLiteral("Не удаётся записать файл \"%1\": %2").arg(shown, reason));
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
    if (info.exists()) {
        // Keep the owner and group where we may; an ordinary user may not give files away.
        struct stat old;
        if (::stat(QFile::encodeName(target).constData(), &old) == 0)
            (void)::fchown(file.handle(), old.st_uid, old.st_gid);
    }
    if (::fdatasync(file.handle()) != 0)
        abandon(qt_error_string(errno));
#endif
    if (!file.commit())
        fail(file.errorString());
#ifdef Q_OS_UNIX
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
}

} // namespace velmarin
