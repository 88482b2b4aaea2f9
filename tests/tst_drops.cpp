#include "Unit1.h"
#include "core/filename.h"
#include "modal.h"
#include "testfiles.h"
#include "toolkit/application.h"
#include "wizarddriver.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace controls;
using namespace velmarin;

class TestDrops : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void droppedFileBecomesThePath_data();
    void droppedFileBecomesThePath();
    void otherDropsAreRefused();
    void lookAlikeNameIsSaidUnclear_data();
    void lookAlikeNameIsSaidUnclear();
    void fileAddressBecomesThePath_data();
    void fileAddressBecomesThePath();

private:
    template <class T = QWidget> T* get(const char* name) { return control<T>(*m_form, name); }

    QTemporaryDir m_dir;
    QString m_page;
    QString m_oddPage;
    std::unique_ptr<TForm1> m_form;
};

void TestDrops::initTestCase()
{
    setupApplication(*qApp, QStringLiteral("Velmarin 1.0"));
    guardAgainstUnexpectedDialogs();
    m_page = m_dir.filePath(QStringLiteral("my page.htm"));
    QVERIFY(writeBytes(m_page, "<html><body>text</body></html>"));
    QVERIFY(QFile::copy(m_page, m_dir.filePath(QStringLiteral("second.htm"))));
#ifdef Q_OS_UNIX
    // A name that is not UTF-8, beside the one Qt's own decoding reads it as.
    const QByteArray odd = QFile::encodeName(m_dir.path()) + "/a\xFF.htm";
    m_oddPage = fileNameFromBytes(odd);
    for (const QByteArray& name : {odd, QFile::encodeName(m_dir.filePath(u"a\uFFFD.htm"_qs))}) {
        const int made = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(made >= 0);
        ::close(made);
    }
#endif
}

void TestDrops::init()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestDrops::cleanup()
{
    const QStringList unexpected = unexpectedDialogs();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
    m_form.reset();
}

void TestDrops::droppedFileBecomesThePath_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<QString>("path");

    const QByteArray page = QUrl::fromLocalFile(m_page).toEncoded();
    QTest::newRow("on the field") << PathField << page + "\r\n" << m_page;
    QTest::newRow("on the page") << Page[1] << page + "\r\n" << m_page;
    QTest::newRow("first of several") << Page[1] << page + "\r\nfile:///tmp/other.htm\r\n"
                                      << m_page;
    QTest::newRow("after a web address") << PathField << "http://example.org/\r\n" + page + "\r\n"
                                         << m_page;
    QTest::newRow("escapes decoded") << Page[1] << QByteArray("file:///tmp/a%25b%20c.htm\r\n")
                                     << QStringLiteral("/tmp/a%b c.htm");
#ifdef Q_OS_UNIX
    QTest::newRow("a name that is not UTF-8, beside its look-alike")
        << PathField << "file://" + QFile::encodeName(m_dir.path()) + "/a%FF.htm\r\n"
        << m_oddPage;
#endif
}

void TestDrops::droppedFileBecomesThePath()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, uriList);
    QFETCH(QString, path);

    auto* field = get<QLineEdit>(PathField);
    field->setText(QStringLiteral("/old/typed"));
    QWidget* area = get(target.toLatin1().constData());
    // What a file manager offers: the list of addresses and nothing else.
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    const QPoint at(150, 60);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
    QVERIFY(drop.isAccepted());

    QCOMPARE(QDir::fromNativeSeparators(field->text()), path);
    QCOMPARE(QDir::fromNativeSeparators(m_form->FileName), path);
    if (path == m_page || path == m_oddPage) {
        get<QPushButton>(ForwardButton[1])->click();
        QCOMPARE(visiblePage(*m_form), 2);
    }
}

