#include "toolkit/beep.h"

#include <QApplication>

#include <utility>

namespace velmarin {

namespace {

std::function<void()>& beepSink()
{
    static std::function<void()> sink;
    return sink;
}

} // namespace

void beep()
{
    if (beepSink())
        beepSink()();
    else
        QApplication::beep();
}

std::function<void()> setBeepSink(std::function<void()> sink)
{
    return std::exchange(beepSink(), std::move(sink));
}

} // namespace velmarin
