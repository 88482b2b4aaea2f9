#include "core/pagefile.h"

#include "core/failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmarin {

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
