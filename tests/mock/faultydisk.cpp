#include "mock/faultydisk.h"

#include <QTest>

#include <cerrno>
#include <csignal>

using namespace velmarin;

namespace {

std::pair<quint64, quint64> idOf(const fs::Handle& file)
{
    fs::FileState state;
    return fs::stateOf(file, state) == 0 ? std::pair{state.device, state.inode}
                                         : std::pair<quint64, quint64>{};
}

std::pair<quint64, quint64> idOf(const QString& path)
{
    fs::Entry entry;
    fs::LinkOwner refused;
    if (fs::findFile(path, entry, refused) != 0) {
        QTest::qFail(qPrintable(QStringLiteral("no file to fail: ") + path), __FILE__, __LINE__);
        return {};
    }
    return idOf(entry.file);
}

} // namespace

FaultyDisk::FaultyDisk() : m_previous(setInstance(this)) {}

FaultyDisk::~FaultyDisk()
{
    setInstance(m_previous);
}

void FaultyDisk::failWritesFrom(const QString& path, qint64 byte)
{
    const QMutexLocker locked(&m_lock);
    m_faults[idOf(path)].failsFrom = byte;
}

#ifdef Q_OS_UNIX
void FaultyDisk::killAt(const QString& path, qint64 byte)
{
    const QMutexLocker locked(&m_lock);
    m_faults[idOf(path)].killedAt = byte;
}
#endif

void FaultyDisk::roomForOnly(const QString& path, int error)
{
    const QMutexLocker locked(&m_lock);
    m_roomFor = idOf(path);
    m_noRoom = error;
}

void FaultyDisk::failTruncation(const QString& path)
{
    const QMutexLocker locked(&m_lock);
    m_faults[idOf(path)].truncationFails = true;
}

void FaultyDisk::at(fs::Moment moment, std::function<void()> action)
{
    const QMutexLocker locked(&m_lock);
    m_actions[moment] = std::move(action);
}

const FaultyDisk::Fault* FaultyDisk::faultOf(const fs::Handle& file)
{
    const auto found = m_faults.find(idOf(file));
    return found == m_faults.end() ? nullptr : &found->second;
}

int FaultyDisk::write(const fs::Handle& file, const char* data, qint64 offset, qint64& size)
{
    const QMutexLocker locked(&m_lock);
    const auto id = idOf(file);
    if (m_noRoom && id.first == m_roomFor.first && id != m_roomFor) {
        size = 0;
        return m_noRoom;
    }
    const Fault* const fault = faultOf(file);
#ifdef Q_OS_UNIX
    if (fault && fault->killedAt >= 0 && offset + size > fault->killedAt) {
        qint64 written = 0;
        fs::systemWriteAt(file, data, qMax<qint64>(fault->killedAt - offset, 0), offset, written);
        ::raise(SIGKILL);
    }
#else
    Q_UNUSED(data);
#endif
    if (!fault || fault->failsFrom < 0 || offset + size <= fault->failsFrom)
        return 0;
    size = qMax<qint64>(fault->failsFrom - offset, 0);
    return EIO;
}

int FaultyDisk::truncate(const fs::Handle& file)
{
    const QMutexLocker locked(&m_lock);
    const Fault* const fault = faultOf(file);
    return fault && fault->truncationFails ? EIO : 0;
}

void FaultyDisk::reached(fs::Moment moment)
{
    std::function<void()> action;
    {
        const QMutexLocker locked(&m_lock);
        const auto found = m_actions.find(moment);
        if (found == m_actions.end())
            return;
        action = found->second;
    }
    action();
}
