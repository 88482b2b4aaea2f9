#pragma once

#include <functional>

namespace velmarin {

// The system's alert sound, played once without waiting.
void beep();
// Replaces where beeps go (for tests); returns the previous sink, or an empty one.
std::function<void()> setBeepSink(std::function<void()> sink);

} // namespace velmarin
