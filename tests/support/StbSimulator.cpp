/*
 * Simulates a set-top receiver on the master side of a pseudo-terminal, so code under test talks
 * to the slave device as to a serial port. Start launches a thread running Impl::Run, which serves
 * a line-mode command prompt or, after a packet-generation handshake, packet mode. SimWire sits
 * between that thread and the pty: it stamps each received byte with the time it would arrive at
 * the configured baud, applies SimFaultDice drops, corruptions and delays in each direction, and
 * paces replies. Flash, SDRAM, stats, injected faults and status rules live in Impl under one
 * mutex shared with the public accessors; Stop sets the stop flag, writes to the wake pipe and
 * joins the thread.
 */
#include "StbSimulator.h"

#include "ByteIo.h"
#include "FileUtil.h"
#include "PreciseSleep.h"
#include "StbCommand.h"
#include "StbSimulatorImpl.h"

#include <fcntl.h>
#include <lzma.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cf {

namespace {

// E.g. at 115200 baud one byte takes about 95.5 us.
constexpr int kBitsPerByte = 11;  // start, 8 data, even parity, stop
constexpr int kLineIdleResetMs = 90;  // a half-typed line older than this is dropped
constexpr int kServeSliceMs = 100;    // how long one idle wait lasts before checking stop
constexpr int kBannerTimeoutMs = 500;
constexpr int kWriteStallMs = 3000;  // a write that makes no progress this long gives up
// ServeLine drops a pending line once it reaches this length.
constexpr size_t kMaxLine = 256;
// ChunkTableBytes reports at most this many chunk records of kChunkRecord bytes each.
constexpr size_t kMaxChunks = 16;
constexpr size_t kChunkRecord = 128;
constexpr size_t kLzmaHeaderBytes = 13;  // properties, dictionary size, uncompressed size
constexpr std::chrono::microseconds kSpinAhead{200};  // beyond a thread's usual wake-up delay

}  // namespace

// ---------------------------------------------------------------- fault dice

void SimFaultDice::Configure(double corrupt, double drop, double delay, int burst, uint64_t seed)
{
    // Corrupt and drop rates are divided by the burst length because each hit repeats for the
    // whole burst, so about the given share of bytes is affected; e.g. drop 0.01 with burst 4
    // starts a burst with 0.0025 per byte.
    m_rng.seed(seed);
    m_burst = std::max(1, burst);
    m_corrupt = corrupt / m_burst;
    m_drop = drop / m_burst;
    m_delay = delay;
    m_active = corrupt > 0 || drop > 0 || delay > 0;
}

SimFaultDice::Action SimFaultDice::Next()
{
    if (!m_active) return Action::None;
    // Remaining bytes of a burst repeat its action without drawing.
    if (m_burstLeft > 0) {
        --m_burstLeft;
        return m_burstAction;
    }
    // One draw picks among adjacent intervals: corrupt, then drop, then delay; a delay hits one
    // byte and never starts a burst.
    double u = std::uniform_real_distribution<double>(0.0, 1.0)(m_rng);
    if (u < m_corrupt) {
        m_burstAction = Action::Corrupt;
    } else if (u < m_corrupt + m_drop) {
        m_burstAction = Action::Drop;
    } else if (u < m_corrupt + m_drop + m_delay) {
        return Action::Delay;
    } else {
        return Action::None;
    }
    m_burstLeft = m_burst - 1;
    return m_burstAction;
}

uint8_t SimFaultDice::Flip()
{
    // Drawn from 1 to 255 so that XOR always changes the byte.
    return static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 255)(m_rng));
}

// ---------------------------------------------------------------- wire

void SimWire::Setup(int masterFd, int wakeFd, const StbSimOptions& o)
{
    m_master = masterFd;
    m_wake = wakeFd;
    // Only a positive baud sets the per-byte time; Emit skips pacing when it is zero.
    if (o.baud > 0)
        m_byteTime = std::chrono::duration_cast<SimClock::duration>(
            std::chrono::nanoseconds(1000000000LL * kBitsPerByte / o.baud));
    m_delay = std::chrono::milliseconds(o.delayMs);
    // The reply timeline is kept only when pacing is on.
    m_recordTimeline = o.recordTimeline && o.baud > 0;
    // Delay faults are drawn only when a positive delay length is set.
    double delay = o.delayMs > 0 ? o.delayRate : 0.0;
    if (o.faultsToReceiver)
        m_rxDice.Configure(o.corruptRate, o.dropRate, delay, o.faultBurst, o.seed);
    if (o.faultsFromReceiver)
        m_txDice.Configure(o.corruptRate, o.dropRate, delay, o.faultBurst, o.seed ^ 0x5A5A5A5AULL);
}

