#include "core/filesystem.h"

#include "core/faults.h"
#include "core/filename.h"

#include <QStringList>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/xattr.h>
#endif

namespace velmarin::fs {

namespace {

// As the kernel gives up on a path.
constexpr int MaxLinks = 40;

int fd(const Handle& handle)
{
    return int(handle.native());
}

// The path of a descriptor in /proc: opening it opens that very file, not what its name is now.
QByteArray procPath(const Handle& handle)
{
    return "/proc/self/fd/" + QByteArray::number(fd(handle));
}

QByteArray nameOf(const QString& name)
{
    return fileNameBytes(name);
}

int openPath(int folder, const QByteArray& name, int flags, Handle& handle)
{
    // O_CLOEXEC keeps the descriptor out of programs this process starts.
    const int opened = ::openat(folder, name.constData(), flags | O_CLOEXEC);
    if (opened < 0)
        return errno;
    handle = Handle(opened);
    return 0;
}

QString userName(uid_t uid)
{
    passwd entry;
    passwd* user = nullptr;
    // Holds the strings that entry points to. A user who is unknown, or whose record does not fit,
    // is shown by number.
    char names[4096];
    // Pages are written away from the window's thread.
    return ::getpwuid_r(uid, &entry, names, sizeof names, &user) == 0 && user
               ? QString::fromLocal8Bit(user->pw_name)
               : QString::number(uid);
}

// Any other user's link is followed only where it leads to his own file (checked once reached),
// even in a folder of his, whose owner the kernel trusts in a sticky one: he may own the folder
// and link to what he may not change.
bool mayFollow(const struct stat& link)
{
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

QString linkTarget(const Handle& link)
{
    QByteArray target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t size = ::readlinkat(fd(link), "", target.data(), size_t(target.size()));
        if (size < 0)
            return {};
        if (size < target.size())
            return fileNameFromBytes(target.first(size));
        target.resize(target.size() * 2);
    }
}

// The bytes of the name in the folder. A name holding U+FFFD may be typed, or read by Qt, from one
// whose bytes are not all text: it is the one entry of the folder that Qt reads so, the name
// itself where none does, and NameUnclear where several do.
int exactName(const Handle& folder, const QString& name, QByteArray& bytes)
{
    bytes = nameOf(name);
    if (!name.contains(QChar::ReplacementCharacter))
        return 0;
    // A folder that cannot be listed is searched by the name alone.
    const int listed = ::openat(fd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return 0;
    }
    int found = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray candidate(entry->d_name);
        if (QFile::decodeName(candidate) == name && found++ == 0)
            bytes = candidate;
    }
    ::closedir(entries);
    return found > 1 ? NameUnclear : 0;
}

// The names of a path, without the empty ones and ".".
QStringList namesOf(const QString& path)
{
    // A ".." stays in the list and is opened like other names, so it means the parent of the
    // folder really reached. With a link "a" to "/x/y", the path "a/../b" leads to "/x/b".
    QStringList names = path.split(u'/', Qt::SkipEmptyParts);
    names.removeAll(QStringLiteral("."));
    return names;
}

// Links of other users, followed on condition that what they lead to is their owner's: once the
// names left are this many again, the file or folder reached must be his.
struct OwnerMatch
{
    qsizetype namesLeft;
    uid_t owner;
    QString link;
};

int walkNames(const QString& path, Last last, Entry& entry, LinkOwner& refused,
              QList<OwnerMatch>& matches)
{
    const bool absolute = path.startsWith(u'/');
    Handle folder;
    if (const int error = openPath(AT_FDCWD, absolute ? "/" : ".", O_PATH | O_DIRECTORY, folder))
        return error;
    QString shown = absolute ? QString() : QStringLiteral(".");
    QStringList names = namesOf(path);
    if (names.isEmpty() && last != Last::Make)
        return EISDIR;
    int links = 0;
    const auto reached = [&](const struct stat& st) {
        for (; !matches.isEmpty() && matches.last().namesLeft == names.size(); matches.removeLast())
            if (st.st_uid != matches.last().owner) {
                refused = {matches.last().link, userName(matches.last().owner)};
                return false;
            }
        return true;
    };
    while (!names.isEmpty()) {
        QByteArray bytes;
        if (const int error = exactName(folder, names.takeFirst(), bytes))
            return error;
        const QString name = fileNameFromBytes(bytes);
        const bool isLast = names.isEmpty();
        if (isLast && last == Last::Leave) {
            entry.folder = std::move(folder);
            entry.name = name;
            return 0;
        }
        Handle found;
        int error = openPath(fd(folder), bytes, O_PATH | O_NOFOLLOW, found);
        if (error == ENOENT && last == Last::Make) {
            if (::mkdirat(fd(folder), bytes.constData(), 0700) != 0 && errno != EEXIST)
                return errno;
            // The new folder lasts only once its parent is synced.
            if (const int unsynced = syncFolder(folder))
                return unsynced;
            error = openPath(fd(folder), bytes, O_PATH | O_NOFOLLOW, found);
        }
        if (error)
            return error;
        struct stat st;
        if (::fstat(fd(found), &st) != 0)
            return errno;
        const QString at = shown + u'/' + name;
        if (S_ISLNK(st.st_mode)) {
            if (++links > MaxLinks)
                return ELOOP;
            if (!mayFollow(st))
                matches.append({names.size(), st.st_uid, at});
            const QString target = linkTarget(found);
            if (target.isEmpty())
                return ENOENT;
            if (target.startsWith(u'/')) {
                if (const int rootError = openPath(AT_FDCWD, "/", O_PATH | O_DIRECTORY, folder))
                    return rootError;
                shown.clear();
            }
            names = namesOf(target) + names;
            // A link to "/" or "." leads to the folder itself.
            if (!matches.isEmpty() && matches.last().namesLeft == names.size()) {
                struct stat itself;
                if (::fstat(fd(folder), &itself) != 0)
                    return errno;
                if (!reached(itself))
                    return LinkRefused;
            }
            continue;
        }
        if (!reached(st))
            return LinkRefused;
        // A path that ends in a slash names a folder, as the system takes it.
        if (isLast && last == Last::Find && !(path.endsWith(u'/') && !S_ISDIR(st.st_mode))) {
            entry.folder = std::move(folder);
            entry.name = name;
            entry.file = std::move(found);
            return 0;
        }
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
        folder = std::move(found);
        shown = at;
    }
    entry.folder = std::move(folder);
    return 0;
}

} // namespace

