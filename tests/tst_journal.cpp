#include "core/journal.h"
#include "core/pagesave.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif

using namespace velmarin;

namespace {

const QByteArray Old = "<html><head><title>old</title></head><body>old text, long enough</body>";
// Longer than the old page: the write in place grows the file first.
const QByteArray New = "<HTML>\r\n<HEAD>\r\n<META NAME=\"Generator\" CONTENT=\"Velmarin 1.0\">\r\n"
                       "</HEAD>\r\n<body>old text, long enough</body>";

#ifdef Q_OS_UNIX
// Looked at only where a killed child cuts a write short.
QStringList backups()
{
    return QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
#endif

} // namespace

// What a write in place cut short leaves behind, and how it is found and put back.
class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recordsWhatIsWritten_data();
    void recordsWhatIsWritten();
    void keepsThePageNameAsBytes();
    void findsWhatAWriteCutShortLeft_data();
    void findsWhatAWriteCutShortLeft();
    void putsTheOldPageBackUnderBothNames();
    void findsOnlyTheChosenPagesCopies();
    void neverUndoesALaterWrite();

private:
    // Writes New over the page, which has a second name, in a child killed as the write
    // reaches that byte of the page.
    bool killedWhileWriting(qint64 byte);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_page;
};

void TestJournal::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestJournal::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir(backupFolder()).removeRecursively();
    m_page = m_dir->filePath(QStringLiteral("index.htm"));
    QVERIFY(writeBytes(m_page, Old));
    // A second name makes the page be written in place.
    QVERIFY(hardLink(m_page, m_dir->filePath(QStringLiteral("second.htm"))));
}

void TestJournal::cleanup()
{
    m_dir.reset();
}

bool TestJournal::killedWhileWriting(qint64 byte)
{
#ifdef Q_OS_UNIX
    ChildSetting killed;
    killed.killedAt = byte;
    const ChildReport report = runChild({"save", m_page}, killed, New);
    return report.exitCode == -1 && report.output.isEmpty();
#else
    Q_UNUSED(byte);
    return false;
#endif
}

void TestJournal::recordsWhatIsWritten_data()
{
    QTest::addColumn<qint64>("killedAt");
    QTest::newRow("at the page's first byte") << qint64(0);
    QTest::newRow("half-way through the old bytes") << Old.size() / 2;
    QTest::newRow("at its last byte") << New.size() - 1;
}

// Synced before the first byte of the page is written: read back wherever the write is cut, and
// the page then put back.
void TestJournal::recordsWhatIsWritten()
{
#ifndef Q_OS_UNIX
    QSKIP("the write is cut short by a killed child");
#else
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(m_page).constData(), &before), 0);
    QFETCH(qint64, killedAt);
    QVERIFY(killedWhileWriting(killedAt));

    const QStringList left = backups();
    QCOMPARE(left.size(), 2);
    QCOMPARE(left[1], left[0] + QStringLiteral(".record"));
    QCOMPARE(bytesOf(backupFolder() + u'/' + left[0]), Old);
    JournalRecord record;
    QVERIFY(record.decode(bytesOf(backupFolder() + u'/' + left[1])));
    QCOMPARE(record.page, m_page);
    QCOMPARE(record.device, quint64(before.st_dev));
    QCOMPARE(record.inode, quint64(before.st_ino));
    QCOMPARE(record.oldSize, Old.size());
    QCOMPARE(record.oldModified,
             qint64(before.st_mtim.tv_sec) * 1000000000 + before.st_mtim.tv_nsec);
    QCOMPARE(record.newSize, New.size());
    QCOMPARE(record.newHash, QCryptographicHash::hash(New, QCryptographicHash::Sha256));
    QVERIFY(qAbs(record.started.secsTo(QDateTime::currentDateTime())) < 60);
    const QList<LeftCopy> copies = leftCopies();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(int(copies[0].page), int(LeftCopy::Page::CutShort));
    restoreLeftCopy(copies[0]);
    QCOMPARE(bytesOf(m_page), Old);
#endif
}

// A page whose name is not UTF-8 is named by its record, not by its look-alike.
void TestJournal::keepsThePageNameAsBytes()
{
    JournalRecord record;
    record.page = QStringLiteral("/site/a") + QChar(0xDCFF) + QStringLiteral(" b\uFFFD.htm");
    record.newHash = QByteArray(32, 'h');
    record.started = QDateTime::currentDateTime();
    JournalRecord read;
    QVERIFY(read.decode(record.encoded()));
    QCOMPARE(read.page, record.page);
}

void TestJournal::findsWhatAWriteCutShortLeft_data()
{
    QTest::addColumn<QString>("since");
    QTest::addColumn<int>("found"); // a LeftCopy::Page, or -1 for none
    QTest::addColumn<QString>("told");

    const QString cutShort = QStringLiteral(
        ", и страница могла остаться записанной не полностью. Копия её прежнего содержимого "
        "сохранена в \"%1\".\n\nВосстановить прежнюю страницу? Если нет, копия останется, и "
        "программа спросит об этом снова при следующем запуске.");
    QTest::newRow("nothing since: cut short") << "" << int(LeftCopy::Page::CutShort) << cutShort;
    QTest::newRow("replaced by another file since")
        << "replace" << int(LeftCopy::Page::Replaced)
        << QStringLiteral(", а с тех пор другая программа заменила этот файл другим, поэтому "
                          "прежнее содержимое в него не возвращается. Его копия оставлена в "
                          "\"%1\".");
    QTest::newRow("gone since") << "remove" << int(LeftCopy::Page::Gone)
                                << QStringLiteral(", а теперь этого файла нет или он недоступен. "
                                                  "Копия его прежнего содержимого оставлена в "
                                                  "\"%1\".");
    QTest::newRow("its copy cut short too")
        << "cut the copy" << int(LeftCopy::Page::CopyDamaged)
        << QStringLiteral(", и страница могла остаться записанной не полностью, но копия её "
                          "прежнего содержимого в \"%1\" неполна: восстановить страницу из неё "
                          "нельзя.");
    QTest::newRow("written whole since: removed quietly") << "write whole" << -1 << "";
    QTest::newRow("the old page again, as it was: removed quietly") << "as it was" << -1 << "";
    QTest::newRow("a record cut short: the page never touched") << "cut the record" << -1 << "";
}

