#pragma once

#include <QFile>
#include <QString>

namespace velmarin {

// Opens the file for reading; throws Failure when it cannot be opened or is not a regular
// file. Never blocks on a FIFO or a device.
void openToRead(QFile& file, const QString& path);

// Throws Failure as openToRead does, and when the file cannot be read.
QByteArray readFileBytes(const QString& path);

// Creates an empty file, or empties an existing one; throws Failure, also for anything but a
// regular file.
void createEmptyFile(const QString& path);

} // namespace velmarin
