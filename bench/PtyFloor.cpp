/*
 * Measures the round-trip latency of a pseudo-terminal by opening a raw, nonblocking pty pair and
 * starting an echo thread on the master that reads each block and writes it straight back.
 * Meanwhile the calling thread writes a block to the slave, waits for the echo and times each
 * round trip. Both sides use ReadBlock and WriteBlock, which give up after kStallMs without
 * progress, so a failure on either side ends both loops and the join returns. The first
 * kWarmUpTrips exchanges are run but not recorded, and the recorded times are reduced to a median
 * and a 99th percentile.
 */
#include "PtyFloor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cf::bench {

namespace {

using Clock = std::chrono::steady_clock;
// Added on top of the requested count, so both loops run roundTrips + 50 exchanges.
constexpr size_t kWarmUpTrips = 50;
constexpr int kStallMs = 2000;  // a side that hears nothing this long gives up

// Takes exactly `count` bytes, waiting on the descriptor between reads.
bool ReadBlock(int fd, uint8_t* out, size_t count)
{
    size_t have = 0;
    while (have < count) {
        pollfd entry{fd, POLLIN, 0};
        // The descriptors are nonblocking, so waiting happens here; a timeout counts as a stall
        // and fails the whole read.
        const int rc = ::poll(&entry, 1, kStallMs);
        if (rc == 0) return false;
        if (rc < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A read may return fewer bytes than asked; the loop keeps going until exactly count bytes
        // have arrived.
        const ssize_t n = ::read(fd, out + have, count - have);
        if (n > 0) have += static_cast<size_t>(n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
    }
    return true;
}

bool WriteBlock(int fd, const uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // A zero-byte write, EAGAIN or EINTR falls through to wait for writability; only a partial
        // write of at least one byte retries at once.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd entry{fd, POLLOUT, 0};
        if (::poll(&entry, 1, kStallMs) <= 0) return false;
    }
    return true;
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty()) return 0;
    // The index is share times the count, clamped to the last element: with 2000 values, 0.5 gives
    // index 1000 and 0.99 gives 1980.
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    // Only a partial ordering is done; values is a by-value copy, so the caller's vector keeps its
    // order.
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

struct PtyPair {
    int master = -1;
    int slave = -1;
    ~PtyPair()
    {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    bool Open()
    {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
        termios tio{};
        if (::tcgetattr(slave, &tio) != 0) return false;
        ::cfmakeraw(&tio);
        if (::tcsetattr(slave, TCSANOW, &tio) != 0) return false;
        // Both ends are made nonblocking so that every wait goes through poll and its timeout.
        for (int fd : {master, slave}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        return true;
    }
};

}  // namespace

PtyFloor MeasurePtyFloor(size_t roundTrips, size_t blockBytes)
{
    PtyFloor floor;
    PtyPair pty;
    // Returns ok = false with zero figures.
    if (!pty.Open() || roundTrips == 0) return floor;
    const size_t total = roundTrips + kWarmUpTrips;
    // The far side answers every block it receives with a block of its own.
    std::thread echo([&pty, total, blockBytes] {
        std::vector<uint8_t> block(blockBytes);
        for (size_t i = 0; i < total; ++i) {
            if (!ReadBlock(pty.master, block.data(), block.size())) return;
            if (!WriteBlock(pty.master, block.data(), block.size())) return;
        }
    });
    std::vector<uint8_t> out(blockBytes, 0x5A);
    std::vector<uint8_t> in(blockBytes);
    std::vector<double> trips;
    trips.reserve(roundTrips);
    bool ok = true;
    for (size_t i = 0; i < total && ok; ++i) {
        // The time runs from before the write until the whole echo has been read, so it covers
        // both directions.
        const Clock::time_point start = Clock::now();
        ok = WriteBlock(pty.slave, out.data(), out.size()) && ReadBlock(pty.slave, in.data(), in.size());
        if (ok && i >= kWarmUpTrips)
            trips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // If the main loop stopped early, the echo thread ends once its own poll times out.
    echo.join();
    floor.ok = ok;
    floor.roundTrips = trips.size();
    floor.medianUs = Percentile(trips, 0.5);
    floor.p99Us = Percentile(trips, 0.99);
    return floor;
}

void PrintPtyFloor(const char* when, const PtyFloor& floor)
{
    if (!floor.ok) {
        std::printf("pty floor %s: could not be measured\n", when);
        return;
    }
    std::printf("pty floor %s: 1 KiB each way, round trip median %.0f us, 99th percentile %.0f us (%zu trips)\n",
                when, floor.medianUs, floor.p99Us, floor.roundTrips);
}

}  // namespace cf::bench
