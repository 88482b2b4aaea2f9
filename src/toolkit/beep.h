#pragma once

namespace velmarin {

// The system's alert sound, played once without waiting.
void beep();

// Where beeps go: the system's alert sound, unless a subclass puts itself in its place (as test
// support does, to count them).
class BeepSink
{
public:
    virtual ~BeepSink() = default;
    virtual void beep() = 0;

protected:
    // Puts the sink in place, null for the system's sound; returns the previous one.
    static BeepSink* setInstance(BeepSink* sink);
};

} // namespace velmarin
