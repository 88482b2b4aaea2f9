#include "applyhead.h"

#include "pagefile.h"

namespace velmarin {

AppliedPage applyHead(const QString& path, bool isNewFile, const QString& headText)
{
    AppliedPage page{isNewFile ? newPage(headText) : spliceHead(headText, readFileBytes(path))};
    saveFileSafely(path, page.bytes);
    return page;
}

} // namespace velmarin
