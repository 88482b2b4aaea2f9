// velmarin_testchild: runs one file operation for a test in a fresh process, as another user
// where asked, and prints its report on standard output. Tests start it with runChild()
// (testfiles.h): a forked copy of a test program, which runs threads, must not run Qt code.
//
//   velmarin_testchild [OPTION...] OPERATION [ARGUMENT...]
//
// Options, all applied before the operation:
//   --group GID              the only group, real, effective and saved (give it with --user)
//   --user UID               the user, real, effective and saved
//   --home DIR               HOME, under which the cache and its backup copies go
//   --file-size-limit BYTES  RLIMIT_FSIZE, SIGXFSZ ignored: writes past it come up short
//   --killed-at BYTES        SIGKILL as a write to the saved page's file passes that byte
//   --killed-renaming        SIGKILL as the page's new file, named, is about to replace it
//   --name NAME              the application name the cache folder is named after
//   --test-mode              QStandardPaths' test mode, as in the test that starts it
//
// Operations:
//   save PAGE            writes standard input over PAGE as the wizard does (saveFileSafely);
//                        reports "written", or "failed: " and the failure's reason
//   symlink TARGET LINK  makes LINK a symbolic link to TARGET
//   rename FROM TO       renames FROM to TO
//   write PATH           writes standard input to PATH, created (mode 0666 less the umask) or
//                        truncated
// The last three report "done", or "failed: " and the system's reason. Another operation is
// one more function and one more line in the table below.
//
// Exit status: 0 once the report is printed; 2 for a wrong command line; 90 when the user or
// group cannot be taken, 91 when the limit cannot be set, 92 when the report cannot be written.
// It gives up after 20 seconds (SIGALRM), so that a hang shows as a failure.

#include "core/failure.h"
#include "core/pagesave.h"
#include "mock/faultydisk.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray standardInput()
{
    QByteArray bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            bytes.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    return bytes;
}

QByteArray doneOrWhy(bool done)
{
    return done ? QByteArray("done") : "failed: " + QByteArray(std::strerror(errno));
}

QByteArray save(char** arguments)
{
    try {
        velmarin::saveFileSafely(QFile::decodeName(arguments[0]), standardInput());
        return "written";
    } catch (const velmarin::WriteFailure& failure) {
        return "failed: " + failure.reason().toUtf8();
    }
}

QByteArray symlink(char** arguments)
{
    return doneOrWhy(::symlink(arguments[0], arguments[1]) == 0);
}

QByteArray rename(char** arguments)
{
    return doneOrWhy(::rename(arguments[0], arguments[1]) == 0);
}

QByteArray write(char** arguments)
{
    const QByteArray bytes = standardInput();
    const int file = ::open(arguments[0], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0)
        return doneOrWhy(false);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(file, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool done = written == bytes.size();
    const int error = errno;
    ::close(file);
    errno = error;
    return doneOrWhy(done);
}

struct Operation
{
    const char* name;
    int arguments;
    QByteArray (*run)(char** arguments);
};

const Operation Operations[] = {
    {"save", 1, save},
    {"symlink", 2, symlink},
    {"rename", 2, rename},
    {"write", 1, write},
};

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr, "velmarin_testchild: %s\n", why);
    std::exit(2);
}

} // namespace

int main(int argc, char* argv[])
{
    ::alarm(20);
    long user = -1;
    long group = -1;
    const char* home = nullptr;
    long long fileSizeLimit = -1;
    long long killedAt = -1;
    const char* name = nullptr;
    bool testMode = false;
    bool killedRenaming = false;
    int at = 1;
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
        const char* option = argv[at];
        if (std::strcmp(option, "--test-mode") == 0) {
            testMode = true;
            continue;
        }
        if (std::strcmp(option, "--killed-renaming") == 0) {
            killedRenaming = true;
            continue;
        }
        if (at + 1 == argc)
            usage("an option lacks its value");
        const char* value = argv[++at];
        if (std::strcmp(option, "--user") == 0)
            user = std::strtol(value, nullptr, 10);
        else if (std::strcmp(option, "--group") == 0)
            group = std::strtol(value, nullptr, 10);
        else if (std::strcmp(option, "--home") == 0)
            home = value;
        else if (std::strcmp(option, "--file-size-limit") == 0)
            fileSizeLimit = std::strtoll(value, nullptr, 10);
        else if (std::strcmp(option, "--killed-at") == 0)
            killedAt = std::strtoll(value, nullptr, 10);
        else if (std::strcmp(option, "--name") == 0)
            name = value;
        else
            usage("unknown option");
    }
    if (at == argc)
        usage("no operation");
    const Operation* operation = nullptr;
    for (const Operation& known : Operations) {
        if (std::strcmp(argv[at], known.name) == 0)
            operation = &known;
    }
    if (!operation)
        usage("unknown operation");
    if (argc - at - 1 != operation->arguments)
        usage("wrong number of arguments");
    if ((user >= 0) != (group >= 0))
        usage("--user and --group go together");

    if (user >= 0) {
        const gid_t only = gid_t(group);
        if (::setgroups(1, &only) != 0 || ::setresgid(only, only, only) != 0 ||
            ::setresuid(uid_t(user), uid_t(user), uid_t(user)) != 0)
            return 90;
    }
    if (home)
        ::setenv("HOME", home, 1);
    if (fileSizeLimit >= 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(fileSizeLimit);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 91;
    }

    // No QCoreApplication: the operations need none, and the cache is named as the test's own.
    if (name)
        QCoreApplication::setApplicationName(QString::fromLocal8Bit(name));
    QStandardPaths::setTestModeEnabled(testMode);
    FaultyDisk disk;
    if (killedAt >= 0)
        disk.killAt(QFile::decodeName(argv[at + 1]), killedAt);
    if (killedRenaming)
        disk.at(velmarin::fs::Moment::Renaming, [] { ::raise(SIGKILL); });
    const QByteArray report = operation->run(argv + at + 1);
    const bool sent = std::fwrite(report.constData(), 1, size_t(report.size()), stdout) ==
                          size_t(report.size()) &&
                      std::fflush(stdout) == 0;
    return sent ? 0 : 92;
}
