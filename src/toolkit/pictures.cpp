#include "toolkit/pictures.h"

#include <QAbstractButton>
#include <QIconEngine>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QtMath>

#include <algorithm>
#include <array>

namespace velmarin {

namespace {

// Reading every size at start-up would cost more than the rest of the pictures together.
class ProgramIconEngine : public QIconEngine
{
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int wanted = qMax(size.width(), size.height());
        const auto larger = std::find_if(IconSizes.begin(), IconSizes.end(),
                                         [wanted](int s) { return s >= wanted; });
        const int chosen = larger == IconSizes.end() ? IconSizes.back() : *larger;
        QPixmap pixmap = picture(QStringLiteral(":/images/icons/velmarin-%1.png").arg(chosen));
        if (chosen != wanted)
            pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return pixmap;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device()->devicePixelRatio();
        QPixmap shown = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        shown.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), shown);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int s : IconSizes)
            sizes.append(QSize(s, s));
        return sizes;
    }
    QIconEngine* clone() const override { return new ProgramIconEngine; }

private:
    // The sizes of the hicolor icon theme, as installed.
    static constexpr std::array<int, 8> IconSizes{16, 22, 24, 32, 48, 64, 128, 256};
};

} // namespace

QPixmap picture(const QString& path, qreal ratio)
{
    const QString key = path + u'@' + QString::number(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const int scale = qBound(1, qCeil(ratio - 0.01), 3);
    QString source = path;
    if (scale > 1)
        source.insert(path.lastIndexOf(u'.'), QStringLiteral("@%1x").arg(scale));
    QImageReader reader(source, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (!qFuzzyCompare(ratio, qreal(scale)) && !image.isNull()) {
        const QSize size = (QSizeF(image.size()) * ratio / scale).toSize();
        // Qt 6.4 crashes scaling a 256-colour image smoothly.
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image.setDevicePixelRatio(image.isNull() ? 1 : ratio);
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

namespace {

// The same picture as an icon that offers it at every ratio.
QIcon pictureIcon(const QString& path)
{
    QIcon icon;
    for (int scale = 1; scale <= 3; ++scale)
        icon.addPixmap(picture(path, scale));
    return icon;
}

} // namespace

QIcon programIcon()
{
    return QIcon(new ProgramIconEngine);
}

void showPictures(QWidget* window)
{
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const QString path = widget->property("picture").toString();
        if (path.isEmpty())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setIcon(pictureIcon(path));
        else if (auto* label = qobject_cast<QLabel*>(widget))
            label->setPixmap(picture(path, label->devicePixelRatioF()));
    }
}

} // namespace velmarin
