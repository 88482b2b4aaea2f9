// How fast and how lean Velmarin is, each figure beside the floor that bounds it, measured in
// the same run. Run it from the build folder, where it writes its pages: bench/velmarin_bench
#include "Unit1.h"
#include "core/apply.h"
#include "core/codepage.h"
#include "core/headblock.h"
#include "core/pageencoding.h"
#include "core/pagefile.h"
#include "testfiles.h"
#include "toolkit/application.h"
#include "toolkit/pageview.h"
#include "wizarddriver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace controls;
using namespace velmarin;

namespace {

constexpr qint64 MB = 1024 * 1024;
// One frame at 60 Hz, in seconds.
constexpr double Frame = 1.0 / 60;

// The fastest of several runs, in seconds.
double fastest(int runs, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

void report(const char* what, double ours, double floor, const char* unit, double target)
{
    const double ratio = ours / floor;
    std::printf("%-44s ours %10.3f %-3s floor %10.3f %-3s ratio %5.2f  target <= %.1f  %s\n", what,
                ours, unit, floor, unit, ratio, target, ratio <= target ? "met" : "MISSED");
    std::fflush(stdout);
}

// A time beside the safe-write floor, in seconds: from 10 MB on it may take half as long again;
// below, one frame more, since a fixed cost of a few milliseconds is below what a person sees.
void reportWrite(const char* what, qint64 size, double ours, double floor)
{
    const bool big = size >= 10 * MB;
    const bool met = big ? ours <= 1.5 * floor : ours <= floor + Frame;
    std::printf("%-44s ours %10.3f ms  floor %10.3f ms  ratio %5.2f  target %s  %s\n", what,
                ours * 1000, floor * 1000, ours / floor,
                big ? "<= 1.5 x floor" : "<= floor + 16.7 ms", met ? "met" : "MISSED");
    std::fflush(stdout);
}

void reportGap(double gap)
{
    std::printf("%-44s %10.1f ms the longest the window did not answer (target <= 100 ms)  %s\n",
                "  event loop", gap * 1000, gap <= 0.1 ? "met" : "MISSED");
    std::fflush(stdout);
}

// The head a page has before "Применить": longer than the one written (a doctype, a META tag,
// a style and a script), or shorter (a title alone), which is the usual case.
enum class HeadSize { Longer, Shorter };

QByteArray oldHead(HeadSize kind)
{
    if (kind == HeadSize::Shorter)
        return encodeAnsi(
            QStringLiteral("<html><head><title>Старая страница</title></head>\r\n<body>\r\n"));
    return encodeAnsi(QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\r\n"
        "<title>Старая страница</title>\r\n<style>body { font-family: Arial; }</style>\r\n"
        "<script>function hello() { return 1; }</script>\r\n</head>\r\n<body "
        "bgcolor=\"white\">\r\n"));
}

const char* headChange(HeadSize kind)
{
    return kind == HeadSize::Shorter ? "head grows" : "head shrinks";
}

// A page as an author's editor would leave it: a head of its own, then a long Russian body.
void makePage(const QString& path, qint64 size, HeadSize head = HeadSize::Longer)
{
    QByteArray page = oldHead(head);
    const QByteArray paragraph = encodeAnsi(QStringLiteral(
        "<p>Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая электрификация "
        "южных губерний даст мощный толчок подъёму сельского хозяйства.</p>\r\n"));
    page.reserve(size);
    while (page.size() + paragraph.size() < size - 16)
        page += paragraph;
    page += "</body></html>\r\n";
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(page);
}

QString headText()
{
    WizardValues v;
    v.RobotsIndex = QStringLiteral("index");
    v.RobotsFollow = QStringLiteral("follow");
    v.RefreshDelay = None;
    v.PragmaValue = None;
    v.TitleText = QStringLiteral("Новая страница");
    return headBlock(v);
}

// The floor of applying: read the page, write its bytes to a new file with one write, sync.
void copyPage(const QString& from, const QString& to)
{
    QFile in(from);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::perror("write");
    ::fdatasync(fd);
    ::close(fd);
}

void applyPage(const QString& head, const QString& path)
{
    applyHead(path, {}, head, PageEncoding());
}

// The page as it was before it was written.
void restorePage(const QString& original, const QString& page)
{
    QFile::remove(page);
    QFile::copy(original, page);
    // On disk, so that writing it back does not weigh on what is timed next.
    const int fd = ::open(QFile::encodeName(page).constData(), O_RDONLY);
    ::fdatasync(fd);
    ::close(fd);
}

qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The peak of resident memory the work adds, in bytes.
qint64 peakAdded(const std::function<void()>& work)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    clear.open(QIODevice::WriteOnly);
    clear.write("5"); // resets the peak
    clear.close();
    const qint64 before = statusKb("VmRSS:");
    work();
    return (statusKb("VmHWM:") - before) * 1024;
}

