#include "Unit1.h"
#include "Unit2.h"
#include "core/buildsettings.h"
#include "core/pageindex.h"
#include "mock/beepcounter.h"
#include "modal.h"
#include "testfiles.h"
#include "toldevents.h"
#include "toolkit/application.h"
#include "toolkit/pageview.h"
#include "wizarddriver.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCompleter>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace controls;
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

// Asks, whenever the focus moves, what a screen reader asks of a text: its characters, words,
// sentences and lines at the caret, at the start and at the end.
class ScreenReader : public QObject
{
public:
    ScreenReader()
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            QAccessibleInterface* access =
                now ? QAccessible::queryAccessibleInterface(now) : nullptr;
            if (QAccessibleTextInterface* text = access ? access->textInterface() : nullptr)
                read(text);
        });
    }
    int asked = 0;

private:
    void read(QAccessibleTextInterface* text)
    {
        for (const auto type : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                QAccessible::SentenceBoundary, QAccessible::LineBoundary}) {
            for (const int offset : {0, text->cursorPosition(), -1}) {
                int start = 0;
                int end = 0;
                text->textAtOffset(offset, type, &start, &end);
                ++asked;
            }
        }
    }
};

QAccessibleInterface* accessibleParent(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->parent();
}

// A page of one line of 40,961 bytes: more than the view gives assistive technology at once.
QByteArray longLine()
{
    QByteArray line(40961, 'x');
    for (qsizetype i = 7; i < line.size(); i += 8)
        line[i] = ' ';
    return line;
}

// The objects of the tree under the interface that say they have the focus.
QStringList focusedObjects(QAccessibleInterface* access)
{
    QStringList focused;
    if (access->state().focused)
        focused.append(access->object() ? access->object()->objectName() : QStringLiteral("?"));
    for (int i = 0; i < access->childCount(); ++i) {
        if (QAccessibleInterface* child = access->child(i))
            focused += focusedObjects(child);
    }
    return focused;
}

// The item as "start-end text".
QString itemOf(QAccessibleTextInterface* text, int offset, QAccessible::TextBoundaryType type,
               int step)
{
    int start = -5;
    int end = -5;
    const QString item = step < 0   ? text->textBeforeOffset(offset, type, &start, &end)
                         : step > 0 ? text->textAfterOffset(offset, type, &start, &end)
                                    : text->textAtOffset(offset, type, &start, &end);
    return QStringLiteral("%1-%2 %3").arg(start).arg(end).arg(item);
}

const QList<QAccessible::TextBoundaryType> boundaryTypes{
    QAccessible::CharBoundary, QAccessible::WordBoundary,      QAccessible::SentenceBoundary,
    QAccessible::LineBoundary, QAccessible::ParagraphBoundary, QAccessible::NoBoundary};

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
    void windowIsAFrameNamedByItsCaption();
    void pagesAreNamedByTheirHeadings_data();
    void pagesAreNamedByTheirHeadings();
    void choicesAreGroupedByTheirQuestion_data();
    void choicesAreGroupedByTheirQuestion();
    void instructionsDescribeTheirControls_data();
    void instructionsDescribeTheirControls();
    void everyTextIsToldOnce();
    void aboutLinksAreLinks();
    void aboutWorksFromTheKeyboard();
    void aboutOpensWithOkFocused();

    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterAndEscapeInFieldsChangeNothing();
    void focusOnArrival();
    void downOnPageNineLeavesCachingAlone();
    void writtenPageIsRead();
    void focusGoesToWhatIsWrong_data();
    void focusGoesToWhatIsWrong();
    void createdPageIsReadOut();
    void writtenPageIsNamedAfterItsFile_data();
    void writtenPageIsNamedAfterItsFile();
    void textIsOneRunOfAttributes();
    void counterIsDescribed_data();
    void counterIsDescribed();
    void counterIsToldOnceASecond();

    void boundariesStayInTheText_data();
    void boundariesStayInTheText();
    void boundariesAreTheItems_data();
    void boundariesAreTheItems();
    void pageViewReadsThePagesLines_data();
    void pageViewReadsThePagesLines();
    void pageViewScrollsToASelection();
    void pageViewMovesByWord_data();
    void pageViewMovesByWord();
    void editorsReadTheLinesTheyWrapTo();
    void readOnlyEditsRefuseText_data();
    void readOnlyEditsRefuseText();
    void multiLineFieldsAreOneObject();
    void focusIsToldBeforeTheCaret();
    void qtsWordSearchStillLoops();
    void browsingLeavesTheWindowAnswering();

    void ctrlOBrowsesOnPageOne();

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
    QVERIFY(writeBytes(m_page, "<html><body>text</body></html>"));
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
    get<QLineEdit>(PathField)->setText(m_page);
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
    row(Page[1], PathField, "Укажите путь к HTML-файлу", edit);
    row(Page[1], BrowseButton, "Обзор", button);
    row(Page[1], NewPageButton, "Создать новый HTML-файл", button);
    row(Page[1], ForwardButton[1], "Далее", button);
    row(Page[1], AboutButton, "О программе", button);
    row(Page[2], TitleField, "Укажите заголовок страницы", edit);
    row(Page[2], ForwardButton[2], "Далее", button);
    row(Page[2], BackButton[2], "Назад", button);
    row(Page[3], DescriptionField,
        "Введите описание вашей страницы (не рекомендуется использовать более 150-200 символов)",
        edit);
    row(Page[3], ForwardButton[3], "Далее", button);
    row(Page[3], BackButton[3], "Назад", button);
    row(Page[4], KeywordsField, "Укажите ключевые слова и фразы, разделяя их запятыми", edit);
    row(Page[4], ForwardButton[4], "Далее", button);
    row(Page[4], BackButton[4], "Назад", button);
    row(Page[5], IndexFollowOption, "Рзрешить индксацию и следование по ссылкам", radio);
    row(Page[5], IndexNofollowOption, "Разрешить индексацию, запретить следовать по ссылкам",
        radio);
    row(Page[5], NoindexFollowOption, "Запретить индексацию, разрешить следовать по ссылкам",
        radio);
    row(Page[5], NoindexNofollowOption, "Запретить индексацию и следование по ссылкам", radio);
    row(Page[5], ForwardButton[5], "Далее", button);
    row(Page[5], BackButton[5], "Назад", button);
    row(Page[6], AuthorField, "Укажите имя автора", edit);
    row(Page[6], ReplyToField, "Укажите e-mail адрес автора", edit);
    row(Page[6], ForwardButton[6], "Далее", button);
    row(Page[6], BackButton[6], "Назад", button);
    row(Page[7], ForwardButton[7], "Далее", button);
    row(Page[7], BackButton[7], "Назад", button);
    row(Page[7], DelayField, "Обновлять через … секунд", edit);
    row(Page[8], NoCachingOption, "Нет, нельзя", radio);
    row(Page[8], ForwardButton[8], "Далее", button);
    row(Page[8], BackButton[8], "Назад", button);
    row(Page[8], CachingOption, "Да, можно", radio);
    row(Page[9], ReadyButton, "Готово", button);
    row(Page[9], BackButton[9], "Назад", button);
    row(Page[11], PreviewField, "META-теги страницы", edit);
    row(Page[11], WrittenPageView, "Записанная страница", edit);
    row(Page[11], ApplyButton, "Применить", button);
    row(Page[11], ReportBackButton, "Назад", button);
    row(Page[11], AgainButton, "Ещё", button);
}

