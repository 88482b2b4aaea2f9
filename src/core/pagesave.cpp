#include "core/pagesave.h"

#include "core/failure.h"
#include "core/faults.h"
#include "core/filesystem.h"
#include "core/journal.h"
#include "core/pagefile.h"
#include "core/reasons.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <limits>
#include <new>

namespace velmarin {

namespace {

// Pages are read, copied and compared in pieces of this size.
constexpr qint64 Piece = 4 << 20;

[[noreturn]] void refuse(const QString& shown, const QString& why, const QString& reason = {})
{
    throw WriteFailure(fileFailure(QStringLiteral("записать"), shown, why), reason);
}

[[noreturn]] void refuseBusy(const QString& shown, const QString& why, const QString& reason)
{
    throw BusyFailure(fileFailure(QStringLiteral("записать"), shown, why), reason);
}

[[noreturn]] void refuseFor(const QString& shown, int error, const QString& more = {})
{
    const QString reason = reasonText(error);
    if (error == EBUSY || error == ETXTBSY)
        refuseBusy(shown, reason, reason);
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
    throw Failure(fileFailure(QStringLiteral("открыть"), shown, why));
}

// The whole of the bytes at the offset, or the errno; written says how far they got.
int writeAll(const fs::Handle& file, QByteArrayView bytes, qint64 offset, qint64& written)
{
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
        if (const int error = writeAll(to, QByteArrayView(piece).first(read), at, written))
            return error;
        at += read;
    }
    return 0;
}

// Whether the two files hold the same size bytes.
bool sameBytes(const fs::Handle& a, const fs::Handle& b, qint64 size)
{
    QByteArray one(qMin(size, Piece), Qt::Uninitialized);
    QByteArray other(one.size(), Qt::Uninitialized);
    for (qint64 at = 0; at < size;) {
        qint64 read = 0;
        qint64 readOther = 0;
        const qint64 want = qMin(Piece, size - at);
        if (fs::readAt(a, one.data(), want, at, read) != 0 ||
            fs::readAt(b, other.data(), read, at, readOther) != 0 || read == 0 ||
            readOther != read ||
            QByteArrayView(one).first(read) != QByteArrayView(other).first(read))
            return false;
        at += read;
    }
    return true;
}

// The program's cache folder, where the user's cache is.
QString cacheFolder()
{
    // Without a home, Qt's cache location starts with two slashes.
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

// A folder of the program's in its cache: the user's cache is reached by the links rule, the
// program's own folders in it by no link, and are for this user alone.
int openProgramFolder(const QString& name, fs::Handle& folder, fs::LinkOwner& link)
{
    const QString cache = cacheFolder();
    fs::Handle userCache;
    fs::Handle programCache;
    if (const int error = fs::openFolder(QFileInfo(cache).path(), userCache, link))
        return error;
    if (const int error = fs::openOwnFolder(userCache, QFileInfo(cache).fileName(), programCache))
        return error;
    return fs::openOwnFolder(programCache, name, folder);
}

// Two windows of this program never write a page at once. The lock is not the page's own, which
// anyone who may read it could hold for ever, but one in a folder of this user's alone.
struct WindowLock
{
    fs::Handle folder;
    QString name;
    fs::Handle file;

    ~WindowLock() { fs::unlockAmongWindows(folder, name, file); }

    // EBUSY while another window holds it. Without its folder the page goes unlocked: every
    // write still checks that it is unchanged.
    int take(const fs::FileState& page)
    {
        fs::LinkOwner link;
        if (openProgramFolder(QStringLiteral("locks"), folder, link) != 0)
            return 0;
        name = QString::number(page.device, 16) + u'-' + QString::number(page.inode, 16);
        return fs::lockAmongWindows(folder, name, file);
    }
};

// The copy of a page's old bytes while it is written in place, and its record.
struct Backup
{
    fs::Handle folder;
    QString name;
    fs::Handle file;
    QString shown;

    QString recordName() const { return JournalRecord::recordName(name); }
    // The copy goes first: a record without its copy is of a page found whole.
    void remove()
    {
        fs::removeFile(folder, name);
        fs::removeFile(folder, recordName());
    }
};

// A short mark of the folder a page is in, so that the copies of two pages of one name in two
// folders are told apart.
QString folderMark(const QString& fullPath)
{
    const QByteArray folder = QFileInfo(fullPath).path().toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(8));
}

// Writes the whole record into a new file of the folder and syncs it.
int writeRecord(const fs::Handle& folder, const QString& name, const JournalRecord& record)
{
    fs::Handle file;
    if (const int error = fs::createFile(folder, name, true, file))
        return error;
    const QByteArray text = record.encoded();
    qint64 written = 0;
    int error = fs::writeAt(file, text.constData(), text.size(), 0, written);
    if (!error)
        error = fs::sync(file);
    if (error)
        fs::removeFile(folder, name);
    return error;
}

} // namespace

