#include "core/apply.h"
#include "core/failure.h"
#include "core/filename.h"
#include "core/pagefile.h"
#include "core/pagesave.h"
#include "mock/faultydisk.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>
#endif

using namespace velmarin;

namespace {

const QByteArray Old = "<html><head><title>old</title></head><body>old</body></html>";
const QByteArray New = "<HTML>\r\n<HEAD>\r\n</HEAD>\r\n<body>old</body></html>";

// Ids of made-up users for pages of other people: the page's owner, the one who applies, and
// the group they share.
constexpr uint OtherUser = 4001;
constexpr uint Applier = 4002;
constexpr uint SharedGroup = 4000;
constexpr uint ForeignGroup = 4009;

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList backups()
{
    return filesIn(backupFolder());
}

#ifdef Q_OS_UNIX
void addTree(const QByteArray& folder, const QByteArray& under, QMap<QString, QByteArray>& tree)
{
    DIR* const entries = ::opendir(folder.constData());
    if (!entries)
        return;
    while (const dirent* found = ::readdir(entries)) {
        const QByteArray name(found->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        const QByteArray relative = under.isEmpty() ? name : under + '/' + name;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            continue;
        QByteArray& entry = tree[fileNameFromBytes(relative)];
        entry = QByteArray::number(st.st_uid) + ' ' + QByteArray::number(st.st_gid) + ' ' +
                QByteArray::number(st.st_mode, 8) + ' ';
        if (S_ISREG(st.st_mode)) {
            QFile file;
            const int opened = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (opened >= 0 && file.open(opened, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
                entry += file.readAll();
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t size = ::readlink(path.constData(), target, sizeof target);
            entry += QByteArray(target, qMax<ssize_t>(size, 0));
        } else if (S_ISDIR(st.st_mode)) {
            addTree(path, relative, tree);
        }
    }
    ::closedir(entries);
}
#endif

// Every entry under the folder as it stands, not following links, named by its bytes: what it
// is, its owner, group and mode (on Windows its attributes), and its bytes or where it links to.
QMap<QString, QByteArray> treeOf(const QString& folder)
{
    QMap<QString, QByteArray> tree;
#ifdef Q_OS_UNIX
    addTree(QFile::encodeName(folder), QByteArray(), tree);
#else
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray& entry = tree[QDir(folder).relativeFilePath(path)];
        entry = QByteArray::number(
                    quint64(::GetFileAttributesW(qUtf16Printable(QDir::toNativeSeparators(path)))),
                    16) +
                ' ';
        if (QFileInfo(path).isFile())
            entry += bytesOf(path);
    }
#endif
    return tree;
}

#ifdef Q_OS_UNIX
// Runs the shell commands as another user, with that group as its only one: another user of the
// same folders, doing what the test needs. Only root may.
bool runAs(uint user, uint group, const QString& commands)
{
    return QProcess::execute(QStringLiteral("setpriv"),
                             {QStringLiteral("--reuid=%1").arg(user),
                              QStringLiteral("--regid=%1").arg(group),
                              QStringLiteral("--clear-groups"), QStringLiteral("--"),
                              QStringLiteral("sh"), QStringLiteral("-c"), commands}) == 0;
}

// While it lives, anyone may give a file he may only see a second name, as where hard links are
// not protected. Set as root only; others' tests run on this machine too, so it lives briefly.
class UnprotectedHardLinks
{
public:
    UnprotectedHardLinks() : m_old(bytesOf(Setting)) { m_set = writeBytes(Setting, "0"); }
    ~UnprotectedHardLinks()
    {
        if (m_set)
            writeBytes(Setting, m_old);
    }
    UnprotectedHardLinks(const UnprotectedHardLinks&) = delete;
    UnprotectedHardLinks& operator=(const UnprotectedHardLinks&) = delete;
    bool isSet() const { return m_set; }

private:
    static inline const QString Setting = QStringLiteral("/proc/sys/fs/protected_hardlinks");
    QByteArray m_old;
    bool m_set = false;
};
#endif

} // namespace

class TestPageSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keepsTheFile_data();
    void keepsTheFile();
    void keepsThePageOfAnUnprivilegedUser_data();
    void keepsThePageOfAnUnprivilegedUser();
#ifdef Q_OS_WIN
    void keepsWindowsHardLink();
    void leavesPageAnotherProgramWrites();
    void keepsWindowsAccessList();
    void keepsHiddenAndSystemAttributes_data();
    void keepsHiddenAndSystemAttributes();
    void withstandsOtherProgramsOnWindows_data();
    void withstandsOtherProgramsOnWindows();
#endif
    void writesThroughSymbolicLink();
    void refusesReadOnlyFileEvenForRoot();
    void refusesWhatIsNotARegularFile_data();
    void refusesWhatIsNotARegularFile();
    void createsNewPageOnlyAtItsName_data();
    void createsNewPageOnlyAtItsName();
    void shortWriteLeavesOldFile_data();
    void shortWriteLeavesOldFile();
    void restoresPageWhenWriteFails_data();
    void restoresPageWhenWriteFails();
    void writesNothingWithoutBackup();
    void keepsBackupsPrivate_data();
    void keepsBackupsPrivate();
    void takesTheNextFreeBackupName();
    void reportsFailedRename();
    void removesWhatAReplaceCutShortLeft();
    void fullDisk_data();
    void fullDisk();
    void countsQuotaAsNoRoom_data();
    void countsQuotaAsNoRoom();
    void saysWhenFileSystemIsReadOnly();
    void saysWhenTheFolderIsNotSynced();
    void withstandsOtherPrograms_data();
    void withstandsOtherPrograms();
    void writesOnlyTheFileMade_data();
    void writesOnlyTheFileMade();
    void waitsForNoOtherWriter();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPageSave::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestPageSave::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Other users must reach the folders inside.
    QFile::setPermissions(m_dir->path(),
                          QFile::permissions(m_dir->path()) | QFile::ExeOther | QFile::ReadOther);
    QDir(backupFolder()).removeRecursively();
}

void TestPageSave::cleanup()
{
    // Folders a test made unwritable must not stop the clean-up.
    QProcess::execute(QStringLiteral("chmod"), {"-R", "u+rwx", m_dir->path()});
    m_dir.reset();
}

void TestPageSave::keepsTheFile_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<bool>("acl");
    QTest::addColumn<bool>("byRoot");
    QTest::addColumn<bool>("inPlace");

    QTest::newRow("one link, own file: replaced") << 0640u << false << false << false << false;
    QTest::newRow("set-group-id bit kept") << 02664u << false << false << false << false;
    QTest::newRow("0460 page of another user, which only root may write")
        << 0460u << false << false << true << false;
    QTest::newRow("hard link: in place, both names new") << 0644u << true << false << false << true;
    QTest::newRow("ACL and user attribute: replaced, both kept")
        << 0664u << false << true << false << false;
    QTest::newRow("root writes another user's page: replaced, owner kept")
        << 0644u << false << false << true << false;
}

