#include "core/failure.h"
#include "modal.h"
#include "toolkit/application.h"
#include "toolkit/background.h"
#include "toolkit/fonts.h"
#include "toolkit/labelededit.h"
#include "toolkit/messages.h"
#include "toolkit/widgets.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace velmarin;

namespace {

// A window whose handler fails, connected the way the program's windows connect theirs.
class Failing : public QWidget
{
public:
    int finished = 0;
    std::function<void()> fail;
    void handler()
    {
        fail();
        ++finished;
    }
};

// Work run off the window's thread as the windows run theirs, and what came back of it.
struct Worker
{
    explicit Worker(std::chrono::milliseconds slowAfter = std::chrono::minutes(1))
        : work(
              &window, slowAfter, [this] { *slowCalls += 1; }, [this] { done(); })
    {
    }
    void done()
    {
        doneOn = QThread::currentThread();
        busyInDone = work.busy();
        results.append(work.take());
    }

    QWidget window;
    // Shared with the work, which may outlive the test that abandons it.
    std::shared_ptr<std::atomic<int>> slowCalls = std::make_shared<std::atomic<int>>(0);
    QList<int> results;
    QThread* doneOn = nullptr;
    bool busyInDone = true;
    BackgroundWork<int> work;
};

// Work that gives its number once `until` holds, or after ten seconds, so a test never hangs.
std::function<int()> heldWork(int number, std::function<bool()> until)
{
    return [number, until] {
        const QDeadlineTimer deadline(10000);
        while (!until() && !deadline.hasExpired())
            QThread::msleep(1);
        return number;
    };
}

} // namespace

class TestToolkit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void errorReportStopsTheHandler_data();
    void errorReportStopsTheHandler();
    void messageBoxHasTitleTextAndOk();
    void workComesBackToTheWindow_data();
    void workComesBackToTheWindow();
    void workFailureComesBackToTheWindow();
    void workWaitsForTheFirst();
    void abandonedWorkIsNotWaitedFor();
    void abandonedWorkIsToldToStop();
    void nameFiltersShowEveryFile_data();
    void nameFiltersShowEveryFile();
    void editorTextIsExact();
    void longWordsWrapAnywhere_data();
    void longWordsWrapAnywhere();
    void labelStandsAboveEdit();
    void qtSpeaksRussian();
    void missingFacesFallBackToMetricCompatibleOnes_data();
    void missingFacesFallBackToMetricCompatibleOnes();
};

void TestToolkit::cleanup()
{
    const QStringList unexpected = unexpectedDialogs();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
}

void TestToolkit::initTestCase()
{
    setupApplication(*qApp, QStringLiteral("Velmarin 1.0"));
    guardAgainstUnexpectedDialogs();
}

void TestToolkit::errorReportStopsTheHandler_data()
{
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("text");

    QTest::newRow("our failure") << std::function<void()>([] {
        throw Failure(QStringLiteral("Не удаётся открыть файл"));
    }) << QStringLiteral("Не удаётся открыть файл");
    QTest::newRow("standard exception")
        << std::function<void()>([] { throw std::runtime_error("out of order"); })
        << QStringLiteral("out of order");
    QTest::newRow("anything else")
        << std::function<void()>([] { throw 42; }) << QStringLiteral("Неизвестная ошибка");
}

void TestToolkit::errorReportStopsTheHandler()
{
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, text);

    Failing window;
    window.fail = fail;
    QPushButton button(&window);
    connect(&button, &QAbstractButton::clicked, &window, guarded(&window, &Failing::handler));

    ModalAnswers answers;
    button.click();
    button.click();

    QCOMPARE(window.finished, 0);
    QCOMPARE(answers.seen.size(), 2);
    QCOMPARE(answers.seen[0].title, QStringLiteral("Velmarin 1.0"));
    QCOMPARE(answers.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(answers.seen[0].text, text);
}

