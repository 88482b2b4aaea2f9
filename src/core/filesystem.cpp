#include "core/filesystem.h"

#include <QRandomGenerator>

#include <cerrno>
#include <utility>

namespace velmarin::fs {

Handle& Handle::operator=(Handle&& other) noexcept
{
    if (this != &other) {
        close();
        m_native = other.release();
    }
    return *this;
}

std::intptr_t Handle::release()
{
    const std::intptr_t native = m_native;
    m_native = None;
    return native;
}

int findFile(const QString& path, Entry& entry, LinkOwner& refused)
{
    return walk(path, Last::Find, entry, refused);
}

int findFolder(const QString& path, Entry& entry, LinkOwner& refused)
{
    return walk(path, Last::Leave, entry, refused);
}

int openFolder(const QString& path, Handle& folder, LinkOwner& refused)
{
    Entry entry;
    const int error = walk(path, Last::Make, entry, refused);
    if (!error)
        folder = std::move(entry.folder);
    return error;
}

int createNamedTemporary(const Handle& folder, const QString& beside, NewFile& fresh)
{
    for (;;) {
        const QString name = temporaryName(beside);
        const int error = createFile(folder, name, true, fresh.file);
        if (error != EEXIST) {
            if (!error)
                fresh.name = name;
            return error;
        }
    }
}

QString temporaryName(const QString& beside)
{
    return u'.' + beside + u'.' + QString::number(QRandomGenerator::global()->generate(), 36);
}

} // namespace velmarin::fs
