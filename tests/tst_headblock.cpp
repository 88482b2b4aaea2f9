#include "core/headblock.h"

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
    QTest::newRow("title inserted unchanged")
        << raw << QStringList{"<HTML>",    "<HEAD>",
                              Generator,   "<META NAME=\"Robots\" CONTENT=\"index, follow\">",
                              ContentType, "<TITLE>  \"<b> & %1 </TITLE>",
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
               "<META NAME=\"Reply-To\" CONTENT=\"&quot;Ivan&quot; <ivan@example.org>\">",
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
    QTest::newRow("keywords alone: blanks and brackets as typed, quotes escaped")
        << keywords
        << QStringList{"<HTML>",
                       "<HEAD>",
                       "<META NAME=\"Keywords\" CONTENT=\"  a, &quot;b&quot; <c> & d \">",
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

QTEST_APPLESS_MAIN(TestHeadBlock)
#include "tst_headblock.moc"