struct PageFile::Private
{
    QString shown;
    QString fullPath;
    fs::Entry entry;
    fs::Handle file;
    fs::FileState state;
    WindowLock lock;

    void checkUnchanged() const;
    bool replace(QByteArrayView bytes, QString& caution);
    Backup makeBackup(QByteArrayView bytes) const;
    int cutTo(qint64 size) const;
    void writeInPlace(QByteArrayView bytes);
    QString restore(const Backup& backup, qint64 written) const;
};

PageFile::PageFile(const QString& path) : d(std::make_unique<Private>())
{
    d->shown = QDir::toNativeSeparators(path);
    d->fullPath = QFileInfo(path).absoluteFilePath();
    fs::LinkOwner link;
    if (const int error = fs::findFile(path, d->entry, link)) {
        if (error == fs::LinkRefused)
            refuse(d->shown, QStringLiteral("программа не переходит по ссылке"),
                   untrustedLinkReason(link.link, link.owner));
        failToOpen(d->shown,
                   error == fs::NameUnclear ? unclearNameReason() : qt_error_string(error));
    }
    if (const int error = fs::stateOf(d->entry.file, d->state))
        failToOpen(d->shown, qt_error_string(error));
    if (!d->state.regular)
        failToOpen(d->shown, QStringLiteral("это не обычный файл"));
    // Before the page is opened for writing, which on Windows another window's open would refuse
    // without saying why.
    if (d->lock.take(d->state) == EBUSY)
        refuseBusy(d->shown, QStringLiteral("его записывает другое окно программы"),
                   QStringLiteral("Файл \"%1\" занят: его сейчас записывает другое окно этой "
                                  "программы. Дождитесь конца записи и нажмите «Применить» ещё "
                                  "раз.")
                       .arg(d->shown));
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
    if (error == EROFS || error == ETXTBSY || error == EBUSY)
        refuseFor(d->shown, error);
    if (error)
        failToOpen(d->shown, qt_error_string(error));
}

PageFile::~PageFile() = default;

