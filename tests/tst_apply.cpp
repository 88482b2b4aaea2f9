#include "Unit1.h"
#include "browser.h"
#include "core/codepage.h"
#include "core/headblock.h"
#include "core/pagefile.h"
#include "core/pagesave.h"
#include "core/text.h"
#include "mock/faultydisk.h"
#include "modal.h"
#include "testfiles.h"
#include "toolkit/application.h"
#include "toolkit/pageview.h"
#include "toolkit/widgets.h"
#include "wizarddriver.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <memory>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace controls;
using namespace velmarin;

namespace {

const QString WriteFailed = QStringLiteral(
    "Файл не найден или имеет аттрибуты \"Только чтение\". Если файл всё же надо переписать, "
    "измените его аттрибуты и повторите попытку.");
const QString NoFile = QStringLiteral("Файл не выбран или отсутствует");

QByteArray defaultHead()
{
    return "<HTML>\r\n<HEAD>\r\n<META NAME=\"Generator\" CONTENT=\"Velmarin 1.0\">\r\n"
           "<META NAME=\"Robots\" CONTENT=\"index, follow\">\r\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">\r\n"
           "</HEAD>\r\n";
}

QByteArray cp1251(const char* utf8)
{
    return encodeAnsi(QString::fromUtf8(utf8));
}

// Holds the encoding scan of "Готово" on its worker, before the page is read, until released;
// then lets it go on, or fail.
class HeldScan
{
public:
    enum Outcome { GoesOn, Fails };
    explicit HeldScan(Outcome outcome = GoesOn)
    {
        s_fails = outcome == Fails;
        m_disk.at(fs::Moment::ScanBegins, hold);
    }
    ~HeldScan()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
        s_started.tryAcquire(s_started.available());
        s_held.tryAcquire(s_held.available());
        s_ended = false;
    }
    bool waitUntilStarted() { return s_started.tryAcquire(1, 10000); }
    int startedAgain() const { return s_started.available(); }
    bool ended() const { return s_ended; }
    void release() { s_held.release(); }

private:
    static void hold()
    {
        s_started.release();
        s_held.tryAcquire(1, 10000);
        s_ended = true;
        if (s_fails)
            throw std::runtime_error("out of memory");
    }
    static inline QSemaphore s_started{0};
    static inline QSemaphore s_held{0};
    static inline std::atomic<bool> s_ended{false};
    static inline bool s_fails = false;
    FaultyDisk m_disk;
};

// Counts a widget's Show events, and tells when the first came.
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QWidget* widget) : m_widget(widget)
    {
        m_clock.start();
        widget->installEventFilter(this);
    }
    ~ShowCounter() override { m_widget->removeEventFilter(this); }

    int shows = 0;
    qint64 firstAt = -1; // milliseconds after the counter was made

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && shows++ == 0)
            firstAt = m_clock.elapsed();
        return false;
    }

private:
    QWidget* m_widget;
    QElapsedTimer m_clock;
};

} // namespace

class TestApply : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void forwardNeedsAnExistingFile_data();
    void forwardNeedsAnExistingFile();
    void typingWorksLikeBrowsing();
    void everyPathFormReachesThePage_data();
    void everyPathFormReachesThePage();
    void browsingKeepsOnlyExistingFiles();
    void fileDeletedAfterBrowsing();
    void createsEmptyFileAtOnce();
    void saveDialogAsksBeforeEmptying();
    void failedCreationGoesToErrorReport();
    void pickingAnotherAfterCreatingIsNotNew();

    void writesExistingPages_data();
    void writesExistingPages();
    void writesNewPageAlone();
    void writesPreviewAsTyped();
    void keepsCharactersOutsideCodePage();
    void keepsUtf8PageUtf8_data();
    void keepsUtf8PageUtf8();
    void keepsKoi8rPageKoi8r();
    void browserReadsWrittenPage();
    void namesTheEncodingOfAnUndeclaredPage();
    void widePageIsToldAtReady();
    void modernPageLooksTheSame();
    void restartKeepsAnswers();

    void readOnlyFileIsLeftAlone();
    void pageOfAnotherEncodingSinceReadyIsLeftAlone();
    void vanishedFileGoesToErrorReport_data();
    void vanishedFileGoesToErrorReport();
    void unreadableFileGoesToErrorReport();
    void fifoNeverFreezesTheWindow();
    void fullDiskLeavesOldFile();
    void unsyncedFolderIsTold();
    void failedWriteSaysWhyAndWhereTheBackupIs();
    void putsBackAPageCutShort_data();
    void putsBackAPageCutShort();
    void unwritableNewFileGoesToErrorReport();
    void buttonsWaitForTheWrite();
    void closingWaitsForTheWrite_data();
    void closingWaitsForTheWrite();
    void stopSignalWaitsForTheWrite_data();
    void stopSignalWaitsForTheWrite();
    void buttonsWaitForTheScan();
    void quickScanStaysOnPageEleven();
    void memoryStaysFlatPageAfterPage();
    void closingLeavesTheScan();
    void leavingStopsALongScan_data();
    void leavingStopsALongScan();
    void hugePageIsRefusedInWords();
    void pageVanishedDuringTheScanGoesToErrorReport();
    void failedScanGoesBackToPageNine();

private:
    QString copyFixture(const QString& name);
    QString bigPage(QByteArray* written);
    void pick(const QString& path) { control<QLineEdit>(*m_form, PathField)->setText(path); }
    void checkButtonsReady();
    void checkButtonsDone();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TForm1> m_form;
};

void TestApply::initTestCase()
{
    setupApplication(*qApp, QStringLiteral("Velmarin 1.0"));
    guardAgainstUnexpectedDialogs();
    // Backup copies of pages written in place go to a test folder.
    QStandardPaths::setTestModeEnabled(true);
}

void TestApply::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Only the copies this test makes count.
    QDir(backupFolder()).removeRecursively();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestApply::cleanup()
{
    const QStringList unexpected = unexpectedDialogs();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
    m_form.reset();
    m_dir.reset();
}

QString TestApply::copyFixture(const QString& name)
{
    const QString path = m_dir->filePath(QFileInfo(name).fileName());
    QFile::copy(QStringLiteral(FIXTURES "/") + name, path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// A page big enough that writing it takes a while; written: what it becomes.
QString TestApply::bigPage(QByteArray* written)
{
    const QByteArray body = "<body>" + QByteArray(64 << 20, 'x') + "</body></html>";
    const QString path = m_dir->filePath(QStringLiteral("big.htm"));
    if (!writeBytes(path, "<html><head><title>old</title></head>" + body))
        return QString();
    *written = defaultHead() + body;
    return path;
}

void TestApply::checkButtonsReady()
{
    QVERIFY(control(*m_form, ApplyButton)->isVisible());
    QVERIFY(control(*m_form, ReportBackButton)->isVisible());
    QVERIFY(control(*m_form, AgainButton)->isHidden());
}

void TestApply::checkButtonsDone()
{
    QVERIFY(control(*m_form, ApplyButton)->isHidden());
    QVERIFY(control(*m_form, ReportBackButton)->isHidden());
    QVERIFY(control(*m_form, AgainButton)->isVisible());
}

void TestApply::forwardNeedsAnExistingFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty field") << "";
    QTest::newRow("the word none") << "none";
    QTest::newRow("missing path") << "missing.htm";
    QTest::newRow("folder") << "folder";
#ifdef Q_OS_UNIX
    QTest::newRow("a link that leads to itself") << "loop";
#endif
}

void TestApply::forwardNeedsAnExistingFile()
{
    QFETCH(QString, path);
    // "none" means no file even where a file of that name exists.
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("none")), "<body>"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
#ifdef Q_OS_UNIX
    QVERIFY(QFile::link(QStringLiteral("loop"), m_dir->filePath(QStringLiteral("loop"))));
#endif
    const QString old = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    const auto back = qScopeGuard([&] { QDir::setCurrent(old); });

    pick(QStringLiteral("x"));
    pick(path);
    QCOMPARE(m_form->FileName, path);
    ModalAnswers answers;
    control<QPushButton>(*m_form, ForwardButton[1])->click();

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].text, NoFile);
    QCOMPARE(answers.seen[0].title, QStringLiteral("Velmarin 1.0"));
    QCOMPARE(visiblePage(*m_form), 1);
}

