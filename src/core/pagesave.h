#pragma once

#include <QByteArray>
#include <QString>

namespace velmarin {

// Gives the file the bytes as its new content and leaves it the same file. Where a rename keeps
// everything a user sees (one link, a writable folder, owner, group, mode, ACL and extended
// attributes), it is replaced in one step through a synced temporary file beside it; otherwise,
// or when the disk has no room for a second copy, it is written in place after a synced backup
// copy in backupFolder(). A symbolic link's target is written; a FIFO or a device is refused
// without blocking. Throws WriteFailure: the old content is then in place unless its reason
// says where the backup copy lies.
void saveFileSafely(const QString& path, QByteArrayView bytes);

// Where the backup copies of pages written in place are kept; a copy is removed once its page
// is written.
QString backupFolder();

// For tests: in-place writes stop after this many bytes of the page, as on a failing disk;
// negative for no limit.
void setInPlaceWriteLimit(qint64 bytes);

} // namespace velmarin
