/*
 * Checks the windows-1251 converter in both directions, against the platform's own converter and
 * against fixed values. The two platform tests name the encoding by PageEncoding's default value
 * and compare decodeAnsi for each byte and encodeAnsi for each character up to U+D7FF. The rows of
 * fixed values need no platform converter, and each is run there and back.
 */
#include "core/codepage.h"
#include "core/converter.h"

#include <QTest>

using namespace velmarin;

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void decodesLikeThePlatform();
    void encodesLikeThePlatform();
    void decodes_data();
    void decodes();
};

// The table of our own reads every byte as ICU or Windows does.
void TestCodePage::decodesLikeThePlatform()
{
    const PageEncoding windows1251;
    QVERIFY(platformConverts(windows1251));
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString expected = platformDecode(all, windows1251);
    const QString decoded = decodeAnsi(all);
    // QCOMPARE leaves the function on failure, so the indexing below stays within both strings.
    QCOMPARE(decoded.size(), 256);
    QCOMPARE(expected.size(), 256);
    for (int i = 0; i < 256; ++i)
        QVERIFY2(decoded[i] == expected[i], qPrintable(QString::number(i, 16)));
}

// And it writes the characters of the BMP as the platform does, with a reference for each one
// the platform has no byte for.
void TestCodePage::encodesLikeThePlatform()
{
    const PageEncoding windows1251;
    for (char16_t c = 1; c < 0xD800; ++c) {
        const QString text(QChar{c});
        QByteArray expected;
        // A converter may report success for a look-alike, so its bytes count only if they read
        // back as the same character. Otherwise a reference is expected: U+03A9 gives "&#937;".
        if (!platformEncode(text, windows1251, expected) ||
            platformDecode(expected, windows1251) != text)
            expected = "&#" + QByteArray::number(int(c)) + ';';
        QVERIFY2(encodeAnsi(text) == expected, qPrintable(QString::number(int(c), 16)));
    }
}

void TestCodePage::decodes_data()
{
    QTest::addColumn<QByteArray>("byte");
    QTest::addColumn<QString>("text");

    // The length is given because a literal holding only a NUL would make an empty array.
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
