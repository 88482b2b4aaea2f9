#include "toolkit/application.h"

#include "toolkit/accessibility.h"
#include "toolkit/messages.h"
#include "toolkit/style.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmarin {

void setupApplication(QApplication& app, const QString& title)
{
    setMessageTitle(title);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    // Faces of the system the layouts were drawn for, where this one lacks them.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
#ifdef __GLIBC__
    // A page's buffers go back to the system as soon as they are let go. After freeing the first
    // big buffer, glibc would raise this threshold to its size and keep every later page of up
    // to 32 MB in the arena of the worker thread that read it: memory grew by the page with
    // each page written. Fixing the threshold at its starting value keeps it from rising.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    installAccessibility();
    useContrastStyle();
}

} // namespace velmarin