void TestApply::typingWorksLikeBrowsing()
{
    const QString page = copyFixture(QStringLiteral("one-line.htm"));
    typeText(control(*m_form, PathField), page);
    QCOMPARE(m_form->FileName, page);
    control<QPushButton>(*m_form, ForwardButton[1])->click();
    QCOMPARE(visiblePage(*m_form), 2);

    control<QPushButton>(*m_form, BackButton[2])->click();
    pick(QString());
    ModalAnswers answers({ModalAnswers::pickFile(page)});
    control<QAbstractButton>(*m_form, BrowseButton)->click();
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].widget, m_form->OpenDialog1);
    QCOMPARE(QDir::fromNativeSeparators(m_form->FileName), page);
    QCOMPARE(control<QLineEdit>(*m_form, PathField)->text(), QDir::toNativeSeparators(page));
    QCOMPARE(m_form->IsNewFile, 0);
    control<QPushButton>(*m_form, ForwardButton[1])->click();
    QCOMPARE(visiblePage(*m_form), 2);
}

void TestApply::everyPathFormReachesThePage_data()
{
    // How koi8-r.htm is named, typed with its folder as the working folder: <F> is the folder
    // below its drive <D> (all of it where there are no drives), with "/" in <f> and a small
    // letter in <d>; <N> is the folder's own name, <S> the drive shared as "localhost\C$".
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("deep"); // the folder's path is longer than 260 characters
    QTest::addColumn<bool>("reached");
#ifdef Q_OS_WIN
    QTest::newRow("drive") << "<D><F>\\koi8-r.htm" << false << true;
    QTest::newRow("small drive letter, forward slashes") << "<d><f>/koi8-r.htm" << false << true;
    QTest::newRow("from the current drive's root") << "<F>\\koi8-r.htm" << false << true;
    QTest::newRow("drive-relative") << "<D>koi8-r.htm" << false << true;
    QTest::newRow("relative") << "koi8-r.htm" << false << true;
    QTest::newRow("relative through ..") << "..\\<N>\\koi8-r.htm" << false << true;
    QTest::newRow("trailing dot") << "koi8-r.htm." << false << true;
    QTest::newRow("\\\\?\\") << "\\\\?\\<D><F>\\koi8-r.htm" << false << true;
    QTest::newRow("share") << "\\\\<S><F>\\koi8-r.htm" << false << true;
    QTest::newRow("\\\\?\\UNC\\") << "\\\\?\\UNC\\<S><F>\\koi8-r.htm" << false << true;
    QTest::newRow("drive, long") << "<D><F>\\koi8-r.htm" << true << true;
    QTest::newRow("from the current drive's root, long") << "<F>\\koi8-r.htm" << true << true;
    QTest::newRow("relative, long") << "koi8-r.htm" << true << true;
    QTest::newRow("\\\\?\\, long") << "\\\\?\\<D><F>\\koi8-r.htm" << true << true;
    QTest::newRow("\\\\.\\") << "\\\\.\\<D><F>\\koi8-r.htm" << false << true;
    QTest::newRow("\\\\?\\ through ..") << "\\\\?\\<D><F>\\..\\<N>\\koi8-r.htm" << false << true;
    QTest::newRow("trailing space") << "koi8-r.htm " << false << true;
    QTest::newRow("a device") << "NUL" << false << false;
#else
    QTest::newRow("absolute") << "<F>/koi8-r.htm" << false << true;
    QTest::newRow("relative") << "koi8-r.htm" << false << true;
    QTest::newRow("relative through ..") << "../<N>/koi8-r.htm" << false << true;
    QTest::newRow("doubled and dotted") << "<F>//./koi8-r.htm" << false << true;
    QTest::newRow("long") << "<F>/koi8-r.htm" << true << true;
    QTest::newRow("trailing slash") << "koi8-r.htm/" << false << false;
#endif
}

// Step 1 lets through, "Готово" reads and "Применить" writes the page the path names, in every
// form of path the system takes; a form step 1 refuses is refused with its message.
void TestApply::everyPathFormReachesThePage()
{
    QFETCH(QString, form);
    QFETCH(bool, deep);
    QFETCH(bool, reached);
    QString folder = m_dir->path();
    if (deep) {
        for (const char c : {'a', 'b', 'c', 'd', 'e'})
            folder += u'/' + QString(50, QLatin1Char(c));
        QVERIFY(QDir().mkpath(folder));
    }
    const QString page = folder + QStringLiteral("/koi8-r.htm");
    QVERIFY(QFile::copy(QStringLiteral(FIXTURES "/koi8-r.htm"), page));
    const QByteArray original = bytesOf(page);
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder));
    const auto back = qScopeGuard([&] { QDir::setCurrent(old); });
    QString below = QDir::toNativeSeparators(folder);
    QString drive;
#ifdef Q_OS_WIN
    drive = below.left(2);
    below.remove(0, 2);
#endif
    const QString share = "localhost\\" + drive.left(1) + u'$';
    if (form.contains(QStringLiteral("<S>")) && !QFileInfo("\\\\" + share + u'\\').isDir())
        QSKIP("the drive is not shared as \\\\localhost\\C$ here");
    form.replace(QStringLiteral("<D>"), drive)
        .replace(QStringLiteral("<d>"), drive.toLower())
        .replace(QStringLiteral("<F>"), below)
        .replace(QStringLiteral("<f>"), QDir::fromNativeSeparators(below))
        .replace(QStringLiteral("<N>"), QFileInfo(folder).fileName())
        .replace(QStringLiteral("<S>"), share);

    typeText(control(*m_form, PathField), form);
    ModalAnswers answers;
    control<QPushButton>(*m_form, ForwardButton[1])->click();
    if (!reached) {
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen[0].text, NoFile);
        QCOMPARE(visiblePage(*m_form), 1);
        QCOMPARE(bytesOf(page), original);
        return;
    }
    QCOMPARE(visiblePage(*m_form), 2);
    QVERIFY(forwardTo(*m_form, 11));
    // "Готово" read the page's own encoding.
    QVERIFY(previewText(*m_form).contains(QStringLiteral("charset=koi8-r")));
    QVERIFY(apply(*m_form));

    QVERIFY2(answers.seen.isEmpty(), qPrintable(answers.seen.value(0).text));
    const QByteArray written = bytesOf(page);
    QVERIFY(written.startsWith("<HTML>\r\n<HEAD>\r\n<META NAME=\"Generator\""));
    QVERIFY(written.contains("charset=koi8-r"));
    QVERIFY(written.endsWith("<body>\r\n<h1>\xE7\xCC\xC1\xD7\xC1 1. "
                             "\xEF\xD0\xD2\xC5\xC4\xC5\xCC\xC5\xCE\xC9\xD1</h1>\r\n"
                             "<p>\xF4\xC5\xCB\xD3\xD4 \xC7\xCC\xC1\xD7\xD9.</p>\r\n"
                             "</body>\r\n</html>\r\n"));
    checkButtonsDone();
}

