#pragma once

// The system calls under reading and saving pages, one implementation a platform
// (filesystem_unix.cpp, filesystem_win.cpp). Private to the core: nothing above it includes this.

#include <QFile>
#include <QString>

namespace velmarin {

// The errno that says what the last failed system call on a file said.
int lastFileError();

// Opens the file with the mode, never blocking on a FIFO or a device; the errno when it cannot,
// EISDIR when it is not a regular file. For writing, others may still read it meanwhile.
int openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode);

// A file nobody may change: no write permission bit, or none for this process.
bool isWriteProtected(const QString& path);

// Writes the file's data to the disk; false with errno when it cannot.
bool syncData(QFileDevice& file);
void syncFolder(const QString& folder);

// Whether a new file renamed over the page can be the same file to its users, as far as can be
// told before trying.
bool renameMayKeepFile(const QFile& page, const QString& target);

// Gives the new file the page's owner, group, mode, ACL and extended attributes; false where
// any of them does not hold.
bool takeOverIdentity(QFileDevice& file, const QFile& page, const QString& target);

// Whether the system renames a file over one that is still open.
bool renamesOverOpenFile();

// Reserves room for the content, so that a full disk shows before the page changes; 0 or the
// errno.
int reserveSpace(QFile& page, qint64 size);

} // namespace velmarin