void TestAccess::controlsHaveNamesAndRoles()
{
    QFETCH(QString, page);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);

    QWidget* widget = get(control.toLatin1().constData());
    QVERIFY(get(page.toLatin1().constData())->isAncestorOf(widget));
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
            if ((reachable || widget->objectName() == QLatin1String(BrowseButton)) &&
                QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).isEmpty())
                unnamed.append(widget->objectName());
        }
    }
    unnamed.removeAll(QLatin1String(ScratchBuffer)); // never shown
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
    check(get(PreviewField));
    for (const char* name :
         {PathField, DescriptionField, IndexFollowOption, DelayField, ReadyButton})
        check(get(name));
    check(control(*m_form->AboutBox, WebLink));
    windows.removeDuplicates();
    QVERIFY2(windows.isEmpty(), qPrintable(windows.join(u' ')));
    QCOMPARE(QAccessible::queryAccessibleInterface(get(Page[1]))->role(), QAccessible::Grouping);
}

void TestAccess::windowIsAFrameNamedByItsCaption()
{
    // A frame: what a screen reader's title command reads, and where it finds the window.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_form.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Velmarin 1.0 - Step 1"));
    startAt(2);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Velmarin 1.0 - Step 2"));
    QCOMPARE(QAccessible::queryAccessibleInterface(m_form->AboutBox)->role(), QAccessible::Dialog);
}

void TestAccess::pagesAreNamedByTheirHeadings_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("focus");

    QTest::newRow("1") << 1 << QStringLiteral("Шаг 1 - Выбор HTML-файла") << PathField;
    QTest::newRow("2") << 2 << QStringLiteral("Шаг 2. Заголовок страницы") << TitleField;
    QTest::newRow("3") << 3 << QStringLiteral("Шаг 3. Создание META-тэга desription")
                       << DescriptionField;
    QTest::newRow("4") << 4 << QStringLiteral("Шаг 4. Создание МЕТА-тэга keywords")
                       << KeywordsField;
    QTest::newRow("5") << 5 << QStringLiteral("Шаг 5. Создание МЕТА-тэга robots")
                       << IndexFollowOption;
    QTest::newRow("6") << 6 << QStringLiteral("Шаг 6. Создание МЕТА-тэгов Author и Reply-To")
                       << AuthorField;
    QTest::newRow("7") << 7 << QStringLiteral("Шаг 7. Создание МЕТА-тэга Refresh") << DelayField;
    QTest::newRow("8") << 8 << QStringLiteral("Шаг 8. Создание МЕТА-тэга Pragma") << CachingOption;
    QTest::newRow("9") << 9 << QStringLiteral("Все приготовления закончены.") << ReadyButton;
    QTest::newRow("10") << 10 << QStringLiteral("Программа выполняет необходимые операции.")
                        << QStringLiteral("");
}

void TestAccess::pagesAreNamedByTheirHeadings()
{
    QFETCH(int, page);
    QFETCH(QString, heading);
    QFETCH(QString, focus);

    QWidget* panel = get(Page[page]);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(panel);
    QCOMPARE(access->role(), QAccessible::Grouping);
    QCOMPARE(access->text(QAccessible::Name), heading);
    if (focus.isEmpty())
        return;
    // Arriving, the focus lands inside the page: a screen reader says the page, then the control.
    startAt(page);
    QCOMPARE(nameOf(QApplication::focusWidget()), focus);
    QStringList ancestors;
    for (QAccessibleInterface* a = accessibleParent(QApplication::focusWidget()); a;
         a = a->parent())
        ancestors.append(a->object() ? a->object()->objectName() : QString());
    QVERIFY2(ancestors.contains(panel->objectName()), qPrintable(ancestors.join(u' ')));
}

void TestAccess::choicesAreGroupedByTheirQuestion_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QPoint>("first");

    QTest::newRow("robots") << Page[5] << RobotsQuestion
                            << QStringLiteral("Выберите тип инструкций для роботов поисковых машин")
                            << QStringList{IndexFollowOption, IndexNofollowOption,
                                           NoindexFollowOption, NoindexNofollowOption}
                            << QPoint(120, 80);
    QTest::newRow("caching") << Page[8] << CachingQuestion
                             << QStringLiteral("Укажите можно ли браузеру кэшировать Вашу страницу")
                             << QStringList{CachingOption, NoCachingOption} << QPoint(232, 96);
}

