#include "core/apply.h"
#include "core/headblock.h"
#include "core/text.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmarin;

namespace {

WizardValues defaults()
{
    WizardValues v;
    v.RobotsIndex = QStringLiteral("index");
    v.RobotsFollow = QStringLiteral("follow");
    v.RefreshDelay = None;
    v.PragmaValue = None;
    return v;
}

const QString Generator = QStringLiteral("<META NAME=\"Generator\" CONTENT=\"Velmarin 1.0\">");
const QString ContentType = QStringLiteral(
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">");

} // namespace

class TestHeadBlock : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void namesTheEncodingByItsLabel_data();
    void namesTheEncodingByItsLabel();
    void bracketInTitleAppliedTwice();
};

void TestHeadBlock::lines_data()
{
    QTest::addColumn<WizardValues>("values");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("defaults") << defaults()
                              << QStringList{"<HTML>",
                                             "<HEAD>",
                                             Generator,
                                             "<META NAME=\"Robots\" CONTENT=\"index, follow\">",
                                             ContentType,
                                             "</HEAD>"};

    WizardValues all = defaults();
    all.RefreshDelay = QStringLiteral("30");
    all.KeywordsText = QStringLiteral("мета, теги");
    all.AuthorName = QStringLiteral("Иван Петров");
    all.ReplyToAddress = QStringLiteral("ivan@example.org");
    all.DescriptionText = QStringLiteral("Домашняя страница");
    all.RobotsIndex = QStringLiteral("noindex");
    all.RobotsFollow = QStringLiteral("nofollow");
    all.PragmaValue = QStringLiteral("no-cache");
    all.TitleText = QStringLiteral("Главная");
    QTest::newRow("every value")
        << all
        << QStringList{"<HTML>",
                       "<HEAD>",
                       "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"30\">",
                       QStringLiteral("<META NAME=\"Keywords\" CONTENT=\"мета, теги\">"),
                       QStringLiteral("<META NAME=\"Author\" CONTENT=\"Иван Петров\">"),
                       "<META NAME=\"Reply-To\" CONTENT=\"ivan@example.org\">",
                       Generator,
                       QStringLiteral("<META NAME=\"Description\" CONTENT=\"Домашняя страница\">"),
                       "<META NAME=\"Robots\" CONTENT=\"noindex, nofollow\">",
                       "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"No-Cache\">",
                       ContentType,
                       QStringLiteral("<TITLE>Главная</TITLE>"),
                       "</HEAD>"};

    WizardValues zero = defaults();
    zero.RefreshDelay = QStringLiteral("0");
    QTest::newRow("zero delay") << zero
                                << QStringList{"<HTML>",
                                               "<HEAD>",
                                               "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0\">",
                                               Generator,
                                               "<META NAME=\"Robots\" CONTENT=\"index, follow\">",
                                               ContentType,
                                               "</HEAD>"};

    WizardValues twoLines = defaults();
    twoLines.DescriptionText = QStringLiteral("first\r\nsecond");
    QTest::newRow("two-line description")
        << twoLines << QStringList{"<HTML>",    "<HEAD>",
                                   Generator,   "<META NAME=\"Description\" CONTENT=\"first",
                                   "second\">", "<META NAME=\"Robots\" CONTENT=\"index, follow\">",
                                   ContentType, "</HEAD>"};

    WizardValues raw = defaults();
    raw.TitleText = QStringLiteral("  \"<b> & %1 ");
    QTest::newRow("title as typed but for its brackets")
        << raw << QStringList{"<HTML>",    "<HEAD>",
                              Generator,   "<META NAME=\"Robots\" CONTENT=\"index, follow\">",
                              ContentType, "<TITLE>  \"&lt;b> & %1 </TITLE>",
                              "</HEAD>"};

    // A typed "<body" would be the body tag the next run on the page cuts at.
    WizardValues brackets = defaults();
    brackets.TitleText = QStringLiteral("The <body> element");
    brackets.DescriptionText = QStringLiteral("<body> and <BODY>");
    brackets.KeywordsText = QStringLiteral("<Body>");
    brackets.AuthorName = QStringLiteral("<body");
    brackets.ReplyToAddress = QStringLiteral("<a@b.c>");
    QTest::newRow("brackets in every typed value")
        << brackets
        << QStringList{"<HTML>",
                       "<HEAD>",
                       "<META NAME=\"Keywords\" CONTENT=\"&lt;Body>\">",
                       "<META NAME=\"Author\" CONTENT=\"&lt;body\">",
                       "<META NAME=\"Reply-To\" CONTENT=\"&lt;a@b.c>\">",
                       Generator,
                       "<META NAME=\"Description\" CONTENT=\"&lt;body> and &lt;BODY>\">",
                       "<META NAME=\"Robots\" CONTENT=\"index, follow\">",
                       ContentType,
                       "<TITLE>The &lt;body> element</TITLE>",
                       "</HEAD>"};

    WizardValues quotes = defaults();
    quotes.KeywordsText = QStringLiteral("ООО \"Ромашка\"");
    quotes.AuthorName = QStringLiteral("\"Иван\"");
    quotes.ReplyToAddress = QStringLiteral("\"Ivan\" <ivan@example.org>");
    quotes.DescriptionText = QStringLiteral("Цветы от \"Ромашки\" &amp; &#8212;");
    quotes.TitleText = QStringLiteral("\"Ромашка\"");
    QTest::newRow("quotes in CONTENT values, entities and title as typed")
        << quotes
        << QStringList{
               "<HTML>",
               "<HEAD>",
               QStringLiteral("<META NAME=\"Keywords\" CONTENT=\"ООО &quot;Ромашка&quot;\">"),
               QStringLiteral("<META NAME=\"Author\" CONTENT=\"&quot;Иван&quot;\">"),
               "<META NAME=\"Reply-To\" CONTENT=\"&quot;Ivan&quot; &lt;ivan@example.org>\">",
               Generator,
               QStringLiteral("<META NAME=\"Description\" CONTENT=\"Цветы от &quot;Ромашки&quot; "
                              "&amp; &#8212;\">"),
               "<META NAME=\"Robots\" CONTENT=\"index, follow\">",
               ContentType,
               QStringLiteral("<TITLE>\"Ромашка\"</TITLE>"),
               "</HEAD>"};

    WizardValues marker = defaults();
    marker.RefreshDelay = QStringLiteral("None");
    QTest::newRow("only the exact marker means unset")
        << marker
        << QStringList{"<HTML>",
                       "<HEAD>",
                       "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"None\">",
                       Generator,
                       "<META NAME=\"Robots\" CONTENT=\"index, follow\">",
                       ContentType,
                       "</HEAD>"};

    // Each optional line alone, so that it cannot hang on another line's condition.
    WizardValues keywords = defaults();
    keywords.KeywordsText = QStringLiteral("  a, \"b\" <c> & d ");
    QTest::newRow("keywords alone: blanks as typed, quotes and opening brackets escaped")
        << keywords
        << QStringList{"<HTML>",
                       "<HEAD>",
                       "<META NAME=\"Keywords\" CONTENT=\"  a, &quot;b&quot; &lt;c> & d \">",
                       Generator,
                       "<META NAME=\"Robots\" CONTENT=\"index, follow\">",
                       ContentType,
                       "</HEAD>"};

    WizardValues author = defaults();
    author.AuthorName = QStringLiteral("Автор");
    QTest::newRow("author without address")
        << author
        << QStringList{"<HTML>",
                       "<HEAD>",
                       QStringLiteral("<META NAME=\"Author\" CONTENT=\"Автор\">"),
                       Generator,
                       "<META NAME=\"Robots\" CONTENT=\"index, follow\">",
                       ContentType,
                       "</HEAD>"};

    WizardValues address = defaults();
    address.ReplyToAddress = QStringLiteral("a@b.c");
    QTest::newRow("address without author")
        << address
        << QStringList{"<HTML>",
                       "<HEAD>",
                       "<META NAME=\"Reply-To\" CONTENT=\"a@b.c\">",
                       Generator,
                       "<META NAME=\"Robots\" CONTENT=\"index, follow\">",
                       ContentType,
                       "</HEAD>"};

    WizardValues pragma = defaults();
    pragma.PragmaValue = QStringLiteral("no-cache");
    pragma.RobotsFollow = QStringLiteral("nofollow");
    QTest::newRow("no caching alone")
        << pragma
        << QStringList{"<HTML>",
                       "<HEAD>",
                       Generator,
                       "<META NAME=\"Robots\" CONTENT=\"index, nofollow\">",
                       "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"No-Cache\">",
                       ContentType,
                       "</HEAD>"};

    WizardValues blanks = defaults();
    blanks.TitleText = QStringLiteral("   ");
    QTest::newRow("blanks-only title")
        << blanks << QStringList{"<HTML>",    "<HEAD>",
                                 Generator,   "<META NAME=\"Robots\" CONTENT=\"index, follow\">",
                                 ContentType, "<TITLE>   </TITLE>",
                                 "</HEAD>"};
}

