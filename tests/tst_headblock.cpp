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

// The values the old heads below are given, with a title.
WizardValues titled(const char* title)
{
    WizardValues v = defaults();
    v.TitleText = QString::fromUtf8(title);
    return v;
}

// The block's own lines for titled("Новая") between its HEAD tag and what the old head keeps.
QString ownLines(const char* label)
{
    return Generator + QStringLiteral("\r\n<META NAME=\"Robots\" CONTENT=\"index, follow\">\r\n") +
           QStringLiteral(
               "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=%1\">\r\n")
               .arg(QLatin1String(label)) +
           QStringLiteral("<TITLE>Новая</TITLE>\r\n");
}

const QString UnclearNote = QStringLiteral("<!-- Дальше старый заголовок страницы, как он был: "
                                           "программа не смогла его разобрать. Эту строку можно "
                                           "удалить. -->");

const QByteArray Body = "<body>\r\n<p>Text</p>\r\n</body>\r\n</html>\r\n";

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
    void keepsTheOldHead_data();
    void keepsTheOldHead();
    void keepsTheOldHeadsCharacters_data();
    void keepsTheOldHeadsCharacters();
    void pagesWithoutBodyTag();
    void bodyTagAcrossPieces_data();
    void bodyTagAcrossPieces();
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
    QCOMPARE(headBlock(values), linesText(lines));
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
    QCOMPARE(headBlock(defaults(), encoding),
             linesText({"<HTML>", "<HEAD>", Generator,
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
    const PageHead page = pageHead(path, false);
    const QString head = headBlock(values, page.encoding, page.old);

    applyHead(path, {}, head, page.encoding);
    const QByteArray once = bytesOf(path);
    applyHead(path, {}, head, page.encoding);

    QCOMPARE(bytesOf(path), once);
    QCOMPARE(once, head.toLatin1() + "<body>Text</body>\r\n");
    QVERIFY(once.contains("<TITLE>The &lt;body> element</TITLE>"));
}

void TestHeadBlock::keepsTheOldHead_data()
{
    QTest::addColumn<QByteArray>("old"); // before the body tag
    QTest::addColumn<QString>("preview");

    QTest::newRow("HTML5")
        << QByteArray("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                      "<title>Старая</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n"
                      "<link rel=\"icon\" href=\"favicon.ico\">\n"
                      "<script src=\"app.js\" defer></script>\n</head>\n")
        << "<!DOCTYPE html>\r\n<HTML lang=\"ru\">\r\n<HEAD>\r\n" + ownLines("utf-8") +
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
               "<link rel=\"stylesheet\" href=\"style.css\">\r\n"
               "<link rel=\"icon\" href=\"favicon.ico\">\r\n"
               "<script src=\"app.js\" defer></script>\r\n</HEAD>\r\n";
    QTest::newRow("XHTML 1.0")
        << QByteArray(
               "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
               "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\n"
               "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\n"
               "<head profile=\"http://gmpg.org/xfn/11\">\n"
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\" "
               "/>\n<title>Old</title>\n<base href=\"http://example.org/docs/\" />\n"
               "<style type=\"text/css\">\n  h1 > a { color: red; }\n</style>\n</head>\n")
        << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\r\n"
           "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n"
           "<HTML xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\r\n"
           "<HEAD profile=\"http://gmpg.org/xfn/11\">\r\n" +
               ownLines("windows-1251") +
               "<base href=\"http://example.org/docs/\" />\r\n"
               "<style type=\"text/css\">\r\n  h1 > a { color: red; }\r\n</style>\r\n</HEAD>\r\n";
    QTest::newRow("social page")
        << QByteArray("<html>\n<head>\n<title>Статья</title>\n"
                      "<meta name=\"description\" content=\"Старое описание\">\n"
                      "<meta property=\"og:title\" content=\"Статья\">\n"
                      "<meta property=\"og:image\" content=\"https://example.org/a.png\">\n"
                      "<meta name=\"twitter:card\" content=\"summary\">\n"
                      "<link rel=\"canonical\" href=\"https://example.org/a\">\n"
                      "<script type=\"application/ld+json\">\n"
                      "{\"@context\": \"https://schema.org\", \"@type\": \"Article\"}\n</script>\n"
                      "<META NAME=\"keywords\" CONTENT=\"old\">\n</head>\n")
        << "<HTML>\r\n<HEAD>\r\n" + ownLines("utf-8") +
               "<meta property=\"og:title\" content=\"Статья\">\r\n"
               "<meta property=\"og:image\" content=\"https://example.org/a.png\">\r\n"
               "<meta name=\"twitter:card\" content=\"summary\">\r\n"
               "<link rel=\"canonical\" href=\"https://example.org/a\">\r\n"
               "<script type=\"application/ld+json\">\r\n"
               "{\"@context\": \"https://schema.org\", \"@type\": \"Article\"}\r\n</script>\r\n"
               "</HEAD>\r\n";
    QTest::newRow("conditional comment")
        << QByteArray("<html><head><title>x</title><!--[if lt IE 9]><script src=\"shiv.js\">"
                      "</script><![endif]--><!-- a note --></head>")
        << "<HTML>\r\n<HEAD>\r\n" + ownLines("windows-1251") +
               "<!--[if lt IE 9]><script src=\"shiv.js\"></script><![endif]-->\r\n"
               "<!-- a note -->\r\n</HEAD>\r\n";
    QTest::newRow("script holding </head> and <meta")
        << QByteArray(
               "<html><head><title>x</title><script>var s = \"</head><meta name='description' "
               "content='no'></scripts>\";</script></head>")
        << "<HTML>\r\n<HEAD>\r\n" + ownLines("windows-1251") +
               "<script>var s = \"</head><meta name='description' content='no'></scripts>\";"
               "</script>\r\n"
               "</HEAD>\r\n";
    QTest::newRow("templates within a template")
        << QByteArray("<head><template id=\"t\"><template><p>a</p></template><style>p {}</style>"
                      "</template><link rel=\"icon\" href=\"i.png\"></head>")
        << "<HTML>\r\n<HEAD>\r\n" + ownLines("windows-1251") +
               "<template id=\"t\"><template><p>a</p></template><style>p {}</style></template>"
               "\r\n<link rel=\"icon\" href=\"i.png\">\r\n</HEAD>\r\n";
    QTest::newRow("attributes as browsers read them")
        << QByteArray("<head><meta name=robots content=noindex><meta content=\"a>b\" "
                      "name=\"theme-color\"><META name=\"Generator\" name=\"x\"></head>")
        << "<HTML>\r\n<HEAD>\r\n" + ownLines("windows-1251") +
               "<meta content=\"a>b\" name=\"theme-color\">\r\n</HEAD>\r\n";
    QTest::newRow("an old block of the program")
        << QByteArray("<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Refresh\" CONTENT=\"30\">\r\n"
                      "<META NAME=\"Keywords\" CONTENT=\"a, b\">\r\n"
                      "<META NAME=\"Author\" CONTENT=\"Иван\">\r\n"
                      "<META NAME=\"Reply-To\" CONTENT=\"i@example.org\">\r\n"
                      "<META NAME=\"Generator\" CONTENT=\"Velmarin 1.0\">\r\n"
                      "<META NAME=\"Description\" CONTENT=\"Две\r\nстроки\">\r\n"
                      "<META NAME=\"Robots\" CONTENT=\"noindex, nofollow\">\r\n"
                      "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"No-Cache\">\r\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n"
                      "<TITLE>Старая</TITLE>\r\n</HEAD>\r\n")
        << "<HTML>\r\n<HEAD>\r\n" + ownLines("utf-8") + "</HEAD>\r\n";
    QTest::newRow("title and METAs alone")
        << QByteArray("<html><head><title>Old</title><meta name=\"Keywords\" content=\"a\">"
                      "<meta http-equiv=\"refresh\" content=\"5\"><meta name=\"AUTHOR\" "
                      "content=\"me\"><meta http-equiv=\"content-type\" "
                      "content=\"text/html; charset=windows-1251\"></head>\n")
        << "<HTML>\r\n<HEAD>\r\n" + ownLines("windows-1251") + "</HEAD>\r\n";
    QTest::newRow("content before the body tag")
        << QByteArray("<html><head><title>x</title></head>\n<h1>Hi</h1>\n")
        << "<HTML>\r\n<HEAD>\r\n" + ownLines("windows-1251") + "</HEAD>\r\n<h1>Hi</h1>\r\n";
    QTest::newRow("unclosed comment")
        << QByteArray("<html lang=\"en\"><head><title>x</title><link rel=\"stylesheet\" "
                      "href=\"a.css\">\n<!-- <p>the old notes\n")
        << "<HTML lang=\"en\">\r\n<HEAD>\r\n" + ownLines("windows-1251") +
               "<link rel=\"stylesheet\" href=\"a.css\">\r\n</HEAD>\r\n" + UnclearNote +
               "\r\n<!-- <p>the old notes\r\n";
    QTest::newRow("script whose end a comment hides")
        << QByteArray("<head><script><!--\ndocument.write('<script></script>');\n--></script>\n"
                      "<link rel=\"icon\" href=\"i.png\"></head>\n")
        << "<HTML>\r\n<HEAD>\r\n" + ownLines("windows-1251") + "</HEAD>\r\n" + UnclearNote +
               "\r\n<script><!--\r\ndocument.write('<script></script>');\r\n--></script>\r\n"
               "<link rel=\"icon\" href=\"i.png\"></head>\r\n";
}

// Each part is carried once however often the page is written, the block's own lines replaced.
void TestHeadBlock::keepsTheOldHead()
{
    QFETCH(QByteArray, old);
    QFETCH(QString, preview);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(path, old + Body));
    PageHead page = pageHead(path, false);
    QCOMPARE(headBlock(titled("Новая"), page.encoding, page.old), preview);

    applyHead(path, {}, preview, page.encoding);
    QCOMPARE(bytesOf(path), encodeText(preview, page.encoding) + Body);
    page = pageHead(path, false);
    QCOMPARE(headBlock(titled("Вторая"), page.encoding, page.old),
             QString(preview).replace(QStringLiteral("<TITLE>Новая</TITLE>"),
                                      QStringLiteral("<TITLE>Вторая</TITLE>")));
}

void TestHeadBlock::keepsTheOldHeadsCharacters_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QByteArray high;
    for (int c = 0x80; c <= 0xFF; ++c)
        high += char(c);
    QTest::newRow("windows-1251") << QByteArray("windows-1251") << high
                                  << QStringLiteral("ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—") + QChar(0x98) +
                                         QStringLiteral("™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·"
                                                        "ё№є»јЅѕїАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭ"
                                                        "ЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");
    QTest::newRow("KOI8-R") << QByteArray("koi8-r") << high
                            << QStringLiteral("─│┌┐└┘├┤┬┴┼▀▄█▌▐░▒▓⌠■∙√≈≤≥\u00A0⌡°²·÷═║╒ё╓╔╕╖╗╘╙╚╛╜"
                                              "╝╞╟╠╡Ё╢╣╤╥╦╧╨╩╪╫╬©юабцдефгхийклмнопярстужвьызшэщч"
                                              "ъЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ");
    // Second bytes that are ASCII backslashes and letters among them.
    QTest::newRow("Shift_JIS")
        << QByteArray("Shift_JIS")
        << QByteArray("\x83\x5C\x95\x5C\x94\x5C\x93\xFA\x96\x7B\x8C\xEA\xB1\xB2\x82\xA0\x5C\x7E")
        << QStringLiteral("ソ表能日本語ｱｲあ\\~");
}

