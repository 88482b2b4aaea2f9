#include "toolkit/fonts.h"

#include <QAbstractButton>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>

namespace velmarin {

namespace {

QString installedFace(const QString& family)
{
    const QStringList installed = QFontDatabase::families();
    for (const QString& face : QStringList(family) + QFont::substitutes(family)) {
        for (const QString& name : installed) {
            if (name.compare(face, Qt::CaseInsensitive) == 0)
                return name;
        }
    }
    QFont sans(QStringLiteral("sans-serif"));
    sans.setStyleHint(QFont::SansSerif);
    return QFontInfo(sans).family();
}

} // namespace

void setWindowFont(QWidget* window, const QString& family)
{
    QFont font(installedFace(family));
    font.setPixelSize(13);
    font.setBold(true);
    window->setFont(font);
}

void fitFont(QWidget* window, const QString& family)
{
    const QString face = window->font().family();
    if (face.compare(family, Qt::CaseInsensitive) == 0 ||
        QFont::substitutes(family).contains(face, Qt::CaseInsensitive))
        return;
    const auto fits = [window](int pixelSize) {
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            QFont font = widget->font();
            font.setPixelSize(pixelSize);
            const QFontMetrics metrics(font);
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                if (label->text().isEmpty())
                    continue;
                if (metrics.horizontalAdvance(label->text()) > label->contentsRect().width() ||
                    metrics.height() > label->contentsRect().height())
                    return false;
            } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
                if (button->text().isEmpty())
                    continue;
                // Room for the picture or the indicator, and for the button's edges.
                int beside = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
                if (qobject_cast<const QRadioButton*>(button))
                    beside = widget->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                             widget->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
                else
                    beside += 8;
                if (metrics.horizontalAdvance(button->text()) + beside > button->width())
                    return false;
            }
        }
        return true;
    };
    QFont font = window->font();
    int size = font.pixelSize();
    while (size > 8 && !fits(size))
        --size;
    if (size != font.pixelSize()) {
        font.setPixelSize(size);
        window->setFont(font);
    }
}

} // namespace velmarin
