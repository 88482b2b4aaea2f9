#include "pagefile.h"
#include "pageview.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace velmarin;

namespace {

using Decoder = PageView::Decoder;

QString fromUtf8(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

QFont pageFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

template <class Widget> void shape(Widget& widget)
{
    widget.setFont(pageFont());
    widget.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    widget.resize(535, 200);
    widget.show();
}

struct Shown
{
    explicit Shown(const QByteArray& bytes, const Decoder& decode = decodeAnsi)
    {
        shape(view);
        view.setPage(indexPage(bytes), decode);
    }
    PageView view;
};

// The page as the plain text editor showed it before.
struct Edited
{
    explicit Edited(const QString& text)
    {
        shape(editor);
        editor.setReadOnly(true);
        editor.setPlainText(text);
    }
    QPlainTextEdit editor;
};

QImage picture(const QAbstractScrollArea& area)
{
    return area.viewport()->grab().toImage();
}

QString copied(QWidget& widget)
{
    QApplication::clipboard()->clear();
    QTest::keyClick(&widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&widget, Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
}

QByteArray words(int count, const char* word)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += word + QByteArray::number(i) + ' ';
    return text;
}

QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    return text;
}

} // namespace

class TestPageView : public QObject
{
    Q_OBJECT

private slots:
    void showsWhatTheEditorShowed_data();
    void showsWhatTheEditorShowed();
    void longLinesKeepEveryCharacter_data();
    void longLinesKeepEveryCharacter();
    void bigPageKeepsEveryLine();
    void selectsWithKeys();
    void selectsWithMouse();
    void endIsReachable_data();
    void endIsReachable();
    void scrollBarFollows();
    void clearedShowsNothing();
};

void TestPageView::showsWhatTheEditorShowed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");

    QTest::newRow("long wrapped lines")
        << QByteArray("<p>" + words(300, "слово") + "</p>\r\n<p>" + words(40, "x") + "\r\n" +
                      QByteArray(700, 'y') + "\r\n")
        << true;
    QTest::newRow("CR LF, lone CR and lone LF")
        << QByteArray("<HTML>\r\n<HEAD>\r\n\r\n</HEAD>\rcr\nlf\r\n\r<body>") << false;
    QTest::newRow("character outside the code page")
        << encodeAnsi(QStringLiteral("<TITLE>Цена — 5 €, Ω</TITLE>\r\n<body>Привет</body>"))
        << false;
    QTest::newRow("UTF-8 page") << QByteArray("<title>Ωμέγα и 日本語 😀</title>\r\n<body>\r\n")
                                << true;
    QTest::newRow("tabs and NUL") << QByteArray("a\tb\t\tc\r\nx\0y\r\n", 13) << false;
    QTest::newRow("empty page") << QByteArray() << false;
}

void TestPageView::showsWhatTheEditorShowed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const Decoder decode = utf8 ? Decoder(fromUtf8) : Decoder(decodeAnsi);
    Shown shown(bytes, decode);
    Edited edited(decode(bytes));

    QCOMPARE(picture(shown.view), picture(edited.editor));
    QCOMPARE(copied(shown.view), copied(edited.editor));
    QCOMPARE(shown.view.text(), decode(bytes));
}

void TestPageView::longLinesKeepEveryCharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");

    // Two-byte characters starting at an odd byte: a cut at a round count would split one.
    QTest::newRow("UTF-8 without blanks") << "a" + QString(30000, u'ж').toUtf8() << true;
    QTest::newRow("code page with blanks")
        << encodeAnsi(QString::fromUtf8(words(5000, "ёж"))) << false;
    QTest::newRow("a megabyte on one line") << QByteArray(1 << 20, 'w') << false;
}

void TestPageView::longLinesKeepEveryCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const Decoder decode = utf8 ? Decoder(fromUtf8) : Decoder(decodeAnsi);
    Shown shown(bytes, decode);

    shown.view.selectAll();
    QCOMPARE(shown.view.selectedText(), decode(bytes));
    QTest::keyClick(&shown.view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&shown.view, Qt::Key_Home, Qt::ShiftModifier);
    const QString lastLine = shown.view.selectedText();
    QVERIFY(!lastLine.isEmpty());
    QVERIFY(decode(bytes).endsWith(lastLine));
}