void TestAccess::choicesAreGroupedByTheirQuestion()
{
    QFETCH(QString, page);
    QFETCH(QString, label);
    QFETCH(QString, question);
    QFETCH(QStringList, choices);
    QFETCH(QPoint, first);

    QWidget* panel = get(page.toLatin1().constData());
    QWidget* firstChoice = get(choices[0].toLatin1().constData());
    QAccessibleInterface* group = accessibleParent(firstChoice);
    QCOMPARE(group->role(), QAccessible::Grouping);
    QCOMPARE(group->text(QAccessible::Name), question);
    QCOMPARE(group->parent()->object(), panel);
    // All of them, in the order they stand on screen: "1 of 4".
    QStringList members;
    for (int i = 0; i < group->childCount(); ++i)
        members.append(group->child(i)->object()->objectName());
    QCOMPARE(members, choices);
    // The question labels the group, so it is read with it and not once more on its own.
    const auto labelled = QAccessible::queryAccessibleInterface(get(label.toLatin1().constData()))
                              ->relations(QAccessible::Labelled);
    QCOMPARE(labelled.size(), 1);
    QCOMPARE(labelled[0].first->object(), group->object());
    // Nothing moved on screen.
    QCOMPARE(firstChoice->mapTo(panel, QPoint()), first);
}

void TestAccess::instructionsDescribeTheirControls_data()
{
    QTest::addColumn<bool>("about");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("description");

    QTest::newRow("delay")
        << false << DelayField
        << QStringLiteral(
               "Укажите время задержки, после которого браузер будет автоматически обновлять "
               "документ (если это свойство не нужно оставьте это поле пустым)");
    QTest::newRow("path") << false << PathField << QStringLiteral("Ctrl+O — выбрать файл");
    QTest::newRow("ready") << false << ReadyButton
                           << QStringLiteral("Для просмотра нажмите кнопку \"Готово\"");
    QTest::newRow("counter") << false << DescriptionField
                             << QStringLiteral("Использовано 0 символов");
    QTest::newRow("about") << true << ""
                           << QStringLiteral("Velmarin Version 1.0 ") +
                                  QString::fromUtf8(settings::Copyright);
}

void TestAccess::instructionsDescribeTheirControls()
{
    QFETCH(bool, about);
    QFETCH(QString, control);
    QFETCH(QString, description);

    QWidget* window = about ? static_cast<QWidget*>(m_form->AboutBox) : m_form.get();
    QWidget* widget =
        control.isEmpty() ? window : ::control(*window, control.toLatin1().constData());
    QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description),
             description);
}

void TestAccess::everyTextIsToldOnce()
{
    // A screen reader reads a page's loose texts of three words or more on entering it; a text
    // told as a heading, a name or a description labels something and is not read again.
    QStringList loose;
    const QList<QWidget*> windows{m_form.get(), m_form->AboutBox};
    for (QWidget* window : windows) {
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->text().split(u' ', Qt::SkipEmptyParts).size() >= 3 && !label->buddy() &&
                !get(Page[10])->isAncestorOf(label))
                loose.append(label->objectName());
        }
    }
    QVERIFY2(loose.isEmpty(), qPrintable(loose.join(u' ')));
}