// The old head is read in the page's encoding and written back in it byte for byte.
void TestHeadBlock::keepsTheOldHeadsCharacters()
{
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    const QByteArray script = "<script>var s = \"" + bytes + "\";</script>";
    QVERIFY(writeBytes(path, "<html><head><meta charset=\"" + label + "\"><title>t</title>" +
                                 script + "</head>\r\n" + Body));
    const PageHead page = pageHead(path, false);
    const QString preview = headBlock(titled("Новая"), page.encoding, page.old);
    QVERIFY(preview.contains(QStringLiteral("<script>var s = \"") + text + u'"'));

    applyHead(path, {}, preview, page.encoding);
    QVERIFY(bytesOf(path).contains("\r\n" + script + "\r\n</HEAD>\r\n" + Body));
}

// Such a page stays whole after the block: nothing of it is carried but, for a page too long to
// be read, a note that says so.
void TestHeadBlock::pagesWithoutBodyTag()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(path, "<html><head><link rel=\"icon\" href=\"i.png\"></head><p>Text"));
    const QString block = "<HTML>\r\n<HEAD>\r\n" + Generator +
                          "\r\n<META NAME=\"Robots\" CONTENT=\"index, follow\">\r\n" + ContentType +
                          "\r\n</HEAD>\r\n";
    PageHead page = pageHead(path, false);
    QCOMPARE(headBlock(defaults(), page.encoding, page.old), block);

    QVERIFY(writeBytes(path, "<html><head><style>" + QByteArray(LongestOldHead, ' ') +
                                 "</style></head><body>Text"));
    page = pageHead(path, false);
    QCOMPARE(headBlock(defaults(), page.encoding, page.old),
             block + QStringLiteral("<!-- В первых 4 МБ страницы нет тега body: её старый "
                                    "заголовок сюда не перенесён, и «Применить» заменит этим "
                                    "блоком всё, что стоит перед тегом body. Эту строку можно "
                                    "удалить. -->\r\n"));
}

void TestHeadBlock::bodyTagAcrossPieces_data()
{
    QTest::addColumn<int>("at"); // where the body tag starts
    QTest::newRow("four bytes before a megabyte") << (1 << 20) - 4;
    QTest::newRow("one byte before a megabyte") << (1 << 20) - 1;
}

// The page is read a megabyte at a time: a body tag across two pieces ends the head too.
void TestHeadBlock::bodyTagAcrossPieces()
{
    QFETCH(int, at);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    const QByteArray start = "<head><style>";
    const QByteArray style = start + QByteArray(at - start.size() - 8, ' ') + "</style>";
    QVERIFY(writeBytes(path, style + "<body>Text"));
    const PageHead page = pageHead(path, false);
    QCOMPARE(headBlock(defaults(), page.encoding, page.old),
             "<HTML>\r\n<HEAD>\r\n" + Generator +
                 "\r\n<META NAME=\"Robots\" CONTENT=\"index, follow\">\r\n" + ContentType + "\r\n" +
                 QString::fromLatin1(style.sliced(6)) + "\r\n</HEAD>\r\n");
}

QTEST_APPLESS_MAIN(TestHeadBlock)
#include "tst_headblock.moc"