void TestJournal::findsWhatAWriteCutShortLeft()
{
#ifndef Q_OS_UNIX
    QSKIP("the write is cut short by a killed child");
#else
    QFETCH(QString, since);
    QFETCH(int, found);
    QFETCH(QString, told);
    QVERIFY(killedWhileWriting(Old.size() / 2));
    const QByteArray cut = bytesOf(m_page);
    QVERIFY2(cut != Old && cut != New && cut.startsWith(New.first(Old.size() / 2)), cut);
    const QStringList left = backups();
    QCOMPARE(left.size(), 2);
    const QString copy = backupFolder() + u'/' + left[0];
    if (since == u"replace") {
        QVERIFY(QFile::remove(m_page));
        QVERIFY(writeBytes(m_page, "another file"));
    } else if (since == u"remove") {
        QVERIFY(QFile::remove(m_page));
    } else if (since == u"cut the copy") {
        QVERIFY(writeBytes(copy, Old.first(10)));
    } else if (since == u"write whole") {
        QVERIFY(writeBytes(m_page, New));
    } else if (since == u"as it was") {
        JournalRecord record;
        QVERIFY(record.decode(bytesOf(copy + QStringLiteral(".record"))));
        QVERIFY(writeBytes(m_page, Old));
        const timespec times[2] = {
            {0, UTIME_OMIT},
            {time_t(record.oldModified / 1000000000), long(record.oldModified % 1000000000)}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(m_page).constData(), times, 0), 0);
    } else if (since == u"cut the record") {
        const QByteArray record = bytesOf(copy + QStringLiteral(".record"));
        QVERIFY(writeBytes(copy + QStringLiteral(".record"), record.chopped(4)));
    }
    const QByteArray page = bytesOf(m_page);

    const QList<LeftCopy> copies = leftCopies();

    QCOMPARE(bytesOf(m_page), page);
    if (found < 0) {
        QCOMPARE(copies.size(), 0);
        QCOMPARE(backups(), QStringList());
        return;
    }
    QCOMPARE(copies.size(), 1);
    QCOMPARE(int(copies[0].page), found);
    QCOMPARE(copies[0].copy, copy);
    const QString when = QLocale(QLocale::Russian)
                             .toString(copies[0].record.started.toLocalTime(),
                                       QStringLiteral("d MMMM yyyy 'г. в' HH:mm"));
    QCOMPARE(leftCopyMessage(copies[0]),
             QStringLiteral("Запись страницы \"%1\" %2 была прервана").arg(m_page, when) +
                 told.arg(copy));
    // Left where it lies, and found again at the next start.
    QCOMPARE(backups(), left);
    QCOMPARE(leftCopies().size(), 1);
#endif
}

void TestJournal::putsTheOldPageBackUnderBothNames()
{
#ifndef Q_OS_UNIX
    QSKIP("the write is cut short by a killed child");
#else
    const FileIdentity before = identityOf(m_page);
    QVERIFY(killedWhileWriting(Old.size() / 2));
    const QList<LeftCopy> copies = leftCopies();
    QCOMPARE(copies.size(), 1);

    restoreLeftCopy(copies[0]);

    QCOMPARE(bytesOf(m_page), Old);
    QCOMPARE(bytesOf(m_dir->filePath(QStringLiteral("second.htm"))), Old);
    QCOMPARE(identityOf(m_page).inode, before.inode);
    QCOMPARE(identityOf(m_page).links, 2u);
    QCOMPARE(backups(), QStringList());
    QCOMPARE(leftCopies().size(), 0);
#endif
}

// At step 1 only the chosen page's copies are told, whichever of its names is chosen.
void TestJournal::findsOnlyTheChosenPagesCopies()
{
#ifndef Q_OS_UNIX
    QSKIP("the write is cut short by a killed child");
#else
    QVERIFY(killedWhileWriting(Old.size() / 2));
    const QString other = m_dir->filePath(QStringLiteral("other.htm"));
    QVERIFY(writeBytes(other, Old));

    QCOMPARE(leftCopies(other).size(), 0);
    QCOMPARE(leftCopies(m_dir->filePath(QStringLiteral("second.htm"))).size(), 1);
    QCOMPARE(leftCopies(m_page).size(), 1);
#endif
}

// Not put back, then written again whole: the old copy is never put back over that write, and
// it stays where it lies.
void TestJournal::neverUndoesALaterWrite()
{
#ifndef Q_OS_UNIX
    QSKIP("the write is cut short by a killed child");
#else
    QVERIFY(killedWhileWriting(Old.size() / 2));
    const QStringList left = backups();
    QCOMPARE(leftCopies().size(), 1);

    saveFileSafely(m_page, New);

    QCOMPARE(bytesOf(m_page), New);
    QCOMPARE(leftCopies().size(), 0);
    QCOMPARE(backups(), QStringList{left.first()});
    QCOMPARE(bytesOf(backupFolder() + u'/' + left.first()), Old);
#endif
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
