#include "browser.h"
#include "core/apply.h"
#include "core/codepage.h"
#include "core/converter.h"
#include "core/failure.h"
#include "core/pageencoding.h"
#include "core/pagefile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace velmarin;

namespace velmarin {

char* toString(const PageEncoding& encoding)
{
    return QTest::toString(encoding.name() + u'/' + encoding.label());
}

} // namespace velmarin

namespace {

const QString Utf8 = QStringLiteral("UTF-8");
const QString Ansi = QStringLiteral("windows-1251");

QByteArray utf8(const char* text)
{
    return QByteArray(text);
}

QByteArray cp1251(const char* text)
{
    return encodeAnsi(QString::fromUtf8(text));
}

PageEncoding encodingOf(const char* label)
{
    return PageEncoding::fromLabel(label).value();
}

const QString HeadUtf8 =
    QStringLiteral("<HTML>\r\n<HEAD>\r\n"
                   "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n"
                   "<TITLE>Привет</TITLE>\r\n</HEAD>\r\n");
const QString HeadAnsi = QStringLiteral(
    "<HTML>\r\n<HEAD>\r\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">\r\n"
    "<TITLE>Привет</TITLE>\r\n</HEAD>\r\n");

// A small head block naming that label, with that title.
QString headNaming(const QString& label, const QString& title)
{
    return QStringLiteral("<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                          "charset=%1\">\r\n<TITLE>%2</TITLE>\r\n</HEAD>\r\n")
        .arg(label, title);
}

QByteArray headBytes(const QByteArray& label, const QByteArray& title)
{
    return "<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=" + label +
           "\">\r\n<TITLE>" + title + "</TITLE>\r\n</HEAD>\r\n";
}

const QByteArray Bom = "\xEF\xBB\xBF";

// The page fed in pieces of the given size, as a file is read, until the sniffer has decided;
// asked counts the pieces fed.
PageEncoding sniffInPieces(const QByteArray& page, qsizetype size, int* asked)
{
    EncodingSniffer sniffer;
    for (qsizetype at = 0; at < page.size() && !sniffer.decided(); at += size) {
        sniffer.feed(QByteArrayView(page).sliced(at).first(qMin(size, page.size() - at)));
        ++*asked;
    }
    return sniffer.result();
}

PageEncoding encodingInPieces(const QByteArray& page, qsizetype size)
{
    int asked = 0;
    return sniffInPieces(page, size, &asked);
}

} // namespace

class TestEncoding : public QObject
{
    Q_OBJECT

private slots:
    void detectsPageEncoding_data();
    void detectsPageEncoding();
    void resolvesLabels_data();
    void resolvesLabels();
    void stopsReadingOnceKnown_data();
    void stopsReadingOnceKnown();
    void previewNamesEncoding_data();
    void previewNamesEncoding();
    void keepsDeclaredEncoding_data();
    void tellsUndeclaredPages_data();
    void tellsUndeclaredPages();
    void browserReadsUndeclaredPagesAlike_data();
    void browserReadsUndeclaredPagesAlike();
    void keepsDeclaredEncoding();
    void refusesEncodingsItCannotWrite_data();
    void refusesEncodingsItCannotWrite();
    void encodesWhatTheEncodingHas_data();
    void encodesWhatTheEncodingHas();
    void lineBreaksAndTagsStayWhole_data();
    void lineBreaksAndTagsStayWhole();
    void appliesInNamedEncoding_data();
    void appliesInNamedEncoding();
    void refusesWidePages_data();
    void refusesWidePages();
    void readingStopsWhenLeft();
    void hugePageIsReadOnlySoFar_data();
    void hugePageIsReadOnlySoFar();
    void headEncodingReadsBigPages_data();
    void headEncodingReadsBigPages();
    void headEncodingOfChosenPage();
    void pageChangedAfterPreview();

private:
    QTemporaryDir m_dir;
};

