#include "toolkit/panel.h"

#include <QPainter>
#include <qdrawutil.h>

namespace velmarin {

Panel::Panel(QWidget* parent) : QWidget(parent) {}

void Panel::setBevel(Bevel bevel)
{
    m_bevel = bevel;
    update();
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_bevel == Raised)
        qDrawShadePanel(&painter, rect(), palette(), false, 1);
    else
        qDrawShadeRect(&painter, rect(), palette(), true, 1, 0);
}

} // namespace velmarin
