#include "core/filesystem.h"

#include <QDir>
#include <QScopeGuard>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#include <windows.h>

namespace velmarin::fs {

namespace {

// As Unix gives up on a path.
constexpr int MaxLinks = 40;

// Others may read a file and rename it, as replacing does, but not delete or rename a folder on
// the way: a folder held open cannot be swapped for another meanwhile.
constexpr DWORD ShareFolder = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD ShareWritten = FILE_SHARE_READ | FILE_SHARE_DELETE;
// Enough to examine an entry without reading or writing it: a device is never opened for either.
constexpr DWORD Examine = FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;

HANDLE handleOf(const Handle& handle)
{
    return reinterpret_cast<HANDLE>(handle.native());
}

Handle adoptHandle(HANDLE handle)
{
    return Handle(handle == INVALID_HANDLE_VALUE ? Handle::None
                                                 : reinterpret_cast<std::intptr_t>(handle));
}

// The errno that says what the last Windows error said, for the reasons in Russian.
int lastError()
{
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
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
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return EOPNOTSUPP;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

// The folder's own path, as the system knows it now, with a separator at its end.
QString pathOf(const Handle& handle)
{
    const DWORD size = ::GetFinalPathNameByHandleW(handleOf(handle), nullptr, 0, VOLUME_NAME_DOS);
    std::wstring name(size, L'\0');
    if (size == 0 || ::GetFinalPathNameByHandleW(handleOf(handle), name.data(), size,
                                                 VOLUME_NAME_DOS) != size - 1)
        return {};
    name.resize(size - 1);
    QString path = QString::fromStdWString(name);
    if (!path.endsWith(u'\\'))
        path += u'\\';
    return path;
}

int openByPath(const QString& path, DWORD access, DWORD share, DWORD flags, Handle& handle)
{
    handle = adoptHandle(::CreateFileW(wide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                       flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle.isOpen() ? 0 : lastError();
}

// A SID held as bytes.
using Sid = std::vector<char>;

Sid sidBytes(PSID sid)
{
    const char* bytes = static_cast<const char*>(sid);
    return sid && ::IsValidSid(sid) ? Sid(bytes, bytes + ::GetLengthSid(sid)) : Sid();
}

Sid ownerOf(const Handle& handle)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(handleOf(handle), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                          nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    const Sid bytes = sidBytes(owner);
    ::LocalFree(descriptor);
    return bytes;
}

// This process's user, and the owner its new files get (for an elevated administrator the
// Administrators group).
Sid tokenSid(TOKEN_INFORMATION_CLASS what)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const auto close = qScopeGuard([token] { ::CloseHandle(token); });
    DWORD size = 0;
    ::GetTokenInformation(token, what, nullptr, 0, &size);
    std::vector<char> data(size);
    if (!size || !::GetTokenInformation(token, what, data.data(), size, &size))
        return {};
    PSID sid = what == TokenUser ? reinterpret_cast<TOKEN_USER*>(data.data())->User.Sid
                                 : reinterpret_cast<TOKEN_OWNER*>(data.data())->Owner;
    return sidBytes(sid);
}

bool isWellKnown(const Sid& sid, WELL_KNOWN_SID_TYPE type)
{
    return !sid.empty() && ::IsWellKnownSid(const_cast<char*>(sid.data()), type);
}

QString accountName(const Sid& sid)
{
    if (sid.empty())
        return QStringLiteral("?");
    PSID psid = const_cast<char*>(sid.data());
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use;
    if (::LookupAccountSidW(nullptr, psid, name, &nameSize, domain, &domainSize, &use))
        return domainSize ? QString::fromWCharArray(domain) + u'\\' + QString::fromWCharArray(name)
                          : QString::fromWCharArray(name);
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(psid, &text))
        return QStringLiteral("?");
    const QString result = QString::fromWCharArray(text);
    ::LocalFree(text);
    return result;
}

// The system follows the rest of a link itself, so no other user's link is followed here: not even
// one in his own folder, from where he could point at anything.
bool mayFollow(const Sid& link)
{
    return !link.empty() &&
           (link == tokenSid(TokenUser) || link == tokenSid(TokenOwner) ||
            isWellKnown(link, WinBuiltinAdministratorsSid) || isWellKnown(link, WinLocalSystemSid));
}

bool isLink(const Handle& handle)
{
    FILE_ATTRIBUTE_TAG_INFO tag;
    return ::GetFileInformationByHandleEx(handleOf(handle), FileAttributeTagInfo, &tag,
                                          sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK ||
            tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

bool isFolder(const Handle& handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileInformationByHandle(handleOf(handle), &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The path made whole as the system makes it, and as Qt does when it looks a path up: from the
// working folder, the current drive's root or a drive's own working folder, "." and ".."
// resolved, "\\?\" paths too.
QString fullPath(const QString& path)
{
    const std::wstring given = wide(QDir::toNativeSeparators(path));
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            ::GetFullPathNameW(given.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (size == 0)
            return {};
        const bool fits = size < full.size();
        full.resize(size);
        if (fits)
            return QString::fromStdWString(full);
    }
}

// The whole path split into the root to open, the root as the path names it ("C:\",
// "\\server\share\", "\\?\C:\"), and the names below it. Devices and pipes have no root here.
bool splitPath(const QString& full, QString& root, QString& shown, QStringList& names)
{
    const auto starts = [&](const char* prefix) {
        return full.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };
    // What stands before the volume, and how many names the volume has: a share has two.
    QString prefix;
    QString opened = QStringLiteral("\\\\?\\");
    qsizetype volumeNames = 1;
    if (starts("\\\\?\\UNC\\") || starts("\\\\.\\UNC\\")) {
        prefix = full.left(8);
        opened = QStringLiteral("\\\\?\\UNC\\");
        volumeNames = 2;
    } else if (starts("\\\\?\\") || starts("\\\\.\\")) {
        prefix = full.left(4);
    } else if (starts("\\\\")) {
        prefix = full.left(2);
        opened = QStringLiteral("\\\\?\\UNC\\");
        volumeNames = 2;
    }
    const QStringList parts = full.mid(prefix.size()).split(u'\\');
    const QStringList volume = parts.mid(0, volumeNames);
    if (volume.size() < volumeNames || volume.contains(QString()))
        return false;
    const QString& name = volume[0];
    const bool isDrive = name.size() == 2 && name[1] == u':' && name[0].isLetter();
    const bool isVolume =
        prefix.size() == 4 && name.startsWith(QStringLiteral("Volume{"), Qt::CaseInsensitive);
    if (volumeNames == 1 && !isDrive && !isVolume)
        return false;
    const QString volumeRoot = volume.join(u'\\') + u'\\';
    root = opened + volumeRoot;
    shown = prefix + volumeRoot;
    names = parts.mid(volumeNames);
    names.removeAll(QString());
    return true;
}

// The file a link leads to and the folder that holds it: the system follows the link itself, any
// further links in its target included.
int followLink(const QString& at, Handle& target, Handle& folder, QString& name)
{
    if (const int error = openByPath(at, Examine, ShareAll, 0, target))
        return error;
    QString path = pathOf(target);
    path.chop(1);
    const qsizetype cut = path.lastIndexOf(u'\\');
    name = path.mid(cut + 1);
    return openByPath(path.left(cut + 1), Examine, ShareFolder, 0, folder);
}

} // namespace

// Walks the path from its root, one name at a time, each opened as a handle that does not follow
// a link or a junction by itself.
int walk(const QString& path, Last last, Entry& entry, LinkOwner& refused)
{
    QString root;
    QString shown;
    QStringList names;
    if (!splitPath(fullPath(path), root, shown, names))
        return ENOENT;
    Handle folder;
    if (const int error = openByPath(root, Examine, ShareFolder, 0, folder))
        return error;
    int links = 0;
    while (!names.isEmpty()) {
        const QString name = names.takeFirst();
        const bool isLast = names.isEmpty();
        if (isLast && last == Last::Leave) {
            entry.folder = std::move(folder);
            entry.name = name;
            return 0;
        }
        const QString at = pathOf(folder) + name;
        Handle found;
        int error = openByPath(at, Examine, isLast && last == Last::Find ? ShareAll : ShareFolder,
                               FILE_FLAG_OPEN_REPARSE_POINT, found);
        if (error == ENOENT && last == Last::Make) {
            if (!::CreateDirectoryW(wide(at).c_str(), nullptr) &&
                ::GetLastError() != ERROR_ALREADY_EXISTS)
                return lastError();
            error = openByPath(at, Examine, ShareFolder, FILE_FLAG_OPEN_REPARSE_POINT, found);
        }
        if (error)
            return error;
        const QString link = shown + name;
        shown += name + u'\\';
        if (isLink(found)) {
            const Sid owner = ownerOf(found);
            if (!mayFollow(owner)) {
                refused = {link, accountName(owner)};
                return LinkRefused;
            }
            if (++links > MaxLinks)
                return ELOOP;
            Handle target;
            Handle targetFolder;
            QString targetName;
            error = followLink(at, target, targetFolder, targetName);
            if (error)
                return error;
            if (isLast && last == Last::Find) {
                entry.folder = std::move(targetFolder);
                entry.name = targetName;
                entry.file = std::move(target);
                return 0;
            }
            found = std::move(target);
        }
        if (isLast && last == Last::Find) {
            entry.folder = std::move(folder);
            entry.name = name;
            entry.file = std::move(found);
            return 0;
        }
        if (!isFolder(found))
            return ENOTDIR;
        folder = std::move(found);
    }
    if (last == Last::Find)
        return EISDIR;
    entry.folder = std::move(folder);
    return 0;
}

namespace {

// Whether the two access lists hold the same entries in the same order.
bool sameAccessList(const ACL* a, const ACL* b)
{
    return a == b || (a && b && a->AclSize == b->AclSize && std::memcmp(a, b, a->AclSize) == 0);
}

// Gives the new file the old one's access list where it differs from the one the new file got
// from its folder. Entries the old file inherits, the new file inherits again.
bool copyAccessList(const Handle& old, const Handle& fresh)
{
    PACL list = nullptr;
    PACL freshList = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSECURITY_DESCRIPTOR freshDescriptor = nullptr;
    const auto freeDescriptors = qScopeGuard([&] {
        ::LocalFree(descriptor);
        ::LocalFree(freshDescriptor);
    });
    if (::GetSecurityInfo(handleOf(old), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS ||
        ::GetSecurityInfo(handleOf(fresh), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, &freshList, nullptr, &freshDescriptor) != ERROR_SUCCESS)
        return false;
    if (sameAccessList(list, freshList))
        return true;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!::GetSecurityDescriptorControl(descriptor, &control, &revision))
        return false;
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        (control & SE_DACL_PROTECTED ? PROTECTED_DACL_SECURITY_INFORMATION
                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return ::SetSecurityInfo(handleOf(fresh), SE_FILE_OBJECT, what, nullptr, nullptr, list,
                             nullptr) == ERROR_SUCCESS;
}

bool setDisposition(const Handle& file)
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return ::SetFileInformationByHandle(handleOf(file), FileDispositionInfo, &disposition,
                                        sizeof disposition);
}

} // namespace

void Handle::close()
{
    if (isOpen())
        ::CloseHandle(handleOf(*this));
    m_native = None;
}

int openOwnFolder(const Handle& parent, const QString& name, Handle& folder)
{
    LinkOwner refused;
    const int error = openFolder(pathOf(parent) + name, folder, refused);
    return error == LinkRefused ? EACCES : error;
}

bool isPrivateFolder(const Handle& folder)
{
    // Who else may write it is the access list's matter, which a folder in the user's profile
    // inherits from it; its owner must be this user.
    const Sid owner = ownerOf(folder);
    return isFolder(folder) && !owner.empty() &&
           (owner == tokenSid(TokenUser) || owner == tokenSid(TokenOwner));
}

bool othersMayWrite(const Handle& folder, const Handle&)
{
    return !isPrivateFolder(folder);
}

// NTFS lets anyone link to a file he may open, to read alone.
bool hardLinksProtected()
{
    return false;
}

int reopen(const Handle& examined, Access access, Handle& opened)
{
    const DWORD rights = access == Access::Read    ? GENERIC_READ
                         : access == Access::Write ? GENERIC_WRITE | READ_CONTROL
                                                   : GENERIC_READ | GENERIC_WRITE;
    opened = adoptHandle(::ReOpenFile(handleOf(examined), rights,
                                      access == Access::Read ? ShareAll : ShareWritten, 0));
    return opened.isOpen() ? 0 : lastError();
}

int stateOf(const Handle& file, FileState& state)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handleOf(file), &info))
        return lastError();
    state = FileState();
    state.device = info.dwVolumeSerialNumber;
    state.inode = quint64(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    state.links = info.nNumberOfLinks;
    state.size = qint64(quint64(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    // In units of 100 nanoseconds.
    state.modified = qint64(quint64(info.ftLastWriteTime.dwHighDateTime) << 32 |
                            info.ftLastWriteTime.dwLowDateTime) *
                     100;
    state.regular = ::GetFileType(handleOf(file)) == FILE_TYPE_DISK &&
                    !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    state.writeProtected = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    // The new file's owner is compared when it is made.
    state.ownerKeepable = true;
    state.ownAttributes = info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    return 0;
}

int entryState(const Handle& folder, const QString& name, FileState& state)
{
    Handle entry;
    if (const int error = openByPath(pathOf(folder) + name, FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                     ShareAll, FILE_FLAG_OPEN_REPARSE_POINT, entry))
        return error;
    return stateOf(entry, state);
}

int lockAmongWindows(const Handle& folder, const QString& name, Handle& lock)
{
    // Held open with no sharing, and gone once closed.
    lock = adoptHandle(::CreateFileW(wide(pathOf(folder) + name).c_str(),
                                     GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return lock.isOpen() ? 0 : lastError();
}

void unlockAmongWindows(const Handle&, const QString&, Handle& lock)
{
    lock.close();
}

int readAt(const Handle& file, char* data, qint64 size, qint64 offset, qint64& read)
{
    OVERLAPPED at = {};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD got = 0;
    const BOOL done =
        ::ReadFile(handleOf(file), data, DWORD(qMin<qint64>(size, 1 << 30)), &got, &at);
    read = got;
    return done || ::GetLastError() == ERROR_HANDLE_EOF ? 0 : lastError();
}

int systemWriteAt(const Handle& file, const char* data, qint64 size, qint64 offset, qint64& written)
{
    written = 0;
    while (written < size) {
        OVERLAPPED at = {};
        const qint64 position = offset + written;
        at.Offset = DWORD(position);
        at.OffsetHigh = DWORD(quint64(position) >> 32);
        DWORD done = 0;
        if (!::WriteFile(handleOf(file), data + written,
                         DWORD(qMin<qint64>(size - written, 1 << 30)), &done, &at))
            return lastError();
        if (done == 0)
            return EIO;
        written += done;
    }
    return 0;
}

int systemTruncate(const Handle& file, qint64 size)
{
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = size;
    return ::SetFileInformationByHandle(handleOf(file), FileEndOfFileInfo, &end, sizeof end)
               ? 0
               : lastError();
}

int syncData(const Handle& file)
{
    return ::FlushFileBuffers(handleOf(file)) ? 0 : lastError();
}

int sync(const Handle& file)
{
    return syncData(file);
}

int reserveSpace(const Handle&, qint64)
{
    return 0;
}

qint64 availableMemory()
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return std::numeric_limits<qint64>::max();
    return qint64(
        qMin<DWORDLONG>(status.ullAvailPageFile, DWORDLONG(std::numeric_limits<qint64>::max())));
}

int syncFolder(const Handle&)
{
    return 0;
}

int createTemporary(const Handle& folder, NewFile& fresh)
{
    // No unnamed files here.
    return createNamedTemporary(folder, fresh);
}

// No mark here: a new file left by a replace cut short stays.
void markTemporary(const Handle&, const FileState&) {}

void unmarkTemporary(const Handle&) {}

void removeLeftTemporaries(const Handle&, const QString&, const FileState&) {}

int takeOverIdentity(const Handle& old, const Handle& fresh)
{
    // The new file gets this process's default owner, which for an elevated administrator is the
    // Administrators group, not the user.
    const Sid owner = ownerOf(old);
    return !owner.empty() && owner == ownerOf(fresh) && copyAccessList(old, fresh) ? 0 : EPERM;
}

int replaceEntry(Entry& entry, NewFile& fresh, Handle& opened)
{
    // A name alone would be taken as relative to the working folder.
    const std::wstring target = wide(pathOf(entry.folder) + entry.name);
    // Windows renames over no file that is open; until now the page was shut to other writers.
    opened.close();
    entry.file.close();
    std::vector<char> data(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(data.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, target.data(), info->FileNameLength);
    if (!::SetFileInformationByHandle(handleOf(fresh.file), FileRenameInfo, info,
                                      DWORD(data.size())))
        return lastError();
    fresh.name.clear();
    return 0;
}

void discard(const Handle&, NewFile& fresh)
{
    if (!fresh.name.isEmpty())
        setDisposition(fresh.file);
    fresh.name.clear();
    fresh.file.close();
}

int createFile(const Handle& folder, const QString& name, bool, Handle& file)
{
    // A new file inherits its folder's access list; one in the user's profile is the user's.
    file = adoptHandle(::CreateFileW(
        wide(pathOf(folder) + name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC,
        ShareWritten, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.isOpen() ? 0 : lastError();
}

int removeFile(const Handle& folder, const QString& name)
{
    Handle file;
    if (const int error =
            openByPath(pathOf(folder) + name, DELETE, ShareAll, FILE_FLAG_OPEN_REPARSE_POINT, file))
        return error;
    return setDisposition(file) ? 0 : lastError();
}

bool adopt(Handle& handle, QFile& file, QIODevice::OpenMode mode)
{
    const int flags = (mode & QIODevice::WriteOnly) ? _O_RDWR : _O_RDONLY;
    const int fd = ::_open_osfhandle(handle.native(), flags | _O_BINARY);
    if (fd < 0)
        return false;
    handle.release();
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    ::_close(fd);
    return false;
}

} // namespace velmarin::fs
