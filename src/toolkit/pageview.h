#pragma once

#include "core/pageindex.h"

#include <QAbstractScrollArea>
#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QTextLayout;
class QTextLine;

namespace velmarin {

// A read-only view of a page of any size, drawn from its bytes: only what is on screen is
// decoded and laid out. Stands in for Qt 6.4's QPlainTextEdit, which holds the whole text as a
// document and lays out all of it, so a page of hundreds of megabytes would take long to show
// and much memory. Lines break at CR LF, lone CR and lone LF and wrap at the view's width,
// as in a plain text editor; the text can be selected with mouse and keyboard and copied.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    using Decoder = std::function<QString(QByteArrayView)>;

    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // Shows the page from its top; decode turns any range of it into text.
    void setPage(IndexedPage page, Decoder decode);
    // Shows nothing and lets the page go.
    void clear();

    QString text() const;
    // Line breaks become "\n", as an editor copies them.
    QString selectedText() const;
    void selectAll();
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A place between characters: an offset into a piece's text.
    struct Position
    {
        qsizetype piece = 0;
        int offset = 0;
    };
    // A line on screen: a piece and one of the lines it wraps into.
    struct Line
    {
        qsizetype piece = 0;
        int line = 0;
    };
    friend bool operator<(const Position& a, const Position& b);
    friend bool operator<(const Line& a, const Line& b);

    qsizetype pieceCount() const { return qsizetype(m_page.starts.size()); }
    QByteArrayView pieceBytes(qsizetype piece) const;
    bool startsLine(qsizetype piece) const;
    QTextLayout& layout(qsizetype piece) const;
    int lineCount(qsizetype piece) const;
    qreal lineHeight(Line line) const;
    void relayout();
    void showTop();

    bool hasSelection() const;
    qsizetype byteOf(Line line) const;
    Line lineAtByte(qsizetype byte) const;
    double barScale() const;

    Line moved(Line from, qint64 lines) const;
    Line topShowingLast(Line last) const;
    Line lastTop() const;
    Line lineOf(Position position) const;
    Position positionAt(QPointF point) const;
    Position normalised(Position position) const;
    Position pageEnd() const;
    static int lineEnd(const QTextLayout& text, const QTextLine& line);

    // What assistive technology reads: the text of whole pieces around the cursor, so that a
    // page of any size costs the same. Offsets count characters from the window's start, a "\n"
    // between lines.
    struct TextWindow
    {
        qsizetype first = 0;
        // Where each piece's text starts, and one more: the window's end.
        std::vector<int> starts{0};
        QString text;
    };
    const TextWindow& textWindow() const;
    int offsetOf(Position position) const;
    Position positionOf(int offset) const;
    std::optional<qreal> lineTop(Line line) const;
    void select(Position anchor, Position cursor);
    friend class AccessiblePageView;

    void scrollTo(Line top);
    void scrollLines(qint64 lines);
    int visibleLines() const;
    void updateScrollBar();
    void ensureVisible(Position position);
    void moveCursor(Position to, bool extend);

    IndexedPage m_page;
    Decoder m_decode;
    mutable std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> m_layouts;
    mutable std::optional<Line> m_lastTop;
    mutable std::optional<TextWindow> m_window;
    Line m_top;
    Position m_cursor;
    Position m_anchor;
    qreal m_goalX = -1;
    int m_wheelDelta = 0;
    bool m_syncing = false;
};

} // namespace velmarin
