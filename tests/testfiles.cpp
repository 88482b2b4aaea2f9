#include "testfiles.h"

#include "core/failure.h"
#include "core/pagefile.h"
#include "core/reasons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELMARIN_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMARIN_ASAN
#endif
#endif
#ifdef VELMARIN_ASAN
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif
#ifdef Q_OS_LINUX
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#endif

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QByteArray readFileBytes(const QString& path)
{
    QFile file;
    velmarin::openToRead(file, path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw velmarin::Failure(velmarin::fileFailure(
            QStringLiteral("прочитать"), QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

QString decodePage(QByteArrayView page, const velmarin::PageEncoding& encoding)
{
    return velmarin::decodeText(
        encoding.isUtf8() ? page.sliced(velmarin::utf8ByteOrderMark(page).size()) : page, encoding);
}

qint64 heapHeld()
{
#ifdef VELMARIN_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
    // Every arena's memory from the system, and the big blocks mapped one by one.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.arena + info.hblkhd);
#else
    return -1;
#endif
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool isRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

bool hardLink(const QString& path, const QString& secondName)
{
#ifdef Q_OS_WIN
    return ::CreateHardLinkW(qUtf16Printable(QDir::toNativeSeparators(secondName)),
                             qUtf16Printable(QDir::toNativeSeparators(path)), nullptr);
#else
    return ::link(QFile::encodeName(path).constData(), QFile::encodeName(secondName).constData()) ==
           0;
#endif
}

SmallDisk::SmallDisk(const QString& folder) : m_folder(folder)
{
    if (!isRoot()) {
        m_unavailable = QStringLiteral("a full disk is made with a small tmpfs, which needs root");
        return;
    }
    QDir().mkpath(folder);
    if (QProcess::execute(QStringLiteral("mount"),
                          {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}) != 0)
        m_unavailable = QStringLiteral("tmpfs cannot be mounted here");
}

SmallDisk::~SmallDisk()
{
    if (m_unavailable.isEmpty())
        QProcess::execute(QStringLiteral("umount"), {m_folder});
}

FileIdentity identityOf([[maybe_unused]] const QString& path)
{
    FileIdentity id;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        id = {quint64(st.st_ino), quint64(st.st_nlink), uint(st.st_uid), uint(st.st_gid),
              uint(st.st_mode & 07777)};
#endif
    return id;
}

QString aclOf(const QString& path)
{
#ifdef Q_OS_LINUX
    const QByteArray name = QFile::encodeName(path);
    acl_t acl = ::acl_get_file(name.constData(), ACL_TYPE_ACCESS);
    if (!acl)
        return QStringLiteral("<unreadable>");
    QString text;
    if (::acl_equiv_mode(acl, nullptr) != 0) {
        char* t = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
        text = QString::fromLocal8Bit(t);
        ::acl_free(t);
    }
    ::acl_free(acl);
    return text;
#else
    Q_UNUSED(path);
    return {};
#endif
}

bool setAcl(const QString& path, const QString& text)
{
#ifdef Q_OS_LINUX
    acl_t acl = ::acl_from_text(text.toLocal8Bit().constData());
    const bool done =
        acl && ::acl_set_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS, acl) == 0;
    ::acl_free(acl);
    return done;
#else
    Q_UNUSED(path);
    Q_UNUSED(text);
    return false;
#endif
}

QByteArray attributeOf(const QString& path, const char* name)
{
#ifdef Q_OS_LINUX
    char value[256];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return size < 0 ? QByteArray("<none>") : QByteArray(value, size);
#else
    Q_UNUSED(path);
    Q_UNUSED(name);
    return "<none>";
#endif
}

bool setAttribute(const QString& path, const char* name, const QByteArray& value)
{
#ifdef Q_OS_LINUX
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(),
                      size_t(value.size()), 0) == 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(name);
    Q_UNUSED(value);
    return false;
#endif
}

bool giveTo(const QString& path, uint owner, uint group)
{
#ifdef Q_OS_UNIX
    return isRoot() && ::chown(QFile::encodeName(path).constData(), owner, group) == 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(owner);
    Q_UNUSED(group);
    return false;
#endif
}

#ifdef Q_OS_UNIX
ChildReport runChild(const QStringList& operation, const ChildSetting& setting,
                     const QByteArray& input)
{
    ChildReport report;
    QStringList arguments{QStringLiteral(TESTCHILD)};
    if (setting.owner >= 0)
        arguments << "--user" << QString::number(setting.owner) << "--group"
                  << QString::number(setting.group);
    if (!setting.home.isEmpty())
        arguments << "--home" << setting.home;
    if (setting.fileSizeLimit >= 0)
        arguments << "--file-size-limit" << QString::number(setting.fileSizeLimit);
    if (setting.killedAt >= 0)
        arguments << "--killed-at" << QString::number(setting.killedAt);
    if (setting.killedRenaming)
        arguments << "--killed-renaming";
    arguments << "--name" << QCoreApplication::applicationName();
    if (QStandardPaths::isTestModeEnabled())
        arguments << "--test-mode";
    arguments += operation;
    std::vector<QByteArray> bytes;
    for (const QString& argument : std::as_const(arguments))
        bytes.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The input from a file, the report through a pipe: neither side waits for the other.
    QTemporaryFile in;
    if (!in.open() || in.write(input) != input.size() || !in.flush() ||
        ::lseek(in.handle(), 0, SEEK_SET) != 0)
        return report;
    int out[2];
    if (::pipe(out) != 0)
        return report;
    ::fcntl(out[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(out[1], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in.handle(), STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Whatever this program blocks, the child's give-up signal must come through.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    const int started = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (started != 0) {
        ::close(out[0]);
        report.output = "cannot start " + bytes[0] + ": " + std::strerror(started);
        return report;
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            report.output.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    report.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return report;
}
#endif
