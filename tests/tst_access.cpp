#include "Unit1.h"
#include "Unit2.h"
#include "core/buildsettings.h"
#include "modal.h"
#include "toolkit/application.h"
#include "toolkit/palette.h"
#include "toolkit/pictures.h"
#include "toolkit/urllabel.h"
#include "wizarddriver.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace velmarin;

namespace {

// Takes the links the program opens, so no real mail program or browser starts.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher()
    {
        for (const char* scheme : {"mailto", "http"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : {"mailto", "http"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

QString nameOf(const QWidget* widget)
{
    return widget ? widget->objectName() : QStringLiteral("nothing");
}

QImage pngImage(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString scaledSource(QString path, int scale)
{
    if (scale > 1)
        path.insert(path.lastIndexOf(u'.'), QStringLiteral("@%1x").arg(scale));
    return path;
}

} // namespace

class TestAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlsHaveNamesAndRoles_data();
    void controlsHaveNamesAndRoles();
    void everyReachableControlIsNamed();
    void pagesAreNoWindows();
    void aboutLinksAreLinks();
    void aboutWorksFromTheKeyboard();
    void aboutOpensWithOkFocused();

    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterAndEscapeInFieldsChangeNothing();
    void focusOnArrival();
    void downOnPageNineLeavesCachingAlone();
    void writtenPageIsRead();

    void droppedFileBecomesThePath_data();
    void droppedFileBecomesThePath();
    void otherDropsAreRefused();
    void fileAddressBecomesThePath_data();
    void fileAddressBecomesThePath();
    void ctrlOBrowsesOnPageOne();

    void picturesMatchThePixelRatio();
    void picturesHaveSourcesAtEachRatio();
    void windowIconHasEverySize();

    void contrastRatiosAreTheKnownOnes_data();
    void contrastRatiosAreTheKnownOnes();
    void linksStayReadable_data();
    void linksStayReadable();

    void textsFitTheirBoxes();

private:
    void startAt(int page);
    template <class T = QWidget> T* get(const char* name) { return control<T>(*m_form, name); }

    QTemporaryDir m_dir;
    QString m_page;
    std::unique_ptr<TForm1> m_form;
};

void TestAccess::initTestCase()
{
    setupApplication(*qApp, QStringLiteral("Velmarin 1.0"));
    guardAgainstUnexpectedDialogs();
    m_page = m_dir.filePath(QStringLiteral("my page.htm"));
    QFile file(m_page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body>text</body></html>");
    file.close();
    QVERIFY(QFile::copy(m_page, m_dir.filePath(QStringLiteral("second.htm"))));
}

void TestAccess::init()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestAccess::cleanup()
{
    const QStringList unexpected = unexpectedDialogs();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
    m_form.reset();
}

void TestAccess::startAt(int page)
{
    get<QLineEdit>("LabeledEdit1")->setText(m_page);
    QVERIFY(forwardTo(*m_form, page));
}

void TestAccess::controlsHaveNamesAndRoles_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");

    const auto row = [](const char* page, const char* control, const QString& name,
                        QAccessible::Role role) {
        QTest::addRow("%s %s", page, control)
            << QString::fromLatin1(page) << QString::fromLatin1(control) << name << int(role);
    };
    const auto button = QAccessible::Button;
    const auto edit = QAccessible::EditableText;
    const auto radio = QAccessible::RadioButton;
    row("Panel1", "LabeledEdit1", "Укажите путь к HTML-файлу", edit);
    row("Panel1", "SpeedButton1", "Обзор", button);
    row("Panel1", "BitBtn1", "Создать новый HTML-файл", button);
    row("Panel1", "BitBtn2", "Далее", button);
    row("Panel1", "BitBtn22", "О программе", button);
    row("Panel2", "LabeledEdit2", "Укажите заголовок страницы", edit);
    row("Panel2", "BitBtn3", "Далее", button);
    row("Panel2", "BitBtn4", "Назад", button);
    row("Panel3", "Memo1",
        "Введите описание вашей страницы (не рекомендуется использовать более 150-200 символов)",
        edit);
    row("Panel3", "BitBtn5", "Далее", button);
    row("Panel3", "BitBtn6", "Назад", button);
    row("Panel4", "Memo2", "Укажите ключевые слова и фразы, разделяя их запятыми", edit);
    row("Panel4", "BitBtn7", "Далее", button);
    row("Panel4", "BitBtn8", "Назад", button);
    row("Panel5", "RadioButton1", "Рзрешить индксацию и следование по ссылкам", radio);
    row("Panel5", "RadioButton2", "Разрешить индексацию, запретить следовать по ссылкам", radio);
    row("Panel5", "RadioButton4", "Запретить индексацию, разрешить следовать по ссылкам", radio);
    row("Panel5", "RadioButton3", "Запретить индексацию и следование по ссылкам", radio);
    row("Panel5", "BitBtn9", "Далее", button);
    row("Panel5", "BitBtn10", "Назад", button);
    row("Panel6", "LabeledEdit3", "Укажите имя автора", edit);
    row("Panel6", "LabeledEdit4", "Укажите e-mail адрес автора", edit);
    row("Panel6", "BitBtn11", "Далее", button);
    row("Panel6", "BitBtn12", "Назад", button);
    row("Panel7", "BitBtn13", "Далее", button);
    row("Panel7", "BitBtn14", "Назад", button);
    row("Panel7", "Edit1", "Обновлять через … секунд", edit);
    row("Panel8", "RadioButton6", "Нет, нельзя", radio);
    row("Panel8", "BitBtn15", "Далее", button);
    row("Panel8", "BitBtn16", "Назад", button);
    row("Panel8", "RadioButton5", "Да, можно", radio);
    row("Panel9", "BitBtn17", "Готово", button);
    row("Panel9", "BitBtn18", "Назад", button);
    row("Panel11", "Memo4", "META-теги страницы", edit);
    row("Panel11", "PageView1", "Записанная страница", edit);
    row("Panel11", "BitBtn19", "Применить", button);
    row("Panel11", "BitBtn20", "Назад", button);
    row("Panel11", "BitBtn21", "Ещё", button);
}

void TestAccess::controlsHaveNamesAndRoles()
{
    QFETCH(QString, page);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);

    QWidget* widget = get(control.toLatin1().constData());
    QCOMPARE(widget->parentWidget()->objectName(), page);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(access);
    QCOMPARE(access->text(QAccessible::Name), name);
    QCOMPARE(int(access->role()), role);
}

void TestAccess::everyReachableControlIsNamed()
{
    QStringList unnamed;
    const QList<QWidget*> windows{m_form.get(), m_form->AboutBox};
    for (QWidget* window : windows) {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            const bool reachable = widget->focusPolicy() & Qt::TabFocus;
            if ((reachable || widget->objectName() == u"SpeedButton1") &&
                QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).isEmpty())
                unnamed.append(widget->objectName());
        }
    }
    unnamed.removeAll(QStringLiteral("Memo3")); // the hidden scratch buffer
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
}

void TestAccess::pagesAreNoWindows()
{
    // A window inside the window is never active, and screen readers then drop the focus
    // changes inside it.
    QStringList windows;
    const auto check = [&](QWidget* widget) {
        for (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget)->parent();
             a && a->object() != widget->window(); a = a->parent()) {
            const QAccessible::Role role = a->role();
            if (role == QAccessible::Window || role == QAccessible::Border ||
                role == QAccessible::Dialog)
                windows.append(a->object()->objectName());
        }
    };
    check(get("Memo4"));
    for (const char* name : {"LabeledEdit1", "Memo1", "RadioButton1", "Edit1", "BitBtn17"})
        check(get(name));
    check(control(*m_form->AboutBox, "acURLLabel1"));
    windows.removeDuplicates();
    QVERIFY2(windows.isEmpty(), qPrintable(windows.join(u' ')));
    QCOMPARE(QAccessible::queryAccessibleInterface(get("Panel1"))->role(), QAccessible::Client);
}