void TestApply::browsingKeepsOnlyExistingFiles()
{
    ModalAnswers answers(
        {ModalAnswers::pickFile(m_dir->filePath(QStringLiteral("missing.htm"))), {}, {}});
    control<QAbstractButton>(*m_form, BrowseButton)->click(); // picks a name that is not there
    control<QAbstractButton>(*m_form, BrowseButton)->click(); // cancelled
    control<QPushButton>(*m_form, NewPageButton)->click();    // cancelled
    QCOMPARE(answers.seen.size(), 3);
    QCOMPARE(m_form->OpenDialog1->nameFilters(), QStringList{"все-файлы (*)"});
    QCOMPARE(m_form->SaveDialog1->nameFilters(), QStringList{"все файлы (*)"});
    QVERIFY(m_form->OpenDialog1->testOption(QFileDialog::HideNameFilterDetails));
    QCOMPARE(m_form->SaveDialog1->defaultSuffix(), QStringLiteral("htm"));
    QCOMPARE(m_form->FileName, QStringLiteral("none"));
    QVERIFY(control<QLineEdit>(*m_form, PathField)->text().isEmpty());
}

void TestApply::fileDeletedAfterBrowsing()
{
    const QString page = copyFixture(QStringLiteral("one-line.htm"));
    ModalAnswers answers({ModalAnswers::pickFile(page)});
    control<QAbstractButton>(*m_form, BrowseButton)->click();
    QVERIFY(QFile::remove(page));
    control<QPushButton>(*m_form, ForwardButton[1])->click();
    QCOMPARE(answers.seen.size(), 2);
    QCOMPARE(answers.seen[1].text, NoFile);
    QCOMPARE(visiblePage(*m_form), 1);
}

void TestApply::createsEmptyFileAtOnce()
{
    ModalAnswers answers({ModalAnswers::pickFile(m_dir->filePath(QStringLiteral("new")))});
    control<QPushButton>(*m_form, NewPageButton)->click();

    const QString created = m_dir->filePath(QStringLiteral("new.htm"));
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].widget, m_form->SaveDialog1);
    QVERIFY(QFileInfo(created).isFile());
    QCOMPARE(QFileInfo(created).size(), 0);
    QCOMPARE(m_form->FileName, QDir::toNativeSeparators(created));
    QCOMPARE(control<QLineEdit>(*m_form, PathField)->text(), QDir::toNativeSeparators(created));
    QCOMPARE(m_form->IsNewFile, 1);
    control<QPushButton>(*m_form, ForwardButton[1])->click();
    QCOMPARE(visiblePage(*m_form), 2);
}

void TestApply::saveDialogAsksBeforeEmptying()
{
    const QString page = copyFixture(QStringLiteral("one-line.htm"));
    const QByteArray old = bytesOf(page);
    TForm1* form = m_form.get();

    // Declined: the dialog stays to pick another name; cancelled then.
    ModalAnswers declined({ModalAnswers::pickFile(page), [form](QWidget* box) {
                               qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
                               QTimer::singleShot(0, form->SaveDialog1, &QDialog::reject);
                           }});
    control<QPushButton>(*m_form, NewPageButton)->click();
    QCOMPARE(declined.seen.size(), 2);
    QCOMPARE(bytesOf(page), old);
    QCOMPARE(m_form->IsNewFile, 0);

    ModalAnswers confirmed({ModalAnswers::pickFile(page), ModalAnswers::press(QMessageBox::Yes)});
    control<QPushButton>(*m_form, NewPageButton)->click();
    QCOMPARE(confirmed.seen.size(), 2);
    QCOMPARE(bytesOf(page), QByteArray());
    QCOMPARE(m_form->IsNewFile, 1);
}

void TestApply::failedCreationGoesToErrorReport()
{
    const QString notFolder = copyFixture(QStringLiteral("one-line.htm"));
    const QString impossible = notFolder + QStringLiteral("/new.htm");
    pick(QStringLiteral("earlier.htm"));

    ModalAnswers answers({ModalAnswers::pickFile(impossible)});
    control<QPushButton>(*m_form, NewPageButton)->click();

    QCOMPARE(answers.seen.size(), 2);
    QCOMPARE(answers.seen[1].icon, QMessageBox::Critical);
    QCOMPARE(answers.seen[1].title, QStringLiteral("Velmarin 1.0"));
    QVERIFY2(answers.seen[1].text.contains(QDir::toNativeSeparators(impossible)),
             qPrintable(answers.seen[1].text));
    QCOMPARE(QDir::fromNativeSeparators(m_form->FileName), impossible);
    QCOMPARE(control<QLineEdit>(*m_form, PathField)->text(), QStringLiteral("earlier.htm"));
    QCOMPARE(m_form->IsNewFile, 0);
}

void TestApply::pickingAnotherAfterCreatingIsNotNew()
{
    const QString page = copyFixture(QStringLiteral("one-line.htm"));
    ModalAnswers answers({ModalAnswers::pickFile(m_dir->filePath(QStringLiteral("new.htm")))});
    control<QPushButton>(*m_form, NewPageButton)->click();
    QCOMPARE(m_form->IsNewFile, 1);

    pick(page);
    QCOMPARE(m_form->IsNewFile, 0);
    QVERIFY(forwardTo(*m_form, 11));
    QVERIFY(apply(*m_form));
    QCOMPARE(bytesOf(page),
             defaultHead() + cp1251("<body bgcolor=\"white\">Привет, мир!</body></html>"));
}

void TestApply::writesExistingPages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("kept"); // of the old head, after the block
    QTest::addColumn<QByteArray>("tail");

    QTest::newRow("one line, lower-case tag")
        << "one-line.htm" << QByteArray()
        << cp1251("<body bgcolor=\"white\">Привет, мир!</body></html>");
    QTest::newRow("no body tag: all is kept")
        << "no-body.htm" << QByteArray() << cp1251("<p>Просто текст\r\n<p>Ещё строка\r\n");
    QTest::newRow("capitals tag before a commented lower-case one")
        << "capitals-body.htm" << QByteArray()
        << cp1251("<BODY>\r\n<P>Текст</P>\r\n<!-- старый <body> -->\r\n</BODY>\r\n</HTML>\r\n");
    // The script the tag cuts stays whole.
    QTest::newRow("tag inside a script of the head")
        << "body-in-head-script.htm"
        << cp1251("<!-- Дальше старый заголовок страницы, как он был: программа не смогла его "
                  "разобрать. Эту строку можно удалить. -->\r\n<script>document.write(\"")
        << cp1251("<body>\");</script>\r\n</head>\r\n<body>\r\nТекст\r\n</body>\r\n</html>\r\n");
    QTest::newRow("bare line feeds and carriage returns")
        << "bare-breaks.htm" << QByteArray()
        << QByteArray("<body>\r\nline feed\r\ncarriage return\r\npair\r\n\r\n</body>\r\n");
    QTest::newRow("NUL and 0x98 survive") << "nul-and-0x98.htm" << QByteArray()
                                          << QByteArray("<body>a") + '\0' +
                                                 QByteArray("b\x98"
                                                            "c\xff</body></html>\r\n");
    QTest::newRow("empty file") << "empty.htm" << QByteArray() << QByteArray();
}

void TestApply::writesExistingPages()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, kept);
    QFETCH(QByteArray, tail);
    const QString page = copyFixture(fixture);
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));
    checkButtonsReady();

    QVERIFY(apply(*m_form));

    const QByteArray written = bytesOf(page);
    QCOMPARE(written, defaultHead() + kept + tail);
    QCOMPARE(previewText(*m_form), decodeAnsi(written));
    QVERIFY(control<QPlainTextEdit>(*m_form, ScratchBuffer)->document()->isEmpty());
    checkButtonsDone();
}

