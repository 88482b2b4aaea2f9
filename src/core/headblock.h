#pragma once

#include "wizardvalues.h"

#include <QStringList>

namespace velmarin {

// The lines of the HTML start tag and the HEAD element for these values, in their fixed order;
// a value holding line breaks spreads over several lines.
QStringList headBlockLines(const WizardValues& values);

} // namespace velmarin