// Brings the window to page 11 for the page, its head block afresh in the preview.
void readyToApply(TForm1& form, const QString& page)
{
    if (!control(form, AgainButton)->isHidden())
        control<QPushButton>(form, AgainButton)->click();
    control<QLineEdit>(form, PathField)->setText(page);
    forwardTo(form, 11);
}

// Presses the button ("Готово" or "Применить") and returns once its outcome has been drawn in
// the control. The longest time the event loop did not answer meanwhile, as a timer ticking
// every 10 ms saw it, goes to gap.
void pressAndShow(TForm1& form, const char* button, const char* shown, double* gap)
{
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e9);
        sinceTick.start();
    });
    ticker.start(10);
    sinceTick.start();
    control<QPushButton>(form, button)->click();
    // The busy cursor stays until the outcome is shown.
    while (QApplication::overrideCursor())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    control(form, shown)->repaint();
    longest = std::max(longest, sinceTick.nsecsElapsed() / 1e9);
    if (gap)
        *gap = longest;
}

void applyAndShow(TForm1& form, double* gap = nullptr)
{
    pressAndShow(form, ApplyButton, WrittenPageView, gap);
}

void previewAndShow(TForm1& form, double* gap = nullptr)
{
    pressAndShow(form, ReadyButton, PreviewField, gap);
}

// Pages that declare no encoding, which their text tells: Russian in UTF-8 or in KOI8-R to the
// end, or ASCII with one Russian letter in UTF-8 at the very end.
enum class Undeclared { Utf8, Koi8r, Utf8AtTheEnd };

const char* undeclaredName(Undeclared kind)
{
    switch (kind) {
    case Undeclared::Utf8:
        return "UTF-8";
    case Undeclared::Koi8r:
        return "KOI8-R";
    case Undeclared::Utf8AtTheEnd:
        return "UTF-8 at the end";
    }
    return "";
}

void makeUndeclaredPage(const QString& path, qint64 size, Undeclared kind)
{
    const QString russian =
        QStringLiteral("<p>Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая "
                       "электрификация южных губерний даст мощный толчок подъёму сельского "
                       "хозяйства.</p>\r\n");
    const QByteArray paragraph = kind == Undeclared::Utf8 ? russian.toUtf8()
                                 : kind == Undeclared::Koi8r
                                     ? encodeText(russian, *PageEncoding::fromLabel("koi8-r"))
                                     : QByteArray("<p>The quick brown fox jumps over the lazy "
                                                  "dog, and the dog sleeps on.</p>\r\n");
    QByteArray page = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Old page</title>\r\n"
                      "</head>\r\n<body>\r\n";
    page.reserve(size);
    while (page.size() + paragraph.size() < size - 32)
        page += paragraph;
    if (kind == Undeclared::Utf8AtTheEnd)
        page += "<p>\xD0\xAF</p>\r\n";
    page += "</body></html>\r\n";
    writeBytes(path, page);
}

// The floor of telling a page's encoding: the bytes it looks at read once, a megabyte at a
// time, into one buffer.
void readPage(const QString& path, qint64 bytes = std::numeric_limits<qint64>::max())
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    static char buffer[1 << 20];
    for (qint64 read = 0; read < bytes;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        read += n;
    }
    ::close(fd);
}

// How much of the page "Готово" reads: the megabytes until the encoding is told.
qint64 lookedAt(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray piece(1 << 20, Qt::Uninitialized);
    EncodingSniffer sniffer;
    qint64 read = 0;
    while (!sniffer.decided()) {
        const qint64 n = file.read(piece.data(), piece.size());
        if (n <= 0)
            break;
        read += n;
        sniffer.feed(QByteArrayView(piece.constData(), n));
    }
    return read;
}

// Brings the window to page 9 for the page, where "Готово" builds the preview.
void readyForDone(TForm1& form, const QString& page)
{
    readyToApply(form, page);
    control<QPushButton>(form, ReportBackButton)->click();
    forwardTo(form, 9);
}