void TestAccess::aboutLinksAreLinks()
{
    UrlCatcher catcher;
    for (const char* name : {"Comments", "acURLLabel1"}) {
        auto* link = control<QLabel>(*m_form->AboutBox, name);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(link);
        QCOMPARE(access->role(), QAccessible::Link);
        QCOMPARE(access->text(QAccessible::Name), link->text());
        QVERIFY(access->state().focusable);
        QAccessibleActionInterface* actions = access->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());

        // Tab reaches it; a click opens it without leaving a focus frame behind.
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(link->focusPolicy(), Qt::TabFocus);
    }
    const QUrl mail(QStringLiteral("mailto:") + QString::fromUtf8(settings::Email));
    const QUrl web(QStringLiteral("http://") + QString::fromUtf8(settings::Web));
    QCOMPARE(catcher.urls, (QList<QUrl>{mail, mail, web, web}));
}

void TestAccess::aboutWorksFromTheKeyboard()
{
    UrlCatcher catcher;
    QStringList focus;
    bool openAfterLinks = false;
    bool closedByEscape = false;
    // Keys go where the box has its focus, the box being the active window for its user.
    const auto press = [&](QWidget* about, Qt::Key key) {
        QTest::keyClick(about->focusWidget(), key);
    };
    ModalAnswers answers({[&](QWidget* about) {
        focus.append(nameOf(about->focusWidget()));
        press(about, Qt::Key_Tab);
        focus.append(nameOf(about->focusWidget()));
        press(about, Qt::Key_Return);
        press(about, Qt::Key_Tab);
        focus.append(nameOf(about->focusWidget()));
        press(about, Qt::Key_Space);
        press(about, Qt::Key_Enter);
        openAfterLinks = about->isVisible();
        press(about, Qt::Key_Escape);
        closedByEscape = about->isHidden();
        about->close();
    }});
    get<QPushButton>("BitBtn22")->click();

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(focus, (QStringList{"OKButton", "Comments", "acURLLabel1"}));
    QVERIFY(openAfterLinks);
    QVERIFY(closedByEscape);
    const QUrl web(QStringLiteral("http://") + QString::fromUtf8(settings::Web));
    QCOMPARE(catcher.urls,
             (QList<QUrl>{QUrl(QStringLiteral("mailto:") + QString::fromUtf8(settings::Email)), web,
                          web}));
    QCOMPARE(visiblePage(*m_form), 1);
}

