#include "core/pagefile.h"

#include "core/failure.h"
#include "core/filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace velmarin {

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
    if (const int error = openRegularFile(file, path, QIODevice::ReadOnly))
        fail(error == EISDIR ? notRegular
                             : (file.error() != QFileDevice::NoError ? file.errorString()
                                                                     : qt_error_string(error)));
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