void TestPageSave::keepsTheFile()
{
#ifndef Q_OS_UNIX
    QSKIP("modes, ACLs, user attributes and owners are Unix ones here");
#else
    QFETCH(uint, mode);
    QFETCH(bool, hardLink);
    QFETCH(bool, acl);
    QFETCH(bool, byRoot);
    QFETCH(bool, inPlace);
    if (byRoot && !isRoot())
        QSKIP("only root may write another user's page");
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    const QString other = m_dir->filePath(QStringLiteral("other-name.htm"));
    QVERIFY(writeBytes(page, Old));
    QVERIFY(::chmod(QFile::encodeName(page).constData(), mode) == 0);
    if (byRoot)
        QVERIFY(giveTo(page, OtherUser, SharedGroup));
    if (hardLink)
        QVERIFY(::link(QFile::encodeName(page).constData(), QFile::encodeName(other).constData()) ==
                0);
    // The mask lets the group write, its own entry does not.
    const QString access = QStringLiteral("u::rw-,u:65534:rw-,g::r--,m::rw-,o::r--");
    if (acl) {
        QVERIFY(setAcl(page, access));
        if (!setAttribute(page, "user.origin", "kept"))
            QSKIP("no user attributes on this file system");
    }
    const FileIdentity before = identityOf(page);

    saveFileSafely(page, New);

    const FileIdentity after = identityOf(page);
    QCOMPARE(bytesOf(page), New);
    QCOMPARE(after.inode == before.inode, inPlace);
    QCOMPARE(after.links, hardLink ? 2u : 1u);
    QCOMPARE(after.owner, before.owner);
    QCOMPARE(after.group, before.group);
    QCOMPARE(after.mode, mode);
    if (hardLink)
        QCOMPARE(bytesOf(other), New);
    if (acl) {
        QCOMPARE(aclOf(page), access);
        QCOMPARE(attributeOf(page, "user.origin"), QByteArray("kept"));
    }
    QCOMPARE(filesIn(m_dir->path()),
             (hardLink ? QStringList{"other-name.htm", "page.htm"} : QStringList{"page.htm"}));
    QCOMPARE(backups(), QStringList());
#endif
}

void TestPageSave::keepsThePageOfAnUnprivilegedUser_data()
{
    QTest::addColumn<uint>("folderMode");
    QTest::addColumn<bool>("folderOfOther");
    QTest::addColumn<bool>("pageOfOther");
    QTest::addColumn<bool>("foreignGroup");
    QTest::addColumn<bool>("inPlace");

    QTest::newRow("own page, own folder: replaced") << 0755u << false << false << false << false;
    QTest::newRow("own page in a folder it may not write")
        << 0555u << false << false << false << true;
    QTest::newRow("own page of a group it is not in") << 0755u << false << false << true << true;
    QTest::newRow("someone else's group-writable page and folder")
        << 02775u << true << true << false << true;
    QTest::newRow("someone else's page in a sticky folder")
        << 01777u << true << true << false << true;
}

void TestPageSave::keepsThePageOfAnUnprivilegedUser()
{
#ifndef Q_OS_UNIX
    QSKIP("the users, groups and modes played here are Unix ones");
#else
    QFETCH(uint, folderMode);
    QFETCH(bool, folderOfOther);
    QFETCH(bool, pageOfOther);
    QFETCH(bool, foreignGroup);
    QFETCH(bool, inPlace);
    // Root plays the users with made-up ids; anyone else is the applying user.
    const bool root = isRoot();
    if ((pageOfOther || foreignGroup) && !root)
        QSKIP("only root can give a page to someone else");
    const uint me = root ? Applier : ::getuid();
    const uint myGroup = root ? SharedGroup : ::getgid();

    const QString folder = m_dir->filePath(QStringLiteral("site"));
    const QString home = m_dir->filePath(QStringLiteral("home"));
    const QString page = folder + QStringLiteral("/page.htm");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(writeBytes(page, Old));
    QVERIFY(::chmod(QFile::encodeName(page).constData(), 0664) == 0);
    if (root) {
        QVERIFY(giveTo(home, me, myGroup));
        QVERIFY(giveTo(folder, folderOfOther ? OtherUser : me, SharedGroup));
        QVERIFY(
            giveTo(page, pageOfOther ? OtherUser : me, foreignGroup ? ForeignGroup : SharedGroup));
    }
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), folderMode) == 0);
    const FileIdentity before = identityOf(page);

    ChildSetting as;
    as.home = home;
    if (root) {
        as.owner = int(me);
        as.group = int(myGroup);
    }
    const ChildReport report = runChild({"save", page}, as, New);

    QCOMPARE(report.exitCode, 0);
    QCOMPARE(report.output, QByteArray("written"));
    const FileIdentity after = identityOf(page);
    QCOMPARE(bytesOf(page), New);
    QCOMPARE(after.inode == before.inode, inPlace);
    QCOMPARE(after.owner, before.owner);
    QCOMPARE(after.group, before.group);
    QCOMPARE(after.mode, 0664u);
    QCOMPARE(filesIn(folder), QStringList{"page.htm"});
#endif
}

#ifdef Q_OS_WIN
void TestPageSave::keepsWindowsHardLink()
{
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    const QString other = m_dir->filePath(QStringLiteral("other-name.htm"));
    QVERIFY(writeBytes(page, Old));
    QVERIFY(hardLink(page, other));

    saveFileSafely(page, New);

    QCOMPARE(bytesOf(page), New);
    QCOMPARE(bytesOf(other), New);
    QCOMPARE(filesIn(m_dir->path()), (QStringList{"other-name.htm", "page.htm"}));
    QCOMPARE(backups(), QStringList());
}

void TestPageSave::leavesPageAnotherProgramWrites()
{
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(page, Old));
    const HANDLE other =
        ::CreateFileW(qUtf16Printable(QDir::toNativeSeparators(page)), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(other != INVALID_HANDLE_VALUE);
    const auto close = qScopeGuard([other] { ::CloseHandle(other); });

    try {
        saveFileSafely(page, New);
        QFAIL("a page another program writes was written");
    } catch (const WriteFailure& failure) {
        QCOMPARE(failure.reason(), QStringLiteral("Файл занят другой программой или системой."));
    }
    QCOMPARE(bytesOf(page), Old);
}

// The file's own access list in SDDL, or empty.
QString accessListOf(const QString& path)
{
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(qUtf16Printable(QDir::toNativeSeparators(path)), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr,
                                &descriptor) != ERROR_SUCCESS)
        return {};
    LPWSTR text = nullptr;
    ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
    const QString sddl = text ? QString::fromWCharArray(text) : QString();
    ::LocalFree(text);
    ::LocalFree(descriptor);
    return sddl;
}

void TestPageSave::keepsWindowsAccessList()
{
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(page, Old));
    // Everyone may do anything, the guests only read, and nothing comes from the folder.
    const QString own = QStringLiteral("D:P(A;;FA;;;WD)(A;;FR;;;BG)");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    QVERIFY(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        qUtf16Printable(own), SDDL_REVISION_1, &descriptor, nullptr));
    const auto freeDescriptor = qScopeGuard([descriptor] { ::LocalFree(descriptor); });
    BOOL present = false;
    BOOL defaulted = false;
    PACL list = nullptr;
    QVERIFY(::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted));
    QCOMPARE(::SetNamedSecurityInfoW(
                 const_cast<wchar_t*>(qUtf16Printable(QDir::toNativeSeparators(page))),
                 SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                 nullptr, nullptr, list, nullptr),
             DWORD(ERROR_SUCCESS));
    if (accessListOf(page) != own)
        QSKIP("this file system keeps no access lists of files (Wine's does not)");

    saveFileSafely(page, New);

    QCOMPARE(bytesOf(page), New);
    QCOMPARE(accessListOf(page), own);
}