void TestAccess::aboutOpensWithOkFocused()
{
    // Even when a link had the focus as it closed last time, Enter is OK's.
    control(*m_form->AboutBox, "acURLLabel1")->setFocus();
    UrlCatcher catcher;
    QString focus;
    bool closedByEnter = false;
    ModalAnswers answers({[&](QWidget* about) {
        focus = nameOf(about->focusWidget());
        if (about->focusWidget())
            QTest::keyClick(about->focusWidget(), Qt::Key_Return);
        closedByEnter = about->isHidden();
        about->close();
    }});
    get<QPushButton>("BitBtn22")->click();
    QCOMPARE(focus, QStringLiteral("OKButton"));
    QVERIFY(closedByEnter);
    QVERIFY(catcher.urls.isEmpty());
}

void TestAccess::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");

    const auto row = [](int from, const char* button, Qt::Key key, int to) {
        QTest::addRow("%d %s %s", from, button, key == Qt::Key_Enter ? "keypad" : "Return")
            << from << QString::fromLatin1(button) << int(key) << to;
    };
    row(1, "BitBtn2", Qt::Key_Return, 2);
    row(2, "BitBtn3", Qt::Key_Return, 3);
    row(2, "BitBtn4", Qt::Key_Return, 1);
    row(3, "BitBtn5", Qt::Key_Return, 4);
    row(4, "BitBtn7", Qt::Key_Return, 5);
    row(5, "BitBtn9", Qt::Key_Return, 6);
    row(6, "BitBtn11", Qt::Key_Return, 7);
    row(7, "BitBtn13", Qt::Key_Return, 8);
    row(8, "BitBtn15", Qt::Key_Return, 9);
    row(9, "BitBtn17", Qt::Key_Return, 11);
    row(9, "BitBtn17", Qt::Key_Enter, 11);
    row(11, "BitBtn20", Qt::Key_Return, 8);
}

