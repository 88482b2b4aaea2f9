#include "core/pagesave.h"

#include "core/failure.h"
#include "core/pagefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <acl/libacl.h>
#include <attr/libattr.h>
#endif
#ifdef Q_OS_WIN
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace velmarin {

namespace {

std::atomic<qint64> inPlaceWriteLimit{-1};

// The system's own texts follow the locale; the common reasons are given in Russian here.
QString reasonText(int error, const QString& otherwise)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("На диске недостаточно места.");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("Превышена дисковая квота.");
#endif
    case EROFS:
        return QStringLiteral("Файловая система доступна только для чтения.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет прав на запись в папку или файл.");
    case EIO:
        return QStringLiteral("Ошибка ввода-вывода: диск или носитель неисправен.");
    case EFBIG:
        return QStringLiteral("Превышен допустимый размер файла.");
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return QStringLiteral("Файл занят другой программой или системой.");
    case ENOENT:
        return QStringLiteral("Файл или папка не найдены.");
    case ENAMETOOLONG:
        return QStringLiteral("Слишком длинное имя файла.");
    default:
        return otherwise.isEmpty() ? qt_error_string(error) : otherwise;
    }
}

bool isNoRoom(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC;
}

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

#ifdef Q_OS_WIN
HANDLE handleOf(const QFileDevice& file)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
}

// The errno that says the same as the last Windows error, for the reasons above.
int lastError()
{
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EIO;
    }
}
#endif

// Sets errno from the system after a call on a file Qt opened by name: on Windows Qt then calls
// the system itself, which leaves errno alone.
void takeSystemError()
{
#ifdef Q_OS_WIN
    errno = lastError();
#endif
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

bool syncData(QFileDevice& file)
{
    if (!file.flush()) {
        takeSystemError();
        return false;
    }
#ifdef Q_OS_UNIX
    return ::fdatasync(file.handle()) == 0;
#else
    if (::FlushFileBuffers(handleOf(file)))
        return true;
    errno = lastError();
    return false;
#endif
}

void syncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#else
    Q_UNUSED(folder);
#endif
}

// The page opened for reading and writing without blocking; errno when it cannot be, EISDIR
// when it is not a regular file.
bool openPage(QFile& page, const QString& target)
{
#ifdef Q_OS_UNIX
    const int fd = openRegularFile(target, O_RDWR);
    if (fd < 0)
        return false;
    return page.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle);
#else
    // Others may go on reading the page, and renaming it as our own replacing does, but not
    // write it meanwhile.
    const HANDLE handle =
        ::CreateFileW(qUtf16Printable(QDir::toNativeSeparators(target)),
                      GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = lastError();
        return false;
    }
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        errno = EISDIR;
        return false;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return false;
    }
    return page.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle);
#endif
}

#ifdef Q_OS_UNIX
// With the effective ids, as the writes will be made; errno says why.
bool mayNotWrite(const QString& path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0;
}
#endif

#ifdef Q_OS_WIN
// Whether the new file has the page's owner. It gets this process's default owner, which for an
// elevated administrator is the Administrators group, not the user.
bool sameOwner(const QFile& page, const QFileDevice& file)
{
    PSID owner = nullptr;
    PSID fresh = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSECURITY_DESCRIPTOR freshDescriptor = nullptr;
    const auto freeDescriptors = qScopeGuard([&] {
        ::LocalFree(descriptor);
        ::LocalFree(freshDescriptor);
    });
    return ::GetSecurityInfo(handleOf(page), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                             nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
           ::GetSecurityInfo(handleOf(file), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &fresh,
                             nullptr, nullptr, nullptr, &freshDescriptor) == ERROR_SUCCESS &&
           ::EqualSid(owner, fresh);
}

// Whether the two access lists hold the same entries in the same order.
bool sameAccessList(const ACL* a, const ACL* b)
{
    return a == b || (a && b && a->AclSize == b->AclSize && std::memcmp(a, b, a->AclSize) == 0);
}

// Gives the new file the page's access list where it differs from the one the new file got from
// its folder. Entries the page inherits, the new file inherits again.
bool copyAccessList(const QFile& page, const QFileDevice& file)
{
    PACL list = nullptr;
    PACL fresh = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSECURITY_DESCRIPTOR freshDescriptor = nullptr;
    const auto freeDescriptors = qScopeGuard([&] {
        ::LocalFree(descriptor);
        ::LocalFree(freshDescriptor);
    });
    if (::GetSecurityInfo(handleOf(page), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS ||
        ::GetSecurityInfo(handleOf(file), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, &fresh, nullptr, &freshDescriptor) != ERROR_SUCCESS)
        return false;
    if (sameAccessList(list, fresh))
        return true;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!::GetSecurityDescriptorControl(descriptor, &control, &revision))
        return false;
    // Set by name: the new file's handle is not open for changing its list.
    const HANDLE handle = handleOf(file);
    const DWORD size = ::GetFinalPathNameByHandleW(handle, nullptr, 0, 0);
    std::wstring name(size, L'\0');
    if (size == 0 || ::GetFinalPathNameByHandleW(handle, name.data(), size, 0) != size - 1)
        return false;
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        (control & SE_DACL_PROTECTED ? PROTECTED_DACL_SECURITY_INFORMATION
                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, what, nullptr, nullptr, list,
                                   nullptr) == ERROR_SUCCESS;
}
#endif

// Whether a new file renamed over the page can be the same file to its users, as far as can be
// told before trying: one name, a folder this process may write, on Unix an owner it may keep,
// on Windows no hidden or system attribute, which the new file would not have.
bool renameMayKeepFile(const QFile& page, const QString& target)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::fstat(page.handle(), &st) != 0 || st.st_nlink != 1)
        return false;
    if (::geteuid() != 0 && ::geteuid() != st.st_uid)
        return false;
    return !mayNotWrite(QFileInfo(target).absolutePath());