void TestPageSave::keepsHiddenAndSystemAttributes_data()
{
    QTest::addColumn<DWORD>("attributes");
    QTest::newRow("hidden") << DWORD(FILE_ATTRIBUTE_HIDDEN);
    QTest::newRow("system") << DWORD(FILE_ATTRIBUTE_SYSTEM);
    QTest::newRow("both") << DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

void TestPageSave::keepsHiddenAndSystemAttributes()
{
    QFETCH(DWORD, attributes);
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    const QString name = QDir::toNativeSeparators(page);
    QVERIFY(writeBytes(page, Old));
    QVERIFY(::SetFileAttributesW(qUtf16Printable(name), attributes));
    if ((::GetFileAttributesW(qUtf16Printable(name)) & attributes) != attributes)
        QSKIP("this file system keeps no such attributes");

    saveFileSafely(page, New);

    QCOMPARE(bytesOf(page), New);
    QCOMPARE(::GetFileAttributesW(qUtf16Printable(name)) &
                 (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
             attributes);
    QCOMPARE(filesIn(m_dir->path()), QStringList{"page.htm"});
    QCOMPARE(backups(), QStringList());
}
#endif

void TestPageSave::writesThroughSymbolicLink()
{
#ifndef Q_OS_UNIX
    QSKIP("symbolic links are a Unix matter here");
#endif
    const QString target = m_dir->filePath(QStringLiteral("target.htm"));
    const QString link = m_dir->filePath(QStringLiteral("link.htm"));
    QVERIFY(writeBytes(target, Old));
    QVERIFY(QFile::link(target, link));

    saveFileSafely(link, New);

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(bytesOf(target), New);
}

void TestPageSave::refusesReadOnlyFileEvenForRoot()
{
    const QString path = m_dir->filePath(QStringLiteral("readonly.htm"));
    QVERIFY(writeBytes(path, Old));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther));
    try {
        saveFileSafely(path, New);
        QFAIL("a read-only file was written");
    } catch (const WriteFailure& failure) {
        // The program's own message says it all.
        QCOMPARE(failure.reason(), QString());
    }
    QCOMPARE(bytesOf(path), Old);
}

void TestPageSave::refusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    QTest::newRow("FIFO nobody writes into") << "fifo";
    QTest::newRow("endless device") << "device";
}

void TestPageSave::refusesWhatIsNotARegularFile()
{
    QFETCH(QString, kind);
    const QString path = m_dir->filePath(QStringLiteral("page.htm"));
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs and devices in a folder are Unix ones");
#else
        if (kind == u"fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0666) == 0);
        } else {
            if (!isRoot())
                QSKIP("making a device needs root");
            QVERIFY(::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 5)) ==
                    0);
        }
#endif
    }
    // A blocking open or an endless read would end in the test's timeout.
    QVERIFY_THROWS_EXCEPTION(Failure, readFileBytes(path));
    QVERIFY_THROWS_EXCEPTION(Failure, saveFileSafely(path, New));
    QVERIFY_THROWS_EXCEPTION(Failure, createEmptyFile(path));
    QFileInfo info(path);
    QVERIFY(!info.isFile());
    QCOMPARE(filesIn(m_dir->path()), kind == u"folder" ? QStringList() : QStringList{"page.htm"});
}

void TestPageSave::createsNewPageOnlyAtItsName_data()
{
    QTest::addColumn<QString>("there");
    QTest::addColumn<bool>("byOther");
    QTest::addColumn<bool>("created");

    QTest::newRow("nothing: made empty") << "" << false << true;
    QTest::newRow("a page: emptied") << "page" << false << true;
    QTest::newRow("a read-only page, even for root: refused") << "read-only" << false << false;
#ifdef Q_OS_UNIX
    QTest::newRow("the user's link to a page: the page emptied") << "link" << false << true;
    QTest::newRow("another user's link to a page: refused") << "link" << true << false;
    QTest::newRow("the user's dangling link: nothing made") << "dangling" << false << false;
    QTest::newRow("another user's dangling link: nothing made") << "dangling" << true << false;
    QTest::newRow("a FIFO: refused without waiting") << "fifo" << false << false;
    QTest::newRow("a link that loops: refused") << "loop" << false << false;
    QTest::newRow("another user's hard link to a private file, unprotected: refused")
        << "hard link" << true << false;
    QTest::newRow("the user's own second name of his file, protected: emptied")
        << "own hard link" << false << true;
#endif
}

void TestPageSave::createsNewPageOnlyAtItsName()
{
    QFETCH(QString, there);
    QFETCH(bool, byOther);
    QFETCH(bool, created);
    if (byOther && !isRoot())
        QSKIP("a link of another user is made as that user, which needs root");
    // A sticky folder that anyone may write into, like /tmp, holding another user's files.
    const QString folder = m_dir->filePath(QStringLiteral("shared"));
    const QString page = folder + QStringLiteral("/new.htm");
    const QString target = m_dir->filePath(QStringLiteral("private/target"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    if (there == u"page" || there == u"read-only" || there.contains(u"link"))
        QVERIFY(writeBytes(there.contains(u"link") ? target : page, Old));
    if (there == u"read-only")
        QVERIFY(QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
#ifdef Q_OS_UNIX
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
    std::optional<UnprotectedHardLinks> unprotected;
    if (there == u"hard link") {
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0600) == 0);
        unprotected.emplace();
        QVERIFY(unprotected->isSet());
        QVERIFY(runAs(OtherUser, SharedGroup, QStringLiteral("ln '%1' '%2'").arg(target, page)));
    } else if (there == u"own hard link") {
        if (!bytesOf(QStringLiteral("/proc/sys/fs/protected_hardlinks")).startsWith('1'))
            QSKIP("this system does not protect hard links");
        QVERIFY(hardLink(target, page));
    } else if (there == u"loop") {
        QVERIFY(QFile::link(QStringLiteral("new.htm"), page));
    } else if (there == u"link" || there == u"dangling") {
        const QString command = QStringLiteral("ln -s '%1' '%2'").arg(target, page);
        QVERIFY(byOther ? runAs(OtherUser, SharedGroup, command)
                        : QProcess::execute(QStringLiteral("sh"), {"-c", command}) == 0);
    } else if (there == u"fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(page).constData(), 0666) == 0);
    }
#endif
    const QMap<QString, QByteArray> before = treeOf(m_dir->path());

    QString message;
    try {
        createEmptyFile(page);
    } catch (const Failure& failure) {
        message = failure.message();
    }
#ifdef Q_OS_UNIX
    unprotected.reset();
#endif

    QMap<QString, QByteArray> after = treeOf(m_dir->path());
    if (created) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        const QString emptied = there == u"link" ? target : page;
        QCOMPARE(bytesOf(emptied), QByteArray());
        QCOMPARE(QFileInfo(emptied).isFile(), true);
        QMap<QString, QByteArray> rest = before;
        // Under each of its names.
        for (const QString& name : {emptied, there == u"own hard link" ? target : emptied}) {
            after.remove(QDir(m_dir->path()).relativeFilePath(name));
            rest.remove(QDir(m_dir->path()).relativeFilePath(name));
        }
        QCOMPARE(after, rest);
    } else {
        QVERIFY(message.startsWith(QStringLiteral("Не удаётся создать файл \"%1\": ")
                                       .arg(QDir::toNativeSeparators(page))));
        if (byOther)
            QVERIFY2(message.contains(there == u"hard link"
                                          ? QStringLiteral("У файла несколько имён")
                                          : QStringLiteral("Ссылка \"%1\" принадлежит "
                                                           "пользователю %2")
                                                .arg(page)
                                                .arg(OtherUser)),
                     qPrintable(message));
        QCOMPARE(after, before);
    }
}

void TestPageSave::shortWriteLeavesOldFile_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("replaced") << false;
    QTest::newRow("in place") << true;
}

