#include "core/codepage.h"

#include <QStringDecoder>
#include <QTest>

using namespace velmarin;

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void decodesLikeQt();
    void decodes_data();
    void decodes();
};

void TestCodePage::decodesLikeQt()
{
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        QSKIP("This Qt has no windows-1251 decoder (it is built without ICU)");
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString expected = decoder(all);
    const QString decoded = decodeAnsi(all);
    QCOMPARE(decoded.size(), 256);
    for (int i = 0; i < 256; ++i)
        QVERIFY2(decoded[i] == expected[i], qPrintable(QString::number(i, 16)));
}

void TestCodePage::decodes_data()
{
    QTest::addColumn<QByteArray>("byte");
    QTest::addColumn<QString>("text");

    QTest::newRow("NUL") << QByteArray(1, '\0') << QString(QChar(0));
    QTest::newRow("ASCII") << QByteArray("~") << QStringLiteral("~");
    QTest::newRow("first of the upper half") << QByteArray("\x80") << QStringLiteral("Ђ");
    QTest::newRow("euro") << QByteArray("\x88") << QStringLiteral("€");
    QTest::newRow("unassigned 0x98") << QByteArray("\x98") << QString(QChar(0x98));
    QTest::newRow("no-break space") << QByteArray("\xA0") << QString(QChar(0xA0));
    QTest::newRow("Yo") << QByteArray("\xA8") << QStringLiteral("Ё");
    QTest::newRow("numero") << QByteArray("\xB9") << QStringLiteral("№");
    QTest::newRow("A") << QByteArray("\xC0") << QStringLiteral("А");
    QTest::newRow("ya") << QByteArray("\xFF") << QStringLiteral("я");
}

void TestCodePage::decodes()
{
    QFETCH(QByteArray, byte);
    QFETCH(QString, text);
    QCOMPARE(decodeAnsi(byte), text);
    QCOMPARE(encodeAnsi(text), byte);
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
