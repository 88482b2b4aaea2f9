#pragma once

#include "codepage.h"

#include <QByteArray>
#include <QString>

namespace velmarin {

// Lone CRs and lone LFs become CR LF pairs; every other byte stays.
QByteArray crlfLineBreaks(QByteArrayView bytes);

// Where the body start tag begins: the first "<body", "<BODY" or "<Body", or -1.
qsizetype bodyTagPosition(QByteArrayView page);

// An existing page with everything before its body tag replaced by the head text.
QByteArray spliceHead(QStringView head, QByteArray page);

// A new page: the head text alone, each of its lines ending in CR LF.
QByteArray newPage(QStringView head);

// Throws Failure when the file cannot be opened or read.
QByteArray readFileBytes(const QString& path);

// Creates an empty file, or empties an existing one; throws Failure.
void createEmptyFile(const QString& path);

// A file nobody may change: no write permission bit, or none for this process.
bool isWriteProtected(const QString& path);

// Replaces the file's content in one step, through a synced temporary file beside it,
// keeping its permissions, owner and group; a symbolic link's target is written.
// Throws WriteFailure, leaving the old file as it was.
void saveFileSafely(const QString& path, QByteArrayView bytes);

} // namespace velmarin
