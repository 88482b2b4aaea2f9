#include "core/apply.h"
#include "core/codepage.h"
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

Q_DECLARE_METATYPE(velmarin::PageEncoding)

namespace {

constexpr auto Utf8 = PageEncoding::Utf8;
constexpr auto Ansi = PageEncoding::Windows1251;

QByteArray utf8(const char* text)
{
    return QByteArray(text);
}

QByteArray cp1251(const char* text)
{
    return encodeAnsi(QString::fromUtf8(text));
}

const QString HeadUtf8 =
    QStringLiteral("<HTML>\r\n<HEAD>\r\n"
                   "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n"
                   "<TITLE>Привет</TITLE>\r\n</HEAD>\r\n");
const QString HeadAnsi = QStringLiteral(
    "<HTML>\r\n<HEAD>\r\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">\r\n"
    "<TITLE>Привет</TITLE>\r\n</HEAD>\r\n");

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
    void stopsReadingOnceKnown_data();
    void stopsReadingOnceKnown();
    void previewNamesEncoding_data();
    void previewNamesEncoding();
    void appliesInNamedEncoding_data();
    void appliesInNamedEncoding();
    void refusesWidePages_data();
    void refusesWidePages();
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
    QTest::addColumn<PageEncoding>("encoding");

    QTest::newRow("UTF-8 byte order mark") << Bom + "<html><body>abc" << Utf8;
    QTest::newRow("meta charset") << utf8("<head><meta charset=\"utf-8\"></head><body>abc") << Utf8;
    QTest::newRow("meta charset, capitals, no quotes")
        << utf8("<HEAD><META CHARSET=UTF-8></HEAD><BODY>abc") << Utf8;
    QTest::newRow("http-equiv Content-Type")
        << utf8("<meta http-equiv=\"Content-Type\" content=\"text/html; Charset = Utf-8\">"
                "<body>abc")
        << Utf8;
    QTest::newRow("no declaration, Cyrillic UTF-8")
        << utf8("<html><body>Привет, мир</body></html>") << Utf8;
    QTest::newRow("pure ASCII") << utf8("<html><body>Hello</body></html>") << Ansi;
    QTest::newRow("windows-1251 Cyrillic, not valid UTF-8")
        << cp1251("<html><body>Привет, мир</body></html>") << Ansi;
    QTest::newRow("declared windows-1251, bytes valid UTF-8")
        << utf8("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                "<body>Привет")
        << Ansi;
    QTest::newRow("charset named in a description is no declaration")
        << utf8("<meta name=\"description\" content=\"charset=utf-8 > all\">"
                "<meta charset=\"windows-1251\"><body>Привет")
        << Ansi;
    QTest::newRow("declaration after the body tag does not count")
        << cp1251("<body><meta charset=\"utf-8\">Привет") << Ansi;
    QTest::newRow("body tag inside a META tag ends the part before it")
        << cp1251("<meta charset=\"utf-8<body>\">Привет") << Utf8;
    QTest::newRow("bracket inside a quoted value")
        << cp1251("<meta content=\"a > b\" charset=utf-8><body>Привет") << Utf8;
    QTest::newRow("\"<meta\" followed by a letter is no META tag")
        << utf8("<metax charset=\"windows-1251\"><body>Привет") << Utf8;
    QTest::newRow("META tag left open: a declaration far after it counts")
        << utf8("<meta name=x content=\"open>") + QByteArray(70 << 10, 'x') +
               utf8("<meta charset=utf-8><body>") + cp1251("Я")
        << Utf8;
    QTest::newRow("no body tag: a declaration after bytes that are not UTF-8")
        << cp1251("Привет <meta charset=\"utf-8\">") << Utf8;
    QTest::newRow("no body tag, no declaration, Cyrillic UTF-8") << utf8("<p>Привет</p>") << Utf8;
    QTest::newRow("four-byte character") << utf8("<body>\xF0\x9F\x98\x80") << Utf8;
    QTest::newRow("character cut short at the end") << utf8("<body>Привет\xD0") << Ansi;
    QTest::newRow("continuation byte without its lead") << utf8("<body>Привет \x80 ") << Ansi;
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE<\0h\0", 6) << Ansi;
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0<\0h", 6) << Ansi;
    QTest::newRow("empty") << QByteArray() << Ansi;
}

void TestEncoding::detectsPageEncoding()
{
    QFETCH(QByteArray, page);
    QFETCH(PageEncoding, encoding);
    // Pieces as small as a byte cut every tag and every character somewhere.
    for (const qsizetype size : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(4),
                                 qsizetype(5), qsizetype(7), qMax(page.size(), qsizetype(1))}) {
        QVERIFY2(encodingInPieces(page, size) == encoding,
                 qPrintable(QStringLiteral("pieces of %1 bytes").arg(size)));
    }
}

