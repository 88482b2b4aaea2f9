#pragma once

// The system calls under reading and saving pages, one implementation a platform
// (filesystem_unix.cpp, filesystem_win.cpp; what they share in filesystem.cpp). Private to the
// core: nothing above it includes this. Files are reached through handles: a folder's handle and a
// name in it, never a path looked up again. Calls give 0 or the errno that says why not; the
// Windows errors are mapped to those.

#include <QFile>
#include <QString>

#include <cstdint>

namespace velmarin::fs {

// A file descriptor on Unix, a HANDLE on Windows; closed with the object.
class Handle
{
public:
    static constexpr std::intptr_t None = -1;

    Handle() = default;
    explicit Handle(std::intptr_t native) : m_native(native) {}
    Handle(Handle&& other) noexcept : m_native(other.release()) {}
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    bool isOpen() const { return m_native != None; }
    std::intptr_t native() const { return m_native; }
    std::intptr_t release();
    void close();

private:
    std::intptr_t m_native = None;
};

// What a file is and how it stands: enough to tell whether it is still the file that was read,
// unchanged, and whether a new file can take its place.
struct FileState
{
    quint64 device = 0;
    quint64 inode = 0; // the file id on Windows
    quint64 links = 0;
    qint64 size = 0;
    qint64 modified = 0; // in nanoseconds
    bool regular = false;
    // No write permission bit, or the read-only attribute: read-only for everyone, root included.
    bool writeProtected = false;
    // A new file of this process can be given the file's owner.
    bool ownerKeepable = false;
    // Attributes a new file would not have (hidden, system).
    bool ownAttributes = false;