void TestAccess::aboutLinksAreLinks()
{
    UrlCatcher catcher;
    for (const char* name : {MailLink, WebLink}) {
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
    get<QPushButton>(AboutButton)->click();

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(focus, (QStringList{"OKButton", MailLink, WebLink}));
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
    control(*m_form->AboutBox, WebLink)->setFocus();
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
    get<QPushButton>(AboutButton)->click();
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
    row(1, ForwardButton[1], Qt::Key_Return, 2);
    row(2, ForwardButton[2], Qt::Key_Return, 3);
    row(2, BackButton[2], Qt::Key_Return, 1);
    row(3, ForwardButton[3], Qt::Key_Return, 4);
    row(4, ForwardButton[4], Qt::Key_Return, 5);
    row(5, ForwardButton[5], Qt::Key_Return, 6);
    row(6, ForwardButton[6], Qt::Key_Return, 7);
    row(7, ForwardButton[7], Qt::Key_Return, 8);
    row(8, ForwardButton[8], Qt::Key_Return, 9);
    row(9, ReadyButton, Qt::Key_Return, 11);
    row(9, ReadyButton, Qt::Key_Enter, 11);
    row(11, ReportBackButton, Qt::Key_Return, 8);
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
    auto* path = get<QLineEdit>(PathField);
    path->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(path, key);
    QCOMPARE(visiblePage(*m_form), 1);

    startAt(2);
    auto* title = get<QLineEdit>(TitleField);
    title->setText(QStringLiteral("title"));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(title, key);
    QCOMPARE(visiblePage(*m_form), 2);
    QCOMPARE(m_form->TitleText, QString());
    QCOMPARE(title->text(), QStringLiteral("title"));

    // Escape on a button does not close the wizard either.
    get(ForwardButton[2])->setFocus();
    QTest::keyClick(get(ForwardButton[2]), Qt::Key_Escape);
    QVERIFY(m_form->isVisible());
    QCOMPARE(visiblePage(*m_form), 2);
    QCOMPARE(answers.seen.size(), 0);
}

void TestAccess::focusOnArrival()
{
    startAt(8);
    get(ForwardButton[8])->setFocus();
    QTest::keyClick(get(ForwardButton[8]), Qt::Key_Space);
    QCOMPARE(visiblePage(*m_form), 9);
    QCOMPARE(QApplication::focusWidget(), get(ReadyButton));

    auto* preview = get<QPlainTextEdit>(PreviewField);
    preview->setPlainText(QStringLiteral("earlier\nedits"));
    preview->moveCursor(QTextCursor::End);
    QTest::keyClick(get(ReadyButton), Qt::Key_Space);
    QTRY_COMPARE(visiblePage(*m_form), 11);
    QCOMPARE(QApplication::focusWidget(), preview);
    QCOMPARE(preview->textCursor().position(), 0);
    QVERIFY(previewText(*m_form).startsWith(QStringLiteral("<HTML>\r\n")));
}

void TestAccess::downOnPageNineLeavesCachingAlone()
{
    startAt(8);
    QCOMPARE(QApplication::focusWidget(), get(CachingOption));
    get<QPushButton>(ForwardButton[8])->click();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QVERIFY(get<QRadioButton>(CachingOption)->isChecked());
    QVERIFY(!get<QRadioButton>(NoCachingOption)->isChecked());
}

void TestAccess::writtenPageIsRead()
{
    startAt(11);
    QVERIFY(apply(*m_form));
    QWidget* view = get(WrittenPageView);
    QCOMPARE(QApplication::focusWidget(), view);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(view);
    QCOMPARE(access->role(), QAccessible::EditableText);
    QVERIFY(access->text(QAccessible::Name).startsWith(QStringLiteral("Записанная страница: ")));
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

void TestAccess::focusGoesToWhatIsWrong_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("detail");

    QTest::newRow("no file") << 1 << "" << PathField << ""
                             << "";
    QTest::newRow("a file that is not there") << 1 << "/nowhere/page.htm" << PathField << ""
                                              << "";
    QTest::newRow("delay in words") << 7 << "ten" << DelayField << "ten"
                                    << "";
    QTest::newRow("delay with a blank after it")
        << 7 << "30 " << DelayField << "30 " << QStringLiteral("После числа стоит пробел");
    QTest::newRow("blanks only") << 7 << "  " << DelayField << "  "
                                 << "";
}

void TestAccess::focusGoesToWhatIsWrong()
{
    QFETCH(int, page);
    QFETCH(QString, typed);
    QFETCH(QString, focus);
    QFETCH(QString, selected);
    QFETCH(QString, detail);

    if (page == 1) {
        get<QLineEdit>(PathField)->setText(typed);
    } else {
        startAt(page);
        get<QLineEdit>(DelayField)->setText(typed);
    }
    auto* forward = get<QPushButton>(ForwardButton[page]);
    forward->setFocus();
    QString told;
    ModalAnswers answers({[&](QWidget* box) {
        told = static_cast<QMessageBox*>(box)->informativeText();
        ModalAnswers::press(QMessageBox::Ok)(box);
    }});
    forward->click();
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(told, detail);

    // As the window manager does once the box has gone.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitFor([this] { return m_form->isActiveWindow(); }));
    QCOMPARE(nameOf(QApplication::focusWidget()), focus);
    QCOMPARE(get<QLineEdit>(focus.toLatin1().constData())->selectedText(), selected);
}

void TestAccess::createdPageIsReadOut()
{
    const QString path = m_dir.filePath(QStringLiteral("created.htm"));
    auto* create = get<QPushButton>(NewPageButton);
    create->setFocus();
    {
        ModalAnswers answers({ModalAnswers::pickFile(path)});
        create->click();
    }
    m_form->activateWindow();
    QVERIFY(QTest::qWaitFor([this] { return m_form->isActiveWindow(); }));
    // The path is read out as the focus lands on it.
    QCOMPARE(nameOf(QApplication::focusWidget()), QString(PathField));
    QCOMPARE(QDir::fromNativeSeparators(get<QLineEdit>(PathField)->text()), path);
}

void TestAccess::writtenPageIsNamedAfterItsFile_data()
{
    QTest::addColumn<bool>("newPage");
    QTest::addColumn<QString>("shows");

    QTest::newRow("existing page") << false << WrittenPageView;
    QTest::newRow("new page") << true << PreviewField;
}

void TestAccess::writtenPageIsNamedAfterItsFile()
{
    QFETCH(bool, newPage);
    QFETCH(QString, shows);

    QString path = m_page;
    if (newPage) {
        path = m_dir.filePath(QStringLiteral("new page.htm"));
        ModalAnswers answers({ModalAnswers::pickFile(path)});
        get<QPushButton>(NewPageButton)->click();
        QVERIFY(QFileInfo(path).isFile());
        // As the window manager does once the dialog has gone.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitFor([this] { return m_form->isActiveWindow(); }));
    } else {
        get<QLineEdit>(PathField)->setText(m_page);
    }
    QVERIFY(forwardTo(*m_form, 11));
    get(ApplyButton)->setFocus();
    QVERIFY(apply(*m_form));

    // The focus lands on what shows the page, and its name says what happened.
    QCOMPARE(nameOf(QApplication::focusWidget()), shows);
    QCOMPARE(
        QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name),
        QStringLiteral("Записанная страница: ") + QDir::toNativeSeparators(path));

    // The next run's preview is the preview again.
    get<QPushButton>(AgainButton)->click();
    QCOMPARE(QAccessible::queryAccessibleInterface(get(PreviewField))->text(QAccessible::Name),
             QStringLiteral("META-теги страницы"));
}