void TestApply::writesNewPageAlone()
{
    ModalAnswers answers({ModalAnswers::pickFile(m_dir->filePath(QStringLiteral("fresh.htm")))});
    control<QPushButton>(*m_form, NewPageButton)->click();
    QVERIFY(forwardTo(*m_form, 11));
    // Without its last line break the preview is still written line by line.
    auto* preview = control<QPlainTextEdit>(*m_form, PreviewField);
    preview->moveCursor(QTextCursor::End);
    QTest::keyClick(preview, Qt::Key_Backspace);
    const QString shown = previewText(*m_form);

    QVERIFY(apply(*m_form));

    QCOMPARE(bytesOf(m_dir->filePath(QStringLiteral("fresh.htm"))), defaultHead());
    QCOMPARE(previewText(*m_form), shown);
    checkButtonsDone();
}

void TestApply::writesPreviewAsTyped()
{
    const QString page = copyFixture(QStringLiteral("one-line.htm"));
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));
    auto* preview = control<QPlainTextEdit>(*m_form, PreviewField);
    preview->selectAll();
    typeText(preview, QStringLiteral("<HTML><HEAD><TITLE>Своя</TITLE></HEAD>"));

    QVERIFY(apply(*m_form));

    QCOMPARE(bytesOf(page), cp1251("<HTML><HEAD><TITLE>Своя</TITLE></HEAD>"
                                   "<body bgcolor=\"white\">Привет, мир!</body></html>"));
}

void TestApply::keepsCharactersOutsideCodePage()
{
    const QString page = copyFixture(QStringLiteral("empty.htm"));
    pick(page);
    QVERIFY(forwardTo(*m_form, 2));
    control<QLineEdit>(*m_form, TitleField)->setText(QStringLiteral("Цена — 5 €, Ω"));
    QVERIFY(forwardTo(*m_form, 11));

    QVERIFY(apply(*m_form));

    const QByteArray written = bytesOf(page);
    QVERIFY(written.contains("<TITLE>\xD6\xE5\xED\xE0 \x97 5 \x88, &#937;</TITLE>\r\n"));
    QVERIFY(!written.contains('?'));
    QVERIFY(previewText(*m_form).contains(QStringLiteral("<TITLE>Цена — 5 €, &#937;</TITLE>")));
}

void TestApply::keepsUtf8PageUtf8_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::newRow("declared") << QByteArray();
    QTest::newRow("declared, byte order mark in front") << QByteArray("\xEF\xBB\xBF");
}

void TestApply::keepsUtf8PageUtf8()
{
    QFETCH(QByteArray, mark);
    const QString page = copyFixture(QStringLiteral("utf8-cyrillic.htm"));
    QVERIFY(writeBytes(page, mark + bytesOf(page)));
    pick(page);
    QVERIFY(forwardTo(*m_form, 2));
    typeText(control(*m_form, TitleField), QStringLiteral("Ёлка «Снежинка»"));
    QVERIFY(forwardTo(*m_form, 11));
    const QString head =
        QStringLiteral("<!DOCTYPE html>\r\n<HTML>\r\n<HEAD>\r\n"
                       "<META NAME=\"Generator\" CONTENT=\"Velmarin 1.0\">\r\n"
                       "<META NAME=\"Robots\" CONTENT=\"index, follow\">\r\n"
                       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n"
                       "<TITLE>Ёлка «Снежинка»</TITLE>\r\n</HEAD>\r\n");
    QCOMPARE(previewText(*m_form), head);

    QVERIFY(apply(*m_form));

    const QString body = QStringLiteral("<body>\r\n<p>Привет, мир!</p>\r\n</body>\r\n</html>\r\n");
    QCOMPARE(bytesOf(page), mark + (head + body).toUtf8());
    // The mark stays in the file, but is no character of the page shown, copied or read aloud.
    QCOMPARE(previewText(*m_form), head + body);
    QWidget* view = control(*m_form, WrittenPageView);
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QString(head + body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(QAccessible::queryAccessibleInterface(view)->textInterface()->text(0, 9),
             QStringLiteral("<!DOCTYPE"));
    checkButtonsDone();
}

void TestApply::keepsKoi8rPageKoi8r()
{
    const QString page = copyFixture(QStringLiteral("koi8-r.htm"));
    pick(page);
    QVERIFY(forwardTo(*m_form, 2));
    typeText(control(*m_form, TitleField), QStringLiteral("Глава 1. Определения"));
    QVERIFY(forwardTo(*m_form, 11));
    const QString head = QStringLiteral(
        "<HTML>\r\n<HEAD>\r\n<META NAME=\"Generator\" CONTENT=\"Velmarin 1.0\">\r\n"
        "<META NAME=\"Robots\" CONTENT=\"index, follow\">\r\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=koi8-r\">\r\n"
        "<TITLE>Глава 1. Определения</TITLE>\r\n</HEAD>\r\n");
    QCOMPARE(previewText(*m_form), head);

    QVERIFY(apply(*m_form));

    const QByteArray chapter =
        "\xE7\xCC\xC1\xD7\xC1 1. \xEF\xD0\xD2\xC5\xC4\xC5\xCC\xC5\xCE\xC9\xD1";
    QCOMPARE(
        bytesOf(page),
        "<HTML>\r\n<HEAD>\r\n<META NAME=\"Generator\" CONTENT=\"Velmarin 1.0\">\r\n"
        "<META NAME=\"Robots\" CONTENT=\"index, follow\">\r\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=koi8-r\">\r\n"
        "<TITLE>" +
            chapter + "</TITLE>\r\n</HEAD>\r\n<body>\r\n<h1>" + chapter +
            "</h1>\r\n<p>\xF4\xC5\xCB\xD3\xD4 \xC7\xCC\xC1\xD7\xD9.</p>\r\n</body>\r\n</html>\r\n");
    // The written page is shown as it reads in KOI8-R.
    QCOMPARE(previewText(*m_form),
             head + QStringLiteral("<body>\r\n<h1>Глава 1. Определения</h1>\r\n"
                                   "<p>Текст главы.</p>\r\n</body>\r\n</html>\r\n"));
    checkButtonsDone();
}

// What a visitor sees: the browser's own reading of the written page.
void TestApply::browserReadsWrittenPage()
{
    const QString page = copyFixture(QStringLiteral("koi8-r.htm"));
    pick(page);
    QVERIFY(forwardTo(*m_form, 2));
    typeText(control(*m_form, TitleField), QStringLiteral("Глава 1. Определения"));
    QVERIFY(forwardTo(*m_form, 11));
    QVERIFY(apply(*m_form));

    const BrowserView seen = viewInBrowser(page);
    if (!seen.unavailable.isEmpty())
        QSKIP(qPrintable(seen.unavailable));
    QCOMPARE(seen.characterSet, QStringLiteral("KOI8-R"));
    QCOMPARE(seen.title, QStringLiteral("Глава 1. Определения"));
    QCOMPARE(seen.bodyText, QStringLiteral("Глава 1. Определения\n\nТекст главы."));
    QCOMPARE(seen.metas,
             (QList<QPair<QString, QString>>{
                 {QStringLiteral("Generator"), QStringLiteral("Velmarin 1.0")},
                 {QStringLiteral("Robots"), QStringLiteral("index, follow")},
                 {QStringLiteral("Content-Type"), QStringLiteral("text/html; charset=koi8-r")}}));
    QVERIFY(!seen.screenshot.isEmpty());
}

// The preview names the encoding of a page that declares none, as it was told.
void TestApply::namesTheEncodingOfAnUndeclaredPage()
{
    const QString page = copyFixture(QStringLiteral("undeclared/koi8-r.htm"));
    const QByteArray before = bytesOf(page);
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));
    QVERIFY2(previewText(*m_form).contains(
                 QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                                "charset=koi8-r\">\r\n")),
             qPrintable(previewText(*m_form)));

    QVERIFY(apply(*m_form));

    const QByteArray after = bytesOf(page);
    QVERIFY(after.contains("charset=koi8-r\">\r\n"));
    QVERIFY(after.endsWith(before.sliced(before.indexOf("<body>"))));
    QVERIFY(previewText(*m_form).contains(QStringLiteral("Что такое Debian GNU/Linux?")));
}