void TestEncoding::detectsPageEncoding_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");

    QTest::newRow("UTF-8 byte order mark")
        << Bom + "<meta charset=koi8-r><body>abc" << Utf8 << "utf-8";
    QTest::newRow("meta charset") << utf8("<head><meta charset=\"utf-8\"></head><body>abc") << Utf8
                                  << "utf-8";
    QTest::newRow("meta charset, capitals, no quotes")
        << utf8("<HEAD><META CHARSET=UTF-8></HEAD><BODY>abc") << Utf8 << "UTF-8";
    QTest::newRow("meta charset in single quotes, an ASCII page")
        << utf8("<meta charset='utf-8'><body>abc") << Utf8 << "utf-8";
    QTest::newRow("label utf8") << utf8("<meta charset=\"utf8\"><body>abc") << Utf8 << "utf8";
    QTest::newRow("http-equiv Content-Type")
        << utf8("<meta http-equiv=\"Content-Type\" content=\"text/html; Charset = Utf-8\">"
                "<body>abc")
        << Utf8 << "Utf-8";
    QTest::newRow("quoted label inside content")
        << utf8("<meta http-equiv=Content-Type content=\"text/html; charset='koi8-r'\"><body>")
        << "KOI8-R"
        << "koi8-r";
    QTest::newRow("label followed by a semicolon")
        << utf8("<meta http-equiv=Content-Type content=\"text/html; charset=koi8-r; x=y\"><body>")
        << "KOI8-R"
        << "koi8-r";
    QTest::newRow("NUL inside a label: no declaration")
        << QByteArray("<meta charset=\"koi8\0r\"><body>abc", 32) << Ansi << Ansi;
    QTest::newRow("http-equiv after content, no blank after the semicolon")
        << utf8("<meta content='text/html;charset=koi8-r' HTTP-EQUIV='content-type'><body>")
        << "KOI8-R"
        << "koi8-r";
    QTest::newRow("content without http-equiv declares nothing")
        << utf8("<meta content=\"text/html; charset=koi8-r\"><body>abc") << Ansi << Ansi;
    QTest::newRow("no declaration, Cyrillic UTF-8")
        << utf8("<html><body>Привет, мир</body></html>") << Utf8 << "utf-8";
    QTest::newRow("pure ASCII") << utf8("<html><body>Hello</body></html>") << Ansi << Ansi;
    QTest::newRow("windows-1251 Cyrillic, not valid UTF-8")
        << cp1251("<html><body>Привет, мир</body></html>") << Ansi << Ansi;
    QTest::newRow("declared windows-1251, bytes valid UTF-8")
        << utf8("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                "<body>Привет")
        << Ansi << Ansi;
    QTest::newRow("charset named in a description is no declaration")
        << utf8("<meta name=\"description\" content=\"charset=utf-8 > all\">"
                "<meta charset=\"windows-1251\"><body>Привет")
        << Ansi << Ansi;
    QTest::newRow("declaration right after the body tag, within the first 1,024 bytes")
        << cp1251("<body><meta charset=\"koi8-r\">Привет") << "KOI8-R"
        << "koi8-r";
    QTest::newRow("declaration after the body tag, past the first 1,024 bytes")
        << utf8("<body>") + QByteArray(1100, 'x') + utf8("<meta charset=koi8-r>Привет") << Utf8
        << "utf-8";
    QTest::newRow("declaration after the body tag that the 1,024th byte cuts")
        << utf8("<body>") + QByteArray(1000, 'x') + utf8("<meta charset=koi8-r>Привет") << Utf8
        << "utf-8";
    QTest::newRow("a META tag the body tag cuts off declares nothing")
        << cp1251("<meta charset=\"utf-8<body>\">Привет") << Ansi << Ansi;
    QTest::newRow("bracket inside a quoted value")
        << cp1251("<meta content=\"a > b\" charset=utf-8><body>Привет") << Utf8 << "utf-8";
    QTest::newRow("\"<meta\" followed by a letter is no META tag")
        << utf8("<metax charset=\"windows-1251\"><body>Привет") << Utf8 << "utf-8";
    QTest::newRow("declaration inside a comment")
        << utf8("<!-- if a > b: <meta charset=\"windows-1251\"> --><meta charset=\"utf-8\">"
                "<body>Привет")
        << Utf8 << "utf-8";
    QTest::newRow("comment closed by the dashes that open it")
        << utf8("<!--><meta charset=koi8-r><!-- -- > --><body>") << "KOI8-R"
        << "koi8-r";
    QTest::newRow("declaration inside another tag's attribute")
        << utf8("<link title=\"<meta charset=koi8-r>\"><meta charset=ISO-8859-5><body>")
        << "ISO-8859-5"
        << "ISO-8859-5";
    // The prescan knows no scripts: browsers take a META tag in a script's string, and so
    // does the program.
    QTest::newRow("META tag in a script's string")
        << utf8("<script>var s = \"<meta charset='koi8-r'>\";</script><body>") << "KOI8-R"
        << "koi8-r";
    QTest::newRow("declaration before the body tag, past the first 1,024 bytes")
        << utf8("<meta name=\"description\" content=\"") + QByteArray(2000, 'x') +
               utf8("\"><meta charset=\"koi8-r\"><body>")
        << "KOI8-R"
        << "koi8-r";
    QTest::newRow("two declarations: the first counts")
        << utf8("<meta charset=\"KOI8-R\"><meta charset=\"utf-8\"><body>") << "KOI8-R"
        << "KOI8-R";
    QTest::newRow("an attribute given twice: the first counts")
        << utf8("<meta charset=\"koi8-r\" charset=\"utf-8\"><body>") << "KOI8-R"
        << "koi8-r";
    QTest::newRow("a label that names nothing, then one that does")
        << utf8("<meta charset=\"bogus\"><meta charset=\"iso-8859-5\"><body>") << "ISO-8859-5"
        << "iso-8859-5";
    QTest::newRow("a label that names nothing")
        << utf8("<meta charset=\"x-koi9\"><body>Привет") << QString() << "x-koi9";
    QTest::newRow("http-equiv with a label that names nothing")
        << utf8("<meta http-equiv=content-type content=\"text/html; charset=koi9\"><body>")
        << QString() << "koi9";
    QTest::newRow("XML declaration alone")
        << utf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<html><body>") << "windows-1252"
        << "ISO-8859-1";
    QTest::newRow("XML declaration in single quotes alone")
        << utf8("<?xml version='1.0' encoding='koi8-r'?>\n<html><body>") << "KOI8-R"
        << "koi8-r";
    QTest::newRow("XML declaration and a META tag: the META tag counts")
        << utf8("<?xml version=\"1.0\" encoding='ISO-8859-1'?><meta charset=koi8-r><body>")
        << "KOI8-R"
        << "koi8-r";
    QTest::newRow("XML declaration not at the start")
        << utf8(" <?xml version=\"1.0\" encoding=\"koi8-r\"?><body>") << Ansi << Ansi;
    QTest::newRow("UTF-16 named in bytes read as ASCII is UTF-8")
        << utf8("<meta charset=\"utf-16\"><body>") << Utf8 << "utf-8";
    QTest::newRow("x-user-defined is windows-1252")
        << utf8("<meta charset=\"x-user-defined\"><body>") << "windows-1252"
        << "windows-1252";
    QTest::newRow("META tag left open: the rest is its value")
        << utf8("<meta name=x content=\"open>") + QByteArray(70 << 10, 'x') +
               utf8("<meta charset=utf-8><body>") + cp1251("Я")
        << Ansi << Ansi;
    QTest::newRow("no body tag: a declaration after bytes that are not UTF-8")
        << cp1251("Привет <meta charset=\"utf-8\">") << Utf8 << "utf-8";
    QTest::newRow("no body tag, no declaration, Cyrillic UTF-8")
        << utf8("<p>Привет</p>") << Utf8 << "utf-8";
    QTest::newRow("four-byte character") << utf8("<body>\xF0\x9F\x98\x80") << Utf8 << "utf-8";
    // Not valid UTF-8, and a few words that read as Cyrillic in windows-1251.
    QTest::newRow("character cut short at the end") << utf8("<body>Привет\xD0") << Ansi << Ansi;
    QTest::newRow("continuation byte without its lead")
        << utf8("<body>Привет \x80 ") << Ansi << Ansi;
    QTest::newRow("a paragraph of UTF-8 with a character cut short")
        << utf8("<body>Что такое Debian? Это свободная операционная система.\xD0") << Utf8
        << "utf-8";
    QTest::newRow("one letter beyond ASCII tells nothing")
        << cp1251("<body>Я, Debian") << Ansi << Ansi;
    // The detector names x-mac-cyrillic and windows-1252 for these.
    QTest::newRow("a few words of windows-1251") << cp1251("<p>Цена: 100 руб.</p>") << Ansi << Ansi;
    QTest::newRow("a few more words of windows-1251") << cp1251("<p>Всё о нас</p>") << Ansi << Ansi;
    QTest::newRow("a few accented letters of Latin words")
        << QByteArray("<body>Caf\xE9 cr\xE8me, \xE0 la fran\xE7"
                      "aise")
        << "windows-1252"
        << "windows-1252";
    QTest::newRow("a word of KOI8-R, which reads as Cyrillic in windows-1251 too")
        << QByteArray("<body>\xF0\xD2\xC9\xD7\xC5\xD4, Debian") << Ansi << Ansi;
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE<\0h\0", 6) << Ansi << Ansi;
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0<\0h", 6) << Ansi << Ansi;
    QTest::newRow("empty") << QByteArray() << Ansi << Ansi;
}

