/*
 * Checks the About box and its two link labels: what they show, that the box opens centred and
 * modal, how it closes, and which address a click opens. The tests build their own TForm1 and
 * reach the box through AboutBox, except webLinkOpensPage, which clicks a bare UrlLabel.
 * UrlCatcher diverts opened addresses into a list for as long as it lives, so it has to exist
 * before the click. initTestCase sets up the application once, and cleanup reports unexpected
 * dialogs after every test row.
 */
#include "Unit1.h"
#include "Unit2.h"
#include "modal.h"
#include "toolkit/application.h"
#include "toolkit/urllabel.h"
#include "wizarddriver.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace controls;
using namespace velmarin;

// Takes the links the program opens, so no real mail program or browser starts.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher()
    {
        // Qt looks the slot up by the name "open" at run time, so renaming the slot or making it a
        // plain method would go unnoticed by the compiler.
        for (const char* scheme : {"mailto", "http", "https", "ftp"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        // The handler table belongs to the whole process, so the list here has to match the
        // constructor's; a scheme left registered would still refer to this object after it is
        // gone.
        for (const char* scheme : {"mailto", "http", "https", "ftp"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // Addresses in the order they were opened, duplicates kept, so a link that opens twice fails a
    // comparison with a list of one.
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void showsNameVersionAndMaker();
    void textsFitTheirLabels_data();
    void textsFitTheirLabels();
    void opensModallyCentredAndCloses_data();
    void opensModallyCentredAndCloses();
    void mailLinkOpensMessage();
    void webLinkOpensPage_data();
    void webLinkOpensPage();
    void aboutLinkOpensMakersPage();
    void webLinkTurnsRedUnderMouse();
};

void TestAbout::cleanup()
{
    const QStringList unexpected = unexpectedDialogs();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
}

void TestAbout::initTestCase()
{
    setupApplication(*qApp, QStringLiteral("Velmarin 1.0"));
    guardAgainstUnexpectedDialogs();
}

void TestAbout::showsNameVersionAndMaker()
{
    TForm1 form;
    TAboutBox* about = form.AboutBox;
    QVERIFY(about->isHidden());
    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    QCOMPARE(about->size(), QSize(298, 213));
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QVERIFY(
        !(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(control<QLabel>(*about, "ProductName")->text(), QStringLiteral("Velmarin"));
    QCOMPARE(control<QLabel>(*about, "Version")->text(), QStringLiteral("Version 1.0"));
    QCOMPARE(control<QLabel>(*about, "Copyright")->text(), QStringLiteral(MAKER_COPYRIGHT));
    QCOMPARE(control<QLabel>(*about, MailLink)->text(), QStringLiteral(MAKER_EMAIL));
    QCOMPARE(control<QLabel>(*about, WebLink)->text(), QStringLiteral(MAKER_WEB));
    QCOMPARE(control<QLabel>(*about, MailLink)->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(control<QLabel>(*about, MailLink)->palette().color(QPalette::WindowText),
             QColor(Qt::blue));
    QVERIFY(!control<QLabel>(*about, "ProgramIcon")->pixmap().isNull());
    QVERIFY(control<QPushButton>(*about, "OKButton")->isDefault());
}

void TestAbout::textsFitTheirLabels_data()
{
    QTest::addColumn<QString>("name");
    // The object name serves as row name and as data, so a failure names the label directly.
    for (const char* name : {"ProductName", "Version", "Copyright", MailLink, WebLink})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestAbout::textsFitTheirLabels()
{
    QFETCH(QString, name);
    TForm1 form;
    auto* label = control<QLabel>(*form.AboutBox, name.toLatin1().constData());
    const QFontMetrics metrics(label->font());
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().pixelSize(), 13);
    // One pixel is kept spare beyond the text's advance: a text of 100 px needs a label of at
    // least 101.
    QVERIFY2(metrics.horizontalAdvance(label->text()) + 1 <= label->width(),
             qPrintable(QStringLiteral("%1 px in %2 px, face %3")
                            .arg(metrics.horizontalAdvance(label->text()))
                            .arg(label->width())
                            .arg(QFontInfo(label->font()).family())));
    QVERIFY(metrics.height() <= label->height());
}

void TestAbout::opensModallyCentredAndCloses_data()
{
    // The number is an index into the close array of the test, so rows and array entries must stay
    // in the same order.
    QTest::addColumn<int>("how");
    QTest::newRow("OK") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("title bar's close button") << 2;
}

void TestAbout::opensModallyCentredAndCloses()
{
    QFETCH(int, how);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.move(0, 0);
    control<QLineEdit>(form, PathField)->setText(QStringLiteral("page.htm"));

    QPoint centre;
    bool modal = false;
    const ModalAnswers::Answer close[] = {
        [](QWidget* w) { control<QPushButton>(*w, "OKButton")->click(); },
        ModalAnswers::keyClick(Qt::Key_Return),
        ModalAnswers::closeWindow(),
    };
    // This runs while the click below is still waiting for the modal box. Position and modality
    // are therefore recorded here, before the box closes, and compared after the click has
    // returned.
    ModalAnswers answers({[&, how](QWidget* w) {
        centre = w->frameGeometry().center();
        modal = w->isModal() && QApplication::activeModalWidget() == w;
        close[how](w);
    }});
    control<QPushButton>(form, AboutButton)->click();

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].widget, form.AboutBox);
    QVERIFY(modal);
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    // Whole-pixel centres of odd and even sizes can differ by rounding, so a total offset of two
    // pixels passes: one across and one down is still centred.
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    QVERIFY(form.AboutBox->isHidden());
    QCOMPARE(visiblePage(form), 1);
    QCOMPARE(control<QLineEdit>(form, PathField)->text(), QStringLiteral("page.htm"));
    QCOMPARE(form.FileName, QStringLiteral("page.htm"));
}

void TestAbout::mailLinkOpensMessage()
{
    TForm1 form;
    UrlCatcher catcher;
    QTest::mouseClick(control(*form.AboutBox, MailLink), Qt::LeftButton);
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("mailto:" MAKER_EMAIL))});
}

void TestAbout::webLinkOpensPage_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("opened");

    QTest::newRow("bare host") << "www.example.org/velmarin" << QString()
                               << "http://www.example.org/velmarin";
    QTest::newRow("http") << "http://example.org" << QString() << "http://example.org";
    QTest::newRow("https") << "https://example.org/a?b=c" << QString()
                           << "https://example.org/a?b=c";
    QTest::newRow("other scheme") << "ftp://example.org" << QString() << "ftp://example.org";
    QTest::newRow("url before caption") << "Наш сайт"
                                        << "example.org/home"
                                        << "http://example.org/home";
}

void TestAbout::webLinkOpensPage()
{
    QFETCH(QString, caption);
    QFETCH(QString, url);
    QFETCH(QString, opened);
    UrlLabel label;
    label.setText(caption);
    label.setUrl(url);
    // The label is in no layout, so it gets a size of its own; mouseClick without a position aims
    // at the middle, here about (150, 8).
    label.resize(300, 16);
    UrlCatcher catcher;

    QTest::mouseClick(&label, Qt::LeftButton);
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(opened)});
}

