#pragma once

#include <QColor>
#include <QList>

namespace velmarin {

// Whether a background is dark enough that light text reads better on it than dark text.
bool isDark(const QColor& background);

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
qreal contrastRatio(const QColor& a, const QColor& b);

// The colour itself on a light background. On a dark one, the colour lightened just enough to
// keep a contrast of 4.5 : 1, the usual floor for text.
QColor readableOn(const QColor& color, const QColor& background);

// The colour moved toward another in twentieths just far enough to stand at the ratio from every
// background, or all the way.
QColor contrasting(const QColor& color, const QColor& toward, const QList<QColor>& backgrounds,
                   qreal ratio);

} // namespace velmarin
