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
#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmarin {

#ifdef Q_OS_UNIX
namespace {

// A signal handler may do next to nothing: it tells the window's thread through a pipe.
int signalPipe[2] = {-1, -1};

void signalled(int)
{
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void closeOnSignals(QWidget* window)
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char drained[64];
        while (::read(signalPipe[0], drained, sizeof drained) > 0) {
        }
        window->close();
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = signalled;
    sigemptyset(&action.sa_mask);
    // The page's system calls go on where they were.
    action.sa_flags = SA_RESTART;
    for (const int stop : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(stop, &action, nullptr);
}
#else
void closeOnSignals(QWidget*) {}
#endif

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
