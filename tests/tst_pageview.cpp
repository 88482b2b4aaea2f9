#include "core/codepage.h"
#include "core/pageencoding.h"
#include "core/pagefile.h"
#include "testfiles.h"
#include "toolkit/pageview.h"

#include <QAccessible>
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
    explicit Shown(const QByteArray& bytes, const Decoder& decode = decodeAnsi,
                   qsizetype textStart = 0, const PageEncoding& encoding = PageEncoding::utf8())
    {
        shape(view);
        view.setPage(indexPage(bytes, textStart, encoding), decode);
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

QAccessibleTextInterface* textOf(QWidget& widget)
{
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&widget);
    return access ? access->textInterface() : nullptr;
}

// A line as a screen reader asks for it: its text, where it starts and where it ends.
QString lineAt(QAccessibleTextInterface* text, int offset, int step = 0,
               QAccessible::TextBoundaryType type = QAccessible::LineBoundary)
{
    int start = 0;
    int end = 0;
    const QString line = step < 0   ? text->textBeforeOffset(offset, type, &start, &end)
                         : step > 0 ? text->textAfterOffset(offset, type, &start, &end)
                                    : text->textAtOffset(offset, type, &start, &end);
    return QStringLiteral("%1-%2 %3").arg(start).arg(end).arg(line);
}

} // namespace

class TestPageView : public QObject
{
    Q_OBJECT

private slots:
    void showsWhatTheEditorShowed_data();
    void showsWhatTheEditorShowed();
    void byteOrderMarkOnlyAtTheStart();
    void longLinesKeepEveryCharacter_data();
    void longLinesKeepEveryCharacter();
    void bigPageKeepsEveryLine();
    void selectsWithKeys();
    void selectsWithMouse();
    void endIsReachable_data();
    void endIsReachable();
    void scrollBarFollows();
    void clearedShowsNothing();
    void readsAsTheEditorRead_data();
    void readsAsTheEditorRead();
    void caretAndSelectionAreRead();
    void bigPageIsReadAroundTheCursor();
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

void TestPageView::byteOrderMarkOnlyAtTheStart()
{
    // Marks after the first are characters: one starting a line, one where a long line is cut.
    const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray bytes =
        mark + "<p>a</p>\r\n" + mark + "b\r\n" + QByteArray(8191, 'x') + ' ' + mark + "y\r\n";
    Shown shown(
        bytes, [](QByteArrayView piece) { return decodeText(piece, PageEncoding::utf8()); },
        utf8ByteOrderMark(bytes).size());
    Edited edited(decodePage(bytes, PageEncoding::utf8()));

    const QString text = QStringLiteral("<p>a</p>\r\n\uFEFFb\r\n") + QString(8191, u'x') +
                         QStringLiteral(" \uFEFFy\r\n");
    QCOMPARE(picture(shown.view), picture(edited.editor));
    QCOMPARE(shown.view.verticalScrollBar()->value(), 0);
    QCOMPARE(shown.view.text(), text);
    QCOMPARE(copied(shown.view),
             QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TestPageView::longLinesKeepEveryCharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("label");

    // Characters of several bytes starting at an odd byte: a cut at a round count would split
    // one.
    QTest::newRow("UTF-8 without blanks")
        << "a" + QString(30000, u'ж').toUtf8() << QByteArray("utf-8");
    // Katakana "so", whose second byte is a backslash and may be a first byte elsewhere.
    QTest::newRow("Shift_JIS without blanks")
        << "a" + QByteArray("\x83\x5C").repeated(30000) << QByteArray("shift_jis");
    QTest::newRow("gb18030 four-byte characters without blanks")
        << "a" + QByteArray("\x94\x39\xFC\x36").repeated(10000) << QByteArray("gb18030");
    QTest::newRow("EUC-JP three-byte characters without blanks")
        << "a" + QByteArray("\x8F\xB0\xA1").repeated(10000) << QByteArray("euc-jp");
    // Stray continuation bytes after a character, at the limit of a piece.
    QTest::newRow("UTF-8 followed by stray bytes")
        << QByteArray(8188, 'a') + "\xE2\x82\xAC\x80\x80" + QByteArray(10, 'b')
        << QByteArray("utf-8");
    QTest::newRow("code page with blanks")
        << encodeAnsi(QString::fromUtf8(words(5000, "ёж"))) << QByteArray("windows-1251");
    QTest::newRow("a megabyte on one line") << QByteArray(1 << 20, 'w') << QByteArray("cp1251");
}

void TestPageView::longLinesKeepEveryCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, label);
    const PageEncoding encoding = PageEncoding::fromLabel(label).value();
    if (writability(encoding) != Writability::Writable)
        QSKIP("This system has no converter for the encoding");
    const Decoder decode = [&encoding](QByteArrayView piece) {
        return decodeText(piece, encoding);
    };
    Shown shown(bytes, decode, 0, encoding);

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
    for (int i = 0; bytes.size() < 20 << 20; ++i) {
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

void TestPageView::readsAsTheEditorRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");

    QTest::newRow("wrapped lines")
        << QByteArray("<p>" + words(60, "слово") + "</p>\r\n\r\n" + words(30, "x") + "\r\nend")
        << true;
    QTest::newRow("CR LF, lone CR and lone LF")
        << QByteArray("<HTML>\r\n<HEAD>\r\n\r\n</HEAD>\rcr\nlf\r\n\r<body>") << false;
    QTest::newRow("UTF-8 beyond the first plane")
        << QByteArray("<title>Ωμέγα 😀 日本語</title>\r\n😀😀\r\n") << true;
}

void TestPageView::readsAsTheEditorRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const Decoder decode = utf8 ? Decoder(fromUtf8) : Decoder(decodeAnsi);
    Shown shown(bytes, decode);
    Edited edited(decode(bytes));
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&shown.view);
    QCOMPARE(access->role(), QAccessible::EditableText);
    QVERIFY(access->state().readOnly);
    QVERIFY(access->state().focusable);
    QAccessibleTextInterface* view = textOf(shown.view);
    QAccessibleTextInterface* editor = textOf(edited.editor);
    QVERIFY(view);

    const int count = editor->characterCount();
    QCOMPARE(view->characterCount(), count);
    QCOMPARE(view->text(0, count), editor->text(0, count));
    // Its lines are the page's own, the editor's paragraphs, however they wrap on screen.
    for (int offset = 0; offset <= count; ++offset)
        QCOMPARE(lineAt(view, offset), lineAt(editor, offset, 0, QAccessible::ParagraphBoundary));
}

