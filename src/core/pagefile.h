#pragma once

#include "codepage.h"
#include "pageencoding.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace velmarin {

// Lone CRs and lone LFs become CR LF pairs; every other byte stays.
QByteArray crlfLineBreaks(QByteArrayView bytes);

// The next CR or LF at or after p, or end. lf keeps the next LF found (start with nullptr), so
// that a page of bare CRs is not searched to its end for an LF once for every line.
const char* nextBreak(const char* p, const char* end, const char*& lf);

#ifdef Q_OS_UNIX
// The file opened with the flags, never blocking on a FIFO or a device; -1 with errno, EISDIR
// when it is not a regular file.
int openRegularFile(const QString& path, int flags);
#endif

// Where the body start tag begins: the first "<body", "<BODY" or "<Body", or -1.
qsizetype bodyTagPosition(QByteArrayView page);

// An existing page with everything before its body tag replaced by the head text in that
// encoding; a byte order mark stays in front. The tail keeps its bytes, its line breaks paired.
QByteArray spliceHead(QStringView head, QByteArray page,
                      PageEncoding encoding = PageEncoding::Windows1251);

// A new page: the head text alone, each of its lines ending in CR LF.
QByteArray newPage(QStringView head, PageEncoding encoding = PageEncoding::Windows1251);

// Opens the file for reading; throws Failure when it cannot be opened or is not a regular
// file. Never blocks on a FIFO or a device.
void openToRead(QFile& file, const QString& path);

// Throws Failure as openToRead does, and when the file cannot be read.
QByteArray readFileBytes(const QString& path);

// Creates an empty file, or empties an existing one; throws Failure, also for anything but a
// regular file.
void createEmptyFile(const QString& path);

} // namespace velmarin
