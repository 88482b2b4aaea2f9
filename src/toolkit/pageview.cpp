#include "toolkit/pageview.h"

#include "toolkit/pageviewaccess.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cstring>

namespace velmarin {

namespace {

// Between the frame and the text, as in Qt's text editors.
constexpr qreal Margin = 4;
// Layouts kept of pieces scrolled past.
constexpr size_t KeptLayouts = 512;
// How far the text given to assistive technology reaches on either side of the cursor, in
// bytes: a page up to twice as big is given whole.
constexpr qsizetype WindowReach = 32 * 1024;

bool isBreak(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

bool operator<(const PageView::Position& a, const PageView::Position& b)
{
    return a.piece < b.piece || (a.piece == b.piece && a.offset < b.offset);
}

bool operator<(const PageView::Line& a, const PageView::Line& b)
{
    return a.piece < b.piece || (a.piece == b.piece && a.line < b.line);
}

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    static const bool accessible = (QAccessible::installFactory(accessiblePageView), true);
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    // The bar's steps are lines on screen, not its own units.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        qint64 lines = 0;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            lines = 1;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            lines = -1;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            lines = visibleLines();
            break;
        case QAbstractSlider::SliderPageStepSub:
            lines = -visibleLines();
            break;
        default:
            return;
        }
        verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
        scrollLines(lines);
    });
    updateScrollBar();
}

PageView::~PageView() = default;

void PageView::setPage(IndexedPage page, Decoder decode)
{
    m_page = std::move(page);
    m_decode = std::move(decode);
    showTop();
}

void PageView::clear()
{
    m_page = {};
    m_decode = nullptr;
    showTop();
}

void PageView::showTop()
{
    m_layouts.clear();
    m_lastTop.reset();
    m_window.reset();
    m_top = {};
    m_cursor = m_anchor = {};
    m_goalX = -1;
    updateScrollBar();
    viewport()->update();
}

QString PageView::text() const
{
    return m_decode ? m_decode(QByteArrayView(m_page.bytes).sliced(m_page.starts[0])) : QString();
}

QString PageView::selectedText() const
{
    if (!hasSelection())
        return QString();
    const Position from = std::min(m_anchor, m_cursor);
    const Position to = std::max(m_anchor, m_cursor);
    QString text;
    for (qsizetype piece = from.piece; piece <= to.piece; ++piece) {
        const QString part = m_decode(pieceBytes(piece));
        const int start = piece == from.piece ? from.offset : 0;
        const int stop = piece == to.piece ? to.offset : int(part.size());
        text += QStringView(part).sliced(start, stop - start);
        if (piece < to.piece && startsLine(piece + 1))
            text += u'\n';
    }
    return text;
}

void PageView::selectAll()
{
    if (!pieceCount())
        return;
    select({}, pageEnd());
}

void PageView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

QByteArrayView PageView::pieceBytes(qsizetype piece) const
{
    const qsizetype from = m_page.starts[size_t(piece)];
    qsizetype to = m_page.bytes.size();
    if (piece + 1 < pieceCount()) {
        to = m_page.starts[size_t(piece + 1)];
        if (startsLine(piece + 1)) {
            --to;
            if (m_page.bytes[to] == '\n' && to > from && m_page.bytes[to - 1] == '\r')
                --to;
        }
    }
    return QByteArrayView(m_page.bytes).sliced(from, to - from);
}

bool PageView::startsLine(qsizetype piece) const
{
    return piece == 0 || isBreak(m_page.bytes[m_page.starts[size_t(piece)] - 1]);
}

QTextLayout& PageView::layout(qsizetype piece) const
{
    const auto found = m_layouts.find(piece);
    if (found != m_layouts.end())
        return *found->second;
    auto layout = std::make_unique<QTextLayout>(m_decode(pieceBytes(piece)), font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    qreal width = viewport()->width();
    if (width <= 0)
        width = INT_MAX;
    width -= 2 * Margin;
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(Margin, y));
        y += line.height();
    }
    layout->endLayout();
    return *m_layouts.emplace(piece, std::move(layout)).first->second;
}