void TestPageSave::shortWriteLeavesOldFile()
{
#ifndef Q_OS_UNIX
    QSKIP("the short write comes from a Unix limit on file sizes");
#else
    QFETCH(bool, hardLink);
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    const QString home = m_dir->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(writeBytes(page, Old));
    if (hardLink)
        QVERIFY(
            ::link(QFile::encodeName(page).constData(),
                   QFile::encodeName(m_dir->filePath(QStringLiteral("other.htm"))).constData()) ==
            0);
    const FileIdentity before = identityOf(page);

    ChildSetting limited;
    limited.home = home;
    // Room for the backup copy and its record, not for the new page.
    limited.fileSizeLimit = 1024;
    const ChildReport report = runChild({"save", page}, limited, QByteArray(4096, 'n'));

    QCOMPARE(report.exitCode, 0);
    QCOMPARE(QString::fromUtf8(report.output),
             QStringLiteral("failed: Превышен допустимый размер файла."));
    QCOMPARE(bytesOf(page), Old);
    QCOMPARE(identityOf(page).inode, before.inode);
    QCOMPARE(filesIn(m_dir->path()).size(), hardLink ? 2 : 1);
#endif
}

void TestPageSave::restoresPageWhenWriteFails_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("truncationFails");
    QTest::addColumn<QString>("restore");

    const QString restored = QStringLiteral("Прежнее содержимое файла восстановлено; его копия "
                                            "сохранена в \"%1\".");
    // The disk fails every write from that byte of the page on, the restore's own too.
    QTest::newRow("at the page's first byte: only the size to restore") << 0ll << false << restored;
    QTest::newRow("half-way through the old bytes") << qint64(Old.size() / 2) << false << restored;
    QTest::newRow("past the old bytes") << qint64(Old.size() + 100) << false << restored;
    QTest::newRow("past the old bytes, and the old size cannot be restored")
        << qint64(Old.size() + 100) << true
        << QStringLiteral("Прежнее содержимое файла записано обратно, но вернуть файлу прежний "
                          "размер не удалось: в его конце могли остаться лишние байты. Копия "
                          "прежнего содержимого сохранена в \"%1\".");
}

void TestPageSave::restoresPageWhenWriteFails()
{
    QFETCH(qint64, limit);
    QFETCH(bool, truncationFails);
    QFETCH(QString, restore);
    // A second name makes the page be written in place.
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(page, Old));
    QVERIFY(hardLink(page, m_dir->filePath(QStringLiteral("other.htm"))));
    FaultyDisk disk;
    disk.failWritesFrom(page, limit);
    if (truncationFails)
        disk.failTruncation(page);

    QString reason;
    try {
        saveFileSafely(page, QByteArray(4096, 'n'));
        QFAIL("a failing write was reported as done");
    } catch (const WriteFailure& failure) {
        reason = failure.reason();
    }

    // Compared byte for byte: the restore is not taken on its word.
    if (truncationFails)
        QVERIFY(bytesOf(page).startsWith(Old));
    else
        QCOMPARE(bytesOf(page), Old);
    // The copy stays, named in the message; its record only where the page is not the old one
    // again, for the next start to find.
    QStringList copies = backups();
    QCOMPARE(copies.removeAll(copies.value(0) + QStringLiteral(".record")),
             truncationFails ? 1 : 0);
    QCOMPARE(copies.size(), 1);
    const QString backup = QDir::toNativeSeparators(backupFolder() + u'/' + copies.first());
    QCOMPARE(reason, QStringLiteral("Ошибка ввода-вывода: диск или носитель неисправен.\n") +
                         restore.arg(backup));
    QCOMPARE(bytesOf(backup), Old);
#ifdef Q_OS_UNIX
    // The page may be private.
    QCOMPARE(identityOf(backup).mode, 0600u);
#endif
}

void TestPageSave::writesNothingWithoutBackup()
{
#ifndef Q_OS_UNIX
    QSKIP("the page is written in place through a Unix hard link");
#else
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    const QString notFolder = m_dir->filePath(QStringLiteral("home"));
    QVERIFY(writeBytes(page, Old));
    QVERIFY(writeBytes(notFolder, "a file where the cache folder would be"));
    QVERIFY(::link(QFile::encodeName(page).constData(),
                   QFile::encodeName(m_dir->filePath(QStringLiteral("other.htm"))).constData()) ==
            0);

    ChildSetting homeless;
    homeless.home = notFolder;
    const ChildReport report = runChild({"save", page}, homeless, New);

    QCOMPARE(report.exitCode, 0);
    QVERIFY2(report.output.startsWith("failed: ") &&
                 report.output.endsWith(
                     QStringLiteral("\nНе удаётся создать резервную копию в папке \"%1/.qttest/"
                                    "cache/tst_pagesave/backups\".")
                         .arg(notFolder)
                         .toUtf8()),
             report.output.constData());
    QCOMPARE(bytesOf(page), Old);
#endif
}

void TestPageSave::keepsBackupsPrivate_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("reason");

    const QString io = QStringLiteral("Ошибка ввода-вывода: диск или носитель неисправен.\n"
                                      "Прежнее содержимое файла восстановлено; его копия "
                                      "сохранена в \"%1\".");
    const QString noRight = QStringLiteral("Нет прав на запись в папку или файл.\n"
                                           "Не удаётся создать резервную копию в папке "
                                           "\"@/.qttest/cache/tst_pagesave/backups\".");
    QTest::newRow("made anew, each folder for this user alone") << "new" << io;
    QTest::newRow("a backup folder of another user: put aside, made anew") << "of another" << io;
    QTest::newRow("a backup folder others may write: made private") << "open" << io;
    QTest::newRow("a link to a folder of this user: not followed, made anew") << "link" << io;
    QTest::newRow("a file at its name: put aside, made anew") << "file" << io;
    QTest::newRow("a home this user may not write") << "read-only" << noRight;
    QTest::newRow("no home at all: the folder named as it is") << "none" << noRight;
}