void TestAccess::textIsOneRunOfAttributes()
{
    // A screen reader splits a line where a run of attributes ends: an empty run at every
    // offset cut every line's last character off.
    get<QLineEdit>(PathField)->setText(m_page);
    QVERIFY(forwardTo(*m_form, 11));
    QStringList wrong;
    const auto check = [&](const char* name) {
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(get(name))->textInterface();
        const int count = text->characterCount();
        QVERIFY(count > 0);
        for (const int offset : {0, count / 2, count - 1, count}) {
            int start = -1;
            int end = -1;
            text->attributes(offset, &start, &end);
            if (start != 0 || end != count)
                wrong.append(QStringLiteral("%1 at %2: %3-%4 of %5")
                                 .arg(QLatin1String(name))
                                 .arg(offset)
                                 .arg(start)
                                 .arg(end)
                                 .arg(count));
        }
    };
    check(PathField);
    check(PreviewField);
    QVERIFY(apply(*m_form));
    check(WrittenPageView);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

void TestAccess::counterIsDescribed_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("beeps");

    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 0;
    QTest::newRow("150") << 150 << 1;
    QTest::newRow("200") << 200 << 1;
}

void TestAccess::counterIsDescribed()
{
    QFETCH(int, length);
    QFETCH(int, beeps);

    auto* memo = get<QPlainTextEdit>(DescriptionField);
    memo->setPlainText(QString(length + 1, u'a'));
    BeepCounter beeped;
    memo->setPlainText(QString(length, u'a'));
    QCOMPARE(QAccessible::queryAccessibleInterface(memo)->text(QAccessible::Description),
             QStringLiteral("Использовано %1 символов").arg(length));
    QCOMPARE(beeped.count, beeps);
}

void TestAccess::counterIsToldOnceASecond()
{
    startAt(3);
    auto* memo = get<QPlainTextEdit>(DescriptionField);
    QCOMPARE(QApplication::focusWidget(), memo);
    const auto told = [this](const char* kind) {
        auto* announcement = m_form->findChild<QWidget*>(QLatin1String(kind));
        if (!announcement)
            return QString();
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(announcement);
        return access->role() == QAccessible::Notification ? access->text(QAccessible::Name)
                                                           : QStringLiteral("no notification");
    };

    // Each told as an event, not only as a changed name.
    ToldEvents events;
    const auto heard = [&](const char* kind) {
        const QObject* announcement = m_form->findChild<QWidget*>(QLatin1String(kind));
        QString last = QStringLiteral("nothing");
        for (const ToldEvents::Event& event : events.events()) {
            if (event.object == announcement && event.type == QAccessible::ObjectShow)
                last = event.name;
        }
        return last;
    };

    QElapsedTimer clock;
    clock.start();
    QTest::keyClicks(memo, QStringLiteral("abc"));
    QCOMPARE(told("announcement"), QStringLiteral("Использовано 1 символов"));
    QCOMPARE(heard("announcement"), told("announcement"));
    QVERIFY(QTest::qWaitFor([&] { return told("announcement").contains(u'3'); }, 3000));
    QVERIFY(clock.elapsed() >= 900);
    QCOMPARE(heard("announcement"), told("announcement"));
    // Each count is read as it stands.
    QCOMPARE(QAccessible::queryAccessibleInterface(memo)->text(QAccessible::Description),
             QStringLiteral("Использовано 3 символов"));

    // The advised limits at once, whatever was told just before.
    memo->setPlainText(QString(149, u'a'));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_B);
    QCOMPARE(told("urgentAnnouncement"), QStringLiteral("Использовано 150 символов"));
    QCOMPARE(heard("urgentAnnouncement"), told("urgentAnnouncement"));
    memo->setPlainText(QString(199, u'a'));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_B);
    QCOMPARE(told("urgentAnnouncement"), QStringLiteral("Использовано 200 символов"));
    QCOMPARE(heard("urgentAnnouncement"), told("urgentAnnouncement"));
}

void TestAccess::boundariesStayInTheText_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("text");

    const QList<QByteArray> texts{"<HTML>", "Hello world", "/tmp/my page.htm", "a, b.",
                                  "",       "x",           "<HTML>\n<HEAD>\n", longLine()};
    for (const QByteArray& text : texts) {
        const QByteArray name = text.size() > 100 ? "40,961 bytes" : text;
        if (!text.contains('\n'))
            QTest::addRow("line edit, %s", name.constData()) << "line edit" << text;
        QTest::addRow("editor, %s", name.constData()) << "editor" << text;
        QTest::addRow("page view, %s", name.constData()) << "page view" << text;
    }
}

