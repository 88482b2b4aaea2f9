#include "Unit1.h"
#include "mock/beepcounter.h"
#include "modal.h"
#include "testfiles.h"
#include "toolkit/application.h"
#include "wizarddriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace controls;
using namespace velmarin;

class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsOnPageOne();
    void transitions_data();
    void transitions();
    void choicesAreEnteredAtTheCheckedOne_data();
    void choicesAreEnteredAtTheCheckedOne();
    void tabOrder_data();
    void tabOrder();
    void textsFitTheirLabels();
    void picturesAreShown();

    void textsAreStoredAsTyped();
    void titleIsStoredAfresh();
    void counter_data();
    void counter();
    void beepsWhenLandingOnLimits();
    void robots_data();
    void robots();
    void delay_data();
    void delay();
    void pragma();
    void headBlockHasEveryLine();
    void headBlockIsBuiltOnceEachTime();
    void closingTouchesNothing();

private:
    void startAt(int page);
    QTemporaryDir m_dir;
    QString m_page;
    std::unique_ptr<TForm1> m_form;
};

void TestWizard::initTestCase()
{
    setupApplication(*qApp, QStringLiteral("Velmarin 1.0"));
    guardAgainstUnexpectedDialogs();
    m_page = m_dir.filePath(QStringLiteral("page.htm"));
}

void TestWizard::init()
{
    QVERIFY(writeBytes(m_page, "<html><body>text</body></html>"));
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestWizard::cleanup()
{
    const QStringList unexpected = unexpectedDialogs();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
    m_form.reset();
}

void TestWizard::startAt(int page)
{
    control<QLineEdit>(*m_form, PathField)->setText(m_page);
    QVERIFY(forwardTo(*m_form, page));
}

void TestWizard::startsOnPageOne()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Velmarin 1.0 - Step 1"));
    QCOMPARE(visiblePage(*m_form), 1);
    QCOMPARE(m_form->FileName, QStringLiteral("none"));
    QCOMPARE(m_form->IsNewFile, 0);
    QVERIFY(m_form->TitleText.isEmpty() && m_form->RobotsIndex.isEmpty() &&
            m_form->RefreshDelay.isEmpty());
    QCOMPARE(m_form->size(), QSize(537, 242));
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(control<QRadioButton>(*m_form, IndexFollowOption)->isChecked());
    QVERIFY(control<QRadioButton>(*m_form, CachingOption)->isChecked());
    QCOMPARE(control(*m_form, CounterLabel)->property("text").toString(),
             QStringLiteral("Использовано 0 символов"));
    QVERIFY(control(*m_form, AgainButton)->isHidden());
    QVERIFY(control(*m_form, ScratchBuffer)->isHidden());
}

void TestWizard::transitions_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("focus");

    const auto row = [](int from, const char* button, int to, const char* caption,
                        const char* focus) {
        QTest::addRow("%d %s", from, button)
            << from << QString::fromLatin1(button) << to << QString::fromLatin1(caption)
            << QString::fromLatin1(focus);
    };
    row(1, ForwardButton[1], 2, "Velmarin 1.0 - Step 2", TitleField);
    row(2, ForwardButton[2], 3, "Velmarin 1.0 - Step 3", DescriptionField);
    row(2, BackButton[2], 1, "Velmarin 1.0 - Step 1", PathField);
    row(3, ForwardButton[3], 4, "Velmarin 1.0 - Step 4", KeywordsField);
    row(3, BackButton[3], 2, "Velmarin 1.0 - Step 2", TitleField);
    row(4, ForwardButton[4], 5, "Velmarin 1.0 - Step 5", IndexFollowOption);
    row(4, BackButton[4], 3, "Velmarin 1.0 - Step 3", DescriptionField);
    row(5, ForwardButton[5], 6, "Velmarin 1.0 - Step 6", AuthorField);
    row(5, BackButton[5], 4, "Velmarin 1.0 - Step 4", KeywordsField);
    row(6, ForwardButton[6], 7, "Velmarin 1.0 - Step 7", DelayField);
    row(6, BackButton[6], 5, "Velmarin 1.0 - Step 5", IndexFollowOption);
    row(7, ForwardButton[7], 8, "Velmarin 1.0 - Step 8", CachingOption);
    row(7, BackButton[7], 6, "Velmarin 1.0 - Step 6", AuthorField);
    row(8, ForwardButton[8], 9, "Velmarin 1.0 - Report", ReadyButton);
    row(8, BackButton[8], 7, "Velmarin 1.0 - Step 7", DelayField);
    row(9, ReadyButton, 11, "Velmarin 1.0", PreviewField);
    row(9, BackButton[9], 8, "Velmarin 1.0 - Step 8", CachingOption);
    row(11, ReportBackButton, 8, "Velmarin 1.0 - Step 8", CachingOption);
    row(11, AgainButton, 1, "Velmarin 1.0 - Step 1", PathField);
}