// A UTF-16 page is refused at "Готово", before a preview is made for it.
void TestApply::widePageIsToldAtReady()
{
    const QString page = m_dir->filePath(QStringLiteral("wide.htm"));
    const QByteArray wide("\xFF\xFE<\0b\0o\0d\0y\0>\0", 14);
    QVERIFY(writeBytes(page, wide));
    pick(page);
    QVERIFY(forwardTo(*m_form, 9));
    ModalAnswers answers;
    control<QPushButton>(*m_form, ReadyButton)->click();
    QTRY_COMPARE(answers.seen.size(), 1);

    QCOMPARE(answers.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(answers.seen[0].text,
             QStringLiteral("Файл \"%1\" записан в кодировке UTF-16, а в ней программа не может "
                            "заменить заголовок, не испортив текст страницы. Файл оставлен как "
                            "был.")
                 .arg(QDir::toNativeSeparators(page)));
    QTRY_COMPARE(visiblePage(*m_form), 9);
    QCOMPARE(bytesOf(page), wide);
}

// The parts of its head the block does not write, shown before they are written: the browser
// draws the page as before, in the same mode and language, its script run.
void TestApply::modernPageLooksTheSame()
{
    const QString page = m_dir->filePath(QStringLiteral("modern.htm"));
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("style.css")),
                       "body { background: #223; color: #eee; font: 20px sans-serif; }\n"
                       "h1 { color: orange; }\n"));
    const QByteArray script =
        "<script>addEventListener(\"DOMContentLoaded\", function () {\n"
        "  document.getElementById(\"out\").textContent = \"Скрипт работает\";\n});</script>";
    const QByteArray body = "<body>\n<h1>Заголовок</h1>\n<p id=\"out\">Скрипта нет</p>\n</body>\n"
                            "</html>\n";
    QVERIFY(
        writeBytes(page, "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                         "<meta name=\"viewport\" content=\"width=device-width\">\n"
                         "<title>Старая</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n"
                         "<link rel=\"icon\" href=\"data:,\">\n" +
                             script + "\n</head>\n" + body));
    const BrowserView before = viewInBrowser(page);

    pick(page);
    QVERIFY(forwardTo(*m_form, 2));
    typeText(control(*m_form, TitleField), QStringLiteral("Новая"));
    QVERIFY(forwardTo(*m_form, 11));
    const QByteArray head =
        "<!DOCTYPE html>\r\n<HTML lang=\"ru\">\r\n<HEAD>\r\n"
        "<META NAME=\"Generator\" CONTENT=\"Velmarin 1.0\">\r\n"
        "<META NAME=\"Robots\" CONTENT=\"index, follow\">\r\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n"
        "<TITLE>Новая</TITLE>\r\n<meta name=\"viewport\" content=\"width=device-width\">\r\n"
        "<link rel=\"stylesheet\" href=\"style.css\">\r\n<link rel=\"icon\" "
        "href=\"data:,\">\r\n" +
        QByteArray(script).replace("\n", "\r\n") + "\r\n</HEAD>\r\n";
    QCOMPARE(editorText(control<QPlainTextEdit>(*m_form, PreviewField)), QString::fromUtf8(head));
    QVERIFY(apply(*m_form));
    QCOMPARE(bytesOf(page), head + QByteArray(body).replace("\n", "\r\n"));

    if (!before.unavailable.isEmpty())
        QSKIP(qPrintable(before.unavailable));
    const BrowserView after = viewInBrowser(page);
    QCOMPARE(before.compatMode, QStringLiteral("CSS1Compat"));
    QCOMPARE(after.compatMode, before.compatMode);
    QCOMPARE(before.lang, QStringLiteral("ru"));
    QCOMPARE(after.lang, before.lang);
    QCOMPARE(after.title, QStringLiteral("Новая"));
    QCOMPARE(after.bodyText, QStringLiteral("Заголовок\n\nСкрипт работает"));
    QCOMPARE(after.bodyText, before.bodyText);
    const QImage drawn = QImage::fromData(after.screenshot);
    QVERIFY(!drawn.isNull());
    QCOMPARE(drawn, QImage::fromData(before.screenshot));
}

void TestApply::restartKeepsAnswers()
{
    const QString page = copyFixture(QStringLiteral("one-line.htm"));
    pick(page);
    QVERIFY(forwardTo(*m_form, 2));
    control<QLineEdit>(*m_form, TitleField)->setText(QStringLiteral("Заголовок"));
    QVERIFY(forwardTo(*m_form, 3));
    control<QPlainTextEdit>(*m_form, DescriptionField)->setPlainText(QStringLiteral("Описание"));
    QVERIFY(forwardTo(*m_form, 5));
    control<QRadioButton>(*m_form, NoindexNofollowOption)->click();
    QVERIFY(forwardTo(*m_form, 7));
    control<QLineEdit>(*m_form, DelayField)->setText(QStringLiteral("15"));
    QVERIFY(forwardTo(*m_form, 11));
    QVERIFY(apply(*m_form));
    checkButtonsDone();

    control<QPushButton>(*m_form, AgainButton)->click();

    QCOMPARE(visiblePage(*m_form), 1);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Velmarin 1.0 - Step 1"));
    QCOMPARE(QApplication::focusWidget(), control(*m_form, PathField));
    QVERIFY(control<QLineEdit>(*m_form, PathField)->text().isEmpty());
    QCOMPARE(m_form->FileName, QString());
    QCOMPARE(m_form->IsNewFile, 0);
    QCOMPARE(m_form->TitleText, QStringLiteral("Заголовок"));
    QCOMPARE(m_form->RefreshDelay, QStringLiteral("15"));
    QCOMPARE(control<QLineEdit>(*m_form, TitleField)->text(), QStringLiteral("Заголовок"));
    QCOMPARE(control<QPlainTextEdit>(*m_form, DescriptionField)->toPlainText(),
             QStringLiteral("Описание"));
    QVERIFY(control<QRadioButton>(*m_form, NoindexNofollowOption)->isChecked());
    QCOMPARE(control<QLineEdit>(*m_form, DelayField)->text(), QStringLiteral("15"));

    // A second pass offers "Применить" again.
    const QString second = copyFixture(QStringLiteral("no-body.htm"));
    pick(second);
    QVERIFY(forwardTo(*m_form, 11));
    checkButtonsReady();
    // The editable preview is back, and the page shown before is let go.
    QVERIFY(control(*m_form, PreviewField)->isVisible());
    QVERIFY(control(*m_form, WrittenPageView)->isHidden());
    QCOMPARE(control<PageView>(*m_form, WrittenPageView)->text(), QString());
    QVERIFY(apply(*m_form));
    QVERIFY(bytesOf(second).startsWith(
        "<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Refresh\" CONTENT=\"15\">"));
}

