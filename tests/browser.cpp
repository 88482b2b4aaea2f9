#include "browser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

namespace {

// Run once the page has loaded, its own scripts included; base64 keeps the JSON clear of the
// DOM serialiser's escaping.
constexpr char Probe[] = R"(
<script>addEventListener("load", function () {
  var metas = [];
  for (var m of document.querySelectorAll("meta"))
    metas.push([m.name || m.httpEquiv || m.getAttribute("property") ||
                (m.hasAttribute("charset") ? "charset" : ""),
                m.hasAttribute("charset") ? m.getAttribute("charset") : m.content]);
  var seen = {title: document.title, characterSet: document.characterSet,
              compatMode: document.compatMode, lang: document.documentElement.lang,
              bodyText: document.body ? document.body.innerText : "", metas: metas};
  document.documentElement.setAttribute("data-velmarin-probe",
      btoa(unescape(encodeURIComponent(JSON.stringify(seen)))));
});</script>
)";

// Chromium's output, or why there is none.
QByteArray runBrowser(const QString& browser, const QStringList& arguments, QString* failure)
{
    QTemporaryDir profile;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    // As root it runs only without its sandbox; a profile of its own keeps runs apart.
    process.start(browser,
                  QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                              QStringLiteral("--disable-gpu"), QStringLiteral("--hide-scrollbars"),
                              QStringLiteral("--user-data-dir=") + profile.path()} +
                      arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        *failure = QStringLiteral("Chromium did not finish within 60 s");
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        *failure = QStringLiteral("Chromium failed with status %1").arg(process.exitCode());
    return process.readAllStandardOutput();
}

} // namespace

BrowserView viewInBrowser(const QString& page)
{
    BrowserView view;
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty()) {
        view.unavailable = QStringLiteral("Chromium is not installed (Debian's chromium package)");
        return view;
    }
    QFile original(page);
    QTemporaryFile copy(QFileInfo(page).absolutePath() + QStringLiteral("/probe-XXXXXX.html"));
    if (!original.open(QIODevice::ReadOnly) || !copy.open()) {
        view.unavailable = QStringLiteral("cannot copy %1 for the browser").arg(page);
        return view;
    }
    copy.write(original.readAll());
    copy.write(Probe);
    copy.close();

    const QString dom = QString::fromUtf8(runBrowser(
        browser, {QStringLiteral("--dump-dom"), QUrl::fromLocalFile(copy.fileName()).toString()},
        &view.unavailable));
    if (!view.unavailable.isEmpty())
        return view;
    const QRegularExpressionMatch probe =
        QRegularExpression(QStringLiteral("data-velmarin-probe=\"([A-Za-z0-9+/=]*)\"")).match(dom);
    if (!probe.hasMatch()) {
        view.unavailable = QStringLiteral("the page's probe did not run in Chromium");
        return view;
    }
    const QJsonObject seen =
        QJsonDocument::fromJson(QByteArray::fromBase64(probe.captured(1).toLatin1())).object();
    view.title = seen[u"title"].toString();
    view.characterSet = seen[u"characterSet"].toString();
    view.compatMode = seen[u"compatMode"].toString();
    view.lang = seen[u"lang"].toString();
    view.bodyText = seen[u"bodyText"].toString();
    for (const QJsonValue& meta : seen[u"metas"].toArray())
        view.metas.append({meta[0].toString(), meta[1].toString()});

    QTemporaryDir shots;
    const QString shot = shots.filePath(QStringLiteral("page.png"));
    runBrowser(browser,
               {QStringLiteral("--window-size=800,600"), QStringLiteral("--screenshot=") + shot,
                QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()).toString()},
               &view.unavailable);
    QFile png(shot);
    if (view.unavailable.isEmpty() && png.open(QIODevice::ReadOnly))
        view.screenshot = png.readAll();
    else if (view.unavailable.isEmpty())
        view.unavailable = QStringLiteral("Chromium made no screenshot of %1").arg(page);
    return view;
}
