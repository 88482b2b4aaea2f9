#pragma once

#include <QProxyStyle>

namespace velmarin {

// Fusion, with the edges that show where a control is and which one has the focus kept at a
// contrast of 3 : 1: the circles of choices, the borders of fields and editors, and the focus
// marks. Qt 6.4's Fusion darkens the window's colour for those edges, which on its own light
// palette leaves them near 2 : 1 and on a dark or black window all but hides them. All else is
// Fusion's.
class ContrastStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Takes the style over: Fusion, or a style that draws with it.
    explicit ContrastStyle(QStyle* fusion);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Makes the application draw with ContrastStyle where it draws with Fusion.
void useContrastStyle();

} // namespace velmarin
