// Linked into every test program: before main() starts the application, the program gets a
// HOME of its own, removed at its end, so that runs of the suite at the same time never share
// a cache (and the backup copies in it), and none touches the user's own.

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct PrivateHome
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/velmarin-home-XXXXXX")};

    PrivateHome()
    {
        qputenv("HOME", QFile::encodeName(dir.path()));
        // Everything QStandardPaths finds is then under it.
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_STATE_HOME");
    }
};

const PrivateHome home;

} // namespace
#endif
