#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace velmarin {

// What a backup copy is the copy of, kept beside it (named by recordName()) from before the
// first byte of its page is written in place until the page is whole and synced: enough to tell,
// after a crash, whether the page was cut short and is still the file that was copied.
struct JournalRecord
{
    static QString recordName(const QString& copy) { return copy + QStringLiteral(".record"); }

    QString page; // the page's full path
    quint64 device = 0;
    quint64 inode = 0;
    qint64 oldSize = 0;
    qint64 oldModified = 0; // in nanoseconds
    qint64 newSize = 0;
    QByteArray newHash; // SHA-256 of the new page
    QDateTime started;

    QByteArray encoded() const;
    // False for a text that is not a whole record.
    bool decode(QByteArrayView text);
};

// A copy left by a write in place that did not end, where its page needs the user: cut short
// (and the copy whole, to put back), gone, replaced by another file since, or cut short with a
// copy that is not whole.
struct LeftCopy
{
    enum class Page { CutShort, Gone, Replaced, CopyDamaged };
    Page page = Page::CutShort;
    JournalRecord record;
    QString copy; // the copy's path
};

// The copies left in backupFolder() by writes that did not end: of every page, or only of the
// one at the path. Those that need nothing, their page being the whole old or the whole new
// one, are removed on the way.
QList<LeftCopy> leftCopies(const QString& page = {});

// Once the file is written again, whole: the records of its earlier copies go, so that none of
// them is put back over what was written since. The copies stay where they lie.
void forgetLeftCopies(quint64 device, quint64 inode);

// Puts the old bytes back into the page, the same file (its links and owner stay), then removes
// the copy. Throws WriteFailure, the copy then left where it lies.
void restoreLeftCopy(const LeftCopy& left);

// What the user is told of the copy, in Russian; for one cut short, a question whose yes puts
// the page back.
QString leftCopyMessage(const LeftCopy& left);

} // namespace velmarin