void TestApply::readOnlyFileIsLeftAlone()
{
    const QString page = copyFixture(QStringLiteral("one-line.htm"));
    const QByteArray old = bytesOf(page);
    QVERIFY(QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther));
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));
    const QString preview = previewText(*m_form);

    ModalAnswers answers;
    QVERIFY(apply(*m_form));

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].text, WriteFailed);
    QCOMPARE(answers.seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(bytesOf(page), old);
    QCOMPARE(previewText(*m_form), preview);
    checkButtonsReady();
}

void TestApply::pageOfAnotherEncodingSinceReadyIsLeftAlone()
{
    const QString page = copyFixture(QStringLiteral("utf8-cyrillic.htm"));
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));
    QVERIFY(previewText(*m_form).contains(QStringLiteral("charset=utf-8")));
    const QString preview = previewText(*m_form);
    const QByteArray now = cp1251("<html><head></head><body>Текст в windows-1251</body></html>");
    QVERIFY(writeBytes(page, now));

    ModalAnswers answers;
    QVERIFY(apply(*m_form));

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].text,
             WriteFailed + QStringLiteral("\nКодировка страницы изменилась после «Готово»: теперь "
                                          "это windows-1251, а не utf-8. Ничего не записано. "
                                          "Нажмите «Назад» и «Готово» ещё раз, чтобы заголовок "
                                          "был составлен для новой кодировки."));
    QCOMPARE(bytesOf(page), now);
    QCOMPARE(previewText(*m_form), preview);
    checkButtonsReady();

    // Made again for the page as it is now, the head is written.
    control<QPushButton>(*m_form, ReportBackButton)->click();
    QVERIFY(forwardTo(*m_form, 11));
    QVERIFY(apply(*m_form));
    QVERIFY(bytesOf(page).contains("charset=windows-1251"));
    checkButtonsDone();
}

void TestApply::vanishedFileGoesToErrorReport_data()
{
    QTest::addColumn<bool>("replacedByFolder");
    QTest::newRow("deleted") << false;
    QTest::newRow("replaced by a folder") << true;
}

void TestApply::vanishedFileGoesToErrorReport()
{
    QFETCH(bool, replacedByFolder);
    const QString page = copyFixture(QStringLiteral("one-line.htm"));
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));
    const QString preview = previewText(*m_form);
    QVERIFY(QFile::remove(page));
    if (replacedByFolder)
        QVERIFY(QDir().mkdir(page));

    ModalAnswers answers;
    QVERIFY(apply(*m_form));

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].icon, QMessageBox::Critical);
    QVERIFY(answers.seen[0].text.contains(QDir::toNativeSeparators(page)));
    QCOMPARE(QFileInfo::exists(page), replacedByFolder);
    QCOMPARE(previewText(*m_form), preview);
    checkButtonsReady();
}

void TestApply::unreadableFileGoesToErrorReport()
{
#ifndef Q_OS_UNIX
    QSKIP("a file's read permission is a Unix mode bit");
#endif
    if (isRoot())
        QSKIP("root reads a file without read permission");
    const QString page = copyFixture(QStringLiteral("one-line.htm"));
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));
    QVERIFY(QFile::setPermissions(page, QFileDevice::WriteOwner));

    ModalAnswers answers;
    QVERIFY(apply(*m_form));

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].icon, QMessageBox::Critical);
    QVERIFY(QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(bytesOf(page), bytesOf(QStringLiteral(FIXTURES "/one-line.htm")));
    checkButtonsReady();
}

void TestApply::fifoNeverFreezesTheWindow()
{
#ifdef Q_OS_UNIX
    // Page 1 lets no FIFO through; one put in the page's place later must not freeze
    // "Готово" or "Применить".
    const QString page = copyFixture(QStringLiteral("utf8-cyrillic.htm"));
    pick(page);
    QVERIFY(forwardTo(*m_form, 9));
    QVERIFY(QFile::remove(page));
    QVERIFY(::mkfifo(QFile::encodeName(page).constData(), 0666) == 0);
    QVERIFY(forwardTo(*m_form, 11));
    QVERIFY(previewText(*m_form).contains(QStringLiteral("charset=windows-1251")));

    ModalAnswers answers;
    QVERIFY(apply(*m_form));

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].icon, QMessageBox::Critical);
    QVERIFY(answers.seen[0].text.contains(page));
    QVERIFY(!QFileInfo(page).isFile());
    checkButtonsReady();
#else
    QSKIP("FIFOs are a Unix matter here");
#endif
}

// Written into a folder that cannot be synced: the page shows as written, and the window then
// says that a power cut may still bring the old one back.
void TestApply::unsyncedFolderIsTold()
{
#ifndef Q_OS_UNIX
    QSKIP("the folder's modes are Unix ones");
#else
    if (isRoot())
        QSKIP("root reads every folder");
    const QString site = m_dir->filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    const QString page = site + QStringLiteral("/one-line.htm");
    QVERIFY(QFile::copy(QStringLiteral(FIXTURES "/one-line.htm"), page));
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));
    QVERIFY(::chmod(QFile::encodeName(site).constData(), 0300) == 0);

    ModalAnswers answers;
    QVERIFY(apply(*m_form));

    QVERIFY(::chmod(QFile::encodeName(site).constData(), 0700) == 0);
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].text,
             QStringLiteral("Файл \"%1\" записан, но система не подтвердила, что папка с ним "
                            "сохранена на диске: при внезапном отключении питания на его месте "
                            "может снова оказаться прежний файл. Папку нельзя открыть для "
                            "чтения.")
                 .arg(page));
    checkButtonsDone();
#endif
}

void TestApply::fullDiskLeavesOldFile()
{
    const SmallDisk disk(m_dir->filePath(QStringLiteral("small")));
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    const QString page = disk.filePath(QStringLiteral("page.htm"));
    // Ten blocks of the disk exactly: the new page needs an eleventh.
    const QByteArray old =
        "<html><head></head><body>" + QByteArray(40 * 1024 - 39, 'x') + "</body></html>";
    QVERIFY(writeBytes(page, old));
    // Whatever room is left goes to another file: the longer page fits neither beside nor in
    // place of the old one.
    writeBytes(disk.filePath(QStringLiteral("filler")), QByteArray(64 * 1024, 'f'));
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));

    ModalAnswers answers;
    QVERIFY(apply(*m_form));

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].text, WriteFailed + QStringLiteral("\nНа диске недостаточно места."));
    QCOMPARE(bytesOf(page), old);
    QCOMPARE(QDir(disk.filePath(QString())).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"filler", "page.htm"}));
    checkButtonsReady();
}

void TestApply::putsBackAPageCutShort_data()
{
    QTest::addColumn<bool>("atStepOne");
    QTest::newRow("at the next start") << false;
    QTest::newRow("not at the start, when chosen at step 1") << true;
}

