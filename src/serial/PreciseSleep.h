#pragma once

#include <chrono>

namespace cf {

// Sleeps until `until` on the monotonic clock that the steady clock reads, so
// that the time between reading the clock and going to sleep is not added to
// the sleep, as it would be to a sleep for a duration.
void SleepUntil(std::chrono::steady_clock::time_point until);

// Prepares the calling thread, once, for waits that follow a line carrying a
// byte every few microseconds: its timer slack (by default 50 us, by which the
// kernel may defer its wake-ups) narrows to 1 us, and it asks the scheduler for
// short time slices, which lets it run at once when it wakes on a busy machine
// (kernels that know no such request ignore it). Changes nothing else.
void UseFineTiming();

}  // namespace cf