void TestEncoding::detectsPageEncoding()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, name);
    QFETCH(QString, label);
    // Pieces as small as a byte cut every tag and every character somewhere.
    for (const qsizetype size : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(4),
                                 qsizetype(5), qsizetype(7), qMax(page.size(), qsizetype(1))}) {
        const PageEncoding found = encodingInPieces(page, size);
        QVERIFY2(found.name() == name && found.label() == label,
                 qPrintable(QStringLiteral("pieces of %1 bytes: %2, %3")
                                .arg(size)
                                .arg(found.name(), found.label())));
    }
}

void TestEncoding::resolvesLabels_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("name");

    QTest::newRow("latin1") << QByteArray("latin1") << "windows-1252";
    QTest::newRow("iso_8859-1") << QByteArray("iso_8859-1") << "windows-1252";
    QTest::newRow("us-ascii") << QByteArray("US-ASCII") << "windows-1252";
    QTest::newRow("cp1251") << QByteArray("cp1251") << "windows-1251";
    QTest::newRow("x-cp1251") << QByteArray("x-cp1251") << "windows-1251";
    QTest::newRow("csKOI8R") << QByteArray("csKOI8R") << "KOI8-R";
    QTest::newRow("koi8-ru") << QByteArray("koi8-ru") << "KOI8-U";
    QTest::newRow("blanks around") << QByteArray(" \tkoi8-r\n") << "KOI8-R";
    QTest::newRow("iso-8859-9 is windows-1254") << QByteArray("iso-8859-9") << "windows-1254";
    QTest::newRow("gb2312 is GBK") << QByteArray("gb2312") << "GBK";
    QTest::newRow("sjis") << QByteArray("sjis") << "Shift_JIS";
    QTest::newRow("ks_c_5601-1987") << QByteArray("ks_c_5601-1987") << "EUC-KR";
    QTest::newRow("big5-hkscs") << QByteArray("big5-hkscs") << "Big5";
    QTest::newRow("utf-32 is no label") << QByteArray("utf-32") << QString();
    QTest::newRow("a part of a label") << QByteArray("koi8-") << QString();
    QTest::newRow("a blank inside") << QByteArray("koi8 -r") << QString();
}

void TestEncoding::resolvesLabels()
{
    QFETCH(QByteArray, label);
    QFETCH(QString, name);
    const std::optional<PageEncoding> encoding = PageEncoding::fromLabel(label);
    QCOMPARE(encoding ? encoding->name() : QString(), name);
    if (encoding)
        QCOMPARE(encoding->label(), QString::fromLatin1(label.trimmed()));
}

void TestEncoding::stopsReadingOnceKnown_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("name");

    const QByteArray rest(200, 'x');
    // In pieces of ten bytes.
    QTest::newRow("byte order mark") << Bom + rest << 1 << Utf8;
    QTest::newRow("declaration before the body tag")
        << utf8("<meta charset=\"utf-8\"><body>") + rest << 3 << Utf8;
    QTest::newRow("declaration, no body tag")
        << utf8("<meta charset=\"koi8-r\">") + rest << 3 << "KOI8-R";
    // The sample: 64 KiB from byte 36 on.
    QTest::newRow("no declaration, once the sample is taken")
        << utf8("<body>") + rest.first(30) + cp1251("Я") + QByteArray(70000, 'x') << 6558 << Ansi;
    QTest::newRow("a label that names nothing, at the 1,024th byte")
        << utf8("<meta charset=koi9><body>") + QByteArray(2000, 'x') << 103 << QString();
    QTest::newRow("no body tag: a declaration may follow") << cp1251("Я") + rest << 21 << Ansi;
    QTest::newRow("valid UTF-8: to the end") << utf8("<body>Я") + rest << 21 << Utf8;
}

void TestEncoding::stopsReadingOnceKnown()
{
    QFETCH(QByteArray, page);
    QFETCH(int, asked);
    QFETCH(QString, name);
    int pieces = 0;
    QCOMPARE(sniffInPieces(page, 10, &pieces).name(), name);
    QCOMPARE(pieces, asked);
}

void TestEncoding::previewNamesEncoding_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");

    QTest::newRow("utf-8 line") << HeadUtf8 << Utf8 << "utf-8";
    QTest::newRow("windows-1251 line") << HeadAnsi << Ansi << Ansi;
    QTest::newRow("changed by the user to UTF-8")
        << QStringLiteral("<HEAD><meta charset=\"UTF-8\"><TITLE>Я</TITLE></HEAD>") << Utf8
        << "UTF-8";
    QTest::newRow("changed by the user to koi8-r")
        << QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                          "charset=koi8-r\">")
        << "KOI8-R"
        << "koi8-r";
    QTest::newRow("a description that mentions charset=utf-8")
        << QStringLiteral("<META NAME=\"Description\" CONTENT=\"<meta charset=utf-8>\">\r\n") +
               HeadAnsi
        << Ansi << Ansi;
    QTest::newRow("a label that names nothing")
        << headNaming(QStringLiteral("koi9"), {}) << QString() << "koi9";
    QTest::newRow("line removed") << QStringLiteral("<HTML><HEAD></HEAD>") << Ansi << Ansi;
}

void TestEncoding::previewNamesEncoding()
{
    QFETCH(QString, head);
    QFETCH(QString, name);
    QFETCH(QString, label);
    const PageEncoding named = encodeHead(head).encoding;
    QCOMPARE(named.name(), name);
    QCOMPARE(named.label(), label);
}