QByteArray PageFile::read(qsizetype room, const std::function<void(QByteArrayView)>& piece)
{
    const auto fail = [this](int error) {
        throw Failure(fileFailure(QStringLiteral("прочитать"), d->shown, qt_error_string(error)));
    };
    // Refused before anything is written or reserved on the disk.
    const qint64 available = fs::availableMemory();
    const auto tooBig = [&] {
        const QLocale russian(QLocale::Russian);
        throw Failure(
            QStringLiteral("Страница \"%1\" слишком велика для программы: её размер — "
                           "%2 байт, а памяти доступно %3 байт. Ничего не записано.")
                .arg(d->shown, russian.toString(d->state.size), russian.toString(available)));
    };
    if (d->state.size > available - room ||
        d->state.size > std::numeric_limits<qsizetype>::max() - room)
        tooBig();
    QByteArray buffer;
    try {
        buffer = QByteArray(room + d->state.size, Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        tooBig();
    }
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

void PageFile::requireMade(const MadeFile& made) const
{
    if (d->state.device != made.device || d->state.inode != made.inode || d->state.size != 0 ||
        d->state.modified != made.modified)
        refuse(d->shown, QStringLiteral("на место созданного файла другая программа положила "
                                        "свою страницу; ничего не записано"));
}

QString PageFile::write(QByteArrayView bytes)
{
    fs::reach(fs::Moment::WriteBegins);
    fs::removeLeftTemporaries(d->entry.folder, d->entry.name, d->state);
    QString caution;
    if (!(d->state.links == 1 && d->state.ownerKeepable && !d->state.ownAttributes &&
          d->replace(bytes, caution)))
        d->writeInPlace(bytes);
    // What was left by an earlier write cut short is never put back over this one.
    forgetLeftCopies(d->state.device, d->state.inode);
    return caution;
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
    if (const int nowError = fs::stateOf(file, now))
        refuseFor(shown, nowError);
    if (!now.sameContent(state))
        refuseChanged(shown);
}

// Replaces the page in one step. False where the new file would not be the same to its users or
// the disk has no room for it: the page is then untouched, to be written in place. Any other
// failure throws.
bool PageFile::Private::replace(QByteArrayView bytes, QString& caution)
{
    fs::NewFile fresh;
    if (fs::createTemporary(entry.folder, fresh) != 0)
        return false;
    const auto discard = qScopeGuard([&] { fs::discard(entry.folder, fresh); });
    if (fs::takeOverIdentity(file, fresh.file) != 0)
        return false;
    // Told from anyone's file of a like name, should a crash leave it before the rename.
    fs::markTemporary(fresh.file, state);
    qint64 written = 0;
    int error = writeAll(fresh.file, bytes, 0, written);
    // Its owner, mode and access list were set: they are synced too.
    if (!error)
        error = fs::sync(fresh.file);
    if (isNoRoom(error))
        return false;
    if (error)
        refuseFor(shown, error);
    checkUnchanged();
    if (const int replaceError = fs::replaceEntry(entry, fresh, file))
        refuseFor(shown, replaceError);
    fs::unmarkTemporary(fresh.file);
    // A folder one may search but not read cannot be opened to be synced.
    if (const int syncError = fs::syncFolder(entry.folder))
        caution =
            QStringLiteral("Файл \"%1\" записан, но система не подтвердила, что папка с ним "
                           "сохранена на диске: при внезапном отключении питания на его "
                           "месте может снова оказаться прежний файл. %2")
                .arg(shown, syncError == EACCES ? QStringLiteral("Папку нельзя открыть для чтения.")
                                                : reasonText(syncError));
    return true;
}

// A synced copy of the page's old bytes in the backup folder, named after the page, its folder
// and the time, and its synced record of what is about to be written.
Backup PageFile::Private::makeBackup(QByteArrayView bytes) const
{
    Backup backup;
    const QString folder = backupFolder();
    const QString noBackup = QStringLiteral("Не удаётся создать резервную копию в папке \"%1\".")
                                 .arg(QDir::toNativeSeparators(folder));
    fs::LinkOwner link;
    if (const int error = openProgramFolder(QStringLiteral("backups"), backup.folder, link)) {
        if (error == fs::LinkRefused)
            refuse(shown, QStringLiteral("нет папки для резервной копии"),
                   untrustedLinkReason(link.link, link.owner) + u'\n' + noBackup);
        refuseFor(shown, error, noBackup);
    }
    // Where someone else could take the copy away or put another in its place.
    if (!fs::isPrivateFolder(backup.folder))
        refuse(shown, QStringLiteral("нет надёжной папки для резервной копии"),
               QStringLiteral("Папка резервных копий \"%1\" принадлежит не вам или открыта для "
                              "записи другим пользователям: резервная копия в ней не создаётся, "
                              "и файл не записан.")
                   .arg(QDir::toNativeSeparators(folder)));
    // A name taken, by a copy kept from a failed write within the same second, is passed over. The
    // page's name is cut so that the copy's, and its record's, fit wherever the page's does.
    constexpr qsizetype Kept = 64;
    const qsizetype kept =
        entry.name.size() > Kept && entry.name.at(Kept - 1).isHighSurrogate() ? Kept - 1 : Kept;
    // Bytes of it that are not text become "_", so that the copy is found by its name as listed.
    QString name = entry.name.left(kept);
    for (QChar& c : name)
        if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
            c = u'_';
    const QDateTime now = QDateTime::currentDateTime();
    const QString stem =
        name + u'.' + folderMark(fullPath) + u'.' + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 0; !backup.file.isOpen(); ++n) {
        backup.name = n ? stem + u'-' + QString::number(n) : stem;
        fs::FileState taken;
        // Nor is one whose record is left without it.
        if (fs::entryState(backup.folder, backup.recordName(), taken) == 0)
            continue;
        const int error = fs::createFile(backup.folder, backup.name, true, backup.file);
        if (error && error != EEXIST)
            refuseFor(shown, error, noBackup);
    }
    int error = copyBytes(file, backup.file, state.size);
    if (!error)
        error = fs::sync(backup.file);
    JournalRecord record;
    record.page = fullPath;
    record.device = state.device;
    record.inode = state.inode;
    record.oldSize = state.size;
    record.oldModified = state.modified;
    record.newSize = bytes.size();
    record.newHash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    record.started = now;
    if (!error)
        error = writeRecord(backup.folder, backup.recordName(), record);
    // The page is not touched before its copy and record would outlast a power cut.
    if (!error)
        error = fs::syncFolder(backup.folder);
    if (error) {
        backup.remove();
        refuseFor(shown, error, noBackup);
    }
    backup.shown = QDir::toNativeSeparators(folder + u'/' + backup.name);
    return backup;
}

int PageFile::Private::cutTo(qint64 size) const
{
    fs::FileState now;
    // Some file systems refuse a truncation to the size a file already has.
    if (fs::stateOf(file, now) == 0 && now.size == size)
        return 0;
    return fs::truncate(file, size);
}

void PageFile::Private::writeInPlace(QByteArrayView bytes)
{
    if (fs::mayBeForeignLink(entry.folder, file))
        refuse(shown, QStringLiteral("у файла есть другие имена"), foreignLinkReason());
    // Checked before the backup copy is made, and again once it is, before the first byte.
    checkUnchanged();
    Backup backup = makeBackup(bytes);
    try {
        checkUnchanged();
    } catch (const WriteFailure&) {
        backup.remove();
        throw;
    }
    if (const int error = fs::reserveSpace(file, bytes.size())) {
        cutTo(state.size);
        backup.remove();
        refuseFor(shown, error);
    }
    qint64 written = 0;
    int error = writeAll(file, bytes, 0, written);
    if (!error)
        error = cutTo(bytes.size());
    if (!error)
        error = fs::syncData(file);
    if (!error) {
        backup.remove();
        return;
    }
    refuseFor(shown, error, restore(backup, written));
}

// Puts the old bytes back after a failed write and says how that went. Only the bytes the new
// ones reached are written back, so that a disk failing from some byte on needs no write past
// it; each step is tried whatever became of the others.
QString PageFile::Private::restore(const Backup& backup, qint64 written) const
{
    const bool wroteBack = copyBytes(backup.file, file, qMin(written, state.size)) == 0;
    const bool cut = cutTo(state.size) == 0;
    const bool synced = fs::syncData(file) == 0;
    fs::FileState now;
    if (wroteBack && cut && synced && fs::stateOf(file, now) == 0 && now.size == state.size &&
        sameBytes(file, backup.file, state.size)) {
        // The page needs nothing more at the next start; the copy stays, as the message says.
        fs::removeFile(backup.folder, backup.recordName());
        return QStringLiteral("Прежнее содержимое файла восстановлено; его копия сохранена в "
                              "\"%1\".")
            .arg(backup.shown);
    }
    if (wroteBack && synced && !cut)
        return QStringLiteral("Прежнее содержимое файла записано обратно, но вернуть файлу "
                              "прежний размер не удалось: в его конце могли остаться лишние байты. "
                              "Копия прежнего содержимого сохранена в \"%1\".")
            .arg(backup.shown);
    return QStringLiteral("Файл мог остаться записанным не полностью; прежнее содержимое "
                          "сохранено в \"%1\".")
        .arg(backup.shown);
}

void restoreLeftCopy(const LeftCopy& left)
{
    const QString shown = QDir::toNativeSeparators(left.record.page);
    const QString kept = QStringLiteral("Копия прежнего содержимого оставлена в \"%1\".")
                             .arg(QDir::toNativeSeparators(left.copy));
    const auto fail = [&](int error) { refuseFor(shown, error, kept); };
    fs::LinkOwner link;
    fs::Entry page;
    if (const int error = fs::findFile(left.record.page, page, link))
        fail(error == fs::LinkRefused ? EACCES : error);
    fs::FileState state;
    if (const int error = fs::stateOf(page.file, state))
        fail(error);
    if (state.device != left.record.device || state.inode != left.record.inode)
        refuse(shown, QStringLiteral("его заменила другая программа"), kept);
    fs::Handle file;
    if (const int error = fs::reopen(page.file, fs::Access::ReadWrite, file))
        fail(error);
    WindowLock lock;
    if (const int error = lock.take(state))
        fail(error);
    fs::Entry copy;
    fs::Handle copyFile;
    fs::FileState copyState;
    if (const int error = fs::findFile(left.copy, copy, link))
        fail(error == fs::LinkRefused ? EACCES : error);
    if (const int error = fs::reopen(copy.file, fs::Access::Read, copyFile))
        fail(error);
    if (fs::stateOf(copyFile, copyState) != 0 || copyState.size != left.record.oldSize)
        fail(EIO);
    const qint64 size = left.record.oldSize;
    int error = copyBytes(copyFile, file, size);
    if (!error && fs::stateOf(file, state) == 0 && state.size != size)
        error = fs::truncate(file, size);
    if (!error)
        error = fs::syncData(file);
    if (!error && !sameBytes(file, copyFile, size))
        error = EIO;
    if (error)
        fail(error);
    fs::removeFile(copy.folder, copy.name);
    fs::removeFile(copy.folder, JournalRecord::recordName(copy.name));
}

QString saveFileSafely(const QString& path, QByteArrayView bytes)
{
    return PageFile(path).write(bytes);
}

QString backupFolder()
{
    return cacheFolder() + QStringLiteral("/backups");
}

} // namespace velmarin