// A write in place killed half-way: the next start tells which page and puts it back on Enter.
void TestApply::putsBackAPageCutShort()
{
#ifndef Q_OS_UNIX
    QSKIP("the write is cut short by a killed child");
#else
    QFETCH(bool, atStepOne);
    const QString page = copyFixture(QStringLiteral("one-line.htm"));
    const QString second = m_dir->filePath(QStringLiteral("second.htm"));
    QVERIFY(hardLink(page, second));
    const QByteArray old = bytesOf(page);
    ChildSetting killed;
    killed.killedAt = old.size() / 2;
    QCOMPARE(runChild({"save", page}, killed, QByteArray(old.size() * 2, 'n')).exitCode, -1);
    const QByteArray cut = bytesOf(page);
    QVERIFY(cut != old);

    ModalAnswers answers(atStepOne ? QList{ModalAnswers::keyClick(Qt::Key_Escape),
                                           ModalAnswers::keyClick(Qt::Key_Return)}
                                   : QList{ModalAnswers::keyClick(Qt::Key_Return)});
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QTRY_COMPARE(answers.seen.size(), 1);
    if (atStepOne) {
        QCOMPARE(bytesOf(page), cut);
        pick(page);
        control<QAbstractButton>(*m_form, ForwardButton[1])->click();
        QTRY_COMPARE(answers.seen.size(), 2);
    }

    const SeenDialog& asked = answers.seen.last();
    QCOMPARE(asked.icon, QMessageBox::Question);
    QVERIFY2(asked.text.startsWith(QStringLiteral("Запись страницы \"%1\" ").arg(page)),
             qPrintable(asked.text));
    QCOMPARE(bytesOf(page), old);
    QCOMPARE(bytesOf(second), old);
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files), QStringList());
#endif
}

void TestApply::failedWriteSaysWhyAndWhereTheBackupIs()
{
    // A second name makes the page be written in place; the disk then fails half-way.
    const QString page = copyFixture(QStringLiteral("one-line.htm"));
    QVERIFY(hardLink(page, m_dir->filePath(QStringLiteral("second.htm"))));
    const QByteArray old = bytesOf(page);
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));
    FaultyDisk disk;
    disk.failWritesFrom(page, 20);

    ModalAnswers answers;
    QVERIFY(apply(*m_form));

    const QStringList copies = QDir(backupFolder()).entryList(QDir::Files);
    QCOMPARE(copies.size(), 1);
    const QString backup = QDir::toNativeSeparators(backupFolder() + u'/' + copies.first());
    QVERIFY(QFile::remove(backup));
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].text,
             WriteFailed + QStringLiteral("\nОшибка ввода-вывода: диск или носитель неисправен.\n"
                                          "Прежнее содержимое файла восстановлено; его копия "
                                          "сохранена в \"%1\".")
                               .arg(backup));
    QCOMPARE(bytesOf(page), old);
    checkButtonsReady();
}

void TestApply::unwritableNewFileGoesToErrorReport()
{
    ModalAnswers created({ModalAnswers::pickFile(m_dir->filePath(QStringLiteral("fresh.htm")))});
    control<QPushButton>(*m_form, NewPageButton)->click();
    const QString page = m_dir->filePath(QStringLiteral("fresh.htm"));
    QVERIFY(QFile::setPermissions(page, QFileDevice::ReadOwner));
    QVERIFY(forwardTo(*m_form, 11));

    ModalAnswers answers;
    QVERIFY(apply(*m_form));

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].icon, QMessageBox::Critical);
    QVERIFY(answers.seen[0].text.contains(QDir::toNativeSeparators(page)));
    QCOMPARE(bytesOf(page), QByteArray());
    checkButtonsReady();
}

void TestApply::buttonsWaitForTheWrite()
{
    QByteArray written;
    const QString page = bigPage(&written);
    const QByteArray old = bytesOf(page);
    QVERIFY(QFile::setPermissions(page, QFileDevice::ReadOwner));
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));
    const QString preview = previewText(*m_form);
    auto* memo = control<QPlainTextEdit>(*m_form, PreviewField);

    ModalAnswers answers;
    control<QPushButton>(*m_form, ApplyButton)->click();
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QVERIFY(memo->isReadOnly());
    // Pressed again and "Назад" while the page is written: neither does anything.
    control<QPushButton>(*m_form, ApplyButton)->click();
    control<QPushButton>(*m_form, ReportBackButton)->click();
    QCOMPARE(visiblePage(*m_form), 11);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 30000);

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].text, WriteFailed);
    QVERIFY(QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(bytesOf(page), old);
    QVERIFY(!memo->isReadOnly());
    QVERIFY(memo->isVisible());
    QCOMPARE(previewText(*m_form), preview);
    QVERIFY(control(*m_form, WriteProgress)->isHidden());
    checkButtonsReady();
}

void TestApply::closingWaitsForTheWrite_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("written") << false;
    QTest::newRow("read-only") << true;
}

void TestApply::closingWaitsForTheWrite()
{
    QFETCH(bool, readOnly);
    QByteArray written;
    const QString page = bigPage(&written);
    const QByteArray old = bytesOf(page);
    if (readOnly)
        QVERIFY(QFile::setPermissions(page, QFileDevice::ReadOwner));
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));

    ModalAnswers answers;
    control<QPushButton>(*m_form, ApplyButton)->click();
    QVERIFY(m_form->close());

    QCOMPARE(answers.seen.size(), readOnly ? 1 : 0);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(bytesOf(page) == (readOnly ? old : written));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.htm"});
}

void TestApply::stopSignalWaitsForTheWrite_data()
{
#ifdef Q_OS_UNIX
    QTest::addColumn<int>("stop");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
#endif
}

// Told to stop while a big page is written in place, the program closes its window only once
// the page is whole: new under both its names, never part new and part old.
void TestApply::stopSignalWaitsForTheWrite()
{
#ifndef Q_OS_UNIX
    QSKIP("the stop signals are Unix ones");
#else
    QFETCH(int, stop);
    closeOnSignals(m_form.get());
    QByteArray written;
    const QString page = bigPage(&written);
    const QString second = m_dir->filePath(QStringLiteral("second.htm"));
    QVERIFY(hardLink(page, second));
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));
    // The signal comes as the write begins, and the write takes its time.
    FaultyDisk disk;
    disk.at(fs::Moment::WriteBegins, [stop] {
        ::kill(::getpid(), stop);
        QThread::msleep(300);
    });

    control<QPushButton>(*m_form, ApplyButton)->click();

    QTRY_VERIFY(!m_form->isVisible());
    QCOMPARE(bytesOf(page), written);
    QCOMPARE(bytesOf(second), written);
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files), QStringList());
#endif
}

void TestApply::buttonsWaitForTheScan()
{
    pick(copyFixture(QStringLiteral("utf8-cyrillic.htm")));
    QVERIFY(forwardTo(*m_form, 9));
    HeldScan scan;

    control<QPushButton>(*m_form, ReadyButton)->click();
    QVERIFY(scan.waitUntilStarted());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // Pressed again while the page is read: it does nothing, before page 10 shows and after.
    control<QPushButton>(*m_form, ReadyButton)->click();
    QTRY_COMPARE(visiblePage(*m_form), 10);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Velmarin 1.0"));
    // The page itself has the focus meanwhile, not the hidden «Готово».
    QCOMPARE(QApplication::focusWidget(), control(*m_form, Page[10]));
    control<QPushButton>(*m_form, ReadyButton)->click();
    QCOMPARE(visiblePage(*m_form), 10);
    scan.release();

    QTRY_COMPARE(visiblePage(*m_form), 11);
    QCOMPARE(scan.startedAgain(), 0);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(QApplication::focusWidget(), control(*m_form, PreviewField));
    QVERIFY(previewText(*m_form).contains(QStringLiteral("charset=utf-8")));
    checkButtonsReady();
}

void TestApply::quickScanStaysOnPageEleven()
{
    pick(copyFixture(QStringLiteral("one-line.htm")));
    QVERIFY(forwardTo(*m_form, 9));
    const ShowCounter pageTen(control(*m_form, Page[10]));
    const ShowCounter pageEleven(control(*m_form, Page[11]));
    control<QPushButton>(*m_form, ReadyButton)->click();
    QTRY_COMPARE(visiblePage(*m_form), 11);
    // Page 10, kept for a slow scan, never comes up: neither before page 11 nor once the answer
    // is in.
    QVERIFY(!QTest::qWaitFor([&] { return visiblePage(*m_form) != 11; }, 300));
    if (pageTen.shows > 0 && pageEleven.firstAt >= 100)
        QSKIP("the scan took the 100 ms page 10 waits for: this machine is too busy to tell");
    QCOMPARE(pageTen.shows, 0);
    QCOMPARE(pageEleven.shows, 1);
}