void TestPageSave::keepsBackupsPrivate()
{
#ifndef Q_OS_UNIX
    QSKIP("the owners and modes of folders are Unix ones here");
#else
    QFETCH(QString, home);
    QFETCH(QString, reason);
    if ((home == u"of another" && !isRoot()) ||
        ((home == u"read-only" || home == u"none") && isRoot()))
        QSKIP(isRoot() ? "root may write any folder" : "a folder of another user is made by root");
    const QString folder = m_dir->filePath(QStringLiteral("home"));
    const QString backups = folder + QStringLiteral("/.qttest/cache/tst_pagesave/backups");
    const QByteArray oldHome = qgetenv("HOME");
    const auto homeBack = qScopeGuard([&] { qputenv("HOME", oldHome); });
    QVERIFY(QDir().mkpath(home == u"new" ? folder : backups));
    if (home == u"none")
        qunsetenv("HOME");
    else
        qputenv("HOME", QFile::encodeName(folder));
    QCOMPARE(backupFolder(),
             home == u"none" ? QStringLiteral("/.qttest/cache/tst_pagesave/backups") : backups);
    if (home == u"of another") {
        QVERIFY(giveTo(backups, OtherUser, SharedGroup));
    } else if (home == u"open") {
        QVERIFY(::chmod(QFile::encodeName(backups).constData(), 0777) == 0);
    } else if (home == u"link" || home == u"file") {
        QVERIFY(QDir().rmdir(backups));
        QVERIFY(home == u"link" ? QFile::link(m_dir->path(), backups) : writeBytes(backups, ""));
    } else if (home == u"read-only") {
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-r"), folder + "/.qttest"});
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    }
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(page, Old));
    QVERIFY(hardLink(page, m_dir->filePath(QStringLiteral("second.htm"))));
    FaultyDisk disk;
    disk.failWritesFrom(page, 10);

    QString outcome;
    try {
        saveFileSafely(page, QByteArray(4096, 'n'));
    } catch (const WriteFailure& failure) {
        outcome = failure.reason();
    }

    QCOMPARE(bytesOf(page), Old);
    if (reason.startsWith(u"Ошибка")) {
        // The copy stays for the failed write, in a file and folders for this user alone.
        const QStringList fresh = filesIn(backups);
        QCOMPARE(fresh.size(), 1);
        QCOMPARE(outcome, reason.arg(backups + u'/' + fresh.first()));
        QCOMPARE(bytesOf(backups + u'/' + fresh.first()), Old);
        QCOMPARE(identityOf(backups + u'/' + fresh.first()).mode, 0600u);
        // The program's own folders, and in a new home those it made on the way.
        const QString own =
            home == u"new" ? folder : QFileInfo(backups).path() + QStringLiteral("/..");
        for (QString made = backups; made != QDir::cleanPath(own); made = QFileInfo(made).path()) {
            QCOMPARE(QFileInfo(made).isSymLink(), false);
            QCOMPARE(identityOf(made).owner, uint(::geteuid()));
            QCOMPARE(identityOf(made).mode, 0700u);
        }
        // Nothing was put where a link led.
        QCOMPARE(filesIn(m_dir->path()), (QStringList{"page.htm", "second.htm"}));
    } else {
        QCOMPARE(outcome, reason.replace(u'@', home == u"none" ? QString() : folder));
        QCOMPARE(filesIn(backups), QStringList());
    }
#endif
}

// A copy kept from a failed write within the same second never stops the next try.
void TestPageSave::takesTheNextFreeBackupName()
{
    QVERIFY(QDir().mkpath(backupFolder()));
    // Every name the copy could have within the next seconds is taken.
    QStringList taken;
    const QDateTime now = QDateTime::currentDateTime();
    // The copy's name holds a mark of the page's folder.
    const QString mark = QString::fromLatin1(
        QCryptographicHash::hash(m_dir->path().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(8));
    for (int second = 0; second < 3; ++second) {
        taken << QStringLiteral("page.htm.") + mark + u'.' +
                     now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QVERIFY(writeBytes(backupFolder() + u'/' + taken.last(), "earlier"));
    }
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(page, Old));
    QVERIFY(hardLink(page, m_dir->filePath(QStringLiteral("second.htm"))));
    FaultyDisk disk;
    disk.failWritesFrom(page, 10);

    QVERIFY_THROWS_EXCEPTION(WriteFailure, saveFileSafely(page, QByteArray(4096, 'n')));

    QStringList fresh = backups();
    for (const QString& name : taken) {
        QVERIFY(fresh.removeOne(name));
        QCOMPARE(bytesOf(backupFolder() + u'/' + name), QByteArray("earlier"));
    }
    // The copy of this failed write, whose page is the old one again: its record is gone.
    QCOMPARE(fresh.size(), 1);
    QVERIFY2(taken.contains(fresh.first().chopped(2)) && fresh.first().endsWith(u"-1"),
             qPrintable(fresh.first()));
    QCOMPARE(bytesOf(backupFolder() + u'/' + fresh.first()), Old);
    QCOMPARE(bytesOf(page), Old);
}

// A replace killed between naming its new file and the rename leaves the whole new page under a
// hidden name: the next write of that page removes it, and no other file of a like name.
void TestPageSave::removesWhatAReplaceCutShortLeft()
{
#ifndef Q_OS_LINUX
    QSKIP("the new file's mark is an extended attribute of Linux");
#else
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(page, Old));
    ChildSetting killed;
    killed.killedRenaming = true;
    QCOMPARE(runChild({"save", page}, killed, New).exitCode, -1);
    QStringList files = filesIn(m_dir->path());
    QCOMPARE(files.size(), 2);
    QVERIFY(files.removeOne(QStringLiteral("page.htm")));
    const QString left = m_dir->filePath(files.first());
    QCOMPARE(bytesOf(left), New);
    QCOMPARE(bytesOf(page), Old);
    // Of a like name, but not left by a write of this page.
    const QString mine = m_dir->filePath(QStringLiteral(".page.htm.keep"));
    const QString another = m_dir->filePath(QStringLiteral(".page.htm.other"));
    QVERIFY(writeBytes(mine, New));
    QVERIFY(QFile::copy(left, another));
    QVERIFY(setAttribute(another, "user.velmarin.replaces", "1:2"));

    saveFileSafely(page, Old + "again");

    QCOMPARE(bytesOf(page), Old + "again");
    QCOMPARE(filesIn(m_dir->path()),
             (QStringList{".page.htm.keep", ".page.htm.other", "page.htm"}));
    QCOMPARE(attributeOf(page, "user.velmarin.replaces"), QByteArray("<none>"));
#endif
}

void TestPageSave::reportsFailedRename()
{
    if (!isRoot())
        QSKIP("a rename that fails is made with a bind mount, which needs root");
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    const QString cover = m_dir->filePath(QStringLiteral("cover.htm"));
    QVERIFY(writeBytes(page, "under"));
    QVERIFY(writeBytes(cover, Old));
    // A file mounted over the page cannot be renamed over.
    if (QProcess::execute(QStringLiteral("mount"), {"--bind", cover, page}) != 0)
        QSKIP("bind mounts are not allowed here");
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {page}); });

    try {
        saveFileSafely(page, New);
        QFAIL("a failed rename was reported as done");
    } catch (const WriteFailure& failure) {
        QCOMPARE(failure.reason(), QStringLiteral("Файл занят другой программой или системой."));
    }

    QCOMPARE(bytesOf(page), Old);
    QCOMPARE(filesIn(m_dir->path()), (QStringList{"cover.htm", "page.htm"}));
}

void TestPageSave::fullDisk_data()
{
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<int>("newSize");
    QTest::addColumn<bool>("written");

    QTest::newRow("room for the new page, not for a second copy") << 40 << 40 << true;
    QTest::newRow("no room for the new page") << 20 << 80 << false;
}

void TestPageSave::fullDisk()
{
    QFETCH(int, oldSize);
    QFETCH(int, newSize);
    QFETCH(bool, written);
    const SmallDisk disk(m_dir->filePath(QStringLiteral("small")));
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    const QString page = disk.filePath(QStringLiteral("page.htm"));
    const QByteArray old(oldSize * 1024, 'o');
    const QByteArray bytes(newSize * 1024, 'n');
    QVERIFY(writeBytes(page, old));
    const quint64 inode = identityOf(page).inode;

    QString reason;
    try {
        saveFileSafely(page, bytes);
    } catch (const WriteFailure& failure) {
        reason = failure.reason();
    }

    QCOMPARE(reason, written ? QString() : QStringLiteral("На диске недостаточно места."));
    QCOMPARE(bytesOf(page), written ? bytes : old);
    QCOMPARE(identityOf(page).inode, inode);
    QCOMPARE(filesIn(disk.filePath(QString())), QStringList{"page.htm"});
    QCOMPARE(backups(), QStringList());
}

