#include "core/pagesave.h"

#include "core/failure.h"
#include "core/filesystem.h"
#include "core/reasons.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>

namespace velmarin {

namespace {

std::atomic<qint64> inPlaceWriteLimit{-1};
std::atomic<bool> truncationFails{false};
std::function<void()> beforeWriteHook;

// Pages are read, copied and compared in pieces of this size.
constexpr qint64 Piece = 4 << 20;

[[noreturn]] void refuse(const QString& shown, const QString& why, const QString& reason = {})
{
    throw WriteFailure(QStringLiteral("Не удаётся записать файл \"%1\": %2").arg(shown, why),
                       reason);
}

[[noreturn]] void refuseFor(const QString& shown, int error, const QString& more = {})
{
    const QString reason = reasonText(error);
    refuse(shown, reason, more.isEmpty() ? reason : reason + u'\n' + more);
}

[[noreturn]] void refuseChanged(const QString& shown)
{
    refuse(shown, QStringLiteral("его изменила другая программа"),
           QStringLiteral("Страницу изменила другая программа после того, как она была прочитана: "
                          "ничего не записано. Нажмите «Применить» ещё раз, чтобы прочитать "
                          "её новую версию."));
}

[[noreturn]] void failToOpen(const QString& shown, const QString& why)
{
    throw Failure(QStringLiteral("Не удаётся открыть файл \"%1\": %2").arg(shown, why));
}

// The whole of the bytes at the offset, or the errno; written says how far they got.
int writeAll(const fs::Handle& file, QByteArrayView bytes, qint64 offset, qint64& written,
             qint64 limit = -1)
{
    if (limit >= 0 && bytes.size() > limit) {
        const int error = fs::writeAt(file, bytes.data(), limit, offset, written);
        return error ? error : EIO;
    }
    return fs::writeAt(file, bytes.data(), bytes.size(), offset, written);
}

// Copies size bytes from the start of one file to the other, piece by piece.
int copyBytes(const fs::Handle& from, const fs::Handle& to, qint64 size)
{
    QByteArray piece(qMin(size, Piece), Qt::Uninitialized);
    for (qint64 at = 0; at < size;) {
        qint64 read = 0;
        qint64 written = 0;
        if (const int error = fs::readAt(from, piece.data(), qMin(Piece, size - at), at, read))
            return error;
        if (read == 0)
            return EIO;
        if (const int error = fs::writeAt(to, piece.data(), read, at, written))
            return error;
        at += read;
    }
    return 0;
}

} // namespace

struct PageFile::Private
{
    QString shown;
    fs::Entry entry;
    fs::Handle file;
    fs::FileState state;

