#include "toolkit.h"

#include "failure.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFont>
#include <QFontDatabase>
#include <QImageReader>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextDocument>
#include <QTranslator>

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
    return family;
}

QPixmap picture(const QString& path)
{
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    pixmap = QPixmap::fromImage(reader.read());
    QPixmapCache::insert(path, pixmap);
    return pixmap;
}

void showPictures(QWidget* window)
{
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const QString path = widget->property("picture").toString();
        if (path.isEmpty())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setIcon(picture(path));
        else if (auto* label = qobject_cast<QLabel*>(widget))
            label->setPixmap(picture(path));
    }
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