// A folder that may be written and searched but not read cannot be synced after the rename: the
// page is written, and the user is told that a power cut may still bring the old one back.
void TestPageSave::saysWhenTheFolderIsNotSynced()
{
#ifndef Q_OS_UNIX
    QSKIP("the folder's modes are Unix ones");
#else
    if (isRoot())
        QSKIP("root reads every folder");
    const QString site = m_dir->filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    const QString page = site + QStringLiteral("/index.htm");
    QVERIFY(writeBytes(page, Old));
    QVERIFY(::chmod(QFile::encodeName(site).constData(), 0300) == 0);

    const QString caution = saveFileSafely(page, New);

    QVERIFY(::chmod(QFile::encodeName(site).constData(), 0700) == 0);
    QCOMPARE(bytesOf(page), New);
    QCOMPARE(caution, QStringLiteral("Файл \"%1\" записан, но система не подтвердила, что папка "
                                     "с ним сохранена на диске: при внезапном отключении питания "
                                     "на его месте может снова оказаться прежний файл. Папку "
                                     "нельзя открыть для чтения.")
                          .arg(page));
    QCOMPARE(saveFileSafely(page, Old), QString());
#endif
}

void TestPageSave::countsQuotaAsNoRoom_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("written");
#ifdef EDQUOT
    QTest::newRow("over the user's quota: written in place") << EDQUOT << true;
#endif
    QTest::newRow("a full disk: written in place") << ENOSPC << true;
    QTest::newRow("a failing disk: not written") << EIO << false;
}

// Where the page's own bytes alone fit, as the user's quota allows them (which a test cannot set
// up on a kernel without quotas), it is written in place; any other failure of the new copy is
// reported. The backup copy lies on another disk.
void TestPageSave::countsQuotaAsNoRoom()
{
    QFETCH(int, error);
    QFETCH(bool, written);
    const SmallDisk disk(m_dir->filePath(QStringLiteral("small")));
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    const QString page = disk.filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(page, Old));
    const quint64 inode = identityOf(page).inode;
    FaultyDisk faults;
    faults.roomForOnly(page, error);

    QString reason;
    try {
        saveFileSafely(page, New);
    } catch (const WriteFailure& failure) {
        reason = failure.reason();
    }

    QCOMPARE(reason, written
                         ? QString()
                         : QStringLiteral("Ошибка ввода-вывода: диск или носитель неисправен."));
    QCOMPARE(bytesOf(page), written ? New : Old);
    QCOMPARE(identityOf(page).inode, inode);
    QCOMPARE(filesIn(disk.filePath(QString())), QStringList{"page.htm"});
    QCOMPARE(backups(), QStringList());
}

void TestPageSave::saysWhenFileSystemIsReadOnly()
{
    const SmallDisk disk(m_dir->filePath(QStringLiteral("small")));
    if (!disk.unavailable().isEmpty())
        QSKIP("a read-only file system is a small tmpfs remounted, which needs root");
    const QString page = disk.filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(page, Old));
    QCOMPARE(
        QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", disk.filePath(QString())}),
        0);

    try {
        saveFileSafely(page, New);
        QFAIL("a file on a read-only file system was written");
    } catch (const WriteFailure& failure) {
        QCOMPARE(failure.reason(), QStringLiteral("Файловая система доступна только для чтения."));
    }
    QCOMPARE(bytesOf(page), Old);
}

void TestPageSave::withstandsOtherPrograms_data()
{
    QTest::addColumn<QString>("applied");
    QTest::addColumn<bool>("afterRead");
    QTest::addColumn<QString>("attack");
    QTest::addColumn<bool>("asOther");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("writtenAt");

    const QString replaced =
        QStringLiteral("Другая программа заменила файл, пока он записывался: ничего не записано. "
                       "Нажмите «Применить» ещё раз, чтобы записать новый файл.");
    const QString changed =
        QStringLiteral("Страницу изменила другая программа после того, как она была прочитана: "
                       "ничего не записано. Нажмите «Применить» ещё раз, чтобы прочитать её "
                       "новую версию.");
    const auto untrusted = [](const char* link) {
        return QStringLiteral("Ссылка \"%1\" принадлежит пользователю %2 и ведёт не к его файлу, "
                              "а программа переходит по ссылкам других пользователей, кроме "
                              "администратора (root), только к их собственным файлам и папкам.")
            .arg(QString::fromLatin1(link))
            .arg(OtherUser);
    };
    const QString toSecret = QStringLiteral("ln -s ../secret/shadow site/link.htm");

    // Before «Применить»: what the name leads to when the page is opened.
    QTest::newRow("another user's link to a private file")
        << "site/link.htm" << false << toSecret << true << untrusted("@/site/link.htm") << "";
    QTest::newRow("the user's own link to the page")
        << "site/link.htm" << false << "ln -s index.htm site/link.htm" << false << ""
        << "site/index.htm";
    QTest::newRow("another user's link in his own folder to a private file")
        << "site/link.htm" << false << "his: " + toSecret << true << untrusted("@/site/link.htm")
        << "";
    QTest::newRow("a link of the folder's owner in a sticky folder, to the page")
        << "site/link.htm" << false << "his, sticky: ln -s index.htm site/link.htm" << true
        << untrusted("@/site/link.htm") << "";
    QTest::newRow("another user's link to his own page")
        << "site/link.htm" << false
        << "cp site/index.htm site/his.htm && ln -s his.htm site/link.htm" << true << ""
        << "site/his.htm";
    QTest::newRow("another user's link to the folder that holds the page")
        << "site/here/index.htm" << false << "ln -s . site/here" << true << untrusted("@/site/here")
        << "";
    QTest::newRow("another user's link to his own folder, then to the page")
        << "site/his/link.htm" << false
        << "mkdir site/mine && ln -s ../index.htm site/mine/link.htm && ln -s mine site/his" << true
        << untrusted("@/site/mine/link.htm") << "";
    QTest::newRow("another user's hard link to a private file, unprotected")
        << "site/hard.htm" << false << "unprotected: ln private site/hard.htm" << true
        << QStringLiteral("У файла несколько имён (жёстких ссылок), а писать в его папку могут и "
                          "другие пользователи. Система здесь не мешает дать файлу новое имя "
                          "тому, кто не вправе его менять (fs.protected_hardlinks выключен), "
                          "поэтому файл не записан.")
        << "";
    QTest::newRow("another user's link as a folder on the way")
        << "site/shared/shadow" << false << "ln -s ../secret site/shared" << true
        << untrusted("@/site/shared") << "";
    QTest::newRow("a FIFO at the name")
        << "site/index.htm" << false << "rm site/index.htm && mkfifo site/index.htm" << false
        << "error report"
        << "";
    const QString longName = QString(250, u'a');
    QTest::newRow("a page whose name is 250 bytes long")
        << "site/" + longName << false << "cp site/index.htm site/" + longName << false << ""
        << "site/" + longName;
    // A name whose byte is not UTF-8 reads as its look-alike with U+FFFD where Qt decodes it.
    const QString odd = QStringLiteral("site/a") + QChar(0xDCFF) + QStringLiteral(".htm");
    const QString lookAlike = QStringLiteral("site/a\uFFFD.htm");
    const QString oddPage = QStringLiteral("cp site/index.htm \"$(printf 'site/a\\377.htm')\"");
    const QString both =
        oddPage + QStringLiteral(" && printf planted >\"$(printf 'site/a\\357\\277\\275.htm')\"");
    QTest::newRow("a name that is not UTF-8, beside its look-alike")
        << odd << false << both << false << "" << odd;
    QTest::newRow("the look-alike's name, which could be either")
        << lookAlike << false << both << false << "error report"
        << "";
    QTest::newRow("the look-alike's name, which only the other reads as")
        << lookAlike << false << oddPage << false << "" << odd;
    // After the page was read, before anything is written.
    const QString asLink =
        QStringLiteral("mv site/index.htm site/index.old && ln -s ../secret/shadow site/index.htm");
    QTest::newRow("the name swapped for a link")
        << "site/index.htm" << true << asLink << false << replaced << "";
    QTest::newRow("the name swapped for a link, page written in place")
        << "site/index.htm" << true << "in place: " + asLink << false << replaced << "";
    QTest::newRow("the name exchanged with another file")
        << "site/index.htm" << true << "exchange" << false << replaced << "";
    QTest::newRow("a folder on the way swapped for a link: the page itself written")
        << "site/sub/page.htm" << true << "mv site/sub site/sub.old && ln -s ../secret site/sub"
        << false << ""
        << "site/sub.old/page.htm";
    QTest::newRow("a colleague's new version written")
        << "site/index.htm" << true << "printf colleague >site/index.htm" << false << changed << "";
    QTest::newRow("a colleague's new version written, page written in place")
        << "site/index.htm" << true << "in place: printf colleague >site/index.htm" << false
        << changed << "";
    QTest::newRow("a colleague's version of the same size, within the same second")
        << "site/index.htm" << true << "same second" << false << changed << "";
    QTest::newRow("a colleague's new version saved under the name")
        << "site/index.htm" << true
        << "printf colleague >site/saved && mv site/saved site/index.htm" << false << replaced
        << "";
    QTest::newRow("a FIFO swapped in")
        << "site/index.htm" << true << "mv site/index.htm site/index.old && mkfifo site/index.htm"
        << false << replaced << "";
    QTest::newRow("a device swapped in")
        << "site/index.htm" << true
        << "mv site/index.htm site/index.old && mknod site/index.htm c 1 3" << false << replaced
        << "";
}