void TestPageView::bigPageKeepsEveryLine()
{
    // Big enough to be indexed in parts, whose bounds fall on every kind of line.
    QByteArray bytes;
    QString lines;
    for (int i = 0; bytes.size() < 6 << 20; ++i) {
        const QByteArray number = QByteArray::number(i);
        const QByteArray pieces[] = {"pair " + number + "\r\n", "cr\r", "lf\n", "\r\n",
                                     QByteArray(9000 + i % 7, 'w') + "\r\n"};
        for (const QByteArray& piece : pieces) {
            bytes += piece;
            lines += QString::fromLatin1(piece.trimmed()) + u'\n';
        }
    }
    bytes += "end";
    lines += u"end";
    Shown shown(bytes);

    shown.view.selectAll();
    QVERIFY(shown.view.selectedText() == lines);
}

void TestPageView::selectsWithKeys()
{
    Shown shown("first line\r\nfirst again\nthird line\r\n");
    QWidget* view = &shown.view;

    QTest::keyClick(view, Qt::Key_Right);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("irst"));

    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("irst line\nfirst"));
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("irst line\nfirst again\nthird line\n"));

    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("third lin"));
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("third lin"));

    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(shown.view.selectedText(), QString());
}

void TestPageView::selectsWithMouse()
{
    Shown shown("first line\r\nsecond\r\nthird line\r\n");
    QWidget* area = shown.view.viewport();
    const int line = QFontMetrics(pageFont()).lineSpacing();
    const QPoint start(4, 4 + line / 2);
    const QPoint end(4 + QFontMetrics(pageFont()).horizontalAdvance(QStringLiteral("thi")),
                     4 + 2 * line + line / 2);

    QTest::mousePress(area, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, end, area->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, end);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("first line\nsecond\nthi"));

    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(4, 4 + line + line / 2));
    QCOMPARE(shown.view.selectedText(), QStringLiteral("first line\n"));

    QTest::mouseDClick(area, Qt::LeftButton, {}, end);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("third"));
}

void TestPageView::endIsReachable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("last");

    QTest::newRow("many lines") << numberedLines(50000) + "the end" << QByteArray("the end");
    QTest::newRow("one long line") << QByteArray(200000, 'w') + " the end" << QByteArray("the end");
}

void TestPageView::endIsReachable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, last);
    Shown shown(bytes);

    // At the end the last line stands at the bottom; above it, the lines before it.
    QTest::keyClick(&shown.view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(shown.view.verticalScrollBar()->value(), shown.view.verticalScrollBar()->maximum());
    const QImage end = picture(shown.view);
    QTest::keyClick(&shown.view, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(shown.view.selectedText().right(last.size()), QString::fromLatin1(last));

    QTest::keyClick(&shown.view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(shown.view.verticalScrollBar()->value(), 0);
    QCOMPARE(picture(shown.view), picture(Shown(bytes.first(2000)).view));

    shown.view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(picture(shown.view), end);
    // Nothing lies beyond the end.
    shown.view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(picture(shown.view), end);
}

void TestPageView::scrollBarFollows()
{
    Shown shown(numberedLines(1000));
    QScrollBar* bar = shown.view.verticalScrollBar();
    const QImage top = picture(shown.view);

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(picture(shown.view), picture(Shown(numberedLines(1000).mid(8)).view));
    QWheelEvent wheel(QPointF(10, 10), shown.view.mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.view.viewport(), &wheel);
    QCOMPARE(picture(shown.view), top);

    bar->setValue(bar->maximum() / 2);
    QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, {}, QPoint(4, 10));
    QTest::keyClick(&shown.view, Qt::Key_End, Qt::ShiftModifier);
    const QString middle = shown.view.selectedText();
    QVERIFY2(middle.startsWith(u"line 4") || middle.startsWith(u"line 5"), qPrintable(middle));
}

void TestPageView::clearedShowsNothing()
{
    Shown shown(numberedLines(10));
    const QImage before = picture(shown.view);
    shown.view.clear();
    QCOMPARE(shown.view.text(), QString());
    QCOMPARE(copied(shown.view), QString());
    QVERIFY(picture(shown.view) != before);
    QCOMPARE(picture(shown.view), picture(Edited(QString()).editor));
}

QTEST_MAIN(TestPageView)
#include "tst_pageview.moc"
