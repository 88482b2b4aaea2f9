#pragma once

#include "core/faults.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <map>

// A disk that fails where the test says, and a rival program that acts at a chosen moment, in
// place of the real file system's behaviour while it lives. A file is told by what it is, not by
// its name: its second names, and the handles opened on it, fail alike.
class FaultyDisk : public velmarin::fs::Faults
{
public:
    FaultyDisk();
    ~FaultyDisk() override;
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Every write to the file from that byte on fails with EIO, as on a disk failing there.
    void failWritesFrom(const QString& path, qint64 byte);
#ifdef Q_OS_UNIX
    // The process is killed (SIGKILL) as a write to the file passes that byte, the bytes before
    // it written.
    void killAt(const QString& path, qint64 byte);
#endif
    // Every write to any other file of the file's file system fails with the error (EDQUOT,
    // ENOSPC, ...), as where the disk or the user's quota has room for that file's bytes alone.
    void roomForOnly(const QString& path, int error);
    // Every truncation of the file fails with EIO.
    void failTruncation(const QString& path);
    // Runs the action each time the moment comes, on whichever thread reaches it.
    void at(velmarin::fs::Moment moment, std::function<void()> action);

    int write(const velmarin::fs::Handle& file, const char* data, qint64 offset,
              qint64& size) override;
    int truncate(const velmarin::fs::Handle& file) override;
    void reached(velmarin::fs::Moment moment) override;

private:
    struct Fault
    {
        qint64 failsFrom = -1;
        qint64 killedAt = -1;
        bool truncationFails = false;
    };
    // The fault of the file, or null.
    const Fault* faultOf(const velmarin::fs::Handle& file);

    QMutex m_lock;
    std::map<std::pair<quint64, quint64>, Fault> m_faults; // by device and inode
    std::map<velmarin::fs::Moment, std::function<void()>> m_actions;
    std::pair<quint64, quint64> m_roomFor;
    int m_noRoom = 0;
    velmarin::fs::Faults* m_previous;
};
