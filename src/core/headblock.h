#pragma once

#include "core/pageencoding.h"
#include "core/wizardvalues.h"

#include <QStringList>

namespace velmarin {

// The lines of the HTML start tag and the HEAD element for these values, in their fixed order;
// a value holding line breaks spreads over several lines. The Content-Type line names the
// encoding by its label. In every typed value "<" is written as "&lt;", and in a CONTENT value
// a double quote as "&quot;".
QStringList headBlockLines(const WizardValues& values, const PageEncoding& encoding = {});

} // namespace velmarin
