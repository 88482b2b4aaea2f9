#include "core/pagesave.h"

#include "core/failure.h"
#include "core/filesystem.h"
#include "core/reasons.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>

namespace velmarin {

namespace {

std::atomic<qint64> inPlaceWriteLimit{-1};

[[noreturn]] void refuse(const QString& shown, const QString& why, const QString& reason = {})
{
    throw WriteFailure(QStringLiteral("Не удаётся записать файл \"%1\": %2").arg(shown, why),
                       reason);
}

[[noreturn]] void refuseNotRegular(const QString& shown)
{
    refuse(shown, QStringLiteral("это не обычный файл"),
           QStringLiteral("Это не обычный файл, а папка или устройство."));
}

[[noreturn]] void refuseFor(const QString& shown, int error, const QString& otherwise,
                            const QString& more = {})
{
    const QString reason = reasonText(error, otherwise);
    refuse(shown, reason, more.isEmpty() ? reason : reason + u'\n' + more);
}

// Sets errno from the system after a call on a file Qt opened by name: on Windows Qt then calls
// the system itself, which leaves errno alone.
void takeSystemError()
{
    errno = lastFileError();
}

// The whole of the bytes, or false with errno saying why.
bool writeAll(QFileDevice& file, QByteArrayView bytes, qint64 limit = -1)
{
    if (limit >= 0 && bytes.size() > limit) {
        file.write(bytes.data(), limit);
        errno = EIO;
        return false;
    }
    errno = 0;
    if (file.write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    if (errno == 0)
        takeSystemError();
    return false;
}

// Replaces the file in one step. False where the new file would not be the same to its users or
// the disk has no room for it: the page is then untouched, to be written in place. Any other
// failure throws.
bool replaceFile(const QString& target, const QString& shown, QByteArrayView bytes, QFile* page)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (page)
            return false;
        takeSystemError();
        refuseFor(shown, errno, file.errorString());
    }
    if (page && !takeOverIdentity(file, *page, target)) {
        file.cancelWriting();
        return false;
    }
    // A short write on a full disk must not reach commit(), which could report success.
    if (!writeAll(file, bytes) || !syncData(file)) {
        const int error = errno;
        const QString text = file.errorString();
        file.cancelWriting();
        if (page && isNoRoom(error))
            return false;
        refuseFor(shown, error, text);
    }
    // Until now the page was shut to other writers.
    if (page && !renamesOverOpenFile())
        page->close();
    if (!file.commit()) {
        takeSystemError();
        refuseFor(shown, errno, file.errorString());
    }
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

// A synced copy of the page's old bytes in the cache folder, named after the page and the
// time; its path.
QString writeBackup(const QString& target, const QString& shown, QByteArrayView old)
{
    const QString folder = backupFolder();
    const QString noBackup = QStringLiteral("Не удаётся создать резервную копию в папке \"%1\".")
                                 .arg(QDir::toNativeSeparators(folder));
    QDir().mkpath(folder);
    const QString stem = folder + u'/' + QFileInfo(target).fileName() + u'.' +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile backup;
    for (int n = 0; !backup.isOpen(); ++n) {
        backup.setFileName(n ? stem + u'-' + QString::number(n) : stem);
        if (!backup.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
            !backup.exists())
            refuseFor(shown, errno, backup.errorString(), noBackup);
    }
    if (!writeAll(backup, old) || !syncData(backup)) {
        const int error = errno;
        const QString text = backup.errorString();
        backup.remove();
        refuseFor(shown, error, text, noBackup);
    }
    syncFolder(folder);
    return backup.fileName();
}

// Some file systems refuse a truncation to the size a file already has.
bool cutTo(QFile& page, qint64 size)
{
    return page.size() == size || page.resize(size);
}

void writeInPlace(QFile& page, const QString& target, const QString& shown, QByteArrayView bytes)
{
    if (!page.seek(0))
        refuseFor(shown, errno, page.errorString());
    errno = 0;
    const QByteArray old = page.readAll();
    if (page.error() != QFileDevice::NoError)
        refuseFor(shown, errno, page.errorString());
    const QString backup = writeBackup(target, shown, old);

    if (const int error = reserveSpace(page, bytes.size())) {
        cutTo(page, old.size());
        QFile::remove(backup);
        refuseFor(shown, error, QString());
    }
    if (!page.seek(0) || !writeAll(page, bytes, inPlaceWriteLimit) || !cutTo(page, bytes.size()) ||
        !syncData(page)) {
        const int error = errno;
        const QString text = page.errorString();
        const bool restored =
            page.seek(0) && writeAll(page, old) && cutTo(page, old.size()) && syncData(page);
        const QString where = QDir::toNativeSeparators(backup);
        refuseFor(shown, error, text,
                  restored ? QStringLiteral("Прежнее содержимое файла восстановлено; "
                                            "его копия сохранена в \"%1\".")
                                 .arg(where)
                           : QStringLiteral("Файл мог остаться записанным не полностью; "
                                            "прежнее содержимое сохранено в \"%1\".")
                                 .arg(where));
    }
    QFile::remove(backup);
}

} // namespace

void saveFileSafely(const QString& path, QByteArrayView bytes)
{
    const QFileInfo link(path);
    const QString target = link.exists() ? link.canonicalFilePath() : link.absoluteFilePath();
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(target);
    if (!info.exists()) {
        replaceFile(target, shown, bytes, nullptr);
        return;
    }
    if (!info.isFile())
        refuseNotRegular(shown);
    if (isWriteProtected(target))
        refuse(shown, QStringLiteral("файл только для чтения"));

    QFile page;
    if (const int error =
            openRegularFile(page, target, QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        switch (error) {
        case ENOENT:
            refuse(shown, QStringLiteral("файл не найден"));
        case EACCES:
        case EPERM:
            refuse(shown, QStringLiteral("файл только для чтения"));
        case EISDIR:
            refuseNotRegular(shown);
        default:
            refuseFor(shown, error, QString());
        }
    }
    if (renameMayKeepFile(page, target) && replaceFile(target, shown, bytes, &page))
        return;
    writeInPlace(page, target, shown, bytes);
}

QString backupFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/backups");
}

void setInPlaceWriteLimit(qint64 bytes)
{
    inPlaceWriteLimit = bytes;
}

} // namespace velmarin
