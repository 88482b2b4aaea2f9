#include "urllabel.h"

#include "toolkit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace velmarin {

UrlLabel::UrlLabel(QWidget* parent) : QLabel(parent)
{
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
}

QColor UrlLabel::textColor() const
{
    return m_hovered ? QColor(Qt::red) : QColor(Qt::blue);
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
    QLabel::enterEvent(event);
    m_hovered = true;
    update();
}

void UrlLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    m_hovered = false;
    update();
}

void UrlLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openLink(target());
}

void UrlLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(area.translated(1, 1), int(alignment()), text());
    painter.setPen(textColor());
    painter.drawText(area, int(alignment()), text());
}

} // namespace velmarin