// Waits up to the deadline, at most one second per call, for pty data or a wake-up, then reads
// what is there and queues each surviving byte with its arrival time.
bool SimWire::Pull(SimClock::time_point deadline)
{
    auto now = SimClock::now();
    if (m_stop.load() || now >= deadline) return false;
    // Rounded up so a sub-millisecond rest does not turn into a zero time-out poll.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake, POLLIN, 0}};
    int r = ::poll(fds, 2, static_cast<int>(std::min<long long>(ms, 1000)));
    if (r <= 0 || m_stop.load()) return false;
    if (!(fds[0].revents & POLLIN)) {
        // Hang-up or error without data: do not spin on it.
        Sleep(std::min<SimClock::duration>(deadline - SimClock::now(), std::chrono::milliseconds(5)));
        return false;
    }
    uint8_t buf[4096];
    ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n <= 0) return false;
    {
        std::lock_guard lock(m_statsMutex);
        m_stats.bytesIn += static_cast<uint64_t>(n);
    }
    now = SimClock::now();
    for (ssize_t i = 0; i < n; ++i) {
        auto action = m_rxDice.Next();
        Count(action);
        // Each byte arrives one byte time after the later of now and the previous arrival, e.g.
        // three bytes read together at 115200 baud arrive at now + 95.5, 191 and 286.5 us; a
        // dropped byte does not advance m_rxClock.
        SimClock::time_point when = std::max(now, m_rxClock) + m_byteTime;
        if (action == SimFaultDice::Action::Delay) when += m_delay;
        if (action == SimFaultDice::Action::Drop) continue;
        uint8_t b = buf[i];
        if (action == SimFaultDice::Action::Corrupt) b ^= m_rxDice.Flip();
        m_rxClock = when;
        // The read time is kept beside the arrival time for the reply timeline.
        m_rx.push_back({b, when, now});
    }
    return true;
}

void SimWire::Count(SimFaultDice::Action action)
{
    if (action == SimFaultDice::Action::None) return;
    std::lock_guard lock(m_statsMutex);
    if (action == SimFaultDice::Action::Corrupt) ++m_stats.corruptedBytes;
    if (action == SimFaultDice::Action::Drop) ++m_stats.droppedBytes;
    if (action == SimFaultDice::Action::Delay) ++m_stats.delayedBytes;
}

// Returns false without consuming anything unless all count bytes have arrived by the deadline.
bool SimWire::ReadBlock(uint8_t* out, size_t count, SimClock::time_point deadline)
{
    if (count == 0) return true;
    while (m_rx.size() < count) {
        // Pull returning false only means no data yet; the wait ends on stop or a passed deadline.
        if (!Pull(deadline) && (m_stop.load() || SimClock::now() >= deadline)) return false;
    }
    auto when = m_rx[count - 1].when;
    // The bytes are queued but by line timing the last lands after the deadline; sleeping to the
    // deadline makes the time-out last as long as a real one, and the bytes stay queued.
    if (when > deadline) {
        SleepUntil(deadline);
        return false;
    }
    // Taken at once; the reply is held back instead until these bytes have
    // crossed the line (see Emit), which saves a sleep per read.
    m_lastRxWhen = std::max(m_lastRxWhen, when);
    m_lastRxRead = m_rx[count - 1].read;
    for (size_t i = 0; i < count; ++i) {
        out[i] = m_rx.front().value;
        m_rx.pop_front();
    }
    return true;
}

bool SimWire::Read(uint8_t& byte, SimClock::time_point deadline)
{
    return ReadBlock(&byte, 1, deadline);
}