void TestAccess::boundariesStayInTheText()
{
    QFETCH(QString, control);
    QFETCH(QByteArray, text);

    QLineEdit edit;
    QPlainTextEdit editor;
    PageView view;
    QWidget* widget = &edit;
    if (control == u"line edit") {
        edit.setText(QString::fromUtf8(text));
    } else if (control == u"editor") {
        editor.setPlainText(QString::fromUtf8(text));
        widget = &editor;
    } else {
        view.setPage(indexPage(text),
                     [](QByteArrayView piece) { return QString::fromUtf8(piece); });
        widget = &view;
    }
    // Laid out, so that lines are lines on screen.
    widget->resize(300, 200);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));

    // Every answer within the text; Qt's own search never returned for some of these.
    QAccessibleTextInterface* access =
        QAccessible::queryAccessibleInterface(widget)->textInterface();
    const int count = access->characterCount();
    QStringList wrong;
    for (const QAccessible::TextBoundaryType type : boundaryTypes) {
        for (const int offset : {-1, 0, count / 2, count}) {
            for (const int step : {-1, 0, 1}) {
                int start = -5;
                int end = -5;
                const QString item = step < 0 ? access->textBeforeOffset(offset, type, &start, &end)
                                     : step > 0
                                         ? access->textAfterOffset(offset, type, &start, &end)
                                         : access->textAtOffset(offset, type, &start, &end);
                if (!(0 <= start && start <= end && end <= count) ||
                    item != access->text(start, end))
                    wrong.append(QStringLiteral("type %1 at %2 step %3: %4-%5 of %6")
                                     .arg(int(type))
                                     .arg(offset)
                                     .arg(step)
                                     .arg(start)
                                     .arg(end)
                                     .arg(count));
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

void TestAccess::boundariesAreTheItems_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("item");

    const auto row = [](const char* name, bool editor, const QString& text, int offset,
                        QAccessible::TextBoundaryType type, int step, const QString& item) {
        QTest::newRow(name) << editor << text << offset << int(type) << step << item;
    };
    const QString html = QStringLiteral("<HTML>");
    const QString hello = QStringLiteral("Hello world");
    const QString sentences = QStringLiteral("One. Two three!");
    row("word at the start of <HTML>", false, html, 0, QAccessible::WordBoundary, 0, "0-1 <");
    row("word after it", false, html, 0, QAccessible::WordBoundary, 1, "1-5 HTML");
    row("word at the end of <HTML>", false, html, -1, QAccessible::WordBoundary, 0, "5-6 >");
    row("word at the end of Hello world", false, hello, 11, QAccessible::WordBoundary, 0,
        "6-11 world");
    row("word before the end", false, hello, 11, QAccessible::WordBoundary, -1, "5-6  ");
    row("character at the end", false, hello, 11, QAccessible::CharBoundary, 0, "11-11 ");
    row("last character", false, hello, 10, QAccessible::CharBoundary, 0, "10-11 d");
    row("word at the start of a path", false, QStringLiteral("/tmp/my page.htm"), 0,
        QAccessible::WordBoundary, 0, "0-1 /");
    row("line of a path", false, QStringLiteral("/tmp/my page.htm"), -1, QAccessible::LineBoundary,
        0, "0-16 /tmp/my page.htm");
    row("sentence", false, sentences, 6, QAccessible::SentenceBoundary, 0, "5-15 Two three!");
    row("sentence before", false, sentences, 6, QAccessible::SentenceBoundary, -1, "0-5 One. ");
    row("second line", true, "<HTML>\n<HEAD>", 7, QAccessible::LineBoundary, 0, "7-13 <HEAD>");
    row("line before", true, "<HTML>\n<HEAD>", 7, QAccessible::LineBoundary, -1, "0-6 <HTML>");
    row("paragraph at the end", true, "<HTML>\n<HEAD>", -1, QAccessible::ParagraphBoundary, 0,
        "7-13 <HEAD>");
    row("a line break", true, "<HTML>\n<HEAD>", 6, QAccessible::WordBoundary, 0, "6-7 \n");
}

void TestAccess::boundariesAreTheItems()
{
    QFETCH(bool, editor);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, type);
    QFETCH(int, step);
    QFETCH(QString, item);

    QLineEdit edit(text);
    QPlainTextEdit plain(text);
    QWidget* widget = editor ? static_cast<QWidget*>(&plain) : &edit;
    widget->resize(300, 200);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QAccessibleTextInterface* access =
        QAccessible::queryAccessibleInterface(widget)->textInterface();
    const auto boundary = QAccessible::TextBoundaryType(type);
    int start = 0;
    int end = 0;
    const QString found = step < 0   ? access->textBeforeOffset(offset, boundary, &start, &end)
                          : step > 0 ? access->textAfterOffset(offset, boundary, &start, &end)
                                     : access->textAtOffset(offset, boundary, &start, &end);
    QCOMPARE(QStringLiteral("%1-%2 %3").arg(start).arg(end).arg(found), item);
}

void TestAccess::pageViewReadsThePagesLines_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("item");

    QStringList words;
    for (int i = 0; i < 40; ++i)
        words.append(QStringLiteral("word%1").arg(i, 2, 10, QLatin1Char('0')));
    // A first line, a line that wraps on screen, and a last one with an emoji.
    const QString wrapped = words.join(u' ');
    const QString last = QStringLiteral("last 😀 end");
    const QByteArray page = "<HTML>\r\n" + wrapped.toUtf8() + "\r\n" + last.toUtf8();
    const int second = 7;
    const int third = second + int(wrapped.size()) + 1;
    const int count = third + int(last.size());
    const int emoji = third + 5;
    const auto item = [](int start, const QString& text) {
        return QStringLiteral("%1-%2 %3").arg(start).arg(start + text.size()).arg(text);
    };
    const auto row = [&](const char* name, int offset, QAccessible::TextBoundaryType type, int step,
                         const QString& expected) {
        QTest::newRow(name) << page << offset << int(type) << step << expected;
    };
    const auto line = QAccessible::LineBoundary;
    const auto paragraph = QAccessible::ParagraphBoundary;
    const auto character = QAccessible::CharBoundary;
    row("line inside a wrapped one", second + 100, line, 0, item(second, wrapped));
    row("line after it", second + 100, line, 1, item(third, last));
    row("line before it", second + 100, line, -1, item(0, "<HTML>"));
    row("line before the first", 3, line, -1, "0-0 ");
    row("line after the last", third + 2, line, 1, item(count, ""));
    row("line at the end", -1, line, 0, item(third, last));
    row("paragraph after the first", 0, paragraph, 1, item(second, wrapped));
    row("paragraph before the first", 0, paragraph, -1, "0-0 ");
    row("paragraph before the last", third, paragraph, -1, item(second, wrapped));
    row("paragraph after the last", third, paragraph, 1, item(count, ""));
    row("an emoji is one character", emoji, character, 0, item(emoji, "😀"));
    row("so from its second half", emoji + 1, character, 0, item(emoji, "😀"));
    row("character after it", emoji, character, 1, item(emoji + 2, " "));
    row("character before it", emoji + 2, character, -1, item(emoji, "😀"));
    row("character before the first", 0, character, -1, "0-0 ");
    row("character at the end", -1, character, 0, item(count, ""));
    row("character after the last", count - 1, character, 1, item(count, ""));
}