void TestHeadBlock::lines()
{
    QFETCH(WizardValues, values);
    QFETCH(QStringList, lines);
    QCOMPARE(headBlockLines(values), lines);
}

void TestHeadBlock::namesTheEncodingByItsLabel_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("line");

    QTest::newRow("utf-8") << QByteArray("utf-8")
                           << "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                              "charset=utf-8\">";
    QTest::newRow("as the page spells it")
        << QByteArray("ISO-8859-1")
        << "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\">";
    QTest::newRow("a label that names nothing")
        << QByteArray("koi9")
        << "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=koi9\">";
}

void TestHeadBlock::namesTheEncodingByItsLabel()
{
    QFETCH(QByteArray, label);
    QFETCH(QString, line);
    const PageEncoding encoding =
        PageEncoding::fromLabel(label).value_or(PageEncoding::unknown(label));
    QCOMPARE(headBlockLines(defaults(), encoding),
             (QStringList{"<HTML>", "<HEAD>", Generator,
                          "<META NAME=\"Robots\" CONTENT=\"index, follow\">", line, "</HEAD>"}));
}

// A typed "<body>" would be the body tag the next run on the page cuts at, leaving the rest of
// the old head block in the page.
void TestHeadBlock::bracketInTitleAppliedTwice()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("twice.htm"));
    QVERIFY(writeBytes(path, "<html><head><title>old</title></head>\r\n<body>Text</body>\r\n"));
    WizardValues values = defaults();
    values.TitleText = QStringLiteral("The <body> element");
    values.DescriptionText = QStringLiteral("About <body>");
    const PageEncoding encoding = headEncoding(path, false);
    const QString head = linesText(headBlockLines(values, encoding));

    applyHead(path, {}, head, encoding);
    const QByteArray once = bytesOf(path);
    applyHead(path, {}, head, encoding);

    QCOMPARE(bytesOf(path), once);
    QCOMPARE(once, head.toLatin1() + "<body>Text</body>\r\n");
    QVERIFY(once.contains("<TITLE>The &lt;body> element</TITLE>"));
}

QTEST_APPLESS_MAIN(TestHeadBlock)
#include "tst_headblock.moc"