// The page's declaration as "Готово" finds it names the encoding the head is written in, a
// character it lacks written as a reference; the tail keeps its bytes but for its line breaks.
void TestEncoding::keepsDeclaredEncoding_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("shownTail");

    QTest::newRow("KOI8-R by http-equiv")
        << QByteArray(
               "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
               "charset=koi8-r\"><title>old</title></head>\n<body>"
               "\xE7\xCC\xC1\xD7\xC1 1. \xEF\xD0\xD2\xC5\xC4\xC5\xCC\xC5\xCE\xC9\xD1\n</body>")
        << QStringLiteral("Глава 1 — Ω") << QByteArray("koi8-r")
        << headBytes("koi8-r", "\xE7\xCC\xC1\xD7\xC1 1 &#8212; &#937;") +
               "<body>\xE7\xCC\xC1\xD7\xC1 1. "
               "\xEF\xD0\xD2\xC5\xC4\xC5\xCC\xC5\xCE\xC9\xD1\r\n</body>"
        << QStringLiteral("<body>Глава 1. Определения\r\n</body>");
    QTest::newRow("ISO-8859-5 by meta charset in capitals")
        << QByteArray("<HTML><HEAD><META CHARSET=\"ISO-8859-5\"></HEAD><BODY>\xA1\xD6\xD8\xDA\xD8")
        << QStringLiteral("Ёж №5 €") << QByteArray("ISO-8859-5")
        << headBytes("ISO-8859-5", "\xA1\xD6 \xF0"
                                   "5 &#8364;") +
               "<BODY>\xA1\xD6\xD8\xDA\xD8"
        << QStringLiteral("<BODY>Ёжики");
    QTest::newRow("Latin-1 by the XML declaration alone")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE html>\n"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>x</title></head>"
                      "\n<body>mati\xE8res</body>")
        << QStringLiteral("Matières — 5 €") << QByteArray("ISO-8859-1")
        << headBytes("ISO-8859-1", "Mati\xE8res \x97 5 \x80") + "<body>mati\xE8res</body>"
        << QStringLiteral("<body>matières</body>");
    QTest::newRow("windows-1252 in single quotes, no blank after the semicolon")
        << QByteArray("<meta http-equiv='content-type' content='text/html;charset=windows-1252'>"
                      "<body>Caf\xE9\r")
        << QStringLiteral("Café ™ Ж") << QByteArray("windows-1252")
        << headBytes("windows-1252", "Caf\xE9 \x99 &#1046;") + "<body>Caf\xE9\r\n"
        << QStringLiteral("<body>Café\r\n");
    QTest::newRow("Shift_JIS")
        << QByteArray("<meta charset=\"Shift_JIS\"><body>\x83\x5C\x81[\x83X\n\x95\x5C\x8E\xA6")
        << QStringLiteral("日本語のページ €") << QByteArray("Shift_JIS")
        << headBytes("Shift_JIS", "\x93\xFA\x96{\x8C\xEA\x82\xCC\x83y\x81[\x83W &#8364;") +
               "<body>\x83\x5C\x81[\x83X\r\n\x95\x5C\x8E\xA6"
        << QStringLiteral("<body>ソース\r\n表示");
    QTest::newRow("GB18030")
        << QByteArray("<meta charset=gb18030><body>\xBC\xF2\xCC\xE5\n\xD6\xD0\xCE\xC4")
        << QStringLiteral("中文 é ¥") << QByteArray("gb18030")
        << headBytes("gb18030", "\xD6\xD0\xCE\xC4 \xA8\xA6 \x81\x30\x84\x36") +
               "<body>\xBC\xF2\xCC\xE5\r\n\xD6\xD0\xCE\xC4"
        << QStringLiteral("<body>简体\r\n中文");
    QTest::newRow("UTF-8 in single quotes, an ASCII page")
        << QByteArray("<meta charset='utf-8'><body>text") << QStringLiteral("Глава")
        << QByteArray("utf-8")
        << headBytes("utf-8", "\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0") + "<body>text"
        << QStringLiteral("<body>text");
    QTest::newRow("a declaration right after the body tag")
        << QByteArray("<head></head><body><meta charset=\"koi8-r\">\xF3\xD4\xD2")
        << QStringLiteral("Заголовок") << QByteArray("koi8-r")
        << headBytes("koi8-r", "\xFA\xC1\xC7\xCF\xCC\xCF\xD7\xCF\xCB") +
               "<body><meta charset=\"koi8-r\">\xF3\xD4\xD2"
        << QStringLiteral("<body><meta charset=\"koi8-r\">Стр");
    QTest::newRow("two declarations: the first")
        << QByteArray("<meta charset=\"koi8-r\"><meta charset=\"iso-8859-5\"><body>\xF3")
        << QStringLiteral("Страница") << QByteArray("koi8-r")
        << headBytes("koi8-r", "\xF3\xD4\xD2\xC1\xCE\xC9\xC3\xC1") + "<body>\xF3"
        << QStringLiteral("<body>С");
    QTest::newRow("two letters of Latin-1 declaring nothing: windows-1251, as always")
        << QByteArray("<html><head><title>Mati\xE8res</title></head><body>mati\xE8res")
        << QStringLiteral("Заголовок") << QByteArray("windows-1251")
        << headBytes("windows-1251", "\xC7\xE0\xE3\xEE\xEB\xEE\xE2\xEE\xEA") + "<body>mati\xE8res"
        << QStringLiteral("<body>matiиres");
}

void TestEncoding::keepsDeclaredEncoding()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, title);
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, written);
    QFETCH(QString, shownTail);
    const QString path = m_dir.filePath(QStringLiteral("declared.htm"));
    QVERIFY(writeBytes(path, page));
    const PageEncoding found = pageHead(path, false).encoding;
    QCOMPARE(found.label(), QString::fromLatin1(label));
    if (writability(found) == Writability::NoConverter)
        QSKIP("This system has no converter for the encoding");

    const AppliedPage applied = applyHead(path, {}, headNaming(found.label(), title), found);

    QCOMPARE(bytesOf(path), written);
    QCOMPARE(applied.encoding.label(), found.label());
    QVERIFY2(decodePage(applied.bytes, applied.encoding).endsWith(shownTail),
             qPrintable(decodePage(applied.bytes, applied.encoding)));
}