// Walks the path from the root or the working folder, one name at a time, each opened as a handle
// that follows no link by itself. Another user's link that leads nowhere of his is refused.
int walk(const QString& path, Last last, Entry& entry, LinkOwner& refused)
{
    QList<OwnerMatch> matches;
    const int error = walkNames(path, last, entry, refused, matches);
    if (error && error != LinkRefused && !matches.isEmpty()) {
        refused = {matches.first().link, userName(matches.first().owner)};
        return LinkRefused;
    }
    return error;
}

namespace {

FileState stateFrom(const struct stat& st)
{
    FileState state;
    state.device = quint64(st.st_dev);
    state.inode = quint64(st.st_ino);
    state.links = quint64(st.st_nlink);
    state.size = qint64(st.st_size);
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    state.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    state.regular = S_ISREG(st.st_mode);
    // One write bit for anyone is enough to clear this: 0444 is protected, 0464 is not.
    state.writeProtected = !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
    state.ownerKeepable = ::geteuid() == 0 || ::geteuid() == st.st_uid;
    return state;
}

} // namespace

void Handle::close()
{
    if (isOpen())
        ::close(fd(*this));
    // Forgetting the number makes a second close harmless; the system may already have given it to
    // another file.
    m_native = None;
}

int openOwnFolder(const Handle& parent, const QString& name, Handle& folder)
{
    const QByteArray bytes = nameOf(name);
    // Another program may keep putting things there; it is not raced for ever.
    for (int tries = 0; tries < 8; ++tries) {
        Handle found;
        const int error = openPath(fd(parent), bytes, O_PATH | O_NOFOLLOW, found);
        if (error == ENOENT) {
            if (::mkdirat(fd(parent), bytes.constData(), 0700) != 0 && errno != EEXIST)
                return errno;
            continue;
        }
        if (error)
            return error;
        struct stat st;
        if (::fstat(fd(found), &st) != 0)
            return errno;
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
            // A link, a file, or a folder someone else may have filled: kept, under another name.
            if (::renameat(fd(parent), bytes.constData(), fd(parent),
                           nameOf(temporaryName()).constData()) != 0 &&
                errno != ENOENT)
                return errno;
            continue;
        }
        if ((st.st_mode & 07777) != 0700 && ::chmod(procPath(found).constData(), 0700) != 0)
            return errno;
        folder = std::move(found);
        return 0;
    }
    return EBUSY;
}

