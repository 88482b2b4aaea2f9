#include "core/pagefile.h"

#include "core/failure.h"
#include "core/filesystem.h"
#include "core/reasons.h"

#include <QDir>

#include <cerrno>

namespace velmarin {

namespace {

// Why the way to a file could not be followed: a link refused, a name that could be either of
// two files, or the system's reason.
QString pathReason(int error, const fs::LinkOwner& link)
{
    return error == fs::LinkRefused   ? untrustedLinkReason(link.link, link.owner)
           : error == fs::NameUnclear ? unclearNameReason()
                                      : qt_error_string(error);
}

// The file at the path, by the links rule, examined as a regular file and opened for the
// access; throws Failure with the verb's message ("открыть", "создать"), also where it is to be
// written and may be another's second name of a file he may not write.
fs::Handle openRegular(const QString& path, fs::Access access, const QString& verb)
{
    const auto fail = [&](const QString& reason) {
        throw Failure(fileFailure(verb, QDir::toNativeSeparators(path), reason));
    };
    fs::Entry entry;
    fs::LinkOwner link;
    if (const int error = fs::findFile(path, entry, link))
        fail(pathReason(error, link));
    fs::FileState state;
    if (const int error = fs::stateOf(entry.file, state))
        fail(qt_error_string(error));
    // A FIFO or a device would block the open or the read, or do worse.
    if (!state.regular)
        fail(QStringLiteral("это не обычный файл"));
    if (access != fs::Access::Read && state.writeProtected)
        fail(QStringLiteral("файл только для чтения"));
    fs::Handle file;
    if (const int error = fs::reopen(entry.file, access, file))
        fail(qt_error_string(error));
    if (access != fs::Access::Read && fs::mayBeForeignLink(entry.folder, file))
        fail(foreignLinkReason());
    return file;
}

} // namespace

void openToRead(QFile& file, const QString& path)
{
    fs::Handle handle = openRegular(path, fs::Access::Read, QStringLiteral("открыть"));
    if (!fs::adopt(handle, file, QIODevice::ReadOnly))
        throw Failure(fileFailure(QStringLiteral("открыть"), QDir::toNativeSeparators(path),
                                  file.errorString()));
}

bool isExistingFile(const QString& path)
{
    fs::Entry entry;
    fs::LinkOwner link;
    const int error = fs::findFile(path, entry, link);
    if (error == fs::NameUnclear)
        throw Failure(fileFailure(QStringLiteral("открыть"), QDir::toNativeSeparators(path),
                                  unclearNameReason()));
    fs::FileState state;
    return error == fs::LinkRefused ||
           (error == 0 && fs::stateOf(entry.file, state) == 0 && state.regular);
}

MadeFile createEmptyFile(const QString& path)
{
    const QString verb = QStringLiteral("создать");
    const auto fail = [&](const QString& reason) {
        throw Failure(fileFailure(verb, QDir::toNativeSeparators(path), reason));
    };
    fs::Entry entry;
    fs::LinkOwner link;
    if (const int error = fs::findFolder(path, entry, link))
        fail(pathReason(error, link));
    // Never through a link at the name, which could make or empty a file elsewhere.
    fs::Handle file;
    const int error = fs::createFile(entry.folder, entry.name, false, file);
    if (error == EEXIST) {
        // The user agreed to empty it: it must be a regular file, or a link that may be followed.
        file = openRegular(path, fs::Access::Write, verb);
        if (const int emptyError = fs::truncate(file, 0))
            fail(qt_error_string(emptyError));
    } else if (error) {
        fail(qt_error_string(error));
    }
    fs::FileState state;
    if (const int stateError = fs::stateOf(file, state))
        fail(qt_error_string(stateError));
    return {state.device, state.inode, state.modified};
}

} // namespace velmarin