// A page that declares nothing gets the head in the encoding its text is in, named by that
// encoding's own label, and keeps its tail.
void TestEncoding::tellsUndeclaredPages_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("titleBytes");

    const auto fixture = [](const char* name) {
        return bytesOf(QStringLiteral(FIXTURES "/undeclared/%1.htm").arg(QLatin1String(name)));
    };
    const QString russian = QStringLiteral("Введение");
    QTest::newRow("KOI8-R") << fixture("koi8-r") << russian << QByteArray("koi8-r")
                            << QByteArray("\xF7\xD7\xC5\xC4\xC5\xCE\xC9\xC5");
    QTest::newRow("KOI8-U, which the detector calls KOI8-R")
        << fixture("koi8-u") << QStringLiteral("Вільна") << QByteArray("koi8-u")
        << QByteArray("\xF7\xA6\xCC\xD8\xCE\xC1");
    QTest::newRow("IBM866") << fixture("ibm866") << russian << QByteArray("ibm866")
                            << QByteArray("\x82\xA2\xA5\xA4\xA5\xAD\xA8\xA5");
    QTest::newRow("ISO-8859-5") << fixture("iso-8859-5") << russian << QByteArray("iso-8859-5")
                                << QByteArray("\xB2\xD2\xD5\xD4\xD5\xDD\xD8\xD5");
    QTest::newRow("windows-1251") << fixture("windows-1251") << russian
                                  << QByteArray("windows-1251")
                                  << QByteArray("\xC2\xE2\xE5\xE4\xE5\xED\xE8\xE5");
    QTest::newRow("windows-1252, which the detector calls ISO-8859-1")
        << fixture("windows-1252") << QStringLiteral("Système") << QByteArray("windows-1252")
        << QByteArray("Syst\xE8me");
    QTest::newRow("windows-1250") << fixture("windows-1250") << QStringLiteral("Úvod do systému")
                                  << QByteArray("windows-1250")
                                  << QByteArray("\xDAvod do syst\xE9mu");
    QTest::newRow("ISO-8859-7") << fixture("iso-8859-7") << QStringLiteral("Εισαγωγή")
                                << QByteArray("iso-8859-7")
                                << QByteArray("\xC5\xE9\xF3\xE1\xE3\xF9\xE3\xDE");
    QTest::newRow("Shift_JIS") << fixture("shift_jis") << QStringLiteral("はじめに")
                               << QByteArray("shift_jis")
                               << QByteArray("\x82\xCD\x82\xB6\x82\xDF\x82\xC9");
    QTest::newRow("GBK, which the detector calls GB18030")
        << fixture("gbk") << QStringLiteral("简介") << QByteArray("gbk")
        << QByteArray("\xBC\xF2\xBD\xE9");
    QTest::newRow("Big5") << fixture("big5") << QStringLiteral("簡介") << QByteArray("big5")
                          << QByteArray("\xC2\xB2\xA4\xB6");
    QTest::newRow("EUC-KR, which the detector calls UHC")
        << fixture("euc-kr") << QStringLiteral("소개") << QByteArray("euc-kr")
        << QByteArray("\xBC\xD2\xB0\xB3");
    QTest::newRow("UTF-8 only after 50 MB of ASCII")
        << "<html><head><title>Old</title></head>\r\n<body>\r\n" + QByteArray(50 << 20, 'x') +
               utf8("Я\r\n</body>")
        << russian << QByteArray("utf-8")
        << QByteArray("\xD0\x92\xD0\xB2\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5");
    QTest::newRow("ASCII alone: windows-1251")
        << fixture("ascii") << russian << QByteArray("windows-1251")
        << QByteArray("\xC2\xE2\xE5\xE4\xE5\xED\xE8\xE5");
}

void TestEncoding::tellsUndeclaredPages()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, title);
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, titleBytes);
    QVERIFY(page.contains("<body>"));
    const QString path = m_dir.filePath(QStringLiteral("undeclared.htm"));
    QVERIFY(writeBytes(path, page));
    const PageEncoding found = pageHead(path, false).encoding;
    QCOMPARE(found.label(), QString::fromLatin1(label));

    applyHead(path, {}, headNaming(found.label(), title), found);

    QCOMPARE(bytesOf(path), headBytes(label, titleBytes) + page.sliced(page.indexOf("<body>")));
}

void TestEncoding::browserReadsUndeclaredPagesAlike_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("characterSet");

    QTest::newRow("KOI8-R") << "koi8-r" << QStringLiteral("Введение") << "KOI8-R";
    QTest::newRow("windows-1252") << "windows-1252" << QStringLiteral("Système") << "windows-1252";
    QTest::newRow("Shift_JIS") << "shift_jis" << QStringLiteral("はじめに") << "Shift_JIS";
}

// In a browser's own eyes a page that declares nothing reads the same after "Применить".
void TestEncoding::browserReadsUndeclaredPagesAlike()
{
    QFETCH(QString, fixture);
    QFETCH(QString, title);
    QFETCH(QString, characterSet);
    const QString path = m_dir.filePath(QStringLiteral("seen.htm"));
    QVERIFY(writeBytes(
        path, bytesOf(QStringLiteral(FIXTURES "/undeclared/") + fixture + QStringLiteral(".htm"))));
    const BrowserView before = viewInBrowser(path);
    if (!before.unavailable.isEmpty())
        QSKIP(qPrintable(before.unavailable));
    QCOMPARE(before.characterSet, characterSet);

    const PageEncoding found = pageHead(path, false).encoding;
    applyHead(path, {}, headNaming(found.label(), title), found);

    const BrowserView after = viewInBrowser(path);
    QCOMPARE(after.characterSet, characterSet);
    QCOMPARE(after.title, title);
    QCOMPARE(after.bodyText, before.bodyText);
}

void TestEncoding::refusesEncodingsItCannotWrite_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("label");

    QTest::newRow("a page declaring a label that names nothing")
        << QByteArray("<meta charset=\"x-koi9\"><body>\xF3") << "x-koi9";
    QTest::newRow("the line changed to a label that names nothing")
        << QByteArray("<body>\xF3") << "cp-1251";
    QTest::newRow("ISO-2022-JP, whose characters are ASCII bytes")
        << QByteArray("<meta charset=iso-2022-jp><body>\x1B$BF|\x1B(B") << "iso-2022-jp";
    QTest::newRow("the replacement encoding, which browsers show as nothing")
        << QByteArray("<meta charset=hz-gb-2312><body>~{") << "hz-gb-2312";
    QTest::newRow("ISO-8859-16, which neither ICU nor Windows converts")
        << QByteArray("<meta charset=iso-8859-16><body>\xAA") << "iso-8859-16";
}

