#include "core/journal.h"

#include "core/filename.h"
#include "core/filesystem.h"
#include "core/pagesave.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>

#include <algorithm>

namespace velmarin {

namespace {

constexpr QByteArrayView Header = "velmarin journal 1";
constexpr QByteArrayView End = "end";
// A record is a few hundred bytes; anything much longer is not one.
constexpr qint64 MaxRecord = 64 << 10;

// The SHA-256 of the file's first size bytes; empty where they cannot all be read.
QByteArray hashOf(const fs::Handle& file, qint64 size)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece(qMin<qint64>(size, 4 << 20), Qt::Uninitialized);
    for (qint64 at = 0; at < size;) {
        qint64 read = 0;
        if (fs::readAt(file, piece.data(), qMin<qint64>(piece.size(), size - at), at, read) != 0 ||
            read == 0)
            return {};
        hash.addData(QByteArrayView(piece).first(read));
        at += read;
    }
    return hash.result();
}

// Whether the file now holds exactly the new page the record names.
bool isWholeNewPage(const fs::Handle& examined, const fs::FileState& state,
                    const JournalRecord& record)
{
    fs::Handle file;
    return state.size == record.newSize && fs::reopen(examined, fs::Access::Read, file) == 0 &&
           hashOf(file, record.newSize) == record.newHash;
}

// The record's page, or none, is the one at the path: by its name, or as the file it names now.
bool isOf(const JournalRecord& record, const QString& page)
{
    if (QFileInfo(page).absoluteFilePath() == record.page)
        return true;
    fs::Entry entry;
    fs::LinkOwner link;
    fs::FileState state;
    return fs::findFile(page, entry, link) == 0 && fs::stateOf(entry.file, state) == 0 &&
           state.device == record.device && state.inode == record.inode;
}

void removeCopy(const QString& copy)
{
    QFile::remove(copy);
    QFile::remove(JournalRecord::recordName(copy));
}

} // namespace

QByteArray JournalRecord::encoded() const
{
    const auto line = [](QByteArrayView key, const QByteArray& value) {
        return key.toByteArray() + ' ' + value + '\n';
    };
    return Header.toByteArray() + '\n' + line("page", fileNameBytes(page).toPercentEncoding("/")) +
           line("device", QByteArray::number(device)) + line("inode", QByteArray::number(inode)) +
           line("old-size", QByteArray::number(oldSize)) +
           line("old-modified", QByteArray::number(oldModified)) +
           line("new-size", QByteArray::number(newSize)) + line("new-sha256", newHash.toHex()) +
           line("started", started.toUTC().toString(Qt::ISODateWithMs).toLatin1()) +
           End.toByteArray() + '\n';
}

bool JournalRecord::decode(QByteArrayView text)
{
    const QList<QByteArray> lines = text.toByteArray().split('\n');
    // Written whole and synced before its page is touched: a record cut short is of a page
    // that was never written.
    if (lines.size() < 3 || lines.first() != Header || lines.last() != "" ||
        lines[lines.size() - 2] != End)
        return false;
    QMap<QByteArray, QByteArray> values;
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const qsizetype space = lines[i].indexOf(' ');
        if (space <= 0)
            return false;
        values.insert(lines[i].first(space), lines[i].sliced(space + 1));
    }
    bool ok[6] = {};
    page = fileNameFromBytes(QByteArray::fromPercentEncoding(values.value("page")));
    device = values.value("device").toULongLong(&ok[0]);
    inode = values.value("inode").toULongLong(&ok[1]);
    oldSize = values.value("old-size").toLongLong(&ok[2]);
    oldModified = values.value("old-modified").toLongLong(&ok[3]);
    newSize = values.value("new-size").toLongLong(&ok[4]);
    newHash = QByteArray::fromHex(values.value("new-sha256"));
    started =
        QDateTime::fromString(QString::fromLatin1(values.value("started")), Qt::ISODateWithMs);
    ok[5] = started.isValid() && !page.isEmpty() && newHash.size() == 32;
    return std::all_of(std::begin(ok), std::end(ok), [](bool each) { return each; });
}

