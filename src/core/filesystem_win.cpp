#include "core/filesystem.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <string>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace velmarin {

namespace {

HANDLE handleOf(const QFileDevice& file)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
}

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

} // namespace

int lastFileError()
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

int openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
    if (!(mode & QIODevice::WriteOnly)) {
        file.setFileName(path);
        return file.open(mode) ? 0 : EIO;
    }
    // Others may go on reading the page, and renaming it as our own replacing does, but not
    // write it meanwhile.
    const HANDLE handle =
        ::CreateFileW(qUtf16Printable(QDir::toNativeSeparators(path)), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastFileError();
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return EISDIR;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return EIO;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return EIO;
    }
    return 0;
}

bool isWriteProtected(const QString& path)
{
    const QFileInfo info(path);
    constexpr auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!info.exists())
        return false;
    if (!(info.permissions() & anyWrite))
        return true;
    // The attribute itself, whichever way Qt is told to read permissions.
    const DWORD attributes = ::GetFileAttributesW(qUtf16Printable(QDir::toNativeSeparators(path)));
    return (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) ||
           !info.isWritable();
}

bool syncData(QFileDevice& file)
{
    if (!file.flush()) {
        errno = lastFileError();
        return false;
    }
    if (::FlushFileBuffers(handleOf(file)))
        return true;
    errno = lastFileError();
    return false;
}

void syncFolder(const QString&) {}

bool renameMayKeepFile(const QFile& page, const QString&)
{
    // One name, and no hidden or system attribute, which the new file would not have.
    BY_HANDLE_FILE_INFORMATION file;
    return ::GetFileInformationByHandle(handleOf(page), &file) && file.nNumberOfLinks == 1 &&
           !(file.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

bool takeOverIdentity(QFileDevice& file, const QFile& page, const QString& target)
{
    const QFileInfo info(target);
    return sameOwner(page, file) &&
           file.setPermissions(
               info.permissions() &
               ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)) &&
           copyAccessList(page, file);
}

bool renamesOverOpenFile()
{
    return false;
}

int reserveSpace(QFile&, qint64)
{
    return 0;
}

} // namespace velmarin
