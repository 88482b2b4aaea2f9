#pragma once

#include "core/oldhead.h"
#include "core/pageencoding.h"
#include "core/wizardvalues.h"

#include <QString>

namespace velmarin {

// The HTML start tag and the HEAD element for these values, a tag a line in their fixed order,
// each line ending in CR LF (the breaks of what the old head keeps made CR LF too); a value holding
// line breaks spreads over several lines. The Content-Type line names the encoding by its label. In
// every typed value "<" is written as
// "&lt;", and in a CONTENT value a double quote as "&quot;". What the page's old head keeps
// stands around the block's own lines: its prolog before them, its html and head tags'
// attributes on the block's, its other parts after the title, its rest after the HEAD element.
QString headBlock(const WizardValues& values, const PageEncoding& encoding = {},
                  const OldHead& old = {});

} // namespace velmarin