void TestWizard::transitions()
{
    QFETCH(int, from);
    QFETCH(QString, button);
    QFETCH(int, to);
    QFETCH(QString, caption);
    QFETCH(QString, focus);

    startAt(from);
    if (button == QLatin1String(AgainButton))
        QVERIFY(apply(*m_form));
    auto* pressed = control<QPushButton>(*m_form, button.toLatin1().constData());
    // As a mouse click would: the focus is on the button, off where the last switch put it.
    pressed->setFocus();

    pressed->click();

    QTRY_COMPARE(visiblePage(*m_form), to);
    QCOMPARE(m_form->windowTitle(), caption);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // Never on a control no one can see.
    QVERIFY(QApplication::focusWidget()->isVisible());
}

void TestWizard::choicesAreEnteredAtTheCheckedOne_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("focus");

    QTest::newRow("4 to 5") << 4 << ForwardButton[4] << NoindexNofollowOption;
    QTest::newRow("6 back to 5") << 6 << BackButton[6] << NoindexNofollowOption;
    QTest::newRow("7 to 8") << 7 << ForwardButton[7] << NoCachingOption;
    QTest::newRow("9 back to 8") << 9 << BackButton[9] << NoCachingOption;
    QTest::newRow("11 back to 8") << 11 << ReportBackButton << NoCachingOption;
}

void TestWizard::choicesAreEnteredAtTheCheckedOne()
{
    QFETCH(int, from);
    QFETCH(QString, button);
    QFETCH(QString, focus);

    // The last of each set checked, as answered in an earlier pass.
    control<QRadioButton>(*m_form, NoindexNofollowOption)->setChecked(true);
    control<QRadioButton>(*m_form, NoCachingOption)->setChecked(true);
    startAt(from);
    control<QPushButton>(*m_form, button.toLatin1().constData())->click();

    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // Space, which confirms, keeps the answer.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(control<QRadioButton>(*m_form, focus.toLatin1().constData())->isChecked());
}

void TestWizard::tabOrder_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("1") << 1 << QStringList{PathField, NewPageButton, ForwardButton[1], AboutButton};
    QTest::newRow("2") << 2 << QStringList{TitleField, ForwardButton[2], BackButton[2]};
    QTest::newRow("3") << 3 << QStringList{DescriptionField, ForwardButton[3], BackButton[3]};
    QTest::newRow("4") << 4 << QStringList{KeywordsField, ForwardButton[4], BackButton[4]};
    QTest::newRow("5") << 5 << QStringList{IndexFollowOption,     IndexNofollowOption,
                                           NoindexNofollowOption, NoindexFollowOption,
                                           ForwardButton[5],      BackButton[5]};
    QTest::newRow("6") << 6
                       << QStringList{AuthorField, ReplyToField, ForwardButton[6], BackButton[6]};
    QTest::newRow("7") << 7 << QStringList{ForwardButton[7], BackButton[7], DelayField};
    QTest::newRow("8") << 8
                       << QStringList{NoCachingOption, ForwardButton[8], BackButton[8],
                                      CachingOption};
    QTest::newRow("9") << 9 << QStringList{ReadyButton, BackButton[9]};
    QTest::newRow("11") << 11
                        << QStringList{PreviewField, WrittenPageView, ApplyButton, ReportBackButton,
                                       AgainButton};
}