// The names of the records in the backup folder, where only this user may put them: a record
// in a folder someone else may write could name any page.
QStringList recordNames(const QString& folder)
{
    fs::Entry backups;
    fs::LinkOwner link;
    if (fs::findFile(folder, backups, link) != 0 || !fs::isPrivateFolder(backups.file))
        return {};
    return QDir(folder).entryList({JournalRecord::recordName(QStringLiteral("*"))},
                                  QDir::Files | QDir::Hidden, QDir::Name);
}

QList<LeftCopy> leftCopies(const QString& page)
{
    const QString folder = backupFolder();
    fs::LinkOwner link;
    QList<LeftCopy> found;
    const QStringList records = recordNames(folder);
    for (const QString& name : records) {
        LeftCopy left;
        left.copy = folder + u'/' + name.chopped(JournalRecord::recordName({}).size());
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::ReadOnly) || file.size() > MaxRecord)
            continue;
        if (!left.record.decode(file.readAll())) {
            removeCopy(left.copy);
            continue;
        }
        if (!page.isEmpty() && !isOf(left.record, page))
            continue;
        fs::Entry entry;
        fs::FileState state;
        if (fs::findFile(left.record.page, entry, link) != 0 ||
            fs::stateOf(entry.file, state) != 0) {
            left.page = LeftCopy::Page::Gone;
        } else if (state.device != left.record.device || state.inode != left.record.inode) {
            left.page = LeftCopy::Page::Replaced;
        } else if ((state.size == left.record.oldSize &&
                    state.modified == left.record.oldModified) ||
                   isWholeNewPage(entry.file, state, left.record)) {
            // Never touched, or written whole: nothing to put back.
            removeCopy(left.copy);
            continue;
        } else if (QFileInfo(left.copy).size() != left.record.oldSize) {
            left.page = LeftCopy::Page::CopyDamaged;
        }
        found << left;
    }
    return found;
}

void forgetLeftCopies(quint64 device, quint64 inode)
{
    const QString folder = backupFolder();
    for (const QString& name : recordNames(folder)) {
        QFile file(folder + u'/' + name);
        JournalRecord record;
        if (file.open(QIODevice::ReadOnly) && file.size() <= MaxRecord &&
            record.decode(file.readAll()) && record.device == device && record.inode == inode)
            file.remove();
    }
}

QString leftCopyMessage(const LeftCopy& left)
{
    const QString page = QDir::toNativeSeparators(left.record.page);
    const QString copy = QDir::toNativeSeparators(left.copy);
    const QString when = QLocale(QLocale::Russian)
                             .toString(left.record.started.toLocalTime(),
                                       QStringLiteral("d MMMM yyyy 'г. в' HH:mm"));
    const QString cut = QStringLiteral("Запись страницы \"%1\" %2 была прервана").arg(page, when);
    switch (left.page) {
    case LeftCopy::Page::CutShort:
        return cut + QStringLiteral(", и страница могла остаться записанной не полностью. Копия "
                                    "её прежнего содержимого сохранена в \"%1\".\n\n"
                                    "Восстановить прежнюю страницу? Если нет, копия останется, "
                                    "и программа спросит об этом снова при следующем запуске.")
                         .arg(copy);
    case LeftCopy::Page::Gone:
        return cut + QStringLiteral(", а теперь этого файла нет или он недоступен. Копия его "
                                    "прежнего содержимого оставлена в \"%1\".")
                         .arg(copy);
    case LeftCopy::Page::Replaced:
        return cut + QStringLiteral(", а с тех пор другая программа заменила этот файл другим, "
                                    "поэтому прежнее содержимое в него не возвращается. Его "
                                    "копия оставлена в \"%1\".")
                         .arg(copy);
    case LeftCopy::Page::CopyDamaged:
        break;
    }
    return cut + QStringLiteral(", и страница могла остаться записанной не полностью, но копия её "
                                "прежнего содержимого в \"%1\" неполна: восстановить страницу из "
                                "неё нельзя.")
                     .arg(copy);
}

} // namespace velmarin