void TestAccess::pageViewReadsThePagesLines()
{
    QFETCH(QByteArray, page);
    QFETCH(int, offset);
    QFETCH(int, type);
    QFETCH(int, step);
    QFETCH(QString, item);

    PageView view;
    view.setPage(indexPage(page), [](QByteArrayView piece) { return QString::fromUtf8(piece); });
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    // The second line does wrap on screen.
    QVERIFY(text->characterRect(7).y() < text->characterRect(7 + 200).y());
    QCOMPARE(itemOf(text, offset, QAccessible::TextBoundaryType(type), step), item);
}

void TestAccess::pageViewScrollsToASelection()
{
    QByteArray page;
    for (int i = 0; i < 300; ++i)
        page += QByteArray::number(1000 + i) + "\r\n";
    PageView view;
    view.setPage(indexPage(page), [](QByteArrayView piece) { return QString::fromLatin1(piece); });
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();

    // Line 250, far below what shows.
    const int start = 250 * 5;
    QCOMPARE(text->text(start, start + 4), QStringLiteral("1250"));
    QVERIFY(text->characterRect(start).isEmpty());
    text->setSelection(0, start, start + 4);
    int from = 0;
    int to = 0;
    text->selection(0, &from, &to);
    QCOMPARE(QPoint(from, to), QPoint(start, start + 4));
    const QRect shown(view.viewport()->mapToGlobal(QPoint()), view.viewport()->size());
    QVERIFY(shown.contains(text->characterRect(start)));
    QCOMPARE(view.selectedText(), QStringLiteral("1250"));
}

void TestAccess::pageViewMovesByWord_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("position");

    // r and l: Right and Left; R and L: with Ctrl. E: End.
    QTest::newRow("Right") << "r" << 1;
    QTest::newRow("Ctrl+Right") << "R" << 6;
    QTest::newRow("Ctrl+Right twice") << "RR" << 11;
    QTest::newRow("Ctrl+Right, Ctrl+Left") << "RRL" << 6;
    QTest::newRow("Ctrl+Left in a word") << "rrL" << 0;
    QTest::newRow("Ctrl+Right at a line's end") << "ER" << 19;
    QTest::newRow("Ctrl+Left at a line's start") << "ERL" << 18;
}

void TestAccess::pageViewMovesByWord()
{
    QFETCH(QString, keys);
    QFETCH(int, position);

    PageView view;
    view.setPage(indexPage("Hello world, again\r\nnext line"),
                 [](QByteArrayView piece) { return QString::fromLatin1(piece); });
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (const QChar key : keys) {
        const Qt::KeyboardModifiers ctrl =
            key.isUpper() && key != u'E' ? Qt::ControlModifier : Qt::NoModifier;
        const Qt::Key code = key.toLower() == u'r'   ? Qt::Key_Right
                             : key.toLower() == u'l' ? Qt::Key_Left
                                                     : Qt::Key_End;
        QTest::keyClick(&view, code, ctrl);
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(&view)->textInterface()->cursorPosition(),
             position);
}

void TestAccess::editorsReadTheLinesTheyWrapTo()
{
    QStringList words;
    for (int i = 0; i < 40; ++i)
        words.append(QStringLiteral("word%1").arg(i));
    const QString all = words.join(u' ');
    QPlainTextEdit editor(all);
    editor.resize(300, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QAccessibleTextInterface* text =
        QAccessible::queryAccessibleInterface(&editor)->textInterface();

    // As the arrow keys go, each line without the blank it wraps at; the next begins after it.
    int start = 0;
    int end = 0;
    const QString first = text->textAtOffset(2, QAccessible::LineBoundary, &start, &end);
    QVERIFY2(end > 0 && end < all.size() && all[end] == u' ', qPrintable(first));
    QCOMPARE(first, all.left(end));
    int nextStart = 0;
    int nextEnd = 0;
    text->textAfterOffset(2, QAccessible::LineBoundary, &nextStart, &nextEnd);
    QCOMPARE(nextStart, end + 1);
    QCOMPARE(text->textBeforeOffset(nextStart + 1, QAccessible::LineBoundary, &start, &end), first);
}

void TestAccess::readOnlyEditsRefuseText_data()
{
    QTest::addColumn<bool>("multiLine");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("text");

    QTest::newRow("line edit") << false << false << "new";
    QTest::newRow("read-only line edit") << false << true << "abc";
    QTest::newRow("editor") << true << false << "new";
    QTest::newRow("read-only editor") << true << true << "abc";
}

void TestAccess::readOnlyEditsRefuseText()
{
    QFETCH(bool, multiLine);
    QFETCH(bool, readOnly);
    QFETCH(QString, text);

    QLineEdit edit(QStringLiteral("abc"));
    QPlainTextEdit editor(QStringLiteral("abc"));
    edit.setReadOnly(readOnly);
    editor.setReadOnly(readOnly);
    QWidget* widget = multiLine ? static_cast<QWidget*>(&editor) : &edit;
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
    QAccessibleEditableTextInterface* editable = access->editableTextInterface();
    QVERIFY(editable);
    QStringList steps;
    const auto now = [&] { return access->text(QAccessible::Value); };
    editable->insertText(0, QStringLiteral("x"));
    steps.append(now());
    editable->deleteText(0, 1);
    steps.append(now());
    editable->replaceText(0, 1, QStringLiteral("y"));
    steps.append(now());
    access->setText(QAccessible::Value, QStringLiteral("new"));
    steps.append(now());
    const QStringList expected = readOnly ? QStringList{"abc", "abc", "abc", "abc"}
                                          : QStringList{"xabc", "abc", "ybc", "new"};
    QCOMPARE(steps, expected);
    QCOMPARE(multiLine ? editor.toPlainText() : edit.text(), text);
}

void TestAccess::multiLineFieldsAreOneObject()
{
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_form.get());
    startAt(3);
    QCOMPARE(focusedObjects(window), QStringList{DescriptionField});
    // What it draws on is no object of its own.
    QAccessibleInterface* memo = QAccessible::queryAccessibleInterface(get(DescriptionField));
    QWidget* viewport = get<QPlainTextEdit>(DescriptionField)->viewport();
    for (int i = 0; i < memo->childCount(); ++i)
        QVERIFY(memo->child(i)->object() != viewport);
    QCOMPARE(memo->indexOfChild(QAccessible::queryAccessibleInterface(viewport)), -1);

    QVERIFY(forwardTo(*m_form, 11));
    QCOMPARE(focusedObjects(window), QStringList{PreviewField});
    QVERIFY(apply(*m_form));
    QCOMPARE(focusedObjects(window), QStringList{WrittenPageView});
}