void TestWizard::tabOrder()
{
    QFETCH(int, page);
    QFETCH(QStringList, order);

    QWidget* panel = control(*m_form, Page[page]);
    QStringList chain;
    QWidget* first = m_form->nextInFocusChain();
    for (QWidget* w = first; w; w = w->nextInFocusChain()) {
        if (panel->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w->objectName());
        if (w->nextInFocusChain() == first)
            break;
    }
    QCOMPARE(chain, order);
}

void TestWizard::textsFitTheirLabels()
{
    auto* counter = control<QPlainTextEdit>(*m_form, DescriptionField);
    counter->setPlainText(QString(1000, u'a'));
    QStringList clipped;
    for (const QLabel* label : m_form->findChildren<QLabel*>()) {
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (needed > label->width() || label->fontMetrics().height() > label->height())
            clipped.append(QStringLiteral("%1: %2 px in %3")
                               .arg(label->objectName())
                               .arg(needed)
                               .arg(label->width()));
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
}

void TestWizard::picturesAreShown()
{
    QVERIFY(!control<QLabel>(*m_form, SidePicture)->pixmap().isNull());
    QVERIFY(!control<QAbstractButton>(*m_form, BrowseButton)->icon().isNull());
    // Each picture a widget names is the one it shows.
    QStringList wrong;
    for (const QWidget* widget : m_form->findChildren<QWidget*>()) {
        const QString path = widget->property("picture").toString();
        if (path.isEmpty())
            continue;
        QImage image;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            image = button->icon().pixmap(16, 16).toImage();
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            image = label->pixmap().toImage();
        const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (expected.isNull() ||
            image.convertToFormat(QImage::Format_ARGB32_Premultiplied) != expected)
            wrong.append(widget->objectName() + u' ' + path);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

void TestWizard::textsAreStoredAsTyped()
{
    startAt(2);
    QTest::keyClicks(control(*m_form, TitleField), QStringLiteral("   "));
    control<QPushButton>(*m_form, ForwardButton[2])->click();
    QCOMPARE(m_form->TitleText, QStringLiteral("   "));

    // Typed breaks are kept as CR LF; a long line wrapped on screen adds none.
    auto* memo1 = control<QPlainTextEdit>(*m_form, DescriptionField);
    QTest::keyClicks(memo1, QStringLiteral("ab"));
    QTest::keyClick(memo1, Qt::Key_Return);
    QTest::keyClicks(memo1, QStringLiteral(" cd "));
    control<QPushButton>(*m_form, ForwardButton[3])->click();
    QCOMPARE(m_form->DescriptionText, QStringLiteral("ab\r\n cd "));

    const QString longLine = QString(30, u'w').append(u' ').repeated(10);
    QTest::keyClicks(control(*m_form, KeywordsField), longLine);
    control<QPushButton>(*m_form, ForwardButton[4])->click();
    QCOMPARE(m_form->KeywordsText, longLine);

    QVERIFY(forwardTo(*m_form, 6));
    typeText(control(*m_form, AuthorField), QStringLiteral("Иван <Петров>"));
    QTest::keyClicks(control(*m_form, ReplyToField), QStringLiteral("not an address\""));
    control<QPushButton>(*m_form, ForwardButton[6])->click();
    QCOMPARE(m_form->AuthorName, QStringLiteral("Иван <Петров>"));
    QCOMPARE(m_form->ReplyToAddress, QStringLiteral("not an address\""));
}

void TestWizard::titleIsStoredAfresh()
{
    startAt(2);
    auto* title = control<QLineEdit>(*m_form, TitleField);
    title->setText(QStringLiteral("first"));
    control<QPushButton>(*m_form, ForwardButton[2])->click();
    control<QPushButton>(*m_form, BackButton[3])->click();
    title->setText(QStringLiteral("second"));
    QCOMPARE(m_form->TitleText, QStringLiteral("first"));
    control<QPushButton>(*m_form, BackButton[2])->click();
    QCOMPARE(m_form->TitleText, QStringLiteral("first"));
    QVERIFY(forwardTo(*m_form, 3));
    QCOMPARE(m_form->TitleText, QStringLiteral("second"));
}

void TestWizard::counter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");

    QTest::newRow("empty") << "" << QStringLiteral("Использовано 0 символов");
    QTest::newRow("one line") << "abc" << QStringLiteral("Использовано 3 символов");
    QTest::newRow("two lines of two") << "ab\ncd" << QStringLiteral("Использовано 6 символов");
    QTest::newRow("trailing break")
        << QStringLiteral("слово\n") << QStringLiteral("Использовано 7 символов");
}

void TestWizard::counter()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    auto* memo = control<QPlainTextEdit>(*m_form, DescriptionField);
    memo->setPlainText(QStringLiteral("x"));
    memo->setPlainText(text);
    QCOMPARE(control(*m_form, CounterLabel)->property("text").toString(), label);
}

void TestWizard::beepsWhenLandingOnLimits()
{
    startAt(3);
    auto* memo = control<QPlainTextEdit>(*m_form, DescriptionField);
    BeepCounter beeps;

    QTest::keyClicks(memo, QString(151, u'a'));
    QCOMPARE(beeps.count, 1);

    // A paste that jumps over the limit stays silent.
    memo->setPlainText(QString(190, u'a'));
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(QString(20, u'b'));
    QCOMPARE(beeps.count, 1);

    // Deleting back down onto a limit beeps again; a break counts two.
    memo->setPlainText(QString(199, u'a') + u'\n');
    QCOMPARE(beeps.count, 1);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(beeps.count, 1);
    memo->setPlainText(QString(201, u'a'));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(beeps.count, 2);
    memo->setPlainText(QString(148, u'a') + u'\n');
    QCOMPARE(beeps.count, 3);
}

void TestWizard::robots_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("follow");

    QTest::newRow("first on screen") << IndexFollowOption << "index"
                                     << "follow";
    QTest::newRow("second on screen") << IndexNofollowOption << "index"
                                      << "nofollow";
    QTest::newRow("third on screen") << NoindexFollowOption << "noindex"
                                     << "follow";
    QTest::newRow("fourth on screen") << NoindexNofollowOption << "noindex"
                                      << "nofollow";
}

