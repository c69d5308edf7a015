#pragma once

#include <cstddef>

namespace cf::bench {

// What this machine itself costs a stop-and-wait exchange over a pseudo-terminal:
// round trips of a block each way between two threads that wait with poll and
// answer at once. Any per-packet time a transfer loses beyond this is its own.
struct PtyFloor {
    bool ok = false;
    size_t roundTrips = 0;
    double medianUs = 0;
    double p99Us = 0;
};

// Runs `roundTrips` exchanges of `blockBytes` in each direction (after a few
// unmeasured ones) and returns the median and 99th percentile round trip.
PtyFloor MeasurePtyFloor(size_t roundTrips = 2000, size_t blockBytes = 1024);

// One line: "pty floor: round trip median 34 us, 99th percentile 56 us (2000 trips)".
void PrintPtyFloor(const char* when, const PtyFloor& floor);

}  // namespace cf::bench