// Run as a child, as below: the peak of resident memory that "Готово" adds, in bytes.
int peakOfDone(const QString& page)
{
    TForm1 form;
    form.show();
    readyForDone(form, page);
    QApplication::processEvents();
    std::printf("%lld\n", static_cast<long long>(peakAdded([&] { previewAndShow(form); })));
    return 0;
}

// Run as a child, so that nothing the benchmark did before counts: the peak of resident
// memory that applying adds, from the click to the written page shown, in bytes.
int peakOfApplying(const QString& page)
{
    TForm1 form;
    form.show();
    readyToApply(form, page);
    QApplication::processEvents();
    std::printf("%lld\n", static_cast<long long>(peakAdded([&] { applyAndShow(form); })));
    return 0;
}

// Run as a child: pages written one after another in the window, each followed by "Ещё";
// prints the resident memory after the first and after the last, in bytes.
int memoryPageAfterPage(const QStringList& pages)
{
    TForm1 form;
    form.show();
    qint64 first = 0;
    for (const QString& page : pages) {
        readyToApply(form, page);
        applyAndShow(form);
        control<QPushButton>(form, AgainButton)->click();
        QApplication::processEvents();
        if (!first)
            first = statusKb("VmRSS:");
    }
    std::printf("%lld %lld\n", first * 1024, statusKb("VmRSS:") * 1024);
    return 0;
}

// Median seconds from starting each program to its window first painted (each program prints
// that moment), taking turns so that the machine's moods fall on all of them alike.
std::vector<double> startups(const QStringList& programs, const QString& platform)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    using Clock = std::chrono::steady_clock;
    std::vector<std::vector<double>> times(programs.size());
    for (int run = 0; run < 21; ++run) {
        for (int i = 0; i < programs.size(); ++i) {
            QProcess process;
            process.setProcessEnvironment(environment);
            const auto start = Clock::now();
            process.start(programs[i], {});
            if (!process.waitForFinished(30000) || process.exitCode() != 0)
                qFatal("%s did not start", qPrintable(programs[i]));
            const Clock::time_point shown{
                std::chrono::nanoseconds(process.readAllStandardOutput().trimmed().toLongLong())};
            times[i].push_back(std::chrono::duration<double>(shown - start).count());
        }
    }
    std::vector<double> medians;
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        medians.push_back(t[t.size() / 2]);
    }
    return medians;
}

// A child run with these arguments; what it printed.
QByteArray childOutput(const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(300000) || child.exitCode() != 0)
        qFatal("%s did not end well", qPrintable(arguments.join(u' ')));
    return child.readAllStandardOutput().trimmed();
}

} // namespace