void TestWizard::robots()
{
    QFETCH(QString, option);
    QFETCH(QString, index);
    QFETCH(QString, follow);
    startAt(5);
    control<QRadioButton>(*m_form, option.toLatin1().constData())->click();
    control<QPushButton>(*m_form, ForwardButton[5])->click();
    QCOMPARE(m_form->RobotsIndex, index);
    QCOMPARE(m_form->RobotsFollow, follow);
}

void TestWizard::delay_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    // What the page does with the number; which texts are numbers is tst_text's table.
    const QString refused;
    QTest::newRow("empty: no delay") << ""
                                     << "none";
    QTest::newRow("leading blank kept") << " 30"
                                        << " 30";
    QTest::newRow("prefix kept") << "$1E"
                                 << "$1E";
    QTest::newRow("trailing blank") << "30 " << refused;
    QTest::newRow("blanks only") << "  " << refused;
    QTest::newRow("the word none") << "none" << refused;
}

void TestWizard::delay()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    startAt(7);
    m_form->RefreshDelay = QStringLiteral("earlier");
    control<QLineEdit>(*m_form, DelayField)->setText(typed);

    ModalAnswers answers;
    control<QPushButton>(*m_form, ForwardButton[7])->click();

    if (stored.isNull()) {
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen[0].text, QStringLiteral("Время должно быть указано цифрой"));
        QCOMPARE(answers.seen[0].title, QStringLiteral("Velmarin 1.0"));
        QCOMPARE(visiblePage(*m_form), 7);
        QCOMPARE(m_form->RefreshDelay, QStringLiteral("earlier"));
    } else {
        QCOMPARE(answers.seen.size(), 0);
        QCOMPARE(visiblePage(*m_form), 8);
        QCOMPARE(m_form->RefreshDelay, stored);
    }
}