// Discards input until the line has been quiet for quietMs, giving up after two seconds.
void SimWire::Drain(int quietMs)
{
    auto limit = SimClock::now() + std::chrono::seconds(2);
    auto quiet = std::chrono::milliseconds(quietMs);
    for (;;) {
        m_rx.clear();
        auto now = SimClock::now();
        if (now >= limit || m_stop.load()) return;
        if (!Pull(std::min(limit, now + quiet))) return;
    }
}

void SimWire::SleepUntil(SimClock::time_point t)
{
    // Long waits sleep on the wake pipe so that Stop is never kept waiting; they
    // end a little before `t` (the pipe's wait counts its time-out from the call)
    // and the rest is slept on the clock's absolute time like a short wait.
    if (t - SimClock::now() > std::chrono::milliseconds(2)) {
        // E.g. with t 10 ms away, ppoll waits about 9 ms and cf::SleepUntil covers the rest.
        const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(
            t - std::chrono::milliseconds(1) - SimClock::now());
        const timespec timeout{static_cast<time_t>(rest.count() / 1000000000LL),
                               static_cast<long>(rest.count() % 1000000000LL)};
        pollfd fd{m_wake, POLLIN, 0};
        ::ppoll(&fd, 1, &timeout, nullptr);
        // A wake-up from Stop ends the wait early.
        if (m_stop.load()) return;
    }
    cf::SleepUntil(t);
}

// A UART shifts its bytes out on time; a sleeping thread wakes some tens of
// microseconds late, which at 921600 baud is a few bytes per slice. The paced
// line sleeps to just short of each moment and spins through the rest.
void SimWire::WaitUntilExactly(SimClock::time_point t)
{
    SleepUntil(t - kSpinAhead);
    // Busy-waits the last stretch; the relaxed load only needs the flag's value.
    while (SimClock::now() < t && !m_stop.load(std::memory_order_relaxed)) {
    }
}

void SimWire::Sleep(SimClock::duration d)
{
    SleepUntil(SimClock::now() + d);
}

// Writes to the non-blocking master until every byte is out; each bit of progress renews the 3 s
// stall limit, and attempts are separated by 20 ms waits on POLLOUT or the wake pipe.
bool SimWire::WriteAll(const uint8_t* p, size_t n)
{
    auto stallLimit = SimClock::now() + std::chrono::milliseconds(kWriteStallMs);
    while (n > 0) {
        if (m_stop.load()) return false;
        ssize_t w = ::write(m_master, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
            stallLimit = SimClock::now() + std::chrono::milliseconds(kWriteStallMs);
            continue;
        }
        // EAGAIN and EINTR mean try again; any other error ends the write.
        if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (SimClock::now() >= stallLimit) return false;
        pollfd fds[2] = {{m_master, POLLOUT, 0}, {m_wake, POLLIN, 0}};
        ::poll(fds, 2, 20);
    }
    return true;
}

bool SimWire::Emit(const uint8_t* p, size_t n)
{
    if (n == 0) return true;
    if (m_byteTime.count() == 0) return WriteAll(p, n);
    // A byte reaches the other side once its last bit is on the line; hand the bytes
    // over in slices of about a millisecond at the moment each slice is complete.
    auto ideal = std::max(m_txClock, m_lastRxWhen);
    auto start = std::max(SimClock::now(), ideal);
    // E.g. at 921600 baud a byte takes about 11.9 us, so a slice holds 83 bytes.
    size_t slice = std::max<size_t>(1, std::chrono::milliseconds(1) / m_byteTime);
    for (size_t i = 0; i < n;) {
        size_t k = std::min(slice, n - i);
        // Only the last slice's moment shows on the other side as a late reply.
        const SimClock::time_point due = start + m_byteTime * (i + k);
        if (i + k == n)
            WaitUntilExactly(due);
        else
            SleepUntil(due);
        if (!WriteAll(p + i, k)) return false;
        i += k;
    }
    // The next reply is scheduled from this ideal end, not from when the write returned.
    m_txClock = start + m_byteTime * n;
    // Time the line stood idle because of the simulator: a late start, a late last slice.
    const SimClock::time_point handed = SimClock::now();
    // E.g. a start 1 ms after ideal plus a hand-over 0.2 ms after the scheduled end adds 1.2 ms.
    auto late = (start - ideal) + (handed - m_txClock);
    std::lock_guard lock(m_statsMutex);
    m_stats.lateSeconds += std::chrono::duration<double>(late).count();
    if (m_recordTimeline)
        m_stats.replyMoments.push_back({m_lastRxRead, m_lastRxWhen, start, m_txClock, handed});
    return true;
}

