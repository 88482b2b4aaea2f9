#pragma once

#include <QFile>
#include <QString>

namespace velmarin {

// Opens the file for reading, following a symbolic link only as PageFile does; throws Failure
// when it cannot be opened or is not a regular file. A FIFO or a device is never opened.
void openToRead(QFile& file, const QString& path);

// Whether the path names a regular file now, as the first step asks. A link that is not followed
// counts, to be refused by name when the page is opened. Throws Failure where the name could stand
// for several files.
bool isExistingFile(const QString& path);

// Which file was made empty, and when: a page written there later is that file, unchanged, or is
// another program's.
struct MadeFile
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modified = 0; // in nanoseconds
};

// Creates an empty file, never through a link at its name; or, where the name is taken, empties
// that file through its own handle, when it is a regular file reached as PageFile reaches one.
// Throws Failure, also for anything but a regular file and for a read-only one.
MadeFile createEmptyFile(const QString& path);

} // namespace velmarin
