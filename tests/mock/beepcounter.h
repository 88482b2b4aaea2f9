#pragma once

#include "toolkit/beep.h"

// Counts beeps while it lives, in place of the system's sound.
class BeepCounter : public velmarin::BeepSink
{
public:
    BeepCounter() : m_previous(setInstance(this)) {}
    ~BeepCounter() override { setInstance(m_previous); }
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;

    void beep() override { ++count; }

    int count = 0;

private:
    velmarin::BeepSink* m_previous;
};