// Counts bytes before faults are applied; a delay fault sends what has been gathered so far,
// pauses m_delay, then goes on, so the other side sees a gap inside the reply.
bool SimWire::Write(const uint8_t* bytes, size_t count)
{
    {
        std::lock_guard lock(m_statsMutex);
        m_stats.bytesOut += count;
    }
    std::vector<uint8_t> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        auto action = m_txDice.Next();
        Count(action);
        if (action == SimFaultDice::Action::Delay) {
            if (!Emit(out.data(), out.size())) return false;
            out.clear();
            Sleep(m_delay);
        }
        if (action == SimFaultDice::Action::Drop) continue;
        uint8_t b = bytes[i];
        if (action == SimFaultDice::Action::Corrupt) b ^= m_txDice.Flip();
        out.push_back(b);
    }
    return Emit(out.data(), out.size());
}

// ---------------------------------------------------------------- stats

int StbSimStats::CountOf(const std::string& word) const
{
    // Counts exact matches and commands whose first word is word; e.g. "read" counts "read" and
    // "read 10" but not "readall".
    int n = 0;
    for (const auto& c : commands) {
        if (c == word || c.rfind(word + " ", 0) == 0) ++n;
    }
    return n;
}

// E.g. 0x80000 bytes give 1, 0xC0000 give 3 and 2 MiB give 5.
int FlashSizeCodeFor(size_t size)
{
    if (size <= 0x80000) return 1;
    if (size <= 0x100000) return 3;
    return 5;
}

// ---------------------------------------------------------------- public class

StbSimulator::Impl::Impl(std::vector<uint8_t> f, StbSimOptions o)
    : opts(std::move(o)), flash(std::move(f)), wire(stop, stats, mutex)
{
    bool packet = opts.generation == StbGeneration::Packet;
    // A negative option picks the default version for the generation.
    version = opts.version >= 0 ? static_cast<uint32_t>(opts.version) : (packet ? 0x30u : 0x21u);
    sdram.assign(opts.sdramSize, 0xFF);
    // Negative acknowledgements draw from their own generator, seeded from opts.seed altered by a
    // constant.
    nakRng.seed(opts.seed ^ 0xC0FFEEULL);
}

StbSimulator::StbSimulator(std::vector<uint8_t> flash, StbSimOptions options)
    : m_impl(std::make_unique<Impl>(std::move(flash), std::move(options)))
{
}

StbSimulator::~StbSimulator()
{
    Stop();
}