int PageView::lineCount(qsizetype piece) const
{
    return layout(piece).lineCount();
}

qreal PageView::lineHeight(Line line) const
{
    return layout(line.piece).lineAt(line.line).height();
}

void PageView::relayout()
{
    if (!pieceCount())
        return;
    const int topChar = layout(m_top.piece).lineAt(m_top.line).textStart();
    m_layouts.clear();
    m_lastTop.reset();
    m_top.line = layout(m_top.piece).lineForTextPosition(topChar).lineNumber();
    if (lastTop() < m_top)
        m_top = lastTop();
    updateScrollBar();
    viewport()->update();
}

bool PageView::hasSelection() const
{
    return m_anchor.piece != m_cursor.piece || m_anchor.offset != m_cursor.offset;
}

// The scroll bar counts bytes: lines on screen are known, the lines of the whole page are not.
qsizetype PageView::byteOf(Line line) const
{
    const qsizetype start = m_page.starts[size_t(line.piece)] - m_page.starts[0];
    if (line.line == 0)
        return start;
    const QTextLayout& text = layout(line.piece);
    const double bytesPerChar =
        double(pieceBytes(line.piece).size()) / std::max<qsizetype>(1, text.text().size());
    return start + qsizetype(text.lineAt(line.line).textStart() * bytesPerChar);
}

PageView::Line PageView::lineAtByte(qsizetype byte) const
{
    byte += m_page.starts[0];
    const auto next = std::upper_bound(m_page.starts.begin(), m_page.starts.end(), byte);
    const qsizetype piece = std::max<qsizetype>(0, next - m_page.starts.begin() - 1);
    const QTextLayout& text = layout(piece);
    const qsizetype bytes = pieceBytes(piece).size();
    const qsizetype chars = text.text().size();
    const qsizetype at =
        bytes ? qsizetype(double(byte - m_page.starts[size_t(piece)]) * chars / bytes) : 0;
    const QTextLine line = text.lineForTextPosition(int(std::clamp<qsizetype>(at, 0, chars)));
    return {piece, line.isValid() ? line.lineNumber() : 0};
}

double PageView::barScale() const
{
    return m_page.bytes.size() > INT_MAX ? double(INT_MAX) / double(m_page.bytes.size()) : 1.0;
}

PageView::Line PageView::moved(Line from, qint64 lines) const
{
    Line at = from;
    while (lines > 0) {
        const int rest = lineCount(at.piece) - 1 - at.line;
        if (lines <= rest) {
            at.line += int(lines);
            return at;
        }
        if (at.piece + 1 >= pieceCount()) {
            at.line += rest;
            return at;
        }
        lines -= rest + 1;
        ++at.piece;
        at.line = 0;
    }
    while (lines < 0) {
        if (-lines <= at.line) {
            at.line += int(lines);
            return at;
        }
        if (at.piece == 0) {
            at.line = 0;
            return at;
        }
        lines += at.line + 1;
        --at.piece;
        at.line = lineCount(at.piece) - 1;
    }
    return at;
}

// The top line that shows the given line as the last one on screen.
PageView::Line PageView::topShowingLast(Line last) const
{
    const qreal room = viewport()->height() - 2 * Margin;
    Line top = last;
    qreal used = lineHeight(last);
    for (;;) {
        const Line above = moved(top, -1);
        if (!(above < top))
            break;
        used += lineHeight(above);
        if (used > room)
            break;
        top = above;
    }
    return top;
}

PageView::Line PageView::lastTop() const
{
    if (!pieceCount())
        return {};
    if (!m_lastTop) {
        const qsizetype last = pieceCount() - 1;
        m_lastTop = topShowingLast({last, lineCount(last) - 1});
    }
    return *m_lastTop;
}

PageView::Line PageView::lineOf(Position position) const
{
    const QTextLayout& text = layout(position.piece);
    const QTextLine line = text.lineForTextPosition(position.offset);
    return {position.piece, line.isValid() ? line.lineNumber() : text.lineCount() - 1};
}