void TestEncoding::stopsReadingOnceKnown_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("asked");
    QTest::addColumn<PageEncoding>("encoding");

    const QByteArray rest(200, 'x');
    // In pieces of ten bytes.
    QTest::newRow("byte order mark") << Bom + rest << 1 << Utf8;
    QTest::newRow("declaration before the body tag")
        << utf8("<meta charset=\"utf-8\"><body>") + rest << 3 << Utf8;
    QTest::newRow("no declaration, a byte not UTF-8 after the body tag")
        << utf8("<body>") + rest.first(30) + cp1251("Я") + rest << 4 << Ansi;
    QTest::newRow("no body tag: a declaration may follow") << cp1251("Я") + rest << 21 << Ansi;
    QTest::newRow("valid UTF-8: to the end") << utf8("<body>Я") + rest << 21 << Utf8;
}

void TestEncoding::stopsReadingOnceKnown()
{
    QFETCH(QByteArray, page);
    QFETCH(int, asked);
    QFETCH(PageEncoding, encoding);
    int pieces = 0;
    QCOMPARE(sniffInPieces(page, 10, &pieces), encoding);
    QCOMPARE(pieces, asked);
}

void TestEncoding::previewNamesEncoding_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<PageEncoding>("encoding");

    QTest::newRow("utf-8 line") << HeadUtf8 << Utf8;
    QTest::newRow("windows-1251 line") << HeadAnsi << Ansi;
    QTest::newRow("changed by the user to UTF-8")
        << QStringLiteral("<HEAD><meta charset=\"UTF-8\"><TITLE>Я</TITLE></HEAD>") << Utf8;
    QTest::newRow("changed by the user to koi8-r")
        << QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                          "charset=koi8-r\">")
        << Ansi;
    QTest::newRow("a description that mentions charset=utf-8")
        << QStringLiteral("<META NAME=\"Description\" CONTENT=\"<meta charset=utf-8>\">\r\n") +
               HeadAnsi
        << Ansi;
    QTest::newRow("line removed") << QStringLiteral("<HTML><HEAD></HEAD>") << Ansi;
}

void TestEncoding::previewNamesEncoding()
{
    QFETCH(QString, head);
    QFETCH(PageEncoding, encoding);
    QCOMPARE(namedEncoding(head), encoding);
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
}

void TestEncoding::appliesInNamedEncoding()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, head);
    QFETCH(QByteArray, written);
    QFETCH(QString, shown);
    const QString path = m_dir.filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(path, page));

    const AppliedPage applied = applyHead(path, false, head, headEncoding(path, false));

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
    QTest::newRow("UTF-32 LE") << QByteArray("\xFF\xFE\0\0<\0\0\0\n\0\0\0", 12) << "UTF-32";
}

void TestEncoding::refusesWidePages()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, name);
    const QString path = m_dir.filePath(QStringLiteral("wide.htm"));
    QVERIFY(writeBytes(path, page));

    try {
        applyHead(path, false, HeadAnsi, Ansi);
        QFAIL("a UTF-16 or UTF-32 page was written");
    } catch (const WriteFailure&) {
        QFAIL("the error report is for a page that cannot be read as it is");
    } catch (const Failure& failure) {
        QVERIFY2(failure.message().contains(name), qPrintable(failure.message()));
        QVERIFY(failure.message().contains(QDir::toNativeSeparators(path)));
    }
    QCOMPARE(bytesOf(path), page);
}