void TestPageView::caretAndSelectionAreRead()
{
    Shown shown("first line\r\nsecond line\r\nthird");
    QAccessibleTextInterface* text = textOf(shown.view);
    QWidget* view = &shown.view;

    QCOMPARE(text->cursorPosition(), 0);
    QCOMPARE(lineAt(text, 0), QStringLiteral("0-10 first line"));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(text->cursorPosition(), 11);
    QCOMPARE(lineAt(text, text->cursorPosition()), QStringLiteral("11-22 second line"));
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(text->selectionCount(), 1);
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    QCOMPARE((QPair<int, int>(start, end)), (QPair<int, int>(12, 14)));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(text->cursorPosition(), 28);
    QCOMPARE(text->selectionCount(), 0);

    // A screen reader moves the caret and selects, as the keys do.
    text->setCursorPosition(17);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(shown.view.selectedText(), QStringLiteral(" line"));
    text->setSelection(0, 6, 16);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("line\nsecon"));
    text->removeSelection(0);
    QCOMPARE(shown.view.selectedText(), QString());
    QCOMPARE(text->cursorPosition(), 16);
}

void TestPageView::bigPageIsReadAroundTheCursor()
{
    const QByteArray bytes = numberedLines(50000) + "the end";
    Shown shown(bytes);
    QAccessibleTextInterface* text = textOf(shown.view);

    // Only the lines around the cursor are given, wherever it is.
    QVERIFY(text->characterCount() < 100000);
    QCOMPARE(text->text(0, 14), QStringLiteral("line 1\nline 2\n"));
    QTest::keyClick(&shown.view, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(text->characterCount() < 100000);
    const int end = text->cursorPosition();
    QCOMPARE(end, text->characterCount());
    QCOMPARE(lineAt(text, end), QStringLiteral("%1-%2 the end").arg(end - 7).arg(end));
    QCOMPARE(lineAt(text, end, -1), QStringLiteral("%1-%2 line 50000").arg(end - 18).arg(end - 8));

    // Going down line by line, each line is read as it comes, past where the text was cut.
    QTest::keyClick(&shown.view, Qt::Key_Home, Qt::ControlModifier);
    for (int line = 1; line < 8000; ++line) {
        const QString expected = QStringLiteral("line %1").arg(line);
        int start = 0;
        int stop = 0;
        const QString shownLine =
            text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &stop);
        if (shownLine != expected || start != text->cursorPosition())
            QFAIL(qPrintable(
                QStringLiteral("%1 at %2, not %3").arg(shownLine).arg(start).arg(expected)));
        QTest::keyClick(&shown.view, Qt::Key_Down);
    }
    QVERIFY(text->characterCount() < 100000);
}

QTEST_MAIN(TestPageView)
#include "tst_pageview.moc"