// Already running returns true at once. Otherwise opens a pty, makes the slave raw and the master
// non-blocking, creates the wake pipe and starts the thread; SlavePath is what the code under test
// opens.
bool StbSimulator::Start()
{
    Impl& s = *m_impl;
    if (s.running) return true;
    char name[256] = {};
    if (::openpty(&s.master, &s.slave, name, nullptr, nullptr) != 0) {
        s.error = std::string("openpty failed: ") + std::strerror(errno);
        return false;
    }
    // Raw from the start: a cooked slave would echo the receiver's bytes back to it
    // before the code under test has opened and configured the device.
    termios tio{};
    if (::tcgetattr(s.slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(s.slave, TCSANOW, &tio);
    }
    ::fcntl(s.master, F_SETFL, ::fcntl(s.master, F_GETFL) | O_NONBLOCK);
    if (::pipe(s.wakePipe) != 0) {
        s.error = std::string("pipe failed: ") + std::strerror(errno);
        // Stop closes the pty descriptors opened above.
        Stop();
        return false;
    }
    s.slavePath = name;
    s.wire.Setup(s.master, s.wakePipe[0], s.opts);
    s.stop = false;
    s.running = true;
    // The thread holds a reference to Impl, which m_impl keeps at a fixed address; the
    // destructor's Stop joins the thread before Impl goes away.
    s.thread = std::thread([&s] { s.Run(); });
    return true;
}

void StbSimulator::Stop()
{
    Impl& s = *m_impl;
    s.stop = true;
    if (s.wakePipe[1] >= 0) {
        uint8_t b = 1;
        // The byte wakes any poll or ppoll waiting on the pipe so the thread sees the stop flag
        // promptly.
        [[maybe_unused]] ssize_t r = ::write(s.wakePipe[1], &b, 1);
    }
    // Joined before the descriptors are closed, so the thread never uses a closed one.
    if (s.thread.joinable()) s.thread.join();
    s.running = false;
    // Set to -1 after closing so a second Stop, as from the destructor, closes nothing twice.
    for (int* fd : {&s.master, &s.slave, &s.wakePipe[0], &s.wakePipe[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool StbSimulator::IsRunning() const { return m_impl->running; }
const std::string& StbSimulator::Error() const { return m_impl->error; }
const std::string& StbSimulator::SlavePath() const { return m_impl->slavePath; }
uint32_t StbSimulator::ReportedVersion() const { return m_impl->version; }

std::vector<uint8_t> StbSimulator::Flash() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->flash;
}

void StbSimulator::SetFlash(std::vector<uint8_t> flash)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->flash = std::move(flash);
}

std::vector<uint8_t> StbSimulator::Sdram(uint32_t address, uint32_t length) const
{
    std::lock_guard lock(m_impl->mutex);
    const auto& sd = m_impl->sdram;
    // An address at or past the end gives an empty vector; otherwise the range is clipped, e.g.
    // address size - 4 with length 16 returns 4 bytes.
    if (address >= sd.size()) return {};
    size_t end = std::min<size_t>(sd.size(), size_t(address) + length);
    return {sd.begin() + address, sd.begin() + static_cast<std::ptrdiff_t>(end)};
}

StbSimStats StbSimulator::Stats() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->stats;
}

bool StbSimulator::WaitFor(const std::function<bool(const StbSimStats&)>& predicate,
                           int timeoutMs) const
{
    std::unique_lock lock(m_impl->mutex);
    // RecordCommand and Bump notify statsChanged; the predicate sees the stats while the mutex is
    // held.
    return m_impl->statsChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                         [&] { return predicate(m_impl->stats); });
}

void StbSimulator::InjectFault(StbFault fault, int count)
{
    std::lock_guard lock(m_impl->mutex);
    // Counts add up; each TakeFault consumes one.
    m_impl->faults[fault] += count;
}

void StbSimulator::SetBurnFault(int64_t offset)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->opts.burnFault = offset;
}

void StbSimulator::SetStatusRule(const std::string& command, StbStatusRule rule)
{
    std::lock_guard lock(m_impl->mutex);
    // times 0 removes the rule; see TakeStatusRule for how times is spent.
    if (rule.times == 0)
        m_impl->opts.statusRules.erase(command);
    else
        m_impl->opts.statusRules[command] = rule;
}

// ---------------------------------------------------------------- receiver core

void StbSimulator::Impl::Run()
{
    // Paced bytes are handed over on a schedule; keep the kernel from rounding
    // the simulator's sleeps up by its default 50 us, and from running others
    // first when it wakes.
    UseFineTiming();
    while (!stop.load()) {
        if (mode == Mode::Line)
            ServeLine();
        else
            ServePacketMode();
    }
}

