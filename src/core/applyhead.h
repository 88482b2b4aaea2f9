#pragma once

#include <QByteArray>
#include <QString>

namespace velmarin {

// A page as written.
struct AppliedPage
{
    QByteArray bytes;
};

// Writes the head text into the page: a new page gets it alone, an existing one in place of
// everything before its body tag. Safe on any thread. Throws Failure when the page cannot be
// read, WriteFailure when it cannot be written.
AppliedPage applyHead(const QString& path, bool isNewFile, const QString& headText);

} // namespace velmarin
