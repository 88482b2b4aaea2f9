#pragma once

#include "core/pageencoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file's bytes, or "<unreadable>".
QByteArray bytesOf(const QString& path);

// A file's bytes, opened as the program opens a page to read it; throws velmarin::Failure as
// velmarin::openToRead does, and when the file cannot be read.
QByteArray readFileBytes(const QString& path);

// A page's bytes as text, without its byte order mark.
QString decodePage(QByteArrayView page, const velmarin::PageEncoding& encoding);

// Writes the bytes over the file; false when it cannot.
bool writeBytes(const QString& path, const QByteArray& bytes);

bool isRoot();

// The bytes of memory this process has taken for its heap and not given back, or -1 where that
// cannot be told. Under AddressSanitizer, which holds freed memory back for a while, the bytes
// allocated and not freed.
qint64 heapHeld();

// Gives the file a second name; false when it cannot.
bool hardLink(const QString& path, const QString& secondName);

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

#ifdef Q_OS_UNIX
// How a test child runs: as another user (with that group as its only one) where owner is set,
// with HOME moved (where the backup copies go), with a limit on the size of its files, or killed
// part-way through writing its page.
struct ChildSetting
{
    int owner = -1;
    int group = -1;
    QString home;
    qint64 fileSizeLimit = -1;   // SIGXFSZ ignored: writes past it come up short
    qint64 killedAt = -1;        // SIGKILL as a write to the saved page passes that byte
    bool killedRenaming = false; // SIGKILL as the saved page's new file is about to replace it
};

// What a test child reported and how it ended: its exit code, or -1 when it was killed or could
// not start. The child gives up after 20 seconds, so that a hang shows as a failure.
struct ChildReport
{
    int exitCode = -1;
    QByteArray output;
};

// Runs one operation ({"save", page}, {"rename", from, to}: tests/testchild.cpp lists them) in
// a fresh process, started with posix_spawn, with the input on its standard input. Its cache
// is named as this program's, in QStandardPaths' test mode where this program is.
ChildReport runChild(const QStringList& operation, const ChildSetting& setting = {},
                     const QByteArray& input = {});
#endif
