#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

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

// What a file is on disk, for telling whether a write kept it the same file.
struct FileIdentity
{
    quint64 inode = 0;
    quint64 links = 0;
    uint owner = 0;
    uint group = 0;
    uint mode = 0; // permission and set-id bits
};
FileIdentity identityOf(const QString& path);

// The file's access ACL in short text form, or empty where it has none beyond its mode.
QString aclOf(const QString& path);
bool setAcl(const QString& path, const QString& text);

// An extended attribute's value, or "<none>".
QByteArray attributeOf(const QString& path, const char* name);
bool setAttribute(const QString& path, const char* name, const QByteArray& value);

// Changes the owner where this process may (as root); false elsewhere.
bool giveTo(const QString& path, uint owner, uint group);

// How a forked child runs: as another user (with that group as its only one) where owner is
// set, with HOME moved (where the backup copies go), with a limit on the size of its files.
struct ChildSetting
{
    int owner = -1;
    int group = -1;
    QString home;
    qint64 fileSizeLimit = -1; // SIGXFSZ ignored: writes past it come up short
};

// What a forked child wrote and how it ended (its exit code, or -1 when killed). The child
// gives up after 20 seconds, so that a hang shows as a failure.
struct ChildReport
{
    int exitCode = -1;
    QByteArray output;
};
ChildReport inChild(const std::function<QByteArray()>& work, const ChildSetting& setting = {});