void TestWizard::pragma()
{
    startAt(8);
    control<QPushButton>(*m_form, ForwardButton[8])->click();
    QCOMPARE(m_form->PragmaValue, QStringLiteral("none"));
    control<QPushButton>(*m_form, BackButton[9])->click();
    control<QRadioButton>(*m_form, NoCachingOption)->click();
    control<QPushButton>(*m_form, ForwardButton[8])->click();
    QCOMPARE(m_form->PragmaValue, QStringLiteral("no-cache"));
}

void TestWizard::headBlockHasEveryLine()
{
    startAt(2);
    control<QLineEdit>(*m_form, TitleField)->setText(QStringLiteral("Заголовок"));
    QVERIFY(forwardTo(*m_form, 3));
    control<QPlainTextEdit>(*m_form, DescriptionField)->setPlainText(QStringLiteral("Описание"));
    QVERIFY(forwardTo(*m_form, 4));
    control<QPlainTextEdit>(*m_form, KeywordsField)->setPlainText(QStringLiteral("слово, фраза"));
    QVERIFY(forwardTo(*m_form, 5));
    control<QRadioButton>(*m_form, NoindexNofollowOption)->click();
    QVERIFY(forwardTo(*m_form, 6));
    control<QLineEdit>(*m_form, AuthorField)->setText(QStringLiteral("Автор"));
    control<QLineEdit>(*m_form, ReplyToField)->setText(QStringLiteral("a@b.c"));
    QVERIFY(forwardTo(*m_form, 7));
    control<QLineEdit>(*m_form, DelayField)->setText(QStringLiteral("$1E"));
    QVERIFY(forwardTo(*m_form, 8));
    control<QRadioButton>(*m_form, NoCachingOption)->click();
    QVERIFY(forwardTo(*m_form, 11));

    const QStringList lines = previewText(*m_form).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 14);
    QCOMPARE(lines.last(), QString());
    QCOMPARE(lines.mid(0, 13),
             QStringList({"<HTML>", "<HEAD>", "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"$1E\">",
                          QStringLiteral("<META NAME=\"Keywords\" CONTENT=\"слово, фраза\">"),
                          QStringLiteral("<META NAME=\"Author\" CONTENT=\"Автор\">"),
                          "<META NAME=\"Reply-To\" CONTENT=\"a@b.c\">",
                          "<META NAME=\"Generator\" CONTENT=\"Velmarin 1.0\">",
                          QStringLiteral("<META NAME=\"Description\" CONTENT=\"Описание\">"),
                          "<META NAME=\"Robots\" CONTENT=\"noindex, nofollow\">",
                          "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"No-Cache\">",
                          "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                          "charset=windows-1251\">",
                          QStringLiteral("<TITLE>Заголовок</TITLE>"), "</HEAD>"}));
}

void TestWizard::headBlockIsBuiltOnceEachTime()
{
    startAt(11);
    const QString block = previewText(*m_form);
    QCOMPARE(block.count(QStringLiteral("<HEAD>")), 1);
    QCOMPARE(block.split(QStringLiteral("\r\n")).size(), 7);

    control<QPlainTextEdit>(*m_form, PreviewField)->appendPlainText(QStringLiteral("edited"));
    control<QPushButton>(*m_form, ReportBackButton)->click();
    QVERIFY(forwardTo(*m_form, 11));
    QCOMPARE(previewText(*m_form), block);
}

void TestWizard::closingTouchesNothing()
{
    startAt(11);
    ModalAnswers answers;
    QVERIFY(m_form->close());
    QCOMPARE(answers.seen.size(), 0);
    QFile file(m_page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("<html><body>text</body></html>"));
}

QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