void TestApply::memoryStaysFlatPageAfterPage()
{
    if (heapHeld() < 0)
        QSKIP("this system does not tell how much memory its heap holds");
    // Pages written one after another, as a web author works: each written, «Ещё», the next.
    constexpr qsizetype PageSize = 4 << 20;
    const QByteArray page = "<html><head><title>old</title></head><body>" +
                            QByteArray(PageSize, 'x') + "</body></html>";
    qint64 settled = 0;
    for (int i = 0; i < 8; ++i) {
        const QString path = m_dir->filePath(QStringLiteral("page-%1.htm").arg(i));
        QVERIFY(writeBytes(path, page));
        pick(path);
        QVERIFY(forwardTo(*m_form, 11));
        QVERIFY(apply(*m_form));
        checkButtonsDone();
        control<QPushButton>(*m_form, AgainButton)->click();
        QCoreApplication::processEvents();
        // The first pages fill the caches that stay. Six more must not hold one page more.
        if (i == 1)
            settled = heapHeld();
    }
    const qint64 grown = heapHeld() - settled;
    QVERIFY2(grown < PageSize, qPrintable(QStringLiteral("grew by %1 bytes").arg(grown)));
}

void TestApply::closingLeavesTheScan()
{
    const QString page = copyFixture(QStringLiteral("utf8-cyrillic.htm"));
    pick(page);
    QVERIFY(forwardTo(*m_form, 9));
    HeldScan scan;
    control<QPushButton>(*m_form, ReadyButton)->click();
    QVERIFY(scan.waitUntilStarted());

    ModalAnswers answers;
    QVERIFY(m_form->close());
    // Nothing is written: the window closes at once, and goes while the page is still read.
    QVERIFY(!scan.ended());
    QVERIFY(!QApplication::overrideCursor());
    m_form.reset();
    scan.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    QCOMPARE(answers.seen.size(), 0);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(bytesOf(page), bytesOf(QStringLiteral(FIXTURES "/utf8-cyrillic.htm")));
}

void TestApply::leavingStopsALongScan_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("«Назад» on page 9") << "back";
    QTest::newRow("Escape on page 10") << "escape";
    QTest::newRow("closing the window") << "close";
}

// Leaving while the page is still read: the window goes back at once, and the reading stops, so
// that the program can end.
void TestApply::leavingStopsALongScan()
{
    QFETCH(QString, how);
    pick(copyFixture(QStringLiteral("utf8-cyrillic.htm")));
    QVERIFY(forwardTo(*m_form, 9));
    HeldScan scan;
    control<QPushButton>(*m_form, ReadyButton)->click();
    QVERIFY(scan.waitUntilStarted());

    if (how == u"back") {
        QCOMPARE(visiblePage(*m_form), 9);
        control<QPushButton>(*m_form, BackButton[9])->click();
    } else if (how == u"escape") {
        QTRY_COMPARE_WITH_TIMEOUT(visiblePage(*m_form), 10, 1000);
        QTest::keyClick(m_form.get(), Qt::Key_Escape);
    } else {
        QVERIFY(m_form->close());
    }

    QVERIFY(!QApplication::overrideCursor());
    if (how != u"close") {
        QCOMPARE(visiblePage(*m_form), 8);
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Velmarin 1.0 - Step 8"));
        QCOMPARE(QApplication::focusWidget(), control(*m_form, "RadioButton5"));
    }
    scan.release();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
    // What the left reading would have shown never comes.
    if (how != u"close")
        QVERIFY(!QTest::qWaitFor([&] { return visiblePage(*m_form) != 8; }, 200));
}

// A page that claims a terabyte, nearly all of it a hole: «Применить» says in words that it is
// too big; nothing is written, nor room taken on the disk.
void TestApply::hugePageIsRefusedInWords()
{
    const QString page = m_dir->filePath(QStringLiteral("huge.htm"));
    // Its text, past the body tag, starts the sample the encoding is told by.
    QVERIFY(writeBytes(page, "<html><head><title>x</title></head><body>\xD0\x9F"));
    if (!QFile::resize(page, qint64(1) << 40))
        QSKIP("no sparse file of a terabyte here");
#ifdef Q_OS_UNIX
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(page).constData(), &before), 0);
#endif
    pick(page);
    QVERIFY(forwardTo(*m_form, 11));

    ModalAnswers answers;
    QVERIFY(apply(*m_form));

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].icon, QMessageBox::Critical);
    const QString told = answers.seen[0].text;
    QVERIFY2(told.startsWith(QStringLiteral("Страница \"%1\" слишком велика для программы: её "
                                            "размер — 1\u00A0099\u00A0511\u00A0627\u00A0776 "
                                            "байт, а памяти доступно ")
                                 .arg(QDir::toNativeSeparators(page))) &&
                 told.endsWith(QStringLiteral(" байт. Ничего не записано.")),
             qPrintable(told));
    QCOMPARE(QFileInfo(page).size(), qint64(1) << 40);
#ifdef Q_OS_UNIX
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(page).constData(), &after), 0);
    QCOMPARE(after.st_blocks, before.st_blocks);
    QCOMPARE(after.st_ino, before.st_ino);
#endif
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files), QStringList());
    checkButtonsReady();
}

void TestApply::pageVanishedDuringTheScanGoesToErrorReport()
{
    const QString page = copyFixture(QStringLiteral("utf8-cyrillic.htm"));
    pick(page);
    QVERIFY(forwardTo(*m_form, 9));
    {
        HeldScan scan;
        control<QPushButton>(*m_form, ReadyButton)->click();
        QVERIFY(scan.waitUntilStarted());
        QVERIFY(QFile::remove(page));
        scan.release();
        QTRY_COMPARE(visiblePage(*m_form), 11);
    }
    // A page that cannot be read is taken for windows-1251; "Применить" tells what became of
    // it.
    QVERIFY(previewText(*m_form).contains(QStringLiteral("charset=windows-1251")));

    ModalAnswers answers;
    QVERIFY(apply(*m_form));

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].icon, QMessageBox::Critical);
    QVERIFY(answers.seen[0].text.contains(QDir::toNativeSeparators(page)));
    QVERIFY(!QFileInfo::exists(page));
    checkButtonsReady();
}

void TestApply::failedScanGoesBackToPageNine()
{
    pick(copyFixture(QStringLiteral("utf8-cyrillic.htm")));
    QVERIFY(forwardTo(*m_form, 9));
    ModalAnswers answers;
    {
        HeldScan scan(HeldScan::Fails);
        control<QPushButton>(*m_form, ReadyButton)->click();
        QVERIFY(scan.waitUntilStarted());
        QTRY_COMPARE(visiblePage(*m_form), 10);
        scan.release();
        QTRY_VERIFY(!QApplication::overrideCursor());
    }

    QCOMPARE(visiblePage(*m_form), 9);
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(answers.seen[0].text, QStringLiteral("out of memory"));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Velmarin 1.0 - Report"));
    QCOMPARE(m_form->focusWidget(), control(*m_form, ReadyButton));
    // And another try goes on to page 11.
    QVERIFY(forwardTo(*m_form, 11));
}

QTEST_MAIN(TestApply)
#include "tst_apply.moc"
