#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#ifdef Q_OS_UNIX
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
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

ChildReport inChild(const std::function<QByteArray()>& work, const ChildSetting& setting)
{
    ChildReport report;
#ifdef Q_OS_UNIX
    int out[2];
    if (::pipe(out) != 0)
        return report;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        ::alarm(20);
        if (!setting.home.isEmpty())
            qputenv("HOME", QFile::encodeName(setting.home));
        if (setting.owner >= 0) {
            const gid_t group = gid_t(setting.group);
            if (::setgroups(1, &group) != 0 || ::setresgid(group, group, group) != 0 ||
                ::setresuid(uid_t(setting.owner), uid_t(setting.owner), uid_t(setting.owner)) != 0)
                ::_exit(90);
        }
        if (setting.fileSizeLimit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(setting.fileSizeLimit);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(91);
        }
        const QByteArray result = work();
        const bool sent =
            ::write(out[1], result.constData(), size_t(result.size())) == result.size();
        ::_exit(sent ? 0 : 92);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return report;
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        report.output.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    report.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#else
    Q_UNUSED(setting);
    report.output = work();
    report.exitCode = 0;
#endif
    return report;
}
