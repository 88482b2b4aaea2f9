#include "core/text.h"

#include <QTest>

using namespace velmarin;

class TestText : public QObject
{
    Q_OBJECT

private slots:
    void delayNumbers_data();
    void delayNumbers();
    void blanksAfterNumbers_data();
    void blanksAfterNumbers();
    void descriptionLengths_data();
    void descriptionLengths();
    void lines_data();
    void lines();
};

void TestText::delayNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << "30" << true << 30;
    QTest::newRow("leading blank") << " 30" << true << 30;
    QTest::newRow("leading blanks") << "   7" << true << 7;
    QTest::newRow("trailing blank") << "30 " << false << 0;
    QTest::newRow("letter") << "3a" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "  " << false << 0;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("minus") << "-5" << true << -5;
    QTest::newRow("sign alone") << "-" << false << 0;
    QTest::newRow("blank after sign") << "- 5" << false << 0;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("dollar hex") << "$1E" << true << 30;
    QTest::newRow("0x hex") << "0x1e" << true << 30;
    QTest::newRow("0X hex") << "0X1E" << true << 30;
    QTest::newRow("x hex") << "x1E" << true << 30;
    QTest::newRow("negative hex") << "-$10" << true << -16;
    QTest::newRow("dollar alone") << "$" << false << 0;
    QTest::newRow("0x alone") << "0x" << false << 0;
    QTest::newRow("hex digit in decimal") << "1E" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("too small") << "-2147483649" << false << 0;
    QTest::newRow("hex largest") << "$7FFFFFFF" << true << 2147483647;
    QTest::newRow("hex too large") << "$80000000" << false << 0;
    QTest::newRow("many leading zeros") << "000000000000030" << true << 30;
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0663)) << false << 0;
    QTest::newRow("tab before") << "\t30" << false << 0;
    QTest::newRow("X hex") << "X1E" << true << 30;
    QTest::newRow("blank after prefix") << "$ 1E" << false << 0;
    QTest::newRow("two signs") << "+-5" << false << 0;
    QTest::newRow("the word none") << "none" << false << 0;
}

void TestText::delayNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    qint32 converted = -1;
    QCOMPARE(strToInt(text, &converted), ok);
    if (ok)
        QCOMPARE(converted, value);
}

void TestText::blanksAfterNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("onlyBlanks");
    QTest::newRow("a blank after") << "30 " << true;
    QTest::newRow("blanks after a hex number") << "$1E  " << true;
    QTest::newRow("no blank") << "30" << false;
    QTest::newRow("a letter after") << "30s" << false;
    QTest::newRow("a letter before the blank") << "30s " << false;
    QTest::newRow("blanks alone") << "  " << false;
}

void TestText::blanksAfterNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, onlyBlanks);
    QCOMPARE(numberBeforeBlanks(text), onlyBlanks);
}

void TestText::descriptionLengths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");

    QTest::newRow("empty") << "" << 0;
    QTest::newRow("one line") << "abc" << 3;
    QTest::newRow("two lines of two") << "ab\r\ncd" << 6;
    QTest::newRow("empty line") << "a\r\n\r\nb" << 6;
    QTest::newRow("cyrillic") << QStringLiteral("Привет") << 6;
    QTest::newRow("outside the BMP counts once") << QStringLiteral("a\U0001F600b") << 3;
}

void TestText::descriptionLengths()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QCOMPARE(descriptionLength(text), length);
}

void TestText::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("no break") << "a" << QStringList{"a"};
    QTest::newRow("final break") << "a\r\n" << QStringList{"a"};
    QTest::newRow("only a break") << "\r\n" << QStringList{""};
    QTest::newRow("every kind of break") << "a\r\nb\nc\rd" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("empty line kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("CR CR LF") << "a\r\r\nb" << QStringList{"a", "", "b"};
}

void TestText::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(splitLines(text), lines);
    QCOMPARE(splitLines(linesText(lines)), lines);
}

QTEST_APPLESS_MAIN(TestText)
#include "tst_text.moc"
