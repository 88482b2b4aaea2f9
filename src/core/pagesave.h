#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace velmarin {

struct MadeFile;

// A page opened once and never looked up by its name again: read, checked and written through
// the one handle. A symbolic link at its name (or on the way to it) is followed only where this
// user or root made it, or where it leads to its own owner's file. While open, no other window of
// the program opens it, by a lock that no one else can hold. Not for two threads at once.
class PageFile
{
public:
    // Throws Failure when the page cannot be opened or read, or is not a regular file (a FIFO or
    // a device is never opened); WriteFailure when it can be read but not written: read-only,
    // or reached through a link that is not followed; BusyFailure while another window writes it
    // (or, on Windows, another program keeps it from being written).
    explicit PageFile(const QString& path);
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    // The whole page, behind `room` bytes left free in front of it for what is put before it.
    // Each piece is shown to `piece` as it comes in. Throws Failure when the page cannot be read,
    // WriteFailure when another program changes it meanwhile.
    QByteArray read(qsizetype room = 0, const std::function<void(QByteArrayView)>& piece = nullptr);

    // Throws WriteFailure unless the page is the file made, as it was made: another program put
    // its page at the name meanwhile.
    void requireMade(const MadeFile& made) const;

    // Gives the page the bytes as its new content and leaves it the same file. Where a rename
    // keeps everything a user sees (one link, a writable folder, owner, group, mode, ACL and
    // extended attributes), it is replaced in one step through a synced temporary file in its
    // folder; otherwise, or when the disk has no room for a second copy, it is written in place
    // after a synced backup copy in backupFolder(). Nothing is written where its name no longer
    // names the file opened, or the file changed since it was read (or opened). Throws
    // WriteFailure: the old content is then in place unless its reason says where the backup
    // copy lies. Returns what the user should know of a page written that may not outlast a
    // power cut, empty where the system confirmed every step.
    QString write(QByteArrayView bytes);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Opens the page and writes the bytes as PageFile does.
QString saveFileSafely(const QString& path, QByteArrayView bytes);

// Where the backup copies of pages written in place are kept; a copy is removed once its page
// is written.
QString backupFolder();

} // namespace velmarin
