// This machine's floor for a stop-and-wait exchange over a pseudo-terminal: two
// threads bounce a 1 KiB block each way, waiting with poll. bench_serial prints
// the same figure before and after its paced runs; this program gives it alone.
// bench_ptyfloor [TRIPS]
#include "PtyFloor.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    const size_t trips = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    const cf::bench::PtyFloor floor = cf::bench::MeasurePtyFloor(trips);
    cf::bench::PrintPtyFloor("now", floor);
    return floor.ok ? 0 : 1;
}