void TestDrops::otherDropsAreRefused()
{
    auto* field = get<QLineEdit>(PathField);
    field->setText(QStringLiteral("typed"));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("http://example.org/page.htm"))});
    QMimeData text;
    text.setText(QStringLiteral("plain words"));
    for (QMimeData* data : {&web, &text}) {
        QDragEnterEvent enter(QPoint(300, 150), Qt::CopyAction, data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(get(Page[1]), &enter);
        QVERIFY(!enter.isAccepted());
    }
    QCOMPARE(field->text(), QStringLiteral("typed"));
}

void TestDrops::fileAddressBecomesThePath_data()
{
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");

    const QString address = QString::fromUtf8(QUrl::fromLocalFile(m_page).toEncoded());
    QVERIFY(address.contains(QStringLiteral("my%20page.htm")));
    QTest::newRow("pasted") << true << address << m_page;
    QTest::newRow("pasted with a line break") << true << address + u'\n' << m_page;
    QTest::newRow("typed") << false << address << m_page;
    // Two files copied in a file manager, both there: the first is the page.
    const QString second = QString::fromUtf8(
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("second.htm"))).toEncoded());
    QTest::newRow("two addresses, CR LF between") << true << address + "\r\n" + second << m_page;
    QTest::newRow("two addresses, LF between") << true << address + u'\n' + second << m_page;
    QTest::newRow("scheme in capitals") << true << "FILE" + address.mid(4) << m_page;
#ifdef Q_OS_UNIX
    QTest::newRow("a name that is not UTF-8, beside its look-alike")
        << true << "file://" + m_dir.path() + "/a%FF.htm" << m_oddPage;
#endif
    QTest::newRow("missing file stays") << true << "file:///nowhere/page.htm"
                                        << "file:///nowhere/page.htm";
    QTest::newRow("web address stays") << true << "http://example.org/page.htm"
                                       << "http://example.org/page.htm";
    QTest::newRow("plain path stays") << false << "/tmp/file:/page.htm"
                                      << "/tmp/file:/page.htm";
}

void TestDrops::fileAddressBecomesThePath()
{
    QFETCH(bool, paste);
    QFETCH(QString, text);
    QFETCH(QString, path);

    auto* field = get<QLineEdit>(PathField);
    field->setFocus();
    if (paste) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(field, text);
    }
    QCOMPARE(QDir::fromNativeSeparators(field->text()), path);
    QCOMPARE(QDir::fromNativeSeparators(m_form->FileName), path);
    if (path == m_page || path == m_oddPage) {
        get<QPushButton>(ForwardButton[1])->click();
        QCOMPARE(visiblePage(*m_form), 2);
    }
}

void TestDrops::lookAlikeNameIsSaidUnclear_data()
{
    QTest::addColumn<bool>("browsed");
    QTest::newRow("typed") << false;
    QTest::newRow("browsed") << true;
}

// Typed, or picked in Qt's own dialog, which reads the byte that is not UTF-8 as U+FFFD, the name
// could be either file: the window says so, and takes neither.
void TestDrops::lookAlikeNameIsSaidUnclear()
{
#ifndef Q_OS_UNIX
    QSKIP("names are bytes on Unix alone");
#else
    QFETCH(bool, browsed);
    const QString typed = m_dir.filePath(u"a\uFFFD.htm"_qs);
    auto* field = get<QLineEdit>(PathField);
    field->setText(browsed ? QStringLiteral("/old/typed") : typed);
    ModalAnswers answers(browsed ? QList{ModalAnswers::pickFile(typed)}
                                 : QList<ModalAnswers::Answer>{});
    get<QAbstractButton>(browsed ? BrowseButton : ForwardButton[1])->click();

    QCOMPARE(answers.seen.size(), browsed ? 2 : 1);
    QVERIFY2(answers.seen.last().text.contains(u"набранным текстом его не назвать"_qs),
             qPrintable(answers.seen.last().text));
    QCOMPARE(field->text(), browsed ? QStringLiteral("/old/typed") : typed);
    QCOMPARE(visiblePage(*m_form), 1);
#endif
}

QTEST_MAIN(TestDrops)
#include "tst_drops.moc"