int main(int argc, char* argv[])
{
    // Start-up is timed where the program would show: on X11 when there is a display.
    QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.isEmpty()) {
        platform = qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen")
                                                          : QStringLiteral("xcb");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    setupApplication(app, QStringLiteral("Velmarin 1.0"));
    if (argc == 3 && qstrcmp(argv[1], "--peak") == 0)
        return peakOfApplying(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--done-peak") == 0)
        return peakOfDone(QString::fromLocal8Bit(argv[2]));
    if (argc > 2 && qstrcmp(argv[1], "--pages") == 0)
        return memoryPageAfterPage(QCoreApplication::arguments().mid(2));
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/velmarin-bench-XXXXXX"));
    const QString head = headText();
    std::printf("Velmarin benchmarks, %d cores; the head written is %lld bytes, the old heads "
                "%lld (head shrinks) and %lld (head grows)\n\n",
                QThread::idealThreadCount(), static_cast<long long>(encodeAnsi(head).size()),
                static_cast<long long>(oldHead(HeadSize::Longer).size()),
                static_cast<long long>(oldHead(HeadSize::Shorter).size()));

    // Each page is written from its original every time, so that its old head is the one made.
    const std::vector<HeadSize> kinds{HeadSize::Shorter, HeadSize::Longer};
    const std::vector<qint64> sizes{1 * MB, 10 * MB, 100 * MB, 500 * MB};
    const auto pageFor = [&](HeadSize kind, qint64 size) {
        return dir.filePath(QStringLiteral("page-%1-%2.htm")
                                .arg(kind == HeadSize::Shorter ? "grows" : "shrinks")
                                .arg(size / MB));
    };
    const auto original = [](const QString& page) { return page + QStringLiteral(".old"); };
    const auto label = [](const char* what, qint64 size, HeadSize kind) {
        return QByteArray(what) + QByteArray::number(size / MB) + " MB, " + headChange(kind);
    };
    for (const HeadSize kind : kinds)
        for (const qint64 size : sizes)
            makePage(original(pageFor(kind, size)), size, kind);

    for (const HeadSize kind : kinds) {
        for (const qint64 size : {1 * MB, 10 * MB, 100 * MB}) {
            const QString page = pageFor(kind, size);
            const QString copy = page + QStringLiteral(".copy");
            const int runs = size >= 100 * MB ? 3 : 10;
            double floor = 1e30, ours = 1e30;
            for (int run = 0; run < runs; ++run) {
                restorePage(original(page), page);
                floor = std::min(floor, fastest(1, [&] { copyPage(page, copy); }));
                ours = std::min(ours, fastest(1, [&] { applyPage(head, page); }));
            }
            QFile::remove(copy);
            reportWrite(label("apply to a page of ", size, kind).constData(), size, ours, floor);
        }
    }

    {
        // Saved with bare CRs, as old Mac editors did: every break of it gets paired.
        const QString page = dir.filePath(QStringLiteral("page-cr.htm"));
        makePage(page, 10 * MB);
        QByteArray bare = readFileBytes(page);
        bare.replace("\r\n", "\r");
        const QString copy = page + QStringLiteral(".copy");
        double floor = 1e30, ours = 1e30;
        for (int run = 0; run < 10; ++run) {
            writeBytes(page, bare);
            floor = std::min(floor, fastest(1, [&] { copyPage(page, copy); }));
            ours = std::min(ours, fastest(1, [&] { applyPage(head, page); }));
        }
        QFile::remove(copy);
        reportWrite("apply to a 10 MB page of bare CRs", 10 * MB, ours, floor);
    }

    for (const HeadSize kind : kinds) {
        const QString page = pageFor(kind, 100 * MB);
        restorePage(original(page), page);
        const double size = double(QFileInfo(page).size());
        const double work = double(peakAdded([&] { applyPage(head, page); }));
        report(label("peak memory, file work, ", 100 * MB, kind).constData(), work / MB, size / MB,
               "MB", 1.3);
    }

    {
        TForm1 form;
        form.show();
        for (const HeadSize kind : kinds) {
            for (const qint64 size : sizes) {
                const QString page = pageFor(kind, size);
                const QString copy = page + QStringLiteral(".copy");
                const int runs = size >= 100 * MB ? 3 : 10;
                double floor = 1e30, ours = 1e30, gap = 0;
                // Taking turns, so that the machine's moods fall on both alike.
                for (int run = 0; run < runs + 1; ++run) {
                    restorePage(original(page), page);
                    floor = std::min(floor, fastest(1, [&] { copyPage(page, copy); }));
                    readyToApply(form, page);
                    double runGap = 0;
                    const double time = fastest(1, [&] { applyAndShow(form, &runGap); });
                    if (run == 0)
                        continue; // a first run, to warm up
                    ours = std::min(ours, time);
                    gap = std::max(gap, runGap);
                }
                QFile::remove(copy);
                reportWrite(label("click to page shown, ", size, kind).constData(), size, ours,
                            floor);
                reportGap(gap);
            }
        }

        // The last 500 MB page is shown now.
        auto* view = control<PageView>(form, WrittenPageView);
        double toEnd = 0, back = 0;
        for (int run = 0; run < 5; ++run) {
            toEnd = std::max(toEnd, fastest(1, [&] {
                                 QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
                                 view->repaint();
                             }));
            back = std::max(back, fastest(1, [&] {
                                QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
                                view->repaint();
                            }));
        }
        std::printf("%-44s %10.3f ms to the end, %.3f ms back, the slowest of 5 (target < 50 ms)"
                    "  %s\n",
                    "scrolling the shown 500 MB page", toEnd * 1000, back * 1000,
                    std::max(toEnd, back) < 0.05 ? "met" : "MISSED");
        control<QPushButton>(form, AgainButton)->click();
    }

    for (const HeadSize kind : kinds) {
        for (const qint64 size : sizes) {
            const QString page = pageFor(kind, size);
            restorePage(original(page), page);
            const double peak = childOutput({QStringLiteral("--peak"), page}).toDouble();
            report(label("peak memory applying ", size, kind).constData(), peak / MB,
                   double(QFileInfo(page).size()) / MB, "MB", 1.3);
        }
    }

    {
        // Page after page, as a web author works: each written, "Ещё", the next.
        QStringList pages;
        for (int i = 0; i < 10; ++i) {
            pages.append(dir.filePath(QStringLiteral("next-%1.htm").arg(i)));
            makePage(pages.last(), 5 * MB, HeadSize::Shorter);
        }
        const QList<QByteArray> rss =
            childOutput(QStringList{QStringLiteral("--pages")} + pages).split(' ');
        const double first = rss.value(0).toDouble() / MB;
        const double last = rss.value(1).toDouble() / MB;
        std::printf("%-44s %8.1f MB after the first, %.1f MB after the last (target: within 3 MB)"
                    "  %s\n",
                    "ten 5 MB pages, one after another", first, last,
                    last <= first + 3 ? "met" : "MISSED");
        for (const QString& page : pages)
            QFile::remove(page);
    }

    {
        // "Готово" tells the chosen page's encoding: from its declaration (the pages above), or
        // from a sample of its text, on a worker while page 10 shows.
        TForm1 form;
        form.show();
        for (const qint64 size : {100 * MB, 500 * MB}) {
            const QString declared = pageFor(HeadSize::Longer, size);
            const auto time = [&](const QString& page, double* gap) {
                double ours = 1e30;
                for (int run = 0; run < 5; ++run) {
                    readyForDone(form, page);
                    double runGap = 0;
                    ours = std::min(ours, fastest(1, [&] { previewAndShow(form, &runGap); }));
                    *gap = std::max(*gap, runGap);
                }
                return ours;
            };
            double gap = 0;
            const double read = fastest(5, [&] { readPage(declared); });
            report(("preview of a " + QByteArray::number(size / MB) + " MB page, declared")
                       .constData(),
                   time(declared, &gap) * 1000, read * 1000, "ms", 1.5);
            reportGap(gap);
            for (const Undeclared kind :
                 {Undeclared::Utf8, Undeclared::Koi8r, Undeclared::Utf8AtTheEnd}) {
                const QString bare =
                    dir.filePath(QStringLiteral("undeclared-%1.htm").arg(size / MB));
                makeUndeclaredPage(bare, size, kind);
                const qint64 looked = lookedAt(bare);
                gap = 0;
                const double ours = time(bare, &gap);
                const double floor = fastest(5, [&] { readPage(bare, looked); });
                reportWrite(("preview of a " + QByteArray::number(size / MB) + " MB page, " +
                             undeclaredName(kind))
                                .constData(),
                            looked, ours, floor);
                std::printf("%-44s %10.3f MB looked at\n", "  the floor", double(looked) / MB);
                reportGap(gap);
                const double peak = childOutput({QStringLiteral("--done-peak"), bare}).toDouble();
                std::printf("%-44s ours %10.3f MB  the page %10.3f MB\n", "  peak memory",
                            peak / MB, double(QFileInfo(bare).size()) / MB);
                QFile::remove(bare);
            }
        }
        control<QPushButton>(form, ReportBackButton)->click();
    }

    {
        const QString bin = QCoreApplication::applicationDirPath();
        const std::vector<double> t =
            startups({bin + QStringLiteral("/startup_wizard"),
                      bin + QStringLiteral("/startup_bare"), bin + QStringLiteral("/startup_text")},
                     platform);
        const double ours = t[0], floor = t[1], text = t[2];
        const QByteArray what = "start-up to the window shown, " +
                                (platform == u"xcb" ? QByteArray("X11") : platform.toUtf8());
        report(what.constData(), ours * 1000, floor * 1000, "ms", 1.3);
        report("  the same, against a window with text", ours * 1000, text * 1000, "ms", 1.3);
    }

    {
        WizardValues v;
        v.RobotsIndex = QStringLiteral("index");
        v.RobotsFollow = QStringLiteral("follow");
        v.RefreshDelay = QStringLiteral("30");
        v.PragmaValue = QStringLiteral("no-cache");
        v.TitleText = v.DescriptionText = v.KeywordsText = v.AuthorName = v.ReplyToAddress =
            QString(60, u'ж');
        const int n = 100000;
        const double block = fastest(3, [&] {
            for (int i = 0; i < n; ++i)
                (void)headBlock(v);
        });
        std::printf("%-44s %10.2f us a block of thirteen lines\n", "head block", block / n * 1e6);

        TForm1 form;
        auto* memo = control<QPlainTextEdit>(form, DescriptionField);
        memo->setPlainText(QString(140, u'ж'));
        const int keys = 20000;
        // The counter alone, as each change of the text runs it.
        const double key = fastest(3, [&] {
            for (int i = 0; i < keys; ++i)
                emit memo->textChanged();
        });
        std::printf("%-44s %10.2f us a keystroke at 140 characters\n", "description counter",
                    key / keys * 1e6);
    }
    return 0;
}
