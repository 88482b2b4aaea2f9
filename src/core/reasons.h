#pragma once

#include <QString>

namespace velmarin {

// The system's own texts follow the locale; the common reasons for a failed file operation are
// given in Russian here, from the errno value (Windows errors are mapped to those first).
QString reasonText(int error, const QString& otherwise = {});

// The message of a failed operation on a file, named by its verb ("открыть") and its shown name:
// «Не удаётся открыть файл "…": why».
QString fileFailure(const QString& verb, const QString& shown, const QString& why);

// Whether the error says the disk or the user's quota has no room left.
bool isNoRoom(int error);

// Why a page is not reached through a symbolic link: who made it.
QString untrustedLinkReason(const QString& link, const QString& owner);

// Why a name could not be taken as the file meant: several read as it does.
QString unclearNameReason();

// Why a file with several names in a folder others may write is not written.
QString foreignLinkReason();

} // namespace velmarin