// Nothing is written, and the message names the encoding.
void TestEncoding::refusesEncodingsItCannotWrite()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, label);
    const QString path = m_dir.filePath(QStringLiteral("refused.htm"));
    QVERIFY(writeBytes(path, page));
    for (const bool isNew : {false, true}) {
        try {
            applyHead(path, isNew ? std::optional(MadeFile()) : std::nullopt,
                      headNaming(label, QStringLiteral("Я")), pageHead(path, isNew).encoding);
            QFAIL("written");
        } catch (const WriteFailure&) {
            QFAIL("the error report is for an encoding the head cannot be written in");
        } catch (const Failure& failure) {
            QVERIFY2(failure.message().contains(label), qPrintable(failure.message()));
            QVERIFY(failure.message().contains(QDir::toNativeSeparators(path)));
        }
        QCOMPARE(bytesOf(path), page);
    }
}

void TestEncoding::encodesWhatTheEncodingHas_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // No look-alike for what the encoding lacks, as a best fit would give.
    QTest::newRow("windows-1252: Ā is no A")
        << QByteArray("windows-1252") << QStringLiteral("Āā ∞ ﬁ")
        << QByteArray("&#256;&#257; &#8734; &#64257;");
    QTest::newRow("KOI8-R: Ё and a no-break space")
        << QByteArray("koi8-r") << QStringLiteral("Ёё\u00A0²") << QByteArray("\xB3\xA3\x9A\x9D");
    QTest::newRow("ISO-8859-5: numero, no euro")
        << QByteArray("iso-8859-5") << QStringLiteral("№ €") << QByteArray("\xF0 &#8364;");
    QTest::newRow("a character beyond the BMP")
        << QByteArray("koi8-r") << QStringLiteral("a😀b") << QByteArray("a&#128512;b");
    QTest::newRow("Shift_JIS: backslash and tilde stay ASCII, the yen sign is no backslash")
        << QByteArray("shift_jis") << QStringLiteral("\\~¥") << QByteArray("\\~&#165;");
    QTest::newRow("Shift_JIS: a character that would read back as another")
        << QByteArray("shift_jis") << QStringLiteral("\uF86F") << QByteArray("&#63599;");
    QTest::newRow("Big5: the yen sign is no full-width question mark")
        << QByteArray("big5") << QStringLiteral("中¥") << QByteArray("\xA4\xA4&#165;");
    // Windows's code page 950 lacks the Hong Kong additions that browsers read in Big5: there
    // they are references.
#ifdef Q_OS_WIN
    const QByteArray hongKong = "&#17392;";
#else
    const QByteArray hongKong = "\x87\x40";
#endif
    QTest::newRow("Big5: a Hong Kong character")
        << QByteArray("big5") << QStringLiteral("䏰") << hongKong;
    QTest::newRow("EUC-KR") << QByteArray("euc-kr") << QStringLiteral("한국어 €")
                            << QByteArray("\xC7\xD1\xB1\xB9\xBE\xEE \xA2\xE6");
    QTest::newRow("EUC-JP") << QByteArray("euc-jp") << QStringLiteral("日本 ☃")
                            << QByteArray("\xC6\xFC\xCB\xDC &#9731;");
    // Windows writes the characters of JIS X 0212 in a form of its own, which browsers do not
    // read: there they are references.
#ifdef Q_OS_WIN
    const QByteArray jisX0212 = "&#19970;";
#else
    const QByteArray jisX0212 = "\x8F\xB0\xA1";
#endif
    QTest::newRow("EUC-JP: a character of JIS X 0212")
        << QByteArray("euc-jp") << QStringLiteral("丂") << jisX0212;
    QTest::newRow("GBK: the euro sign is one byte")
        << QByteArray("gbk") << QStringLiteral("€中") << QByteArray("\x80\xD6\xD0");
    QTest::newRow("gb18030: every character")
        << QByteArray("gb18030") << QStringLiteral("😀") << QByteArray("\x94\x39\xFC\x36");
    QTest::newRow("windows-1251, ours")
        << QByteArray("cp1251") << QStringLiteral("Ёж €Ω") << QByteArray("\xA8\xE6 \x88&#937;");
    QTest::newRow("UTF-8") << QByteArray("utf8") << QStringLiteral("Ёж")
                           << QByteArray("\xD0\x81\xD0\xB6");
}

void TestEncoding::encodesWhatTheEncodingHas()
{
    QFETCH(QByteArray, label);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const PageEncoding encoding = encodingOf(label.constData());
    if (writability(encoding) == Writability::NoConverter)
        QSKIP("This system has no converter for the encoding");
    QCOMPARE(encodeText(text, encoding), bytes);
    if (!bytes.contains("&#"))
        QCOMPARE(decodeText(bytes, encoding), text);
}

void TestEncoding::lineBreaksAndTagsStayWhole_data()
{
    QTest::addColumn<QByteArray>("label");
    for (const char* label : {"shift_jis", "euc-jp", "gbk", "gb18030", "big5", "euc-kr"})
        QTest::newRow(label) << QByteArray(label);
}

// Lone line breaks are paired and the body tag is found in a page's bytes: neither may be a
// part of a character. In every multi-byte encoding written here a CR, an LF or a "<" is read
// as a character of its own after any lead byte, and the head holds them in no character.
void TestEncoding::lineBreaksAndTagsStayWhole()
{
    QFETCH(QByteArray, label);
    const PageEncoding encoding = encodingOf(label.constData());
    if (!platformConverts(encoding))
        QSKIP("This system has no converter for the encoding");
    QCOMPARE(writability(encoding), Writability::Writable);
#ifndef Q_OS_WIN
    // As browsers read them; Windows's converter takes any byte after a lead byte into the
    // character, so that there only the view of such a broken page suffers.
    for (int lead = 0x80; lead < 0x100; ++lead) {
        for (const char c : {'\n', '\r', '<'}) {
            const QByteArray bytes = QByteArray(1, char(lead)) + c + 'x';
            QVERIFY2(decodeText(bytes, encoding).endsWith(QString(QLatin1Char(c)) + u'x'),
                     bytes.toHex(' ').constData());
        }
    }
#endif
    int multiByte = 0;
    for (char16_t c = 0x80; c < 0xFFFE; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QByteArray bytes = encodeText(QString(QChar(c)), encoding);
        if (bytes.size() < 2 || bytes.startsWith("&#"))
            continue;
        ++multiByte;
        const QByteArray where = QByteArray::number(int(c), 16) + ": " + bytes.toHex(' ');
        QVERIFY2(uchar(bytes[0]) >= 0x80, where.constData());
        QVERIFY2(!bytes.contains('\n') && !bytes.contains('\r') && !bytes.contains('<'),
                 where.constData());
    }
    QVERIFY(multiByte > 5000);
}

