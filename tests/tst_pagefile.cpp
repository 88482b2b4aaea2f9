#include "core/apply.h"
#include "core/codepage.h"
#include "core/failure.h"
#include "core/filename.h"
#include "core/htmlscan.h"
#include "core/pagefile.h"
#include "core/pagetext.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmarin;

class TestPageFile : public QObject
{
    Q_OBJECT

private slots:
    void encodesWindows1251();
    void encodesMissingCharactersAsReferences_data();
    void encodesMissingCharactersAsReferences();
    void lineBreaks_data();
    void lineBreaks();
    void bodyTag_data();
    void bodyTag();
    void splicesHeadBeforeBody_data();
    void splicesHeadBeforeBody();
    void splicesInTheRoomInFront_data();
    void splicesInTheRoomInFront();
    void newPageEndsEveryLine_data();
    void newPageEndsEveryLine();
    void reportsUnreadableFile();
    void keepsNamesAsBytes_data();
    void keepsNamesAsBytes();

private:
    QTemporaryDir m_dir;
};

void TestPageFile::encodesWindows1251()
{
    // Every byte survives a trip through the text, 0x98 and NUL included.
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QCOMPARE(encodeAnsi(decodeAnsi(all)), all);
    QCOMPARE(encodeAnsi(QStringLiteral("Ёж")), QByteArray("\xA8\xE6"));
}

void TestPageFile::encodesMissingCharactersAsReferences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("euro sign is in the code page") << QStringLiteral("€") << QByteArray("\x88");
    QTest::newRow("greek") << QStringLiteral("aΩb") << QByteArray("a&#937;b");
    QTest::newRow("outside the BMP") << QStringLiteral("\U0001F600") << QByteArray("&#128512;");
    QTest::newRow("CJK") << QStringLiteral("漢") << QByteArray("&#28450;");
}

void TestPageFile::encodesMissingCharactersAsReferences()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeAnsi(text), bytes);
}

void TestPageFile::lineBreaks_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");

    QTest::newRow("pairs stay") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("other bytes") << QByteArray("\0\x98\xff", 3) << QByteArray("\0\x98\xff", 3);
    QTest::newRow("lone LF, CR LF at the very end")
        << QByteArray("a\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("break first") << QByteArray("\nab") << QByteArray("\r\nab");
    QTest::newRow("breaks only") << QByteArray("\r\n\n\r") << QByteArray("\r\n\r\n\r\n");
}

void TestPageFile::lineBreaks()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    // Everything from the body tag on is the tail, which keeps its bytes but for its breaks.
    QCOMPARE(spliceEncodedHead("H", "<body>" + in), "H<body>" + out);
}

void TestPageFile::bodyTag_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("position");

    QTest::newRow("none") << QByteArray("<html><p>text") << -1;
    QTest::newRow("lower case") << QByteArray("<head></head><body>") << 13;
    QTest::newRow("attributes") << QByteArray("<head></head><body bgcolor=red>") << 13;
    QTest::newRow("prefix only") << QByteArray("ab<bodyx") << 2;
    QTest::newRow("capitals") << QByteArray("<BODY>") << 0;
    QTest::newRow("capital first") << QByteArray("xx<Body>") << 2;
    QTest::newRow("other mixtures") << QByteArray("<bOdy><BoDy><boDY>") << -1;
    QTest::newRow("earliest form wins") << QByteArray("<BODY>x<!-- <body> -->") << 0;
    QTest::newRow("earliest of three") << QByteArray("<Body><BODY><body>") << 0;
    QTest::newRow("lower case before capitals") << QByteArray("x<body><BODY>") << 1;
    QTest::newRow("lower case before capital first") << QByteArray("x<body><Body>") << 1;
    QTest::newRow("capitals before capital first") << QByteArray("x<BODY>y<Body>") << 1;
}

void TestPageFile::bodyTag()
{
    QFETCH(QByteArray, page);
    QFETCH(int, position);
    QCOMPARE(bodyTagPosition(page), position);
}

void TestPageFile::splicesHeadBeforeBody_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("tag first") << QByteArray("<body>a") << QByteArray("\xC7\r\n<body>a");
    QTest::newRow("tag second") << QByteArray("x<body>a") << QByteArray("\xC7\r\n<body>a");
    QTest::newRow("no tag") << QByteArray("x\ny") << QByteArray("\xC7\r\nx\r\ny");
    QTest::newRow("lone breaks after the tag")
        << QByteArray("\r<BODY>\nx\r") << QByteArray("\xC7\r\n<BODY>\r\nx\r\n");
}

void TestPageFile::splicesHeadBeforeBody()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, result);
    QCOMPARE(spliceEncodedHead(encodeAnsi(u"З\r\n"), page), result);
}

