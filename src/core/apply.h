#pragma once

#include "core/oldhead.h"
#include "core/pageencoding.h"
#include "core/pagefile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace velmarin {

class WriteFailure;

// What "Применить" wrote: the page's bytes as now on disk and the encoding its head uses.
struct AppliedPage
{
    QByteArray bytes;
    PageEncoding encoding;
    // Why the page, though written, may not outlast a power cut; empty where it will.
    QString caution;
};

// What "Готово" reads of the page chosen on page 1 for its head block.
struct PageHead
{
    // The encoding the block names, as EncodingSniffer tells it; windows-1251 for a new page
    // and for one that cannot be read.
    PageEncoding encoding;
    // Its old head, read in that encoding: of a new page, of one that cannot be read and of one
    // without a body tag nothing, since that page stays whole after the block.
    OldHead old;
};

// Reads no further into the page than its encoding needs, and LongestOldHead for the old head.
// Throws Failure for a UTF-16 or UTF-32 page, whose head cannot be replaced. Stops reading,
// with windows-1251 and nothing of the old head, as soon as `cancelled` says so.
PageHead pageHead(const QString& path, bool isNewFile, const std::function<bool()>& cancelled = {});

// Writes the head text into the page in the encoding its Content-Type line names: alone into a new
// page, the file made there, which must still be that file, empty (else nothing is written).
// previewEncoding is the one pageHead() gave when the head was made: where the page no longer
// has it and the head still names it, nothing is written. Needs no window: safe to call from any
// thread. Throws Failure for the error report, among them for an encoding the head cannot be
// written in, which leaves the page as it was, or WriteFailure when an existing page cannot be
// written.
AppliedPage applyHead(const QString& path, const std::optional<MadeFile>& newFile,
                      const QString& headText, const PageEncoding& previewEncoding);

// The program's message for a page that could not be written, with the reason on its own
// lines when there is one.
QString writeFailureMessage(const WriteFailure& failure);

} // namespace velmarin
