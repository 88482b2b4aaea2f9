#include "toolkit/beep.h"

#include <QApplication>

#include <utility>

namespace velmarin {

namespace {

BeepSink* sinkInPlace = nullptr;

} // namespace

void beep()
{
    if (sinkInPlace)
        sinkInPlace->beep();
    else
        QApplication::beep();
}

BeepSink* BeepSink::setInstance(BeepSink* sink)
{
    return std::exchange(sinkInPlace, sink);
}

} // namespace velmarin