void TestToolkit::messageBoxHasTitleTextAndOk()
{
    ModalAnswers answers({[](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QCOMPARE(box->buttons().size(), 1);
        QVERIFY(box->button(QMessageBox::Ok));
        box->button(QMessageBox::Ok)->click();
    }});
    showMessage(nullptr, QStringLiteral("Файл не выбран или отсутствует"));

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].title, QStringLiteral("Velmarin 1.0"));
    QCOMPARE(answers.seen[0].text, QStringLiteral("Файл не выбран или отсутствует"));
    QCOMPARE(answers.seen[0].icon, QMessageBox::NoIcon);
}

void TestToolkit::workComesBackToTheWindow_data()
{
    QTest::addColumn<int>("slowAfter"); // milliseconds
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("finishNow");
    QTest::addColumn<int>("slowCalls");

    // Held work goes on until it has been told slow, so that no row hangs on time. Work finished
    // at once, as on closing, leaves its timer no event loop to fire in before it ends.
    QTest::newRow("quick") << 60000 << false << false << 0;
    QTest::newRow("slow") << 1 << true << false << 1;
    QTest::newRow("finished at once") << 1 << false << true << 0;
}

void TestToolkit::workComesBackToTheWindow()
{
    QFETCH(int, slowAfter);
    QFETCH(bool, held);
    QFETCH(bool, finishNow);
    QFETCH(int, slowCalls);

    Worker worker{std::chrono::milliseconds(slowAfter)};
    const auto told = worker.slowCalls;
    worker.work.finish();
    QVERIFY(worker.results.isEmpty());
    worker.work.start(heldWork(7, [held, told] { return !held || *told > 0; }));
    QVERIFY(worker.work.busy());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    if (finishNow) {
        worker.work.finish();
        QCOMPARE(worker.results, QList<int>{7});
    }
    QTRY_COMPARE(worker.results, QList<int>{7});
    QCOMPARE(worker.doneOn, QThread::currentThread());
    QVERIFY(!worker.busyInDone);
    QVERIFY(!worker.work.busy());
    QVERIFY(!QApplication::overrideCursor());
    // Time for a timer left running to fire, and for a second outcome to come.
    QTest::qWait(50);
    QCOMPARE(int(*told), slowCalls);
    QCOMPARE(worker.results.size(), 1);
}

void TestToolkit::workFailureComesBackToTheWindow()
{
    Worker worker;
    ModalAnswers answers;
    worker.work.start([]() -> int { throw Failure(QStringLiteral("Не удаётся прочитать файл")); });
    QTRY_COMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(answers.seen[0].text, QStringLiteral("Не удаётся прочитать файл"));
    QVERIFY(worker.results.isEmpty());
    QVERIFY(!worker.work.busy());
    QVERIFY(!QApplication::overrideCursor());
}

void TestToolkit::workWaitsForTheFirst()
{
    Worker worker;
    auto release = std::make_shared<std::atomic<bool>>(false);
    worker.work.start(heldWork(1, [release] { return bool(*release); }));
    worker.work.start(heldWork(2, [] { return true; }));
    *release = true;
    QTRY_COMPARE(worker.results, QList<int>{1});
    worker.work.start(heldWork(3, [] { return true; }));
    QTRY_COMPARE(worker.results, (QList<int>{1, 3}));
}

void TestToolkit::abandonedWorkIsNotWaitedFor()
{
    Worker worker;
    auto release = std::make_shared<std::atomic<bool>>(false);
    worker.work.start(heldWork(1, [release] { return bool(*release); }));
    worker.work.abandon();
    QVERIFY(!worker.work.busy());
    QVERIFY(!QApplication::overrideCursor());
    *release = true;
    worker.work.start(heldWork(2, [] { return true; }));
    QTRY_COMPARE(worker.results, QList<int>{2});
}

