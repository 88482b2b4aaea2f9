#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool isRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

SmallDisk::SmallDisk(const QString& folder) : m_folder(folder)
{
    if (!isRoot()) {
        m_unavailable = QStringLiteral("a full disk is made with a small tmpfs, which needs root");
        return;
    }
    QDir().mkpath(folder);
    if (QProcess::execute(QStringLiteral("mount"),
                          {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}) != 0)
        m_unavailable = QStringLiteral("tmpfs cannot be mounted here");
}

SmallDisk::~SmallDisk()
{
    if (m_unavailable.isEmpty())
        QProcess::execute(QStringLiteral("umount"), {m_folder});
}
