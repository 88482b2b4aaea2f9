#pragma once

#include <QByteArray>
#include <QString>

// A file's bytes, or "<unreadable>".
QByteArray bytesOf(const QString& path);

// Writes the bytes over the file; false when it cannot.
bool writeBytes(const QString& path, const QByteArray& bytes);

bool isRoot();

// A 64 KiB disk that fills up quickly: a tmpfs mounted on a new folder while this lives.
class SmallDisk
{
public:
    explicit SmallDisk(const QString& folder);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Why there is no such disk here; empty when it is mounted.
    QString unavailable() const { return m_unavailable; }
    QString filePath(const QString& name) const { return m_folder + u'/' + name; }

private:
    QString m_folder;
    QString m_unavailable;
};
