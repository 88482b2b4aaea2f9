#include "core/headblock.h"

#include "core/buildsettings.h"
#include "core/text.h"

namespace velmarin {

QString headBlock(const WizardValues& v, const PageEncoding& encoding, const OldHead& old)
{
    QString block;
    const auto add = [&block](const QString& line) {
        block += line;
        block += LineBreak;
    };
    const auto meta = [&add](const char* kind, const char* name, const QString& content) {
        add(QStringLiteral("<META %1=\"%2\" CONTENT=\"")
                .arg(QLatin1String(kind), QLatin1String(name)) +
            content + QStringLiteral("\">"));
    };
    // A "<" could start the body tag the next run on the page cuts at, and a quote would end
    // the attribute early; entities the author typed stay as they are.
    const auto text = [](QString value) { return value.replace(u'<', QStringLiteral("&lt;")); };
    const auto typed = [&text](const QString& value) {
        return text(value).replace(u'"', QStringLiteral("&quot;"));
    };

    const auto tag = [](const char* name, const QString& attributes) {
        return QStringLiteral("<%1%2>").arg(QLatin1String(name),
                                            attributes.isEmpty() ? QString() : u' ' + attributes);
    };

    for (const QString& part : old.prolog)
        add(part);
    add(tag("HTML", old.htmlAttributes));
    add(tag("HEAD", old.headAttributes));
    if (v.RefreshDelay != None)
        meta("HTTP-EQUIV", "Refresh", v.RefreshDelay);
    if (!v.KeywordsText.isEmpty())
        meta("NAME", "Keywords", typed(v.KeywordsText));
    if (!v.AuthorName.isEmpty())
        meta("NAME", "Author", typed(v.AuthorName));
    if (!v.ReplyToAddress.isEmpty())
        meta("NAME", "Reply-To", typed(v.ReplyToAddress));
    add(QStringLiteral("<META NAME=\"Generator\" CONTENT=\"%1\">")
            .arg(QString::fromUtf8(settings::Title)));
    if (!v.DescriptionText.isEmpty())
        meta("NAME", "Description", typed(v.DescriptionText));
    meta("NAME", "Robots", v.RobotsIndex + QStringLiteral(", ") + v.RobotsFollow);
    if (v.PragmaValue != None)
        add(QStringLiteral("<META HTTP-EQUIV=\"Pragma\" CONTENT=\"No-Cache\">"));
    add(QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=%1\">")
            .arg(encoding.label()));
    if (!v.TitleText.isEmpty())
        add(QStringLiteral("<TITLE>") + text(v.TitleText) + QStringLiteral("</TITLE>"));
    for (const QString& part : old.parts)
        add(part);
    add(QStringLiteral("</HEAD>"));
    // Up to the body tag, as a break in it could fall inside a script's string.
    block += old.rest;
    return crlfText(block);
}

} // namespace velmarin