    void checkUnchanged() const;
    bool replace(QByteArrayView bytes);
    void writeInPlace(QByteArrayView bytes);
};

PageFile::PageFile(const QString& path) : d(std::make_unique<Private>())
{
    d->shown = QDir::toNativeSeparators(path);
    fs::LinkOwner link;
    if (const int error = fs::findFile(path, d->entry, link)) {
        if (error == fs::LinkRefused)
            refuse(d->shown, QStringLiteral("ссылка не принадлежит вам"),
                   untrustedLinkReason(link.link, link.owner));
        failToOpen(d->shown, qt_error_string(error));
    }
    if (const int error = fs::stateOf(d->entry.file, d->state))
        failToOpen(d->shown, qt_error_string(error));
    if (!d->state.regular)
        failToOpen(d->shown, QStringLiteral("это не обычный файл"));
    const int error = d->state.writeProtected
                          ? EACCES
                          : fs::reopen(d->entry.file, fs::Access::ReadWrite, d->file);
    if (error == EACCES || error == EPERM) {
        // Read-only, unless it cannot even be read.
        fs::Handle readable;
        if (const int unreadable = fs::reopen(d->entry.file, fs::Access::Read, readable))
            failToOpen(d->shown, qt_error_string(unreadable));
        refuse(d->shown, QStringLiteral("файл только для чтения"));
    }
    if (error == EROFS || error == ETXTBSY)
        refuseFor(d->shown, error);
    if (error)
        failToOpen(d->shown, qt_error_string(error));
    // Two windows of this program, or any program that locks, never write it at once.
    if (const int error = fs::lockForWriting(d->file))
        refuseFor(d->shown, error);
}

PageFile::~PageFile() = default;

QByteArray PageFile::read(qsizetype room, const std::function<void(QByteArrayView)>& piece)
{
    const auto fail = [this](int error) {
        throw Failure(QStringLiteral("Не удаётся прочитать файл \"%1\": %2")
                          .arg(d->shown, qt_error_string(error)));
    };
    QByteArray buffer(room + d->state.size, Qt::Uninitialized);
    qint64 size = 0;
    while (size < d->state.size) {
        qint64 read = 0;
        char* const at = buffer.data() + room + size;
        if (const int error =
                fs::readAt(d->file, at, qMin(Piece, d->state.size - size), size, read))
            fail(error);
        if (read == 0)
            break;
        if (piece)
            piece(QByteArrayView(at, read));
        size += read;
    }
    buffer.resize(room + size);
    fs::FileState now;
    if (const int error = fs::stateOf(d->file, now))
        fail(error);
    if (!now.sameContent(d->state) || size != now.size)
        refuseChanged(d->shown);
    return buffer;
}

void PageFile::write(QByteArrayView bytes)
{
    if (beforeWriteHook)
        beforeWriteHook();
    if (d->state.links == 1 && d->state.ownerKeepable && !d->state.ownAttributes &&
        d->replace(bytes))
        return;
    d->writeInPlace(bytes);
}

// Nothing is written where the page's name no longer names the file read, or the file changed
// since: another program's save is never lost.
void PageFile::Private::checkUnchanged() const
{
    fs::FileState named;
    const int error = fs::entryState(entry.folder, entry.name, named);
    if (error && error != ENOENT)
        refuseFor(shown, error);
    if (error || !named.sameFile(state))
        refuse(shown, QStringLiteral("его заменила другая программа"),
               QStringLiteral("Другая программа заменила файл, пока он записывался: ничего не "
                              "записано. Нажмите «Применить» ещё раз, чтобы записать новый файл."));
    fs::FileState now;
    if (const int error = fs::stateOf(file, now))
        refuseFor(shown, error);
    if (!now.sameContent(state))
        refuseChanged(shown);
}

// Replaces the page in one step. False where the new file would not be the same to its users or
// the disk has no room for it: the page is then untouched, to be written in place. Any other
// failure throws.
bool PageFile::Private::replace(QByteArrayView bytes)
{
    fs::NewFile fresh;
    if (fs::createTemporary(entry.folder, entry.name, fresh) != 0)
        return false;
    const auto discard = qScopeGuard([&] { fs::discard(entry.folder, fresh); });
    if (fs::takeOverIdentity(file, fresh.file) != 0)
        return false;
    qint64 written = 0;
    int error = writeAll(fresh.file, bytes, 0, written);
    if (!error)
        error = fs::syncData(fresh.file);
    if (isNoRoom(error))
        return false;
    if (error)
        refuseFor(shown, error);
    checkUnchanged();
    if (const int error = fs::replaceEntry(entry.folder, fresh, entry.name, file))
        refuseFor(shown, error);
    fs::syncFolder(entry.folder);
    return true;
}

void PageFile::Private::writeInPlace(QByteArrayView bytes)
{
    // Checked before the backup copy is made, and again once it is, before the first byte.
    checkUnchanged();
    const QString folder = backupFolder();
    const QString noBackup = QStringLiteral("Не удаётся создать резервную копию в папке \"%1\".")
                                 .arg(QDir::toNativeSeparators(folder));
    fs::Handle backups;
    fs::LinkOwner link;
    if (const int error = fs::openFolder(folder, backups, link)) {
        if (error == fs::LinkRefused)
            refuse(shown, QStringLiteral("нет папки для резервной копии"),
                   untrustedLinkReason(link.link, link.owner) + u'\n' + noBackup);
        refuseFor(shown, error, noBackup);
    }
    // Where someone else could take the copy away or put another in its place.
    if (!fs::isPrivateFolder(backups))
        refuse(shown, QStringLiteral("нет надёжной папки для резервной копии"),
               QStringLiteral("Папка резервных копий \"%1\" принадлежит не вам или открыта для "
                              "записи другим пользователям: резервная копия в ней не создаётся, "
                              "и файл не записан.")
                   .arg(QDir::toNativeSeparators(folder)));
    // A synced copy of the old bytes, named after the page and the time.
    const QString stem = entry.name + u'.' +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name;
    fs::Handle backup;
    for (int n = 0; !backup.isOpen(); ++n) {
        name = n ? stem + u'-' + QString::number(n) : stem;
        const int error = fs::createFile(backups, name, true, backup);
        if (error && error != EEXIST)
            refuseFor(shown, error, noBackup);
    }
    int error = copyBytes(file, backup, state.size);
    if (!error)
        error = fs::syncData(backup);
    if (error) {
        fs::removeFile(backups, name);
        refuseFor(shown, error, noBackup);
    }
    fs::syncFolder(backups);
    const QString where = QDir::toNativeSeparators(folder + u'/' + name);
    try {
        checkUnchanged();
    } catch (const WriteFailure&) {
        fs::removeFile(backups, name);
        throw;
    }

    if (const int error = fs::reserveSpace(file, bytes.size())) {
        fs::truncate(file, state.size);
        fs::removeFile(backups, name);
        refuseFor(shown, error);
    }
    qint64 written = 0;
    error = writeAll(file, bytes, 0, written, inPlaceWriteLimit);
    if (!error && truncationFails)
        error = EIO;
    if (!error)
        error = fs::truncate(file, bytes.size());
    if (!error)
        error = fs::syncData(file);
    if (!error) {
        fs::removeFile(backups, name);
        return;
    }
    const bool restored = copyBytes(backup, file, state.size) == 0 &&
                          fs::truncate(file, state.size) == 0 && fs::syncData(file) == 0;
    refuseFor(shown, error,
              restored ? QStringLiteral("Прежнее содержимое файла восстановлено; "
                                        "его копия сохранена в \"%1\".")
                             .arg(where)
                       : QStringLiteral("Файл мог остаться записанным не полностью; "
                                        "прежнее содержимое сохранено в \"%1\".")
                             .arg(where));
}

void saveFileSafely(const QString& path, QByteArrayView bytes)
{
    PageFile(path).write(bytes);
}

QString backupFolder()
{
    // Without a home, Qt's cache location starts with two slashes.
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                           QStringLiteral("/backups"));
}

void setInPlaceWriteLimit(qint64 bytes)
{
    inPlaceWriteLimit = bytes;
}

void setInPlaceTruncationFails(bool fails)
{
    truncationFails = fails;
}

void setBeforeWriteHook(std::function<void()> hook)
{
    beforeWriteHook = std::move(hook);
}

} // namespace velmarin