PageView::Position PageView::positionAt(QPointF point) const
{
    qreal y = Margin;
    Line at = m_top;
    for (;;) {
        const qreal height = lineHeight(at);
        if (point.y() < y + height || y + height >= viewport()->height())
            break;
        const Line next = moved(at, 1);
        if (!(at < next))
            break;
        y += height;
        at = next;
    }
    return normalised({at.piece, layout(at.piece).lineAt(at.line).xToCursor(point.x())});
}

// The end of a piece that a line goes on from is the start of the next piece.
PageView::Position PageView::normalised(Position position) const
{
    if (position.piece + 1 < pieceCount() && !startsLine(position.piece + 1) &&
        position.offset >= layout(position.piece).text().size())
        return {position.piece + 1, 0};
    return position;
}

// A wrapped line's end is the next line's start: it ends before the blank it wraps at.
int PageView::lineEnd(const QTextLayout& text, const QTextLine& line)
{
    const int end = line.textStart() + line.textLength();
    const bool wrapped = line.lineNumber() + 1 < text.lineCount();
    return wrapped && end > line.textStart() && text.text()[end - 1].isSpace() ? end - 1 : end;
}

PageView::Position PageView::pageEnd() const
{
    const qsizetype last = pieceCount() - 1;
    return {last, int(layout(last).text().size())};
}

const PageView::TextWindow& PageView::textWindow() const
{
    const qsizetype count = pieceCount();
    const qsizetype at = m_cursor.piece;
    if (m_window) {
        // Kept while the cursor's line and the lines beside it are in it.
        const qsizetype first = m_window->first;
        const qsizetype end = first + qsizetype(m_window->starts.size()) - 1;
        if ((at > first || first == 0) && (at + 1 < end || (at < end && end == count)))
            return *m_window;
    }
    qsizetype first = at;
    qsizetype end = std::min(at + 1, count);
    for (qsizetype reach = 0; first > 0 && reach < WindowReach; --first)
        reach += pieceBytes(first - 1).size() + 1;
    for (qsizetype reach = 0; end < count && reach < WindowReach; ++end)
        reach += pieceBytes(end).size() + 1;
    // Assigned, not emplaced: clang takes the nested struct for not default-constructible.
    m_window = TextWindow();
    TextWindow& window = *m_window;
    window.first = first;
    window.starts.clear();
    for (qsizetype piece = first; piece < end; ++piece) {
        if (piece > first && startsLine(piece))
            window.text += u'\n';
        window.starts.push_back(int(window.text.size()));
        window.text += m_decode(pieceBytes(piece));
    }
    window.starts.push_back(int(window.text.size()));
    return window;
}

int PageView::offsetOf(Position position) const
{
    const TextWindow& window = textWindow();
    const qsizetype i = position.piece - window.first;
    if (i < 0)
        return 0;
    if (i + 1 >= qsizetype(window.starts.size()))
        return window.starts.back();
    return window.starts[size_t(i)] + position.offset;
}

PageView::Position PageView::positionOf(int offset) const
{
    const TextWindow& window = textWindow();
    offset = std::clamp(offset, 0, window.starts.back());
    const auto next = std::upper_bound(window.starts.begin(), window.starts.end() - 1, offset);
    const qsizetype i = std::max<qsizetype>(0, next - window.starts.begin() - 1);
    return normalised({window.first + i, offset - window.starts[size_t(i)]});
}

// Where the line is drawn in the viewport, if it is on screen.
std::optional<qreal> PageView::lineTop(Line line) const
{
    qreal y = Margin;
    for (Line at = m_top; y < viewport()->height();) {
        if (!(at < line) && !(line < at))
            return y;
        const Line next = moved(at, 1);
        if (!(at < next))
            break;
        y += lineHeight(at);
        at = next;
    }
    return std::nullopt;
}

void PageView::scrollTo(Line top)
{
    m_top = lastTop() < top ? lastTop() : top;
    updateScrollBar();
    viewport()->update();
}

void PageView::scrollLines(qint64 lines)
{
    if (pieceCount())
        scrollTo(moved(m_top, lines));
}

int PageView::visibleLines() const
{
    const qreal spacing = QFontMetricsF(font()).lineSpacing();
    return std::max(1, int((viewport()->height() - 2 * Margin) / spacing));
}