// Another program of another user, or of this one, acts on the page's folder before «Применить»
// or between the read and the write. Every file but the page stays as that program left it, no
// file appears, and the page is written as asked or not at all.
void TestPageSave::withstandsOtherPrograms()
{
#ifndef Q_OS_UNIX
    QSKIP("the links, FIFOs and devices played here are Unix ones");
#else
    QFETCH(QString, applied);
    QFETCH(bool, afterRead);
    QFETCH(QString, attack);
    QFETCH(bool, asOther);
    QFETCH(QString, reason);
    QFETCH(QString, writtenAt);
    // A second name makes the page be written in place; the site may be the other user's own
    // folder, else it is one anybody may write into, like /tmp.
    const bool inPlace = attack.startsWith(u"in place: ");
    attack.remove(QStringLiteral("in place: "));
    const bool unprotected = attack.startsWith(u"unprotected: ");
    attack.remove(QStringLiteral("unprotected: "));
    const bool sticky = !attack.startsWith(u"his: ");
    const bool folderOfOther = attack.startsWith(u"his");
    attack.remove(QRegularExpression(QStringLiteral("^his(, sticky)?: ")));
    if ((asOther || attack.contains(u"mknod")) && !isRoot())
        QSKIP("another user's files and devices are made as root");
    const QString top = m_dir->path();
    reason.replace(u'@', top);
    const QString head = QStringLiteral("<HTML><HEAD></HEAD>\r\n");
    const QByteArray written = "<HTML><HEAD></HEAD>\r\n<body>old</body></html>";
    QVERIFY(QDir(top).mkpath(QStringLiteral("site/sub")));
    QVERIFY(QDir(top).mkpath(QStringLiteral("secret")));
    QVERIFY(writeBytes(top + QStringLiteral("/site/index.htm"), Old));
    QVERIFY(writeBytes(top + QStringLiteral("/site/other.htm"), "<html><body>other"));
    QVERIFY(writeBytes(top + QStringLiteral("/site/sub/page.htm"), Old));
    QVERIFY(writeBytes(top + QStringLiteral("/secret/shadow"), "private"));
    QVERIFY(writeBytes(top + QStringLiteral("/private"), "private"));
    QVERIFY(::chmod(QFile::encodeName(top + QStringLiteral("/private")).constData(), 0600) == 0);
    if (inPlace)
        QVERIFY(hardLink(top + QStringLiteral("/site/index.htm"),
                         top + QStringLiteral("/site/second.htm")));
    QVERIFY(::chmod(QFile::encodeName(top + QStringLiteral("/secret")).constData(), 0700) == 0);
    QVERIFY(::chmod(QFile::encodeName(top + QStringLiteral("/secret/shadow")).constData(), 0600) ==
            0);
    if (asOther) {
        const QString site = top + QStringLiteral("/site");
        if (folderOfOther)
            QVERIFY(giveTo(site, OtherUser, SharedGroup));
        QVERIFY(::chmod(QFile::encodeName(site).constData(), sticky ? 01777 : 0755) == 0);
    }

    QMap<QString, QByteArray> before;
    const auto act = [&] {
        if (attack == u"same second") {
            // Only the nanoseconds of its time tell it from what was read.
            const QByteArray name = QFile::encodeName(top + QStringLiteral("/site/index.htm"));
            struct stat st;
            QCOMPARE(::stat(name.constData(), &st), 0);
            QByteArray colleague = Old;
            colleague.replace("old</title>", "new</title>");
            QVERIFY(writeBytes(top + QStringLiteral("/site/index.htm"), colleague));
            const timespec times[2] = {st.st_atim,
                                       {st.st_mtim.tv_sec, (st.st_mtim.tv_nsec + 1) % 1000000000}};
            QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
        } else if (attack == u"exchange") {
            QCOMPARE(::renameat2(AT_FDCWD, QFile::encodeName(top + "/site/index.htm").constData(),
                                 AT_FDCWD, QFile::encodeName(top + "/site/other.htm").constData(),
                                 RENAME_EXCHANGE),
                     0);
        } else if (asOther) {
            QVERIFY(
                runAs(OtherUser, SharedGroup, QStringLiteral("cd '%1' && %2").arg(top, attack)));
        } else {
            QProcess shell;
            shell.setWorkingDirectory(top);
            shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), attack});
            QVERIFY(shell.waitForFinished() && shell.exitCode() == 0);
        }
        before = treeOf(top);
    };
    std::optional<UnprotectedHardLinks> unprotectedLinks;
    if (unprotected) {
        unprotectedLinks.emplace();
        QVERIFY(unprotectedLinks->isSet());
    }
    FaultyDisk rival;
    if (afterRead)
        rival.at(fs::Moment::WriteBegins, act);
    else
        act();

    QString outcome;
    try {
        applyHead(top + u'/' + applied, {}, head, PageEncoding());
    } catch (const WriteFailure& failure) {
        outcome = failure.reason();
    } catch (const Failure& failure) {
        outcome = QStringLiteral("error report");
    }
    unprotectedLinks.reset();

    QMap<QString, QByteArray> after = treeOf(top);
    QCOMPARE(outcome, reason);
    if (!writtenAt.isEmpty()) {
        // Written as asked, the same file as before to its users.
        const QByteArray old = before.take(writtenAt);
        const QByteArray now = after.take(writtenAt);
        QCOMPARE(now.chopped(written.size()), old.chopped(Old.size()));
        QVERIFY(now.endsWith(written));
    }
    QCOMPARE(after, before);
    QCOMPARE(backups(), QStringList());
#endif
}

void TestPageSave::writesOnlyTheFileMade_data()
{
    QTest::addColumn<QString>("colleague");
    QTest::addColumn<bool>("written");

    QTest::newRow("the file made, as made: written") << "" << true;
    QTest::newRow("her page moved to the name: kept")
        << "printf colleague >site/saved && mv site/saved site/new.htm" << false;
    QTest::newRow("her page saved into the file made: kept")
        << "printf colleague >site/new.htm" << false;
}