void TestEncoding::headEncodingReadsBigPages_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<PageEncoding>("encoding");

    // Far more than the file is read at once.
    const QByteArray text(3 << 20, 'x');
    QTest::newRow("Cyrillic UTF-8 only at the end") << utf8("<body>") + text + utf8("Я") << Utf8;
    QTest::newRow("a byte not UTF-8 at the end") << utf8("<body>Я") + text + cp1251("Я") << Ansi;
    QTest::newRow("no body tag, declaration at the end")
        << cp1251("Я") + text + utf8("<meta charset=utf-8>") << Utf8;
    QTest::newRow("no body tag, META tag left open, declaration at the end")
        << utf8("<meta name=x content=\"open>") + text + cp1251("Я") + utf8("<meta charset=utf-8>")
        << Utf8;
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
    QFETCH(PageEncoding, encoding);
    const QString path = m_dir.filePath(QStringLiteral("big.htm"));
    QVERIFY(writeBytes(path, page));
    QCOMPARE(headEncoding(path, false), encoding);
}

void TestEncoding::headEncodingOfChosenPage()
{
    const QString page = m_dir.filePath(QStringLiteral("chosen.htm"));
    QVERIFY(writeBytes(page, utf8("<body>Привет")));
    QCOMPARE(headEncoding(page, false), Utf8);
    QCOMPARE(headEncoding(page, true), Ansi);
    QCOMPARE(headEncoding(m_dir.filePath(QStringLiteral("missing.htm")), false), Ansi);
    QCOMPARE(headEncoding(m_dir.path(), false), Ansi);
#ifdef Q_OS_UNIX
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.htm"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0666) == 0);
    QCOMPARE(headEncoding(fifo, false), Ansi);
#endif

    // A new page named utf-8 by the user gets its head alone, in UTF-8.
    const QString fresh = m_dir.filePath(QStringLiteral("fresh.htm"));
    QVERIFY(writeBytes(fresh, QByteArray()));
    QCOMPARE(applyHead(fresh, true, HeadUtf8, Ansi).bytes, HeadUtf8.toUtf8());
    QCOMPARE(bytesOf(fresh), HeadUtf8.toUtf8());
}

// "Применить" reads the page afresh: one whose encoding changed since "Готово" is left alone,
// unless the preview's Content-Type line was changed to name another.
void TestEncoding::pageChangedAfterPreview()
{
    const QString path = m_dir.filePath(QStringLiteral("changing.htm"));
    QVERIFY(writeBytes(path, utf8("<head></head><body>Привет")));
    const PageEncoding found = headEncoding(path, false);
    QCOMPARE(found, Utf8);

    const QByteArray now =
        cp1251("<head><title>Другая</title></head><body>Текст, длиннее прежнего");
    QVERIFY(writeBytes(path, now));
    try {
        applyHead(path, false, HeadUtf8, found);
        QFAIL("a head naming UTF-8 was written over a windows-1251 page");
    } catch (const WriteFailure& failure) {
        QCOMPARE(failure.reason(),
                 QStringLiteral("Кодировка страницы изменилась после «Готово»: теперь это "
                                "windows-1251, а не utf-8. Ничего не записано. Нажмите «Назад» и "
                                "«Готово» ещё раз, чтобы заголовок был составлен для новой "
                                "кодировки."));
    }
    QCOMPARE(bytesOf(path), now);
    QCOMPARE(applyHead(path, false, HeadAnsi, found).bytes,
             encodeAnsi(HeadAnsi) + cp1251("<body>Текст, длиннее прежнего"));

    QVERIFY(writeBytes(path, QByteArray("\xFF\xFE<\0b\0", 6)));
    QVERIFY_THROWS_EXCEPTION(Failure, applyHead(path, false, HeadUtf8, found));
    QCOMPARE(bytesOf(path), QByteArray("\xFF\xFE<\0b\0", 6));
#ifdef Q_OS_UNIX
    QVERIFY(QFile::remove(path));
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0666) == 0);
    QVERIFY_THROWS_EXCEPTION(Failure, applyHead(path, false, HeadUtf8, found));
#endif
}

QTEST_GUILESS_MAIN(TestEncoding)
#include "tst_encoding.moc"