void TestAbout::aboutLinkOpensMakersPage()
{
    TForm1 form;
    UrlCatcher catcher;
    QTest::mouseClick(control(*form.AboutBox, WebLink), Qt::LeftButton);
    const QString web = QStringLiteral(MAKER_WEB);
    // Follows the rule of the rows above, so the test holds whether MAKER_WEB is written with a
    // scheme or without.
    const QString opened =
        web.contains(QStringLiteral("://")) ? web : QStringLiteral("http://") + web;
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(opened)});
}

namespace {

// The colour of the text the window shows in the widget's place: "blue", "red", "both" or
// "none", from the pixels on the screen, so a label that is not repainted shows its old colour.
QString inkShown(QWidget* widget)
{
    // The picture is taken from the top-level window, so the widget's corner is first converted to
    // that window's coordinates.
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    const QImage shown = widget->screen()
                             ->grabWindow(widget->window()->winId(), at.x(), at.y(),
                                          widget->width(), widget->height())
                             .toImage();
    int red = 0;
    int blue = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // Each comparison adds 0 or 1. Pure red (255, 0, 0) counts as red, while a smoothed
            // edge such as (255, 128, 128) counts as neither colour, its green being over the
            // limit.
            red += c.red() > 160 && c.green() < 90 && c.blue() < 90;
            blue += c.blue() > 160 && c.red() < 90 && c.green() < 90;
        }
    }
    // An underlined text of a dozen letters has well over 20 pixels of its colour.
    return red > 20 ? (blue > 20 ? "both" : "red") : (blue > 20 ? "blue" : "none");
}

} // namespace

void TestAbout::webLinkTurnsRedUnderMouse()
{
    TForm1 form;
    TAboutBox* about = form.AboutBox;
    auto* link = control<UrlLabel>(*about, WebLink);
    QVERIFY(link->font().bold() && link->font().underline());
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    // Showing and repainting reach the screen some time after the call, so the colour is polled
    // until it matches or the time runs out.
    QTRY_COMPARE(inkShown(link), QStringLiteral("blue"));

    // Four pixels from the left edge at half height lies within the link, where its text begins.
    QTest::mouseMove(about, link->mapTo(about, QPoint(4, link->height() / 2)));
    QTRY_COMPARE(inkShown(link), QStringLiteral("red"));

    // A point near the bottom of the box, off the link, makes the label receive its leave event
    // and go back to blue.
    QTest::mouseMove(about, QPoint(about->width() / 2, about->height() - 4));
    QTRY_COMPARE(inkShown(link), QStringLiteral("blue"));
    about->hide();
}

// The generated moc file is included at the end because the classes with Q_OBJECT are defined in
// this source and not in a header.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