// A page made at «Создать» in a folder the site's group shares, where a colleague may save her
// own page at that name before «Применить».
void TestPageSave::writesOnlyTheFileMade()
{
#ifndef Q_OS_UNIX
    QSKIP("the colleague is another user of a Unix folder here");
#else
    QFETCH(QString, colleague);
    QFETCH(bool, written);
    if (!colleague.isEmpty() && !isRoot())
        QSKIP("the colleague is another user, played by root");
    const QString top = m_dir->path();
    const QString page = top + QStringLiteral("/site/new.htm");
    QVERIFY(QDir(top).mkpath(QStringLiteral("site")));
    QVERIFY(writeBytes(top + QStringLiteral("/site/index.htm"), Old));
    QVERIFY(!isRoot() || giveTo(top + QStringLiteral("/site"), 0, SharedGroup));
    QVERIFY(::chmod(QFile::encodeName(top + QStringLiteral("/site")).constData(), 0775) == 0);
    const MadeFile made = createEmptyFile(page);
    QVERIFY(::chmod(QFile::encodeName(page).constData(), 0666) == 0);
    if (!colleague.isEmpty())
        QVERIFY(runAs(OtherUser, SharedGroup, QStringLiteral("cd '%1' && %2").arg(top, colleague)));
    const QMap<QString, QByteArray> before = treeOf(top);
    const QString head = QStringLiteral("<HTML><HEAD></HEAD>\r\n");

    QString message;
    try {
        applyHead(page, made, head, PageEncoding());
    } catch (const Failure& failure) {
        message = failure.message();
    }

    QMap<QString, QByteArray> after = treeOf(top);
    if (written) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QVERIFY(after.take(QStringLiteral("site/new.htm")).endsWith(' ' + head.toLatin1()));
        after.insert(QStringLiteral("site/new.htm"), before.value(QStringLiteral("site/new.htm")));
    } else {
        QCOMPARE(message, QStringLiteral("Не удаётся записать файл \"%1\": на место созданного "
                                         "файла другая программа положила свою страницу; ничего "
                                         "не записано")
                              .arg(page));
        QVERIFY(before.value(QStringLiteral("site/new.htm")).endsWith(" colleague"));
    }
    QCOMPARE(after, before);
    QCOMPARE(backups(), QStringList());
#endif
}

// Two windows of the program never write one page at once, and the second says that the page is
// busy. A lock on the page itself, which anyone who may read it can hold, keeps no one out.
void TestPageSave::waitsForNoOtherWriter()
{
    const QString page = m_dir->filePath(QStringLiteral("page.htm"));
    QVERIFY(writeBytes(page, Old));
    {
        PageFile first(page);
        try {
            PageFile second(page);
            QFAIL("a page open for writing was opened again");
        } catch (const WriteFailure& failure) {
            QCOMPARE(writeFailureMessage(failure),
                     QStringLiteral("Файл \"%1\" занят: его сейчас записывает другое окно этой "
                                    "программы. Дождитесь конца записи и нажмите «Применить» "
                                    "ещё раз.")
                         .arg(QDir::toNativeSeparators(page)));
        }
        first.write(New);
    }
    QCOMPARE(bytesOf(page), New);
    // Let go once written: the next window writes it.
    saveFileSafely(page, Old);
    QCOMPARE(bytesOf(page), Old);

#ifdef Q_OS_UNIX
    // A reader's lock on the whole page, held for as long as he likes.
    const int reader = ::open(QFile::encodeName(page).constData(), O_RDONLY);
    QVERIFY(reader >= 0);
    const auto close = qScopeGuard([reader] { ::close(reader); });
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    QCOMPARE(::fcntl(reader, F_OFD_SETLK, &lock), 0);
    saveFileSafely(page, New);
    QCOMPARE(bytesOf(page), New);
#endif
}

#ifdef Q_OS_WIN
void TestPageSave::withstandsOtherProgramsOnWindows_data()
{
    QTest::addColumn<QString>("attack");
    QTest::addColumn<QString>("reason");

    const QString replaced =
        QStringLiteral("Другая программа заменила файл, пока он записывался: ничего не записано. "
                       "Нажмите «Применить» ещё раз, чтобы записать новый файл.");
    QTest::newRow("the page renamed, another file put at its name") << "renamed" << replaced;
    QTest::newRow("the name exchanged with another file") << "exchanged" << replaced;
    QTest::newRow("a colleague kept from writing meanwhile") << "kept out"
                                                             << "";
    QTest::newRow("the page made UTF-8 since «Готово» found windows-1251")
        << "encoding"
        << QStringLiteral("Кодировка страницы изменилась после «Готово»: теперь это utf-8, а не "
                          "windows-1251. Ничего не записано. Нажмите «Назад» и «Готово» ещё раз, "
                          "чтобы заголовок был составлен для новой кодировки.");
}

// The rows of withstandsOtherPrograms that Windows (and Wine) can play: between the read and the
// write, or before «Применить» for the encoding.
void TestPageSave::withstandsOtherProgramsOnWindows()
{
    QFETCH(QString, attack);
    QFETCH(QString, reason);
    const QString top = m_dir->path();
    const QString page = top + QStringLiteral("/index.htm");
    const QString other = top + QStringLiteral("/other.htm");
    QVERIFY(writeBytes(page, Old));
    QVERIFY(writeBytes(other, "<html><body>other"));
    const auto move = [](const QString& from, const QString& to) {
        return ::MoveFileExW(qUtf16Printable(QDir::toNativeSeparators(from)),
                             qUtf16Printable(QDir::toNativeSeparators(to)), 0);
    };
    QMap<QString, QByteArray> before;
    const auto act = [&] {
        if (attack == u"renamed") {
            QVERIFY(move(page, top + QStringLiteral("/index.old")));
            QVERIFY(writeBytes(page, "colleague"));
        } else if (attack == u"exchanged") {
            QVERIFY(move(page, top + QStringLiteral("/swap")));
            QVERIFY(move(other, page));
            QVERIFY(move(top + QStringLiteral("/swap"), other));
        } else if (attack == u"kept out") {
            const HANDLE writer =
                ::CreateFileW(qUtf16Printable(QDir::toNativeSeparators(page)), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            QCOMPARE(writer, INVALID_HANDLE_VALUE);
            QCOMPARE(::GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        } else {
            QVERIFY(writeBytes(page, "<body>\xD0\xAF"));
        }
        before = treeOf(top);
    };
    FaultyDisk rival;
    if (attack == u"encoding")
        act();
    else
        rival.at(fs::Moment::WriteBegins, act);

    QString outcome;
    try {
        applyHead(page, {}, QStringLiteral("<HTML><HEAD></HEAD>\r\n"), PageEncoding());
    } catch (const WriteFailure& failure) {
        outcome = failure.reason();
    }

    QMap<QString, QByteArray> after = treeOf(top);
    QCOMPARE(outcome, reason);
    if (reason.isEmpty()) {
        QCOMPARE(bytesOf(page), QByteArray("<HTML><HEAD></HEAD>\r\n<body>old</body></html>"));
        after.remove(QStringLiteral("index.htm"));
        before.remove(QStringLiteral("index.htm"));
    }
    QCOMPARE(after, before);
    QCOMPARE(backups(), QStringList());
}
#endif

QTEST_GUILESS_MAIN(TestPageSave)
#include "tst_pagesave.moc"
