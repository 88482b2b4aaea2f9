#pragma once

#include <QMetaType>
#include <QString>

namespace velmarin {

// The marker for "not set" in FileName, RefreshDelay and PragmaValue; compared exactly.
inline const QString None = QStringLiteral("none");

// What the wizard collects, page by page. Texts hold line breaks as CR LF.
struct WizardValues
{
    QString FileName;
    int IsNewFile = 0;
    QString TitleText;
    QString DescriptionText;
    QString KeywordsText;
    QString RobotsIndex;
    QString RobotsFollow;
    QString AuthorName;
    QString ReplyToAddress;
    QString RefreshDelay;
    QString PragmaValue;
};

} // namespace velmarin

Q_DECLARE_METATYPE(velmarin::WizardValues)
