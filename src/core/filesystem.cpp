#include "core/filesystem.h"

#include "core/faults.h"

#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <utility>

namespace velmarin::fs {

namespace {

std::atomic<Faults*> faultsInPlace{nullptr};

} // namespace

int Faults::write(const Handle&, const char*, qint64, qint64&)
{
    return 0;
}

int Faults::truncate(const Handle&)
{
    return 0;
}

void Faults::reached(Moment) {}

Faults* Faults::instance()
{
    return faultsInPlace;
}

Faults* Faults::setInstance(Faults* faults)
{
    return faultsInPlace.exchange(faults);
}

void reach(Moment moment)
{
    if (Faults* const faults = Faults::instance())
        faults->reached(moment);
}

int writeAt(const Handle& file, const char* data, qint64 size, qint64 offset, qint64& written)
{
    Faults* const faults = Faults::instance();
    qint64 through = size;
    const int fault = faults ? faults->write(file, data, offset, through) : 0;
    const int error = systemWriteAt(file, data, qBound<qint64>(0, through, size), offset, written);
    return error ? error : fault;
}

int truncate(const Handle& file, qint64 size)
{
    Faults* const faults = Faults::instance();
    if (const int fault = faults ? faults->truncate(file) : 0)
        return fault;
    return systemTruncate(file, size);
}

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

QString temporaryName()
{
    return QStringLiteral(".velmarin-") +
           QString::number(QRandomGenerator::global()->generate(), 36);
}

bool mayBeForeignLink(const Handle& folder, const Handle& file)
{
    FileState state;
    return (stateOf(file, state) != 0 || state.links > 1) && othersMayWrite(folder, file) &&
           !hardLinksProtected();
}

int createNamedTemporary(const Handle& folder, NewFile& fresh)
{
    for (;;) {
        const QString name = temporaryName();
        const int error = createFile(folder, name, true, fresh.file);
        if (error != EEXIST) {
            if (!error)
                fresh.name = name;
            return error;
        }
    }
}

} // namespace velmarin::fs