void TestAccess::enterPressesTheFocusedButton()
{
    QFETCH(int, from);
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, to);

    startAt(from);
    auto* pressed = get<QPushButton>(button.toLatin1().constData());
    pressed->setFocus();
    QTest::keyClick(pressed, Qt::Key(key));
    QTRY_COMPARE(visiblePage(*m_form), to);
}

void TestAccess::enterAndEscapeInFieldsChangeNothing()
{
    ModalAnswers answers;
    auto* path = get<QLineEdit>("LabeledEdit1");
    path->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(path, key);
    QCOMPARE(visiblePage(*m_form), 1);

    startAt(2);
    auto* title = get<QLineEdit>("LabeledEdit2");
    title->setText(QStringLiteral("title"));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(title, key);
    QCOMPARE(visiblePage(*m_form), 2);
    QCOMPARE(m_form->TitleText, QString());
    QCOMPARE(title->text(), QStringLiteral("title"));

    // Escape on a button does not close the wizard either.
    get("BitBtn3")->setFocus();
    QTest::keyClick(get("BitBtn3"), Qt::Key_Escape);
    QVERIFY(m_form->isVisible());
    QCOMPARE(visiblePage(*m_form), 2);
    QCOMPARE(answers.seen.size(), 0);
}

void TestAccess::focusOnArrival()
{
    startAt(8);
    get("BitBtn15")->setFocus();
    QTest::keyClick(get("BitBtn15"), Qt::Key_Space);
    QCOMPARE(visiblePage(*m_form), 9);
    QCOMPARE(QApplication::focusWidget(), get("BitBtn17"));

    auto* preview = get<QPlainTextEdit>("Memo4");
    preview->setPlainText(QStringLiteral("earlier\nedits"));
    preview->moveCursor(QTextCursor::End);
    QTest::keyClick(get("BitBtn17"), Qt::Key_Space);
    QTRY_COMPARE(visiblePage(*m_form), 11);
    QCOMPARE(QApplication::focusWidget(), preview);
    QCOMPARE(preview->textCursor().position(), 0);
    QVERIFY(previewText(*m_form).startsWith(QStringLiteral("<HTML>\r\n")));
}

void TestAccess::downOnPageNineLeavesCachingAlone()
{
    startAt(8);
    QCOMPARE(QApplication::focusWidget(), get("RadioButton5"));
    get<QPushButton>("BitBtn15")->click();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QVERIFY(get<QRadioButton>("RadioButton5")->isChecked());
    QVERIFY(!get<QRadioButton>("RadioButton6")->isChecked());
}