void StbSimulator::Impl::ServeLine()
{
    uint8_t b = 0;
    auto now = SimClock::now();
    // At most 100 ms per read so the stop flag is checked regularly.
    if (!wire.Read(b, now + std::chrono::milliseconds(kServeSliceMs))) {
        // A half-typed line idle longer than 90 ms is dropped, both on time-out and before the
        // next byte is added.
        if (!line.empty() &&
            SimClock::now() - lineActivity > std::chrono::milliseconds(kLineIdleResetMs))
            line.clear();
        return;
    }
    if (!line.empty() &&
        SimClock::now() - lineActivity > std::chrono::milliseconds(kLineIdleResetMs))
        line.clear();
    lineActivity = SimClock::now();
    wire.WriteByte(b);  // the command line echoes every character it receives
    if (b != '\r') {
        // A full line is dropped and the new byte starts a fresh one.
        if (line.size() >= kMaxLine) line.clear();
        line.push_back(static_cast<char>(b));
        return;
    }
    std::string text;
    text.swap(line);
    unsigned bannerLength = 0;
    char tail = 0;
    // Exactly one conversion means nothing followed the number; "comtest 16" matches, "comtest
    // 16x" returns 2, and lengths 0 or above 64 fall through to normal dispatch.
    if (std::sscanf(text.c_str(), "comtest %u%c", &bannerLength, &tail) == 1 &&
        bannerLength > 0 && bannerLength <= 64) {
        Handshake(bannerLength);
        return;
    }
    // Only the legacy generation dispatches other lines; otherwise they are just echoed.
    if (opts.generation == StbGeneration::Legacy && !text.empty()) DispatchLegacy(text);
}

// Reads the banner within 500 ms plus its wire time and echoes it; if it does not arrive, nothing
// is recorded and line mode continues.
void StbSimulator::Impl::Handshake(unsigned bannerLength)
{
    std::vector<uint8_t> banner(bannerLength);
    auto deadline = SimClock::now() + std::chrono::milliseconds(kBannerTimeoutMs) +
                    wire.WireTime(bannerLength);
    if (!wire.ReadBlock(banner.data(), banner.size(), deadline)) return;
    bool packet = opts.generation == StbGeneration::Packet;
    if (packet) {
        // The packet generation echoes each byte inverted, e.g. 0x41 as 0xBE.
        for (auto& b : banner) b = static_cast<uint8_t>(~b);
    }
    RecordCommand("comtest " + std::to_string(bannerLength));
    Bump(&StbSimStats::handshakes);
    wire.Write(banner);
    if (packet) {
        // Switching resets the packet-mode state so the new session starts clean.
        mode = Mode::Packet;
        huntLine.clear();
        haveLastCommand = false;
        stream = Stream::None;
    }
}

void StbSimulator::Impl::RecordCommand(const std::string& text)
{
    std::lock_guard lock(mutex);
    stats.commands.push_back(text);
    // Wakes WaitFor callers so they re-check their predicate.
    statsChanged.notify_all();
}

// Takes a pointer to a counter member so one helper can raise any counter under the lock.
void StbSimulator::Impl::Bump(int StbSimStats::*counter)
{
    std::lock_guard lock(mutex);
    ++(stats.*counter);
    statsChanged.notify_all();
}

bool StbSimulator::Impl::TakeFault(StbFault fault)
{
    std::lock_guard lock(mutex);
    auto it = faults.find(fault);
    // A missing fault or one with no count left is not taken.
    if (it == faults.end() || it->second <= 0) return false;
    --it->second;
    return true;
}

bool StbSimulator::Impl::TakeStatusRule(const std::string& word, StbStatusRule& rule)
{
    std::lock_guard lock(mutex);
    auto it = opts.statusRules.find(word);
    if (it == opts.statusRules.end() || it->second.times == 0) return false;
    rule = it->second;
    // A positive times is spent per use and the rule is erased at 0; a negative times never runs
    // out.
    if (it->second.times > 0 && --it->second.times == 0) opts.statusRules.erase(it);
    return true;
}

int StbSimulator::Impl::FlashSizeCode() const
{
    // An explicit code wins; otherwise it follows from the flash size.
    if (opts.flashSizeCode >= 0) return opts.flashSizeCode;
    std::lock_guard lock(mutex);
    return FlashSizeCodeFor(flash.size());
}

// Size code, extra byte and the first 128 bytes of each chunk, as the flash holds them.
std::vector<uint8_t> StbSimulator::Impl::ChunkTableBytes(size_t maxRecords) const
{
    // The override is returned as given, whatever maxRecords is.
    if (opts.useChunkTableOverride) return opts.chunkTableOverride;
    std::vector<uint8_t> out{static_cast<uint8_t>(FlashSizeCode()), opts.chunkExtra};
    std::lock_guard lock(mutex);
    size_t pos = 0;
    for (size_t n = 0; n < std::min(maxRecords, kMaxChunks); ++n) {
        // The walk ends when fewer than 16 header bytes remain.
        if (pos + 16 > flash.size()) break;
        size_t end = std::min(flash.size(), pos + kChunkRecord);
        out.insert(out.end(), flash.begin() + static_cast<std::ptrdiff_t>(pos),
                   flash.begin() + static_cast<std::ptrdiff_t>(end));
        // A record cut off by the end of the flash is padded to 128 bytes with 0xFF.
        out.resize(out.size() + (pos + kChunkRecord - end), 0xFF);
        // The big-endian next field sits at offset 8 of the header; 0 marks the last chunk.
        uint32_t next = LoadU32be(&flash[pos + 8]);
        if (next == 0) break;
        pos += next;
    }
    return out;
}