#else
    Q_UNUSED(target);
    BY_HANDLE_FILE_INFORMATION file;
    return ::GetFileInformationByHandle(handleOf(page), &file) && file.nNumberOfLinks == 1 &&
           !(file.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
#endif
}

// Gives the new file the page's owner, group, mode, ACL and extended attributes; false
// where any of them does not hold.
bool takeOverIdentity(QSaveFile& file, const QFile& page, const QString& target)
{
#ifdef Q_OS_UNIX
    struct stat st;
    const int fd = file.handle();
    // The owner first: a change of owner clears the set-id bits.
    if (::fstat(page.handle(), &st) != 0 || ::fchown(fd, st.st_uid, st.st_gid) != 0 ||
        ::fchmod(fd, st.st_mode & 07777) != 0)
        return false;
#ifdef Q_OS_LINUX
    const QByteArray name = QFile::encodeName(target);
    if (::perm_copy_fd(name.constData(), page.handle(), name.constData(), fd, nullptr) != 0 ||
        ::attr_copy_fd(name.constData(), page.handle(), name.constData(), fd, nullptr, nullptr) !=
            0)
        return false;
#endif
    // Some file systems, FAT among them, accept a mode they cannot keep.
    struct stat now;
    return ::fstat(fd, &now) == 0 && now.st_uid == st.st_uid && now.st_gid == st.st_gid &&
           (now.st_mode & 07777) == (st.st_mode & 07777);
#else
    const QFileInfo info(target);
    return sameOwner(page, file) &&
           file.setPermissions(
               info.permissions() &
               ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)) &&
           copyAccessList(page, file);
#endif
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
#ifndef Q_OS_UNIX
    // Only Unix renames over a file that is open; until now the page was shut to other writers.
    if (page)
        page->close();
#endif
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

// Reserves room for the new content, so that a full disk shows before the page changes;
// 0 or why not.
int reserveSpace(QFile& page, qint64 size)
{
#ifdef Q_OS_UNIX
    const int error = ::posix_fallocate(page.handle(), 0, size);
    return error == EINVAL || error == EOPNOTSUPP ? 0 : error;
#else
    Q_UNUSED(page);
    Q_UNUSED(size);
    return 0;
#endif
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

bool isWriteProtected(const QString& path)
{
    // Root may write anything, yet a file without any write bit is read-only for everyone.
    const QFileInfo info(path);
    constexpr auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!info.exists())
        return false;
    if (!(info.permissions() & anyWrite))
        return true;
#ifdef Q_OS_UNIX
    // A read-only file system is a reason of its own, not the file's attributes.
    return mayNotWrite(path) && errno != EROFS;
#else
    // The attribute itself, whichever way Qt is told to read permissions.
    const DWORD attributes = ::GetFileAttributesW(qUtf16Printable(QDir::toNativeSeparators(path)));
    return (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) ||
           !info.isWritable();
#endif
}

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
    if (!openPage(page, target)) {
        switch (const int error = errno) {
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