void PageView::updateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    m_syncing = true;
    if (!pieceCount()) {
        bar->setRange(0, 0);
    } else {
        const double scale = barScale();
        const Line last = lastTop();
        const qsizetype shown = byteOf(moved(m_top, visibleLines())) - byteOf(m_top);
        bar->setRange(0, int(byteOf(last) * scale));
        bar->setPageStep(std::max(1, int(shown * scale)));
        bar->setValue(last < m_top || !(m_top < last) ? bar->maximum()
                                                      : int(byteOf(m_top) * scale));
    }
    m_syncing = false;
}

void PageView::ensureVisible(Position position)
{
    const Line at = lineOf(position);
    if (at < m_top) {
        scrollTo(at);
        return;
    }
    const Line top = topShowingLast(at);
    if (m_top < top)
        scrollTo(top);
}

void PageView::moveCursor(Position to, bool extend)
{
    select(extend ? m_anchor : to, to);
    ensureVisible(to);
}

void PageView::select(Position anchor, Position cursor)
{
    const bool selected = hasSelection();
    const bool moved = m_cursor < cursor || cursor < m_cursor;
    m_anchor = anchor;
    m_cursor = cursor;
    viewport()->update();
    if (!QAccessible::isActive())
        return;
    if (selected || hasSelection()) {
        QAccessibleTextSelectionEvent event(this, offsetOf(std::min(m_anchor, m_cursor)),
                                            offsetOf(std::max(m_anchor, m_cursor)));
        event.setCursorPosition(offsetOf(m_cursor));
        QAccessible::updateAccessibility(&event);
    }
    if (moved) {
        QAccessibleTextCursorEvent event(this, offsetOf(m_cursor));
        QAccessible::updateAccessibility(&event);
    }
}