// Finds the chunk with `id`; its extent is `next`, or up to the end of the flash for the last.
bool StbSimulator::Impl::FindChunk(uint32_t id, uint32_t& offset, uint32_t& extent) const
{
    size_t pos = 0;
    // Walks at most 64 chunks; it takes no lock, so callers such as DoMove must hold the mutex.
    for (size_t n = 0; n < 64 && pos + 16 <= flash.size(); ++n) {
        uint32_t next = LoadU32be(&flash[pos + 8]);
        if (LoadU32be(&flash[pos]) == id) {
            offset = static_cast<uint32_t>(pos);
            extent = next ? next : static_cast<uint32_t>(flash.size() - pos);
            return true;
        }
        if (next == 0) break;
        pos += next;
    }
    return false;
}

void StbSimulator::Impl::ResetMachine()
{
    std::lock_guard lock(mutex);
    addressSet = false;
    sdramLoaded = false;
    sdramHigh = 0;
    address = 0;
    std::fill(sdram.begin(), sdram.end(), 0xFF);
}

uint32_t StbSimulator::Impl::DoAddress(uint32_t a)
{
    std::lock_guard lock(mutex);
    // The address must lie inside the SDRAM.
    if (a >= sdram.size()) return 0x10001;  // set address overflow
    address = a;
    addressSet = true;
    return 0;
}

// Copies chunk id from flash into SDRAM at the set address, count bytes or the chunk's whole
// extent when count is 0, and moves the address past it.
uint32_t StbSimulator::Impl::DoMove(uint32_t id, uint32_t count)
{
    std::lock_guard lock(mutex);
    if (!addressSet) return 0x10002;
    uint32_t offset = 0, extent = 0;
    if (!FindChunk(id, offset, extent)) return 0x10003;
    uint32_t n = count ? count : extent;
    if (uint64_t(address) + n > sdram.size()) return 0x10005;
    for (uint32_t i = 0; i < n; ++i) {
        size_t src = size_t(offset) + i;
        // Bytes beyond the end of the flash read as 0xFF.
        sdram[address + i] = src < flash.size() ? flash[src] : 0xFF;
    }
    address += n;
    // sdramHigh is the high-water mark Burn copies up to.
    sdramHigh = std::max(sdramHigh, address);
    sdramLoaded = true;
    return 0;
}

uint32_t StbSimulator::Impl::CheckTransferRoom(uint32_t count) const
{
    std::lock_guard lock(mutex);
    if (!addressSet) return 0x10002;
    if (uint64_t(address) + count > sdram.size()) return 0x10005;
    return 0;
}

// Copies without a bounds check, so CheckTransferRoom must have passed for this size first.
void StbSimulator::Impl::StoreTransfer(const std::vector<uint8_t>& data)
{
    std::lock_guard lock(mutex);
    std::copy(data.begin(), data.end(), sdram.begin() + address);
    address += static_cast<uint32_t>(data.size());
    sdramHigh = std::max(sdramHigh, address);
    sdramLoaded = true;
}

uint32_t StbSimulator::Impl::CheckBurn() const
{
    std::lock_guard lock(mutex);
    return sdramLoaded ? 0 : 0x10004;
}