bool isPrivateFolder(const Handle& folder)
{
    struct stat st;
    return ::fstat(fd(folder), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           !(st.st_mode & 077);
}

bool othersMayWrite(const Handle& folder, const Handle& file)
{
    struct stat folderSt;
    struct stat fileSt;
    if (::fstat(fd(folder), &folderSt) != 0 || ::fstat(fd(file), &fileSt) != 0)
        return true;
    // An ACL's named entries show in the group bits, as its mask.
    return (folderSt.st_mode & (S_IWGRP | S_IWOTH)) ||
           (folderSt.st_uid != fileSt.st_uid && folderSt.st_uid != ::geteuid());
}

bool hardLinksProtected()
{
    QFile setting(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
    return setting.open(QIODevice::ReadOnly) && setting.read(1) == "1";
}

int reopen(const Handle& examined, Access access, Handle& opened)
{
    const int flags = access == Access::Read    ? O_RDONLY
                      : access == Access::Write ? O_WRONLY
                                                : O_RDWR;
    // O_NONBLOCK keeps the opening of a named pipe from waiting for its other end, and O_NOCTTY
    // keeps a terminal from becoming this process's own. Permission to read or write is checked
    // here, not in the walk.
    return openPath(AT_FDCWD, procPath(examined), flags | O_NOCTTY | O_NONBLOCK, opened);
}

int stateOf(const Handle& file, FileState& state)
{
    struct stat st;
    if (::fstat(fd(file), &st) != 0)
        return errno;
    state = stateFrom(st);
    return 0;
}

int entryState(const Handle& folder, const QString& name, FileState& state)
{
    struct stat st;
    if (::fstatat(fd(folder), nameOf(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    state = stateFrom(st);
    return 0;
}

int lockAmongWindows(const Handle& folder, const QString& name, Handle& lock)
{
    for (;;) {
        const int opened = ::openat(fd(folder), nameOf(name).constData(),
                                    O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (opened < 0)
            return errno;
        Handle file(opened);
        struct flock whole = {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(opened, F_OFD_SETLK, &whole) != 0 && (errno == EAGAIN || errno == EACCES))
            return EBUSY;
        // The window that held it removes the name as it lets go: then it is taken again.
        FileState locked;
        FileState named;
        if (stateOf(file, locked) == 0 && entryState(folder, name, named) == 0 &&
            named.sameFile(locked)) {
            lock = std::move(file);
            return 0;
        }
    }
}

void unlockAmongWindows(const Handle& folder, const QString& name, Handle& lock)
{
    if (lock.isOpen())
        removeFile(folder, name);
    lock.close();
}

int readAt(const Handle& file, char* data, qint64 size, qint64 offset, qint64& read)
{
    ssize_t got;
    do
        got = ::pread(fd(file), data, size_t(size), off_t(offset));
    while (got < 0 && errno == EINTR);
    read = qMax<qint64>(got, 0);
    return got < 0 ? errno : 0;
}

int systemWriteAt(const Handle& file, const char* data, qint64 size, qint64 offset, qint64& written)
{
    written = 0;
    while (written < size) {
        const ssize_t done =
            ::pwrite(fd(file), data + written, size_t(size - written), off_t(offset + written));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return errno;
        if (done == 0)
            return EIO;
        written += done;
    }
    return 0;
}

int systemTruncate(const Handle& file, qint64 size)
{
    return ::ftruncate(fd(file), off_t(size)) == 0 ? 0 : errno;
}

int syncData(const Handle& file)
{
    return ::fdatasync(fd(file)) == 0 ? 0 : errno;
}

int sync(const Handle& file)
{
    return ::fsync(fd(file)) == 0 ? 0 : errno;
}

int reserveSpace(const Handle& file, qint64 size)
{
    // The error is the return value, not errno. A file shorter than size is extended to it.
    const int error = ::posix_fallocate(fd(file), 0, off_t(size));
    return error == EINVAL || error == EOPNOTSUPP ? 0 : error;
}

qint64 availableMemory()
{
    // Linux tells what may be had without swapping; elsewhere, the free pages.
    QFile info(QStringLiteral("/proc/meminfo"));
    if (info.open(QIODevice::ReadOnly)) {
        qint64 kilobytes = 0;
        bool found = false;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("MemAvailable:") || line.startsWith("SwapFree:")) {
                kilobytes +=
                    line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
                found = true;
            }
        }
        if (found)
            return kilobytes * 1024;
    }
    return qint64(::sysconf(_SC_AVPHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
}

int syncFolder(const Handle& folder)
{
    Handle listed;
    if (const int error = openPath(AT_FDCWD, procPath(folder), O_RDONLY | O_DIRECTORY, listed))
        return error;
    // EINVAL: the file system has no syncing of folders, and keeps them as it can.
    return ::fsync(fd(listed)) == 0 || errno == EINVAL ? 0 : errno;
}

int createTemporary(const Handle& folder, NewFile& fresh)
{
    fresh.name.clear();
    const int unnamed = ::openat(fd(folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        fresh.file = Handle(unnamed);
        return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return errno;
    // A file system without unnamed files.
    return createNamedTemporary(folder, fresh);
}

#ifdef Q_OS_LINUX
namespace {

constexpr char TemporaryMark[] = "user.velmarin.replaces";

// The mark names the page the file was made to replace.
QByteArray markFor(const FileState& page)
{
    return QByteArray::number(page.device) + ':' + QByteArray::number(page.inode);
}

} // namespace

void markTemporary(const Handle& fresh, const FileState& page)
{
    const QByteArray mark = markFor(page);
    ::fsetxattr(fd(fresh), TemporaryMark, mark.constData(), size_t(mark.size()), 0);
}

void unmarkTemporary(const Handle& file)
{
    ::fremovexattr(fd(file), TemporaryMark);
}

void removeLeftTemporaries(const Handle& folder, const QString& page, const FileState& state)
{
    Handle listed;
    if (openPath(AT_FDCWD, procPath(folder), O_RDONLY | O_DIRECTORY, listed) != 0)
        return;
    DIR* const entries = ::fdopendir(fd(listed));
    if (!entries)
        return;
    listed.release();
    const QByteArray mark = markFor(state);
    const QByteArray own = nameOf(page);
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        // This program's new files are hidden, "." and ".." are not files.
        if (!name.startsWith('.') || name == "." || name == ".." || name == own)
            continue;
        struct stat st;
        if (::fstatat(fd(folder), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1)
            continue;
        Handle file;
        if (openPath(fd(folder), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, file) != 0)
            continue;
        char value[64];
        const ssize_t size = ::fgetxattr(fd(file), TemporaryMark, value, sizeof value);
        if (size == mark.size() && QByteArrayView(value, size) == mark)
            ::unlinkat(fd(folder), name.constData(), 0);
    }
    ::closedir(entries);
}
#else
void markTemporary(const Handle&, const FileState&) {}

void unmarkTemporary(const Handle&) {}

void removeLeftTemporaries(const Handle&, const QString&, const FileState&) {}
#endif

// The old handle must be opened for real, since extended attributes cannot be read through an
// O_PATH descriptor.
int takeOverIdentity(const Handle& old, const Handle& fresh)
{
    struct stat st;
    // The owner first: a change of owner clears the set-id bits.
    if (::fstat(fd(old), &st) != 0 || ::fchown(fd(fresh), st.st_uid, st.st_gid) != 0 ||
        ::fchmod(fd(fresh), st.st_mode & 07777) != 0)
        return EPERM;
#ifdef Q_OS_LINUX
    // The names are only for messages, which the null context leaves unsaid.
    if (::perm_copy_fd("", fd(old), "", fd(fresh), nullptr) != 0 ||
        ::attr_copy_fd("", fd(old), "", fd(fresh), nullptr, nullptr) != 0)
        return EPERM;
#endif
    // Some file systems, FAT among them, accept a mode they cannot keep.
    struct stat now;
    return ::fstat(fd(fresh), &now) == 0 && now.st_uid == st.st_uid && now.st_gid == st.st_gid &&
                   (now.st_mode & 07777) == (st.st_mode & 07777)
               ? 0
               : EPERM;
}

int replaceEntry(Entry& entry, NewFile& fresh, Handle&)
{
    const int folder = fd(entry.folder);
    const QString& name = entry.name;
    // An unnamed file gets a fresh name first, from which it is renamed.
    while (fresh.name.isEmpty()) {
        const QString temporary = temporaryName();
        if (::linkat(AT_FDCWD, procPath(fresh.file).constData(), folder,
                     nameOf(temporary).constData(), AT_SYMLINK_FOLLOW) == 0)
            fresh.name = temporary;
        else if (errno != EEXIST)
            return errno;
    }
    reach(Moment::Renaming);
    if (::renameat(folder, nameOf(fresh.name).constData(), folder, nameOf(name).constData()) != 0)
        return errno;
    fresh.name.clear();
    return 0;
}

void discard(const Handle& folder, NewFile& fresh)
{
    if (!fresh.name.isEmpty())
        removeFile(folder, fresh.name);
    fresh.name.clear();
    // A file that never got a name disappears with its last descriptor.
    fresh.file.close();
}

int createFile(const Handle& folder, const QString& name, bool isPrivate, Handle& file)
{
    // The umask still narrows the mode: with 022, 0666 becomes 0644.
    const int opened = ::openat(fd(folder), nameOf(name).constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                                isPrivate ? 0600 : 0666);
    if (opened < 0)
        return errno;
    file = Handle(opened);
    return 0;
}

int removeFile(const Handle& folder, const QString& name)
{
    return ::unlinkat(fd(folder), nameOf(name).constData(), 0) == 0 ? 0 : errno;
}

bool adopt(Handle& handle, QFile& file, QIODevice::OpenMode mode)
{
    // Until this succeeds the handle owns the descriptor; releasing it afterwards prevents a
    // second close.
    if (!file.open(fd(handle), mode, QFileDevice::AutoCloseHandle))
        return false;
    handle.release();
    return true;
}

} // namespace velmarin::fs