// Work that asks its promise whether to go on hears it once abandoned, and can stop reading.
void TestToolkit::abandonedWorkIsToldToStop()
{
    Worker worker;
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    worker.work.start([stopped, started](QPromise<int>& promise) {
        *started = true;
        const QDeadlineTimer deadline(10000);
        while (!promise.isCanceled() && !deadline.hasExpired())
            QThread::msleep(1);
        *stopped = promise.isCanceled();
        promise.addResult(1);
    });
    QTRY_VERIFY(*started);
    worker.work.abandon();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
    QVERIFY(*stopped);
    QVERIFY(worker.results.isEmpty());
}

void TestToolkit::nameFiltersShowEveryFile_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");

    QTest::newRow("every file") << QStringLiteral("все-файлы|*.*")
                                << QStringLiteral("все-файлы (*)");
    QTest::newRow("several") << "HTML|*.htm;*.html|All|*.*"
                             << "HTML (*.htm *.html);;All (*)";
    QTest::newRow("no pattern") << "lonely"
                                << "";
}

void TestToolkit::nameFiltersShowEveryFile()
{
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(nameFilters(filter), qt);
}

void TestToolkit::editorTextIsExact()
{
    QPlainTextEdit editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QTest::keyClicks(&editor, QStringLiteral("a") + QChar::Nbsp + QStringLiteral("b"));
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, QStringLiteral("c"));
    QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&editor, QStringLiteral("d"));

    QCOMPARE(editorText(&editor),
             QStringLiteral("a") + QChar::Nbsp + QStringLiteral("b\r\nc\r\nd"));
}

void TestToolkit::longWordsWrapAnywhere_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("anywhere");

    const QString word(10000, u'A');
    QTest::newRow("words") << QString(word + u' ').repeated(3) << false;
    QTest::newRow("a longer word at the end") << QStringLiteral("<style>") + word + u'A' << true;
    QTest::newRow("words on lines") << QString(word + QStringLiteral("\r\n")).repeated(3) << false;
}

// Qt would take minutes to wrap a word of a megabyte between words.
void TestToolkit::longWordsWrapAnywhere()
{
    QFETCH(QString, text);
    QFETCH(bool, anywhere);
    QPlainTextEdit editor;
    setEditorText(&editor, QStringLiteral("<style>") + QString(20000, u'A'));
    setEditorText(&editor, text);
    QCOMPARE(editorText(&editor), text);
    QCOMPARE(editor.wordWrapMode(),
             anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TestToolkit::labelStandsAboveEdit()
{
    QWidget page;
    auto* edit = new LabeledEdit(&page);
    edit->setGeometry(136, 56, 361, 24);
    edit->setLabelText(QStringLiteral("Укажите путь к HTML-файлу"));

    QCOMPARE(edit->label()->text(), QStringLiteral("Укажите путь к HTML-файлу"));
    QCOMPARE(edit->label()->parentWidget(), &page);
    QCOMPARE(edit->label()->x(), 136);
    QCOMPARE(edit->label()->geometry().bottom() + 1 + LabeledEdit::LabelSpacing, 56);
    QCOMPARE(edit->label()->buddy(), edit);

    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    edit->move(10, 100);
    QCOMPARE(edit->label()->x(), 10);
    QCOMPARE(edit->label()->geometry().bottom() + 1 + LabeledEdit::LabelSpacing, 100);
}

void TestToolkit::qtSpeaksRussian()
{
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
}

void TestToolkit::missingFacesFallBackToMetricCompatibleOnes_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("wizard") << "Arial";
    QTest::newRow("about") << "MS Sans Serif";
}

void TestToolkit::missingFacesFallBackToMetricCompatibleOnes()
{
    QFETCH(QString, family);
    QWidget window;
    setWindowFont(&window, family);
    const QString face = window.font().family();
    QVERIFY2(face == family || face == u"Arial" || face == u"Liberation Sans", qPrintable(face));
    const QString found = QFontInfo(QFont(face)).family();
    QVERIFY2(found == family || found == QStringLiteral("Liberation Sans") ||
                 found == QStringLiteral("Arial"),
             qPrintable(found));
}

QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