std::vector<uint8_t> StbSimulator::Impl::Burn()
{
    std::vector<uint8_t> burned;
    {
        std::lock_guard lock(mutex);
        // Only SDRAM up to the high-water mark is burned, growing the flash with 0xFF if needed;
        // e.g. sdramHigh 0x20000 on a 1 MiB flash replaces only the first 128 KiB.
        if (flash.size() < sdramHigh) flash.resize(sdramHigh, 0xFF);
        std::copy(sdram.begin(), sdram.begin() + sdramHigh, flash.begin());
        // An injected burn fault inverts one byte inside the burned range.
        if (opts.burnFault >= 0 && uint64_t(opts.burnFault) < sdramHigh)
            flash[size_t(opts.burnFault)] ^= 0xFF;
        // A copy taken under the lock lets the file write and callback run without the mutex.
        burned = flash;
    }
    if (!opts.flashFile.empty() && !WriteFileAtomically(opts.flashFile, burned))
        Bump(&StbSimStats::fileWriteFailures);
    if (opts.onBurn) opts.onBurn(burned);
    Bump(&StbSimStats::burns);
    return burned;
}

bool StbSimulator::Impl::RangeInFlash(uint32_t a, uint32_t length, uint32_t& total) const
{
    std::lock_guard lock(mutex);
    if (a > flash.size()) return false;
    // Length 0 means up to the end; e.g. a = 0x100 on a 0x1000-byte flash gives total 0xF00.
    total = length ? length : static_cast<uint32_t>(flash.size() - a);
    // The sum is taken in 64 bits so it cannot wrap.
    return uint64_t(a) + total <= flash.size();
}

// ---------------------------------------------------------------- lzma

void SimLzmaDecoder::Begin(uint32_t size)
{
    // Any earlier stream is ended first; the output buffer is sized to exactly the expected
    // length.
    End();
    m_size = size;
    m_header.clear();
    m_out.assign(size, 0);
    m_ended = false;
    m_ok = lzma_alone_decoder(&m_stream, UINT64_MAX) == LZMA_OK;
    m_active = true;
    m_stream.next_out = m_out.data();
    m_stream.avail_out = m_out.size();
}

bool SimLzmaDecoder::Feed(const uint8_t* bytes, size_t count)
{
    if (!m_ok) return false;
    // The first 13 bytes are also copied aside to compare the uncompressed size in bytes 5 to 12,
    // low byte first, with m_size; the same bytes still go to the decoder.
    for (size_t i = 0; i < count && m_header.size() < kLzmaHeaderBytes; ++i) {
        m_header.push_back(bytes[i]);
        if (m_header.size() == kLzmaHeaderBytes) {
            uint64_t announced = 0;
            for (int k = 0; k < 8; ++k) announced |= uint64_t(m_header[5 + k]) << (8 * k);
            m_ok = announced == m_size;
        }
    }
    if (!m_ok) return false;
    m_stream.next_in = bytes;
    m_stream.avail_in = count;
    while (m_ok && m_stream.avail_in > 0) {
        if (m_ended) {
            m_ok = false;  // bytes after the end of the stream
            break;
        }
        const lzma_ret ret = lzma_code(&m_stream, LZMA_RUN);
        if (ret == LZMA_STREAM_END)
            m_ended = true;
        else if (ret != LZMA_OK || (m_stream.avail_out == 0 && m_stream.avail_in > 0))
            m_ok = false;
    }
    return m_ok;
}

bool SimLzmaDecoder::Finish(std::vector<uint8_t>& out)
{
    if (m_ok && !m_ended) m_ok = lzma_code(&m_stream, LZMA_FINISH) == LZMA_STREAM_END;
    // Succeeds only with the full header seen and the output filled exactly.
    const bool ok = m_ok && m_header.size() == kLzmaHeaderBytes && m_stream.avail_out == 0;
    if (ok) out = std::move(m_out);
    End();
    return ok;
}

void SimLzmaDecoder::End()
{
    if (m_active) lzma_end(&m_stream);
    m_stream = LZMA_STREAM_INIT;
    m_active = false;
    m_ok = false;
}

bool ConnectToReceiver(StbCommand& command, uint32_t& version) {
    ChunkTable table;
    // The version each step reports is applied before the next step.
    if (command.Handshake(version, {}, {}) != kLinkOk) return false;
    command.SetProtocolVersion(version);
    if (command.GetStbInfo(version, table) != kLinkOk) return false;
    command.SetProtocolVersion(version);
    return true;
}

}  // namespace cf