    bool sameFile(const FileState& other) const
    {
        return device == other.device && inode == other.inode;
    }
    bool sameContent(const FileState& other) const
    {
        return sameFile(other) && size == other.size && modified == other.modified;
    }
};

// A symbolic link (or a junction) that is not followed, and who made it.
struct LinkOwner
{
    QString link;
    QString owner;
};

// Returned where the way to a file goes through a link that may not be followed.
constexpr int LinkRefused = -1;
// Returned where a name holding U+FFFD, as typed or as Qt reads names, could stand for more than
// one file of its folder: itself, and one with bytes that are not text where it has U+FFFD.
constexpr int NameUnclear = -2;

// A file found by its path: the folder that holds its entry, its name there, and the file itself,
// examined without being opened for reading or writing (a device is never opened).
struct Entry
{
    Handle folder;
    QString name;
    Handle file;
};

// What a walk down a path does with its last name: finds the file, leaves it to the caller, or
// makes the folders that are missing.
enum class Last { Find, Leave, Make };

// The platform's walk down the path, one name at a time, each opened as a handle that follows
// no link by itself; findFile, findFolder and openFolder are made of it.
int walk(const QString& path, Last last, Entry& entry, LinkOwner& refused);

// Finds the file. Every folder on the way is opened as a handle. A symbolic link is followed where
// it is owned by this user or by root (the Administrators on Windows), and a link of anyone else
// only where what it leads to is his own: otherwise LinkRefused, with the link and its owner.
int findFile(const QString& path, Entry& entry, LinkOwner& refused);

// Finds the folder that holds the path's last name, by the same rule; entry.file stays closed.
int findFolder(const QString& path, Entry& entry, LinkOwner& refused);

// Opens the folder by the same rule, making the folders that are missing, private to this user.
int openFolder(const QString& path, Handle& folder, LinkOwner& refused);

// Opens a folder of this program's own in the parent, for this user alone: no link at its name is
// followed, and what is there instead of such a folder is put aside for a new one, made so (on
// Windows it is opened as openFolder does).
int openOwnFolder(const Handle& parent, const QString& name, Handle& folder);

// Whether the folder is for this user alone: its owner, and open to no one else.
bool isPrivateFolder(const Handle& folder);

// Whether someone else than the file's owner and this user may add names to the folder.
bool othersMayWrite(const Handle& folder, const Handle& file);

// Whether the system lets only those who may write a file give it another name (on Linux,
// fs.protected_hardlinks): otherwise anyone who may see it can.
bool hardLinksProtected();

// Whether the file's name in the folder could be a second name given by someone who may not write
// it, to have it written by this user: it has several, and the two above do not rule that out.
bool mayBeForeignLink(const Handle& folder, const Handle& file);

enum class Access { Read, Write, ReadWrite };

// Opens the examined file itself, never another one that took its name meanwhile. For writing,
// others may still read it; on Windows they may not write it meanwhile.
int reopen(const Handle& examined, Access access, Handle& opened);

int stateOf(const Handle& file, FileState& state);

// The state of what the folder's entry now names, itself and not what a link there leads to.
int entryState(const Handle& folder, const QString& name, FileState& state);

// A lock among this user's windows of the program, taken on the name in a folder that is theirs
// alone, so that no one else can hold it; EBUSY where another window does. Held until unlocked;
// where the file system has no locks, 0 all the same.
int lockAmongWindows(const Handle& folder, const QString& name, Handle& lock);
void unlockAmongWindows(const Handle& folder, const QString& name, Handle& lock);

// Reads up to size bytes at the offset; read says how many (0 at the end).
int readAt(const Handle& file, char* data, qint64 size, qint64 offset, qint64& read);

// Writes the bytes at the offset; written says how many, also when it fails part-way.
int writeAt(const Handle& file, const char* data, qint64 size, qint64 offset, qint64& written);

int truncate(const Handle& file, qint64 size);

// The platform's own writeAt and truncate, which those call unless a fault (core/faults.h)
// stands in the way.
int systemWriteAt(const Handle& file, const char* data, qint64 size, qint64 offset,
                  qint64& written);
int systemTruncate(const Handle& file, qint64 size);
int syncData(const Handle& file);
// Syncs the file's owner, mode and access list with its bytes.
int sync(const Handle& file);

// Reserves room for the size, so that a full disk shows before the file changes. Where the file
// system cannot tell, 0.
int reserveSpace(const Handle& file, qint64 size);

// How many bytes of memory this process may still take, as far as the system tells: what is free
// of its memory and of its swap.
qint64 availableMemory();

// Makes the folder's changed entries last: 0, or why they may not outlast a power cut (EACCES
// for a folder that may be searched but not read). Where the system keeps folders itself, 0.
int syncFolder(const Handle& folder);

// A new file made for this process; its name stays empty while it has none.
struct NewFile
{
    Handle file;
    QString name;
};

// A new, empty file in the folder, private to this user, to become a file there: without a name
// where the system allows, else under a temporaryName().
int createTemporary(const Handle& folder, NewFile& fresh);
// The same under a temporaryName(), made here alone: where there are no unnamed files.
int createNamedTemporary(const Handle& folder, NewFile& fresh);

// A fresh name for a temporary file: short, so that it fits wherever the page's name does.
QString temporaryName();

// Gives the new file the old one's owner, group, mode, ACL and extended attributes; EPERM where
// any of them does not hold.
int takeOverIdentity(const Handle& old, const Handle& fresh);

// Marks the new file as this program's, made to replace the page, until unmarkTemporary() once
// it has; where the file system keeps no such mark, nothing.
void markTemporary(const Handle& fresh, const FileState& page);
void unmarkTemporary(const Handle& file);

// Removes the files in the page's folder that an earlier replace of the page left when it was
// cut short between naming its new file and the rename: this user's, and marked for this page.
void removeLeftTemporaries(const Handle& folder, const QString& page, const FileState& state);

// Puts the new file in the place of the entry, in one step. The entry's handles and the opened
// one are closed first where the system cannot rename over an open file.
int replaceEntry(Entry& entry, NewFile& fresh, Handle& opened);

// Removes the new file again where it has a name.
void discard(const Handle& folder, NewFile& fresh);

// Creates the file in the folder, never through a link at its name: EEXIST where anything is
// there. A private file is for this user alone; any other gets the usual permissions.
int createFile(const Handle& folder, const QString& name, bool isPrivate, Handle& file);

int removeFile(const Handle& folder, const QString& name);

// Hands the open file to the QFile, which closes it from then on.
bool adopt(Handle& handle, QFile& file, QIODevice::OpenMode mode);

} // namespace velmarin::fs
