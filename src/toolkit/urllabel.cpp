#include "toolkit/urllabel.h"

#include "toolkit/palette.h"

#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace velmarin {

namespace {

class AccessibleLink : public QAccessibleWidget
{
public:
    explicit AccessibleLink(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<LinkLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<LinkLabel*>(widget())->activate();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* accessibleLink(const QString&, QObject* object)
{
    auto* link = qobject_cast<LinkLabel*>(object);
    return link ? new AccessibleLink(link) : nullptr;
}

} // namespace

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    static const bool accessible = (QAccessible::installFactory(accessibleLink), true);
    Q_UNUSED(accessible);
    // Reached with Tab; a click opens the link without leaving a focus frame behind.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    followPalette();
}

QColor LinkLabel::textColor() const
{
    return readableOn(Qt::blue, palette().color(QPalette::Window));
}

void LinkLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        followPalette();
}

void LinkLabel::followPalette()
{
    // The label draws its text in the palette's text colour; setting it again when it is
    // already right ends the change events this sends. The disabled text colour, the grey of
    // the web link's shadow, stays.
    const QColor color = textColor();
    if (palette().color(QPalette::Active, QPalette::WindowText) == color &&
        palette().color(QPalette::Inactive, QPalette::WindowText) == color)
        return;
    QPalette own = palette();
    own.setColor(QPalette::Active, QPalette::WindowText, color);
    own.setColor(QPalette::Inactive, QPalette::WindowText, color);
    setPalette(own);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            emit activated();
        event->accept();
        break;
    default:
        QLabel::keyPressEvent(event);
    }
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
}

QRect LinkLabel::textRect() const
{
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    return fontMetrics().boundingRect(contentsRect(), flags, text()).intersected(rect());
}

void LinkLabel::paintFocus(QPainter& painter) const
{
    if (!hasFocus())
        return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = textRect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void LinkLabel::paintEvent(QPaintEvent*)
{
    // Drawn the way a plain label draws its text: one that takes the focus lays its text out as
    // a document instead, a pixel higher.
    QPainter painter(this);
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text(),
                          foregroundRole());
    paintFocus(painter);
}

UrlLabel::UrlLabel(QWidget* parent) : LinkLabel(parent)
{
    // Only these two of its own: face and size follow the window's.
    QFont f;
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    connect(this, &LinkLabel::activated, this, [this] { QDesktopServices::openUrl(target()); });
}

QColor UrlLabel::textColor() const
{
    return readableOn(m_hovered ? Qt::red : Qt::blue, palette().color(QPalette::Window));
}

QColor UrlLabel::shadowColor() const
{
    // Grey as the system's grey text where the background is light; on a dark one that grey
    // would blur the light text, so the shadow is a shade darker than the background instead.
    const QColor window = palette().color(QPalette::Window);
    return isDark(window) ? window.darker(300)
                          : palette().color(QPalette::Disabled, QPalette::WindowText);
}

QUrl UrlLabel::target() const
{
    QString address = m_url.isEmpty() ? text() : m_url;
    if (!address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("http://"));
    return QUrl(address);
}

void UrlLabel::enterEvent(QEnterEvent* event)
{
    LinkLabel::enterEvent(event);
    m_hovered = true;
    update();
}

void UrlLabel::leaveEvent(QEvent* event)
{
    LinkLabel::leaveEvent(event);
    m_hovered = false;
    update();
}

void UrlLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(shadowColor());
    painter.drawText(area.translated(1, 1), int(alignment()), text());
    painter.setPen(textColor());
    painter.drawText(area, int(alignment()), text());
    paintFocus(painter);
}

} // namespace velmarin