void TestPageFile::splicesInTheRoomInFront_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("room");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("inPlace");

    // The new head is "<HEAD></HEAD>\r\n", 15 bytes.
    QTest::newRow("shorter than the old head, no room")
        << QByteArray("<html><head><title>a long title</title></head><body>x") << 0
        << QByteArray("<HEAD></HEAD>\r\n<body>x") << true;
    QTest::newRow("longer than the old head, room for it")
        << QByteArray("<head></head><body>x") << 18 << QByteArray("<HEAD></HEAD>\r\n<body>x")
        << true;
    QTest::newRow("lone breaks, room for them too")
        << QByteArray("<body>\na\nb") << 17 << QByteArray("<HEAD></HEAD>\r\n<body>\r\na\r\nb")
        << true;
    QTest::newRow("byte order mark kept in front")
        << QByteArray("\xEF\xBB\xBF<head></head><body>x") << 18
        << QByteArray("\xEF\xBB\xBF<HEAD></HEAD>\r\n<body>x") << true;
    QTest::newRow("longer, no room: the buffer grows")
        << QByteArray("<body>x") << 0 << QByteArray("<HEAD></HEAD>\r\n<body>x") << false;
    QTest::newRow("more lone breaks than room")
        << QByteArray("<body>\n\n\n\r\r") << 15
        << QByteArray("<HEAD></HEAD>\r\n<body>\r\n\r\n\r\n\r\n\r\n") << false;
    QTest::newRow("empty page") << QByteArray() << 15 << QByteArray("<HEAD></HEAD>\r\n") << true;
}

// A page read behind room for its new head is spliced where it lies, never copied.
void TestPageFile::splicesInTheRoomInFront()
{
    QFETCH(QByteArray, page);
    QFETCH(int, room);
    QFETCH(QByteArray, result);
    QFETCH(bool, inPlace);
    QByteArray buffer(room + page.size(), 'r');
    std::copy(page.cbegin(), page.cend(), buffer.begin() + room);
    const char* const start = buffer.constData();
    const qsizetype size = buffer.size();

    const QByteArray spliced = spliceEncodedHead("<HEAD></HEAD>\r\n", std::move(buffer), room);

    QCOMPARE(spliced, result);
    if (inPlace)
        QVERIFY(spliced.constData() >= start && spliced.constData() < start + qMax(size, 1));
}

void TestPageFile::newPageEndsEveryLine_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("as built") << "<HTML>\r\n</HEAD>\r\n" << QByteArray("<HTML>\r\n</HEAD>\r\n");
    QTest::newRow("last break removed")
        << "<HTML>\r\n</HEAD>" << QByteArray("<HTML>\r\n</HEAD>\r\n");
    QTest::newRow("empty") << "" << QByteArray();
}

void TestPageFile::newPageEndsEveryLine()
{
    QFETCH(QString, head);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("new.htm"));
    // Made at step 1, written at «Применить».
    const MadeFile made = createEmptyFile(path);
    applyHead(path, made, head, PageEncoding());
    QCOMPARE(bytesOf(path), bytes);
}

void TestPageFile::reportsUnreadableFile()
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.htm"));
    try {
        readFileBytes(missing);
        QFAIL("a missing file was read");
    } catch (const Failure& failure) {
        QVERIFY(failure.message().contains(QDir::toNativeSeparators(missing)));
    }
    QVERIFY_THROWS_EXCEPTION(Failure, readFileBytes(m_dir.path()));
}

void TestPageFile::keepsNamesAsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");

    QTest::newRow("ASCII") << QByteArray("index.htm") << u"index.htm"_qs;
    QTest::newRow("UTF-8") << QByteArray("\xD0\xAF \xE2\x82\xAC \xF0\x9F\x98\x80")
                           << u"Я € \U0001F600"_qs;
    QTest::newRow("U+FFFD itself") << QByteArray("a\xEF\xBF\xBD") << u"a\uFFFD"_qs;
    QTest::newRow("a byte that is not UTF-8")
        << QByteArray("a\xFF.htm") << QStringLiteral("a") + QChar(0xDCFF) + QStringLiteral(".htm");
    QTest::newRow("a sequence cut short")
        << QByteArray("\xE2\x82.") << QString(QChar(0xDCE2)) + QChar(0xDC82) + u'.';
    QTest::newRow("an overlong slash")
        << QByteArray("\xC0\xAF") << QString(QChar(0xDCC0)) + QChar(0xDCAF);
    QTest::newRow("a surrogate written as UTF-8")
        << QByteArray("\xED\xB3\xBF") << QString(QChar(0xDCED)) + QChar(0xDCB3) + QChar(0xDCBF);
    QTest::newRow("past U+10FFFF")
        << QByteArray("\xF4\x90\x80\x80")
        << QString(QChar(0xDCF4)) + QChar(0xDC90) + QChar(0xDC80) + QChar(0xDC80);
}

// Every name read is its own text, and that text gives back its bytes.
void TestPageFile::keepsNamesAsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QCOMPARE(fileNameFromBytes(bytes), name);
    QCOMPARE(fileNameBytes(name), bytes);
}

QTEST_GUILESS_MAIN(TestPageFile)
#include "tst_pagefile.moc"
