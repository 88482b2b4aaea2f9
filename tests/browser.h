#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// What headless Chromium makes of a page file, for a browser's verdict on what was written.
struct BrowserView
{
    // Why no browser looked at the page; empty when one did.
    QString unavailable;
    QString title;
    QString characterSet; // as document.characterSet names it: "UTF-8", "KOI8-R", "windows-1251"
    QString compatMode;   // "CSS1Compat", or "BackCompat" in quirks mode
    QString lang;         // of the html element
    QString bodyText;     // document.body.innerText, after the page's own scripts ran
    // Each META's name (its http-equiv, property, or "charset" where it has no name) and content.
    QList<QPair<QString, QString>> metas;
    QByteArray screenshot; // PNG, 800 × 600
};

// Loads the page in headless Chromium and reads what it shows. The page itself is not
// changed: the values are read from a copy beside it (so that its relative links still
// resolve), with a script after its last byte.
BrowserView viewInBrowser(const QString& page);
