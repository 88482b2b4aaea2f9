#include "core/filesystem.h"

#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <acl/libacl.h>
#include <attr/libattr.h>
#endif

namespace velmarin {

namespace {

// With the effective ids, as the writes will be made; errno says why.
bool mayNotWrite(const QString& path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0;
}

} // namespace

int lastFileError()
{
    return errno;
}

int openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
    const int flags =
        mode & QIODevice::WriteOnly ? (mode & QIODevice::ReadOnly ? O_RDWR : O_WRONLY) : O_RDONLY;
    const int fd =
        ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return EIO;
    }
    return 0;
}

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
    // A read-only file system is a reason of its own, not the file's attributes.
    return mayNotWrite(path) && errno != EROFS;
}

bool syncData(QFileDevice& file)
{
    return file.flush() && ::fdatasync(file.handle()) == 0;
}

void syncFolder(const QString& folder)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool renameMayKeepFile(const QFile& page, const QString& target)
{
    // One name, a folder this process may write, an owner it may keep.
    struct stat st;
    if (::fstat(page.handle(), &st) != 0 || st.st_nlink != 1)
        return false;
    if (::geteuid() != 0 && ::geteuid() != st.st_uid)
        return false;
    return !mayNotWrite(QFileInfo(target).absolutePath());
}

bool takeOverIdentity(QFileDevice& file, const QFile& page, const QString& target)
{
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
#else
    Q_UNUSED(target);
#endif
    // Some file systems, FAT among them, accept a mode they cannot keep.
    struct stat now;
    return ::fstat(fd, &now) == 0 && now.st_uid == st.st_uid && now.st_gid == st.st_gid &&
           (now.st_mode & 07777) == (st.st_mode & 07777);
}

bool renamesOverOpenFile()
{
    return true;
}

int reserveSpace(QFile& page, qint64 size)
{
    const int error = ::posix_fallocate(page.handle(), 0, size);
    return error == EINVAL || error == EOPNOTSUPP ? 0 : error;
}

} // namespace velmarin
