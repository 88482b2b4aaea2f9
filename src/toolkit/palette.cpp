#include "toolkit/palette.h"

#include <QtMath>

#include <algorithm>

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
    return isDark(background) ? contrasting(color, Qt::white, {background}, 4.5) : color;
}

QColor contrasting(const QColor& color, const QColor& toward, const QList<QColor>& backgrounds,
                   qreal ratio)
{
    const auto reaches = [&](const QColor& c) {
        return std::all_of(backgrounds.begin(), backgrounds.end(),
                           [&](const QColor& b) { return contrastRatio(c, b) >= ratio; });
    };
    QColor moved = color;
    for (int step = 1; step <= 20 && !reaches(moved); ++step) {
        const qreal t = step / 20.0;
        // In the eight bits a channel is drawn with.
        moved = QColor(QColor::fromRgbF(color.redF() + (toward.redF() - color.redF()) * t,
                                        color.greenF() + (toward.greenF() - color.greenF()) * t,
                                        color.blueF() + (toward.blueF() - color.blueF()) * t)
                           .rgb());
    }
    return moved;
}

} // namespace velmarin
