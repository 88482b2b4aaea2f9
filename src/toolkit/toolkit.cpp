#include "toolkit.h"

#include "failure.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFont>
#include <QFontDatabase>
#include <QIconEngine>
#include <QImageReader>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTranslator>
#include <QtMath>

#include <algorithm>
#include <array>
#include <utility>

namespace velmarin {

namespace {

QString& title()
{
    static QString text;
    return text;
}

std::function<void()>& beepSink()
{
    static std::function<void()> sink;
    return sink;
}

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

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

QString applicationTitle()
{
    return title();
}

void setupApplication(QApplication& app, const QString& text)
{
    title() = text;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    // Faces of the system the layouts were drawn for, where this one lacks them.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}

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

QIcon pictureIcon(const QString& path)
{
    QIcon icon;
    for (int scale = 1; scale <= 3; ++scale)
        icon.addPixmap(picture(path, scale));
    return icon;
}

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

void pressWithEnter(QWidget* window)
{
    // What dialogs' buttons do already; outside a dialog it presses only the focused button.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->setAutoDefault(true);
}

void focusAtStart(QPlainTextEdit* editor)
{
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
}

void showMessage(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::NoIcon, text);
}

void showErrorReport(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::Critical, text);
}

void runGuarded(QWidget* owner, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Failure& failure) {
        showErrorReport(owner, failure.message());
    } catch (const std::exception& failure) {
        showErrorReport(owner, QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        showErrorReport(owner, QStringLiteral("Неизвестная ошибка"));
    }
}

void beep()
{
    if (beepSink())
        beepSink()();
    else
        QApplication::beep();
}

std::function<void()> setBeepSink(std::function<void()> sink)
{
    return std::exchange(beepSink(), std::move(sink));
}

void openLink(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

QString nameFilters(QStringView filter)
{
    const QList<QStringView> parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QStringView pattern : parts[i + 1].split(u';'))
            patterns.append(pattern == u"*.*" ? QStringLiteral("*") : pattern.toString());
        filters.append(parts[i].toString() + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

void centreOnScreen(QWidget* window)
{
    // The frame's size is known only once the native window exists.
    window->winId();
    QRect frame = window->frameGeometry();
    frame.moveCenter(window->screen()->availableGeometry().center());
    window->move(frame.topLeft());
}

QString editorText(const QPlainTextEdit* editor)
{
    // toPlainText() would also turn non-breaking spaces into plain ones.
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

} // namespace velmarin
