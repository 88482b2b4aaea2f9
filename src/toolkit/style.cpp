#include "toolkit/style.h"

#include "toolkit/palette.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace velmarin {

namespace {

// Non-text parts need 3 : 1 against what they stand on; a curve's pixels blend with what lies
// beside them, so its colour needs some more.
constexpr qreal EdgeContrast = 3.3;
// A choice's circle is all curve: at the size Fusion draws it, its darkest pixels are nine
// tenths its colour.
constexpr qreal CircleContrast = 3.6;

// The colour some hundredths of the way toward another, in Fusion's whole steps.
QColor mixed(const QColor& from, const QColor& toward, int hundredths)
{
    const auto channel = [hundredths](int a, int b) {
        return a * (100 - hundredths) / 100 + b * hundredths / 100;
    };
    return QColor(channel(from.red(), toward.red()), channel(from.green(), toward.green()),
                  channel(from.blue(), toward.blue()));
}

bool keyboardFocus(const QStyleOption* option)
{
    return (option->state & QStyle::State_HasFocus) &&
           (option->state & QStyle::State_KeyboardFocusChange);
}

// The colours drawn on a palette: an edge, a choice's circle, and an edge or a mark of the focus.
QColor edgeColor(const QPalette& palette)
{
    // Fusion's own edge, moved toward the text until it stands out from the window and the
    // fields alike.
    const QColor window = palette.color(QPalette::Window);
    return contrasting(window.darker(140), palette.color(QPalette::WindowText),
                       {window, palette.color(QPalette::Base)}, EdgeContrast);
}

QColor circleColor(const QPalette& palette)
{
    return contrasting(edgeColor(palette), palette.color(QPalette::WindowText),
                       {palette.color(QPalette::Window), palette.color(QPalette::Base)},
                       CircleContrast);
}

QColor focusColor(const QPalette& palette)
{
    // The highlight, moved toward the text until it also stands out from an edge without focus.
    return contrasting(
        palette.color(QPalette::Highlight), palette.color(QPalette::WindowText),
        {palette.color(QPalette::Window), palette.color(QPalette::Base), edgeColor(palette)},
        EdgeContrast);
}

} // namespace

ContrastStyle::ContrastStyle(QStyle* fusion) : QProxyStyle(fusion) {}

void ContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const
{
    const QPalette& palette = option->palette;
    const QRectF rect = option->rect;
    switch (element) {
    case PE_IndicatorRadioButton: {
        // Fusion's circle, drawn whole: its edge in our colours, with no trace of Fusion's.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QColor base = palette.color(QPalette::Base);
        painter->setBrush(option->state & State_Sunken
                              ? mixed(base, palette.color(QPalette::WindowText), 15)
                              : base);
        painter->setPen(keyboardFocus(option) ? focusColor(palette) : circleColor(palette));
        const QPointF centre = option->rect.center() + QPoint(1, 1);
        const qreal radius = (option->rect.width() + (option->rect.width() + 1) % 2) / 2.0 - 1;
        painter->drawEllipse(centre, radius, radius);
        if (option->state & State_On) {
            QColor mark = palette.color(QPalette::Text).darker(120);
            mark.setAlpha(200);
            painter->setPen(mark);
            mark.setAlpha(180);
            painter->setBrush(mark);
            painter->drawEllipse(centre, radius / 2.32, radius / 2.32);
        }
        painter->restore();
        return;
    }
    case PE_FrameLineEdit: {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setPen(option->state & State_HasFocus ? focusColor(palette) : edgeColor(palette));
        painter->drawRoundedRect(rect.adjusted(0, 0, -1, -1), 2, 2);
        painter->restore();
        return;
    }
    case PE_Frame:
        // The frame of an editor or a view.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (!widget || !widget->inherits("QComboBoxPrivateContainer")) {
            painter->save();
            painter->setPen(edgeColor(palette));
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
        return;
    case PE_PanelButtonCommand:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (keyboardFocus(option)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->translate(0.5, -0.5);
            painter->setPen(focusColor(palette));
            painter->drawRoundedRect(rect.adjusted(0, 1, -1, 0), 2, 2);
            painter->restore();
        }
        return;
    case PE_FrameFocusRect:
        // Fusion's tinted frame, its faint edge drawn over.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (!(option->state & State_KeyboardFocusChange))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setPen(focusColor(palette));
        painter->drawRoundedRect(rect.adjusted(0, 0, -1, -1), 1, 1);
        painter->restore();
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void useContrastStyle()
{
    // Fusion itself, or Fusion as a desktop's settings tool wraps it.
    QStyle* style = QApplication::style();
    const auto* wrapper = qobject_cast<const QProxyStyle*>(style);
    const QStyle* drawing = wrapper ? wrapper->baseStyle() : style;
    if (drawing->name().compare(u"fusion", Qt::CaseInsensitive) == 0)
        QApplication::setStyle(new ContrastStyle(style));
}

} // namespace velmarin