void TestAccess::writtenPageIsRead()
{
    startAt(11);
    QVERIFY(apply(*m_form));
    QWidget* view = get("PageView1");
    QCOMPARE(QApplication::focusWidget(), view);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(view);
    QCOMPARE(access->role(), QAccessible::EditableText);
    QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Записанная страница"));
    QVERIFY(access->state().readOnly);
    QVERIFY(access->state().focused);
    QAccessibleTextInterface* text = access->textInterface();
    QVERIFY(text);

    // The page as shown, its lines read where the caret goes.
    QCOMPARE(text->text(0, -1),
             previewText(*m_form).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    int start = 0;
    int end = 0;
    QCOMPARE(text->cursorPosition(), 0);
    QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("<HTML>"));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(text->cursorPosition(), 7);
    QCOMPARE(text->textAtOffset(7, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("<HEAD>"));
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(text->cursorPosition(), 8);
}

void TestAccess::droppedFileBecomesThePath_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<QString>("path");

    const QByteArray page = QUrl::fromLocalFile(m_page).toEncoded();
    QTest::newRow("on the field") << "LabeledEdit1" << page + "\r\n" << m_page;
    QTest::newRow("on the page") << "Panel1" << page + "\r\n" << m_page;
    QTest::newRow("first of several") << "Panel1" << page + "\r\nfile:///tmp/other.htm\r\n"
                                      << m_page;
    QTest::newRow("after a web address") << "LabeledEdit1"
                                         << "http://example.org/\r\n" + page + "\r\n"
                                         << m_page;
    QTest::newRow("escapes decoded") << "Panel1" << QByteArray("file:///tmp/a%25b%20c.htm\r\n")
                                     << QStringLiteral("/tmp/a%b c.htm");
}

void TestAccess::droppedFileBecomesThePath()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, uriList);
    QFETCH(QString, path);

    auto* field = get<QLineEdit>("LabeledEdit1");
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
    if (path == m_page) {
        get<QPushButton>("BitBtn2")->click();
        QCOMPARE(visiblePage(*m_form), 2);
    }
}

void TestAccess::otherDropsAreRefused()
{
    auto* field = get<QLineEdit>("LabeledEdit1");
    field->setText(QStringLiteral("typed"));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("http://example.org/page.htm"))});
    QMimeData text;
    text.setText(QStringLiteral("plain words"));
    for (QMimeData* data : {&web, &text}) {
        QDragEnterEvent enter(QPoint(300, 150), Qt::CopyAction, data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(get("Panel1"), &enter);
        QVERIFY(!enter.isAccepted());
    }
    QCOMPARE(field->text(), QStringLiteral("typed"));
}

void TestAccess::fileAddressBecomesThePath_data()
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
    QTest::newRow("missing file stays") << true << "file:///nowhere/page.htm"
                                        << "file:///nowhere/page.htm";
    QTest::newRow("web address stays") << true << "http://example.org/page.htm"
                                       << "http://example.org/page.htm";
    QTest::newRow("plain path stays") << false << "/tmp/file:/page.htm"
                                      << "/tmp/file:/page.htm";
}

void TestAccess::fileAddressBecomesThePath()
{
    QFETCH(bool, paste);
    QFETCH(QString, text);
    QFETCH(QString, path);

    auto* field = get<QLineEdit>("LabeledEdit1");
    field->setFocus();
    if (paste) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(field, text);
    }
    QCOMPARE(QDir::fromNativeSeparators(field->text()), path);
    QCOMPARE(QDir::fromNativeSeparators(m_form->FileName), path);
    if (path == m_page) {
        get<QPushButton>("BitBtn2")->click();
        QCOMPARE(visiblePage(*m_form), 2);
    }
}