void TestEncoding::appliesInNamedEncoding_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("shown");

    const QByteArray headUtf8 = HeadUtf8.toUtf8();
    const QByteArray headAnsi = encodeAnsi(HeadAnsi);
    QTest::newRow("UTF-8 page")
        << utf8("<html><head><title>Старый</title></head>\n<body>Текст\n</body>") << HeadUtf8
        << headUtf8 + utf8("<body>Текст\r\n</body>")
        << HeadUtf8 + QStringLiteral("<body>Текст\r\n</body>");
    QTest::newRow("byte order mark kept in front")
        << Bom + utf8("<head></head><body>Текст") << HeadUtf8
        << Bom + headUtf8 + utf8("<body>Текст") << HeadUtf8 + QStringLiteral("<body>Текст");
    QTest::newRow("byte order mark, no body tag")
        << Bom + utf8("Текст") << HeadUtf8 << Bom + headUtf8 + utf8("Текст")
        << HeadUtf8 + QStringLiteral("Текст");
    QTest::newRow("UTF-8 page, line changed to windows-1251: the tail keeps its bytes")
        << utf8("<head></head><body>Текст") << HeadAnsi << headAnsi + utf8("<body>Текст")
        << HeadAnsi + QString::fromLatin1(utf8("<body>")) + decodeAnsi(utf8("Текст"));
    QTest::newRow("windows-1251 page, line changed to utf-8: the tail keeps its bytes")
        << cp1251("<head></head><body>Текст") << HeadUtf8 << headUtf8 + cp1251("<body>Текст")
        << HeadUtf8 + QStringLiteral("<body>") + QString(5, QChar::ReplacementCharacter);
    QTest::newRow("windows-1251 page, line changed to koi8-r: head in KOI8-R")
        << cp1251("<head></head><body>Текст") << headNaming(QStringLiteral("koi8-r"), "Я")
        << headBytes("koi8-r", "\xF1") + cp1251("<body>Текст")
        << headNaming(QStringLiteral("koi8-r"), "Я") + QStringLiteral("<body>рЕЙЯР");
}

void TestEncoding::appliesInNamedEncoding()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, head);
    QFETCH(QByteArray, written);
    QFETCH(QString, shown);
    const QString path = m_dir.filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(path, page));

    const AppliedPage applied = applyHead(path, {}, head, pageHead(path, false).encoding);

    QCOMPARE(bytesOf(path), written);
    QCOMPARE(applied.bytes, written);
    QCOMPARE(decodePage(applied.bytes, applied.encoding), shown);
}

void TestEncoding::refusesWidePages_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("name");

    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE<\0b\0o\0d\0y\0>\0\n\0", 16) << "UTF-16";
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0<\0b\0o\0d\0y\0>\0\n", 16) << "UTF-16";
    QTest::newRow("UTF-16 LE byte order mark, a META tag in ASCII after it")
        << QByteArray("\xFF\xFE<meta charset=koi8-r><body>") << "UTF-16";
    QTest::newRow("UTF-32 LE") << QByteArray("\xFF\xFE\0\0<\0\0\0\n\0\0\0", 12) << "UTF-32";
    QTest::newRow("UTF-16 LE XML declaration, no byte order mark")
        << QByteArray("<\0?\0x\0m\0l\0?\0>\0\n\0", 16) << "UTF-16";
}

void TestEncoding::refusesWidePages()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, name);
    const QString path = m_dir.filePath(QStringLiteral("wide.htm"));
    QVERIFY(writeBytes(path, page));

    // Told at "Готово" already, and again at "Применить" in case the page changed meanwhile.
    QString told;
    try {
        pageHead(path, false);
        QFAIL("a UTF-16 or UTF-32 page was given a preview");
    } catch (const Failure& failure) {
        told = failure.message();
    }
    try {
        applyHead(path, {}, HeadAnsi, PageEncoding());
        QFAIL("a UTF-16 or UTF-32 page was written");
    } catch (const WriteFailure&) {
        QFAIL("the error report is for a page that cannot be read as it is");
    } catch (const Failure& failure) {
        QVERIFY2(failure.message().contains(name), qPrintable(failure.message()));
        QVERIFY(failure.message().contains(QDir::toNativeSeparators(path)));
        QCOMPARE(told, failure.message());
    }
    QCOMPARE(bytesOf(path), page);
}

// Left while it is read (the window gone back or closed), the page is read no further: what was
// not yet read counts for nothing.
void TestEncoding::readingStopsWhenLeft()
{
    const QString path = m_dir.filePath(QStringLiteral("long.htm"));
    QVERIFY(writeBytes(path, QByteArray(3 << 20, 'x') + "<meta charset=utf-8><body>"));
    int asked = 0;
    const PageHead head = pageHead(path, false, [&asked] { return ++asked == 2; });
    QCOMPARE(asked, 2);
    QCOMPARE(head.encoding.name(), Ansi);
    QVERIFY(head.old.parts.isEmpty());
    QCOMPARE(pageHead(path, false, [] { return false; }).encoding.name(), Utf8);
}

// A page that claims to be huge, a sparse file of a terabyte say, is read only as far as its
// encoding can be told: fed 1 MiB at a time, the sniffer asks for no more than 256 pieces.
void TestEncoding::hugePageIsReadOnlySoFar_data()
{
    QTest::addColumn<QByteArray>("first"); // the first piece's start
    QTest::addColumn<QByteArray>("later"); // the start of the piece numbered laterAt
    QTest::addColumn<int>("laterAt");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("name");

    const QByteArray body = "<body>";
    QTest::newRow("no body tag, ASCII all along")
        << QByteArray() << QByteArray() << -1 << 256 << Ansi;
    QTest::newRow("a body tag, then ASCII") << body << QByteArray() << -1 << 256 << Ansi;
    QTest::newRow("a body tag, UTF-8 text after 200 MiB")
        << body << utf8("Я") << 200 << 201 << Utf8;
    QTest::newRow("a body tag, text past the first 256 MiB")
        << body << utf8("Я") << 300 << 256 << Ansi;
    QTest::newRow("no body tag, a declaration past the first 4 MiB")
        << QByteArray() << QByteArray("<meta charset=utf-8>") << 5 << 256 << Ansi;
}

