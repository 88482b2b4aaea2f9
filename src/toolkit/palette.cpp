#include "toolkit/palette.h"

#include <QtMath>

namespace velmarin {

bool isDark(const QColor& background)
{
    // Below this luminance white text has the better contrast.
    return contrastRatio(background, Qt::white) > contrastRatio(background, Qt::black);
}

qreal contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto linear = [](qreal v) {
            return v <= 0.04045 ? v / 12.92 : qPow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor readableOn(const QColor& color, const QColor& background)
{
    if (!isDark(background))
        return color;
    QColor lighter = color;
    for (int step = 1; step <= 20 && contrastRatio(lighter, background) < 4.5; ++step) {
        const qreal t = step / 20.0;
        lighter = QColor::fromRgbF(color.redF() + (1 - color.redF()) * t,
                                   color.greenF() + (1 - color.greenF()) * t,
                                   color.blueF() + (1 - color.blueF()) * t);
    }
    return lighter;
}

} // namespace velmarin