void TestAccess::ctrlOBrowsesOnPageOne()
{
    auto* browse = get<QToolButton>("SpeedButton1");
    QCOMPARE(browse->focusPolicy(), Qt::NoFocus);
    QVERIFY(browse->toolTip().contains(QStringLiteral("Обзор")));
    QVERIFY(browse->toolTip().contains(QStringLiteral("Ctrl+O")));

    {
        ModalAnswers answers({ModalAnswers::pickFile(m_page)});
        QTest::keyClick(get("LabeledEdit1"), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(qobject_cast<QFileDialog*>(answers.seen[0].widget));
    }
    QCOMPARE(QDir::fromNativeSeparators(m_form->FileName), m_page);

    // Only on page 1.
    get<QPushButton>("BitBtn2")->click();
    ModalAnswers none;
    QTest::keyClick(get("LabeledEdit2"), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(none.seen.size(), 0);
}

void TestAccess::picturesMatchThePixelRatio()
{
    // Run at the screen's ratio: 1 normally, 2 where the test runs scaled.
    const qreal ratio = qApp->devicePixelRatio();
    const int scale = qRound(ratio);
    QCOMPARE(ratio, qreal(scale));
    QStringList wrong;
    const QList<QWidget*> windows{m_form.get(), m_form->AboutBox};
    for (QWidget* window : windows) {
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            const QString path = widget->property("picture").toString();
            if (path.isEmpty())
                continue;
            const QImage source = pngImage(scaledSource(path, scale));
            const QSize size = pngImage(path).size();
            QPixmap shown;
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
                shown = button->icon().pixmap(button->iconSize(), ratio);
            else if (const auto* label = qobject_cast<const QLabel*>(widget))
                shown = label->pixmap();
            if (shown.size() != size * scale || shown.devicePixelRatio() != ratio ||
                shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) != source)
                wrong.append(QStringLiteral("%1 %2: %3x%4 at %5")
                                 .arg(widget->objectName(), path)
                                 .arg(shown.width())
                                 .arg(shown.height())
                                 .arg(shown.devicePixelRatio()));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));

    // The About box's icon is drawn as it is, not stretched.
    auto* icon = control<QLabel>(*m_form->AboutBox, "ProgramIcon");
    QVERIFY(!icon->hasScaledContents());
    QCOMPARE(icon->pixmap().deviceIndependentSize().toSize(), icon->size());
}

void TestAccess::picturesHaveSourcesAtEachRatio()
{
    for (const char* name :
         {"side", "next", "back", "newpage", "folder", "apply", "done", "programicon"}) {
        const QString path = QStringLiteral(":/images/%1.png").arg(QLatin1String(name));
        const QSize size = pngImage(path).size();
        for (int scale = 2; scale <= 3; ++scale) {
            const QImage source = pngImage(scaledSource(path, scale));
            QCOMPARE(source.size(), size * scale);
            const QPixmap pixmap = picture(path, scale);
            QCOMPARE(pixmap.devicePixelRatio(), qreal(scale));
            QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), source);
        }
        // A ratio between sources, from the larger one.
        const QPixmap between = picture(path, 1.5);
        QCOMPARE(between.devicePixelRatio(), 1.5);
        QCOMPARE(between.deviceIndependentSize().toSize(), size);
    }
}

void TestAccess::windowIconHasEverySize()
{
    const QIcon icon = programIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        const QImage drawn =
            icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(drawn, pngImage(QStringLiteral(":/images/icons/velmarin-%1.png").arg(size)));
    }
    // Between sizes, from the next larger one.
    QCOMPARE(icon.pixmap(40, 40).size(), QSize(40, 40));
    QCOMPARE(icon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
}

void TestAccess::contrastRatiosAreTheKnownOnes_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<qreal>("ratio");

    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("one colour") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << 1.0;
    QTest::newRow("#767676 on white, the lightest grey at 4.5")
        << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("#777777 on white, just below it")
        << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("#595959 on white, about 7")
        << QColor(0x59, 0x59, 0x59) << QColor(Qt::white) << 7.00;
    QTest::newRow("blue on white") << QColor(Qt::blue) << QColor(Qt::white) << 8.59;
    QTest::newRow("red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.00;
    QTest::newRow("blue on black") << QColor(Qt::blue) << QColor(Qt::black) << 2.44;
}

void TestAccess::contrastRatiosAreTheKnownOnes()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(qreal, ratio);
    const qreal found = contrastRatio(text, background);
    QVERIFY2(qAbs(found - ratio) < 0.005, qPrintable(QString::number(found)));
}

void TestAccess::linksStayReadable_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<bool>("dark");

    QTest::newRow("light grey") << QColor(0xef, 0xef, 0xef) << false;
    QTest::newRow("white") << QColor(Qt::white) << false;
    QTest::newRow("dark grey") << QColor(0x35, 0x35, 0x35) << true;
    QTest::newRow("Adwaita dark") << QColor(0x24, 0x24, 0x24) << true;
    QTest::newRow("black") << QColor(Qt::black) << true;
    QTest::newRow("mid grey") << QColor(0x60, 0x60, 0x60) << true;
    QTest::newRow("dark blue") << QColor(0x10, 0x18, 0x40) << true;
}