void PageView::paintEvent(QPaintEvent* event)
{
    // Only here, so that no layout in use between two paints goes away.
    if (m_layouts.size() > KeptLayouts)
        m_layouts.clear();
    QPainter painter(viewport());
    painter.setPen(palette().text().color());
    const bool selection = hasSelection();
    const Position from = std::min(m_anchor, m_cursor);
    const Position to = std::max(m_anchor, m_cursor);
    QTextLayout::FormatRange selected;
    selected.format.setBackground(palette().highlight());
    selected.format.setForeground(palette().highlightedText());
    // The line above the top one would show in the margin.
    const QRectF clip =
        QRectF(event->rect())
            .intersected(QRectF(0, Margin, viewport()->width(), viewport()->height() - Margin));
    painter.setClipRect(clip);
    qreal y = Margin;
    for (Line at = m_top; at.piece < pieceCount() && y < clip.bottom() + 1;
         ++at.piece, at.line = 0) {
        const QTextLayout& text = layout(at.piece);
        QList<QTextLayout::FormatRange> selections;
        if (selection && from.piece <= at.piece && at.piece <= to.piece) {
            selected.start = at.piece == from.piece ? from.offset : 0;
            selected.length =
                (at.piece == to.piece ? to.offset : int(text.text().size())) - selected.start;
            selections.append(selected);
        }
        const QPointF origin(0, y - text.lineAt(at.line).y());
        text.draw(&painter, origin, selections, clip);
        if (hasFocus() && at.piece == m_cursor.piece)
            text.drawCursor(&painter, origin, m_cursor.offset);
        const QTextLine last = text.lineAt(text.lineCount() - 1);
        y = origin.y() + last.y() + last.height();
    }
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PageView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    if (!pieceCount()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const bool select = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const QTextLayout& text = layout(m_cursor.piece);
    const QTextLine line = text.lineAt(lineOf(m_cursor).line);
    // With Ctrl, Left and Right go by word, as in every other text of the desktop.
    const QTextLayout::CursorMode step =
        control ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    qint64 down = 0;
    Position to = m_cursor;
    switch (event->key()) {
    case Qt::Key_Left:
        if (m_cursor.offset > 0) {
            to.offset = text.previousCursorPosition(m_cursor.offset, step);
        } else if (m_cursor.piece > 0) {
            const QTextLayout& before = layout(m_cursor.piece - 1);
            const int end = int(before.text().size());
            // Where a line goes on into this piece, the end of the one before is this place.
            to = {m_cursor.piece - 1,
                  startsLine(m_cursor.piece) ? end : before.previousCursorPosition(end)};
        }
        break;
    case Qt::Key_Right:
        if (m_cursor.offset < text.text().size())
            to = normalised({m_cursor.piece, text.nextCursorPosition(m_cursor.offset, step)});
        else if (m_cursor.piece + 1 < pieceCount())
            to = {m_cursor.piece + 1, 0};
        break;
    case Qt::Key_Up:
        down = -1;
        break;
    case Qt::Key_Down:
        down = 1;
        break;
    case Qt::Key_PageUp:
        down = -visibleLines();
        break;
    case Qt::Key_PageDown:
        down = visibleLines();
        break;
    case Qt::Key_Home:
        to = control ? Position() : Position{m_cursor.piece, line.textStart()};
        break;
    case Qt::Key_End:
        if (control) {
            to = pageEnd();
        } else {
            to = {m_cursor.piece, lineEnd(text, line)};
        }
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (down) {
        if (m_goalX < 0)
            m_goalX = line.cursorToX(m_cursor.offset);
        const Line target = moved(lineOf(m_cursor), down);
        if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)
            scrollLines(down);
        to =
            normalised({target.piece, layout(target.piece).lineAt(target.line).xToCursor(m_goalX)});
    } else {
        m_goalX = -1;
    }
    moveCursor(to, select);
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    if (!pieceCount() || event->button() != Qt::LeftButton)
        return;
    m_goalX = -1;
    moveCursor(positionAt(event->position()), event->modifiers() & Qt::ShiftModifier);
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pieceCount() || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF point = event->position();
    if (point.y() < 0)
        scrollLines(-1);
    else if (point.y() > viewport()->height())
        scrollLines(1);
    select(m_anchor, positionAt(point));
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!pieceCount() || event->button() != Qt::LeftButton)
        return;
    const Position at = positionAt(event->position());
    const QString& text = layout(at.piece).text();
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(at.offset);
    const qsizetype end = words.toNextBoundary();
    words.setPosition(at.offset);
    const qsizetype start = words.isAtBoundary() ? at.offset : words.toPreviousBoundary();
    select({at.piece, int(std::max<qsizetype>(0, start))},
           {at.piece, int(end < 0 ? text.size() : end)});
}

void PageView::wheelEvent(QWheelEvent* event)
{
    m_wheelDelta += event->angleDelta().y();
    const int steps = m_wheelDelta / QWheelEvent::DefaultDeltasPerStep;
    m_wheelDelta -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps)
        scrollLines(-qint64(steps) * QApplication::wheelScrollLines());
    event->accept();
}

void PageView::contextMenuEvent(QContextMenuEvent* event)
{
    // Qt's own wording, so its translations apply.
    const auto entry = [](const char* text, QKeySequence::StandardKey key) {
        return QCoreApplication::translate("QWidgetTextControl", text) + u'\t' +
               QKeySequence(key).toString(QKeySequence::NativeText);
    };
    QMenu menu(this);
    menu.addAction(entry("&Copy", QKeySequence::Copy), this, &PageView::copy)
        ->setEnabled(hasSelection());
    menu.addSeparator();
    menu.addAction(entry("Select All", QKeySequence::SelectAll), this, &PageView::selectAll)
        ->setEnabled(pieceCount() > 0);
    menu.exec(event->globalPos());
}

void PageView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void PageView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void PageView::scrollContentsBy(int, int)
{
    if (m_syncing || !pieceCount())
        return;
    // Dragged: the bar keeps its place; the page follows it.
    const QScrollBar* bar = verticalScrollBar();
    const Line top = bar->value() == bar->maximum()
                         ? lastTop()
                         : lineAtByte(qsizetype(bar->value() / barScale()));
    m_top = lastTop() < top ? lastTop() : top;
    viewport()->update();
}

} // namespace velmarin