void TestEncoding::hugePageIsReadOnlySoFar()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, later);
    QFETCH(int, laterAt);
    QFETCH(int, asked);
    QFETCH(QString, name);
    const QByteArray piece(1 << 20, 'x');
    EncodingSniffer sniffer;
    int fed = 0;
    while (!sniffer.decided() && fed < 1024) {
        QByteArray bytes = piece;
        if (fed == 0)
            bytes.replace(0, first.size(), first);
        if (fed == laterAt)
            bytes.replace(0, later.size(), later);
        sniffer.feed(bytes);
        ++fed;
    }
    QCOMPARE(fed, asked);
    QCOMPARE(sniffer.result().name(), name);
}

void TestEncoding::headEncodingReadsBigPages_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("name");

    // Far more than the file is read at once.
    const QByteArray text(3 << 20, 'x');
    QTest::newRow("Cyrillic UTF-8 only at the end") << utf8("<body>") + text + utf8("Я") << Utf8;
    QTest::newRow("a byte not UTF-8 far on: the sample tells")
        << utf8("<body>Привет") + text + cp1251("Я") << Utf8;
    QTest::newRow("KOI8-R text only far on")
        << utf8("<body>") + text + bytesOf(QStringLiteral(FIXTURES "/undeclared/koi8-r.htm"))
        << "KOI8-R";
    QTest::newRow("no body tag, declaration at the end")
        << cp1251("Я") + text + utf8("<meta charset=utf-8>") << Utf8;
    QTest::newRow("no body tag, in tags and comments all along, declaration at the end")
        << cp1251("Я") + QByteArray("<p class=a>x</p><!-- c -->").repeated(150000) +
               utf8("<meta charset=koi8-r>")
        << "KOI8-R";
    QTest::newRow("body tag at the end, declaration before it")
        << text + utf8("<META CHARSET=\"UTF-8\"><BODY>") + cp1251("Я") << Utf8;
    for (const int at : {1 << 20, 2 << 20}) {
        const QByteArray row = QByteArray::number(at >> 20) + " MB";
        QTest::newRow("character across " + row)
            << utf8("<body>") + text.first(at - 7) + utf8("Я") + text << Utf8;
        QTest::newRow("declaration across " + row)
            << text.first(at - 10) + utf8("<meta charset=utf-8><body>") + cp1251("Я") << Utf8;
        QTest::newRow("body tag across " + row)
            << cp1251("Я") + text.first(at - 4) + utf8("<body><meta charset=utf-8>") << Ansi;
    }
}

void TestEncoding::headEncodingReadsBigPages()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, name);
    const QString path = m_dir.filePath(QStringLiteral("big.htm"));
    QVERIFY(writeBytes(path, page));
    QCOMPARE(pageHead(path, false).encoding.name(), name);
}

void TestEncoding::headEncodingOfChosenPage()
{
    const QString page = m_dir.filePath(QStringLiteral("chosen.htm"));
    QVERIFY(writeBytes(page, utf8("<body>Привет")));
    QCOMPARE(pageHead(page, false).encoding, PageEncoding::utf8());
    QCOMPARE(pageHead(page, true).encoding, PageEncoding());
    QCOMPARE(pageHead(m_dir.filePath(QStringLiteral("missing.htm")), false).encoding,
             PageEncoding());
    QCOMPARE(pageHead(m_dir.path(), false).encoding, PageEncoding());
#ifdef Q_OS_UNIX
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.htm"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0666) == 0);
    QCOMPARE(pageHead(fifo, false).encoding, PageEncoding());
#endif

    // A new page named utf-8 by the user gets its head alone, in UTF-8.
    const QString fresh = m_dir.filePath(QStringLiteral("fresh.htm"));
    QCOMPARE(applyHead(fresh, createEmptyFile(fresh), HeadUtf8, PageEncoding()).bytes,
             HeadUtf8.toUtf8());
    QCOMPARE(bytesOf(fresh), HeadUtf8.toUtf8());
}

// "Применить" reads the page afresh: one whose encoding changed since "Готово" is left alone,
// unless the preview's Content-Type line was changed to name another.
void TestEncoding::pageChangedAfterPreview()
{
    const QString path = m_dir.filePath(QStringLiteral("changing.htm"));
    QVERIFY(writeBytes(path, utf8("<head></head><body>Привет")));
    const PageEncoding found = pageHead(path, false).encoding;
    QCOMPARE(found, PageEncoding::utf8());

    const QByteArray now =
        cp1251("<head><title>Другая</title></head><body>Текст, длиннее прежнего");
    QVERIFY(writeBytes(path, now));
    try {
        applyHead(path, {}, HeadUtf8, found);
        QFAIL("a head naming UTF-8 was written over a windows-1251 page");
    } catch (const WriteFailure& failure) {
        QCOMPARE(failure.reason(),
                 QStringLiteral("Кодировка страницы изменилась после «Готово»: теперь это "
                                "windows-1251, а не utf-8. Ничего не записано. Нажмите «Назад» и "
                                "«Готово» ещё раз, чтобы заголовок был составлен для новой "
                                "кодировки."));
    }
    QCOMPARE(bytesOf(path), now);
    QCOMPARE(applyHead(path, {}, HeadAnsi, found).bytes,
             encodeAnsi(HeadAnsi) + cp1251("<body>Текст, длиннее прежнего"));

    QVERIFY(writeBytes(path, QByteArray("\xFF\xFE<\0b\0", 6)));
    QVERIFY_THROWS_EXCEPTION(Failure, applyHead(path, {}, HeadUtf8, found));
    QCOMPARE(bytesOf(path), QByteArray("\xFF\xFE<\0b\0", 6));
#ifdef Q_OS_UNIX
    QVERIFY(QFile::remove(path));
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0666) == 0);
    QVERIFY_THROWS_EXCEPTION(Failure, applyHead(path, {}, HeadUtf8, found));
#endif
}

QTEST_GUILESS_MAIN(TestEncoding)
#include "tst_encoding.moc"