void TestAccess::linksStayReadable()
{
    QFETCH(QColor, window);
    QFETCH(bool, dark);

    TAboutBox* about = m_form->AboutBox;
    QPalette palette = about->palette();
    palette.setColor(QPalette::Window, window);
    about->setPalette(palette);
    auto* mail = control<LinkLabel>(*about, "Comments");
    auto* web = control<UrlLabel>(*about, "acURLLabel1");

    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QEvent leave(QEvent::Leave);
    const QColor blue = web->textColor();
    QApplication::sendEvent(web, &enter);
    const QColor red = web->textColor();
    QApplication::sendEvent(web, &leave);
    const QColor text = mail->palette().color(QPalette::WindowText);

    if (!dark) {
        QCOMPARE(text, QColor(Qt::blue));
        QCOMPARE(blue, QColor(Qt::blue));
        QCOMPARE(red, QColor(Qt::red));
        QCOMPARE(web->shadowColor(), palette.color(QPalette::Disabled, QPalette::WindowText));
        return;
    }
    for (const QColor& c : {text, blue, red})
        QVERIFY2(contrastRatio(c, window) >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3")
                                                                 .arg(c.name(), window.name())
                                                                 .arg(contrastRatio(c, window))));
    QCOMPARE(text, blue);
    // Still a blue and a red, made lighter where they had to be.
    QVERIFY(blue.blue() == 255 && blue.red() == blue.green() && blue.red() > 0);
    QVERIFY(red.red() == 255 && red.green() == red.blue());
    // The shadow shows on the background, and sits farther from the text than the background.
    const QColor shadow = web->shadowColor();
    QVERIFY(shadow != window || window == QColor(Qt::black));
    QVERIFY(contrastRatio(blue, shadow) >= contrastRatio(blue, window));
}

void TestAccess::textsFitTheirBoxes()
{
    // Run with the faces installed here, and where the test runs with DejaVu faces only.
    const QStringList families = QFontDatabase::families();
    const bool metricFace = families.contains(QStringLiteral("Liberation Sans")) ||
                            families.contains(QStringLiteral("Arial"));
    QStringList clipped;
    const QList<QWidget*> windows{m_form.get(), m_form->AboutBox};
    for (QWidget* window : windows) {
        const QFontInfo face(window->font());
        if (metricFace) {
            QCOMPARE(window->font().pixelSize(), 13);
        } else {
            QCOMPARE(face.family(), QStringLiteral("DejaVu Sans"));
            QVERIFY(window->font().pixelSize() <= 13 && window->font().pixelSize() >= 9);
        }
        QVERIFY(face.bold());
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            const QFontMetrics metrics(widget->font());
            int needed = 0;
            QString text;
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                text = label->text();
                needed = metrics.horizontalAdvance(text);
                if (metrics.height() > label->height())
                    clipped.append(label->objectName() + QStringLiteral(" too low"));
            } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
                text = button->text();
                needed = metrics.horizontalAdvance(text) + (button->icon().isNull() ? 0 : 20) + 8;
            } else if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
                text = radio->text();
                needed = metrics.horizontalAdvance(text) + 20;
            }
            if (needed > widget->width())
                clipped.append(QStringLiteral("%1 \"%2\": %3 px in %4")
                                   .arg(widget->objectName(), text)
                                   .arg(needed)
                                   .arg(widget->width()));
        }
    }
    // The counter stays clear of the back button, even at the advised limit.
    auto* memo = get<QPlainTextEdit>("Memo1");
    memo->setPlainText(QString(200, u'a'));
    if (get("Label6")->geometry().right() >= get("BitBtn6")->x())
        clipped.append(QStringLiteral("Label6 runs into BitBtn6"));
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
}

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