void TestAccess::focusIsToldBeforeTheCaret()
{
    startAt(6);
    auto* author = get<QLineEdit>(AuthorField);
    auto* reply = get<QLineEdit>(ReplyToField);
    reply->setText(QStringLiteral("me@example.org"));
    reply->setCursorPosition(0);
    QCOMPARE(QApplication::focusWidget(), author);
    ToldEvents told;
    // Tab selects the field's text, as ever.
    QTest::keyClick(author, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), reply);
    QTRY_COMPARE(reply->selectedText(), QStringLiteral("me@example.org"));
    // Its focus told first, and once: a screen reader drops the first of two as a duplicate.
    const QList<QAccessible::Event> events = told.about(reply);
    QVERIFY(events.contains(QAccessible::TextSelectionChanged));
    QCOMPARE(events.value(0), QAccessible::Focus);
    QCOMPARE(events.count(QAccessible::Focus), 1);
}

namespace {

// A text of nothing but what Qt's text interface leaves to be given: its search for items is
// Qt's own.
class QtsOwnSearch : public QAccessibleTextInterface
{
public:
    explicit QtsOwnSearch(const QString& text) : m_text(text) {}

    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return m_text.mid(start, end - start); }
    int characterCount() const override { return int(m_text.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = *end = 0;
        return {};
    }

private:
    QString m_text;
};

} // namespace

void TestAccess::qtsWordSearchStillLoops()
{
    // The word at the start of "<HTML>" by Qt's own search, in a child: it never returns.
    if (qEnvironmentVariableIsSet("VELMARIN_QTS_WORD_SEARCH")) {
        int start = 0;
        int end = 0;
        QtsOwnSearch(QStringLiteral("<HTML>"))
            .textAtOffset(0, QAccessible::WordBoundary, &start, &end);
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMARIN_QTS_WORD_SEARCH"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("qtsWordSearchStillLoops")});
    QVERIFY(child.waitForStarted());
    if (!child.waitForFinished(5000)) {
        child.kill();
        child.waitForFinished();
        return;
    }
    // The day it returns, textItem() need no longer stand in for it.
    QVERIFY2(child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0,
             "Qt's own word search returns now: the stand-in for it in textboundary can go");
    QFAIL(
        qPrintable(QStringLiteral("the child failed: ") + QString::fromLocal8Bit(child.readAll())));
}

void TestAccess::browsingLeavesTheWindowAnswering()
{
    // Typed fast, the dialog's completion list still shows when Enter takes the name and the
    // dialog closes. A list left open would take every key after it. A screen reader asks of
    // each field the focus comes to, the path field among them.
    ScreenReader reader;
    auto* path = get<QLineEdit>(PathField);
    path->setFocus();
    bool listShown = false;
    ModalAnswers answers({[&](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        dialog->activateWindow();
        if (name && name->completer() &&
            QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); })) {
            name->setFocus();
            QAbstractItemView* list = name->completer()->popup();
            const QString typed = QDir::toNativeSeparators(m_page);
            const qsizetype folder = typed.lastIndexOf(QStringLiteral("my "));
            QTest::keyClicks(name, typed.left(folder + 2));
            listShown = QTest::qWaitFor([list] { return list->isVisible(); });
            // The keys go where the window system sends them while the list shows.
            QWidget* keys = listShown ? static_cast<QWidget*>(list) : name;
            QTest::keyClicks(keys, typed.mid(folder + 2));
            QTest::keyClick(keys, Qt::Key_Return);
        }
        if (dialog->isVisible())
            static_cast<QDialog*>(dialog)->reject();
    }});
    QTest::keyClick(path, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY(listShown);
    QCOMPARE(QDir::fromNativeSeparators(path->text()), m_page);

    // The list went with the dialog, and the wizard takes the next key as the window system
    // hands it over, once the window manager has made the wizard active again.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    m_form->activateWindow();
    QVERIFY(QTest::qWaitFor([this] { return m_form->isActiveWindow(); }));
    QCOMPARE(QApplication::focusWidget(), path);
    QVERIFY(reader.asked > 0);
    QTest::keyClick(m_form->windowHandle(), Qt::Key_Tab);
    QCOMPARE(nameOf(QApplication::focusWidget()), QString(NewPageButton));
}
void TestAccess::ctrlOBrowsesOnPageOne()
{
    auto* browse = get<QToolButton>(BrowseButton);
    QCOMPARE(browse->focusPolicy(), Qt::NoFocus);
    QVERIFY(browse->toolTip().contains(QStringLiteral("Обзор")));
    QVERIFY(browse->toolTip().contains(QStringLiteral("Ctrl+O")));

    {
        ModalAnswers answers({ModalAnswers::pickFile(m_page)});
        QTest::keyClick(get(PathField), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(qobject_cast<QFileDialog*>(answers.seen[0].widget));
    }
    QCOMPARE(QDir::fromNativeSeparators(m_form->FileName), m_page);

    // Only on page 1.
    get<QPushButton>(ForwardButton[1])->click();
    ModalAnswers none;
    QTest::keyClick(get(TitleField), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(none.seen.size(), 0);
}

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
