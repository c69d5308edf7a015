// Upload (dump) and download (transfer) of 2 MiB against the simulated
// receiver, with the line paced like a UART at 921600 baud 8E1 and unpaced.
// Prints, per run: time, the protocol's own lower bound (every byte of both
// directions on the wire one after the other, as stop-and-wait sends them),
// efficiency = lower bound / time, throughput, and the CPU time this side
// spent per MiB. The downloads run as a session does, connect included, once
// with a dense firmware-like block and once with the fullest user database.
// Paced runs also print where each packet's time went (a timeline of both
// sides) and, before and after, this machine's own floor for a stop-and-wait
// exchange over a pseudo-terminal. With the argument "paced" only the paced
// line runs.
#include "ChannelDatabase.h"
#include "Crc32Mpeg2.h"
#include "FlashDbImage.h"
#include "FlashImageBuilder.h"
#include "ListBuilders.h"
#include "PacketCommands.h"
#include "Prompter.h"
#include "PtyFloor.h"
#include "SerialPort.h"
#include "StbCommand.h"
#include "StbSimulator.h"
#include "TestSchemas.h"
#include "TransferEncoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace {

using namespace cf;

constexpr uint32_t kPacedBaud = 921600;  // unless the command line names another
constexpr double kBitsPerByte = 11.0;  // start, 8 data, parity, stop
size_t kBlockBytes = 0x200000;  // unless the command line names another size
constexpr double kMiB = 1024.0 * 1024.0;

long ThreadWakeups()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

double ThreadCpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Figures {
    LinkError code = kLinkOk;
    double seconds = 0;
    double cpuSeconds = 0;
    uint64_t wireBytes = 0;
    double simulatorLate = 0;  // line idle because the simulator was late, not this side
    double prescribedSeconds = 0;  // pauses the protocol takes by design, part of the bound
    long wakeups = 0;          // context switches of this side's thread
    SerialTimeline port;       // this side's moments (paced runs)
    std::vector<StbSimReplyMoments> replies;  // the simulator's
};

// Measures `operation`; with `port`, that port's moments are recorded meanwhile.
Figures Measure(StbSimulator& sim, SerialPort* port, const std::function<LinkError()>& operation)
{
    const StbSimStats before = sim.Stats();
    SerialTimeline timeline;
    if (port) port->SetTimeline(&timeline);
    const double cpu = ThreadCpuSeconds();
    const long wakeups = ThreadWakeups();
    const auto start = std::chrono::steady_clock::now();
    Figures figures;
    figures.code = operation();
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.cpuSeconds = ThreadCpuSeconds() - cpu;
    figures.wakeups = ThreadWakeups() - wakeups;
    const StbSimStats after = sim.Stats();
    figures.wireBytes = (after.bytesIn - before.bytesIn) + (after.bytesOut - before.bytesOut);
    figures.simulatorLate = after.lateSeconds - before.lateSeconds;
    if (port) port->SetTimeline(nullptr);
    figures.port = std::move(timeline);
    figures.replies.assign(after.replyMoments.begin() + static_cast<long>(before.replyMoments.size()),
                           after.replyMoments.end());
    return figures;
}

// The encoder's share of a transfer, measured in the same run on the encoder's
// own thread: its CPU time is never part of this thread's, so neither share is
// derived from the other and neither can fall below zero.
EncodingFigures LastEncoding(StbCommand& command)
{
    return command.PacketGeneration().Encoder().LastFigures();
}

using TimePoint = std::chrono::steady_clock::time_point;

struct Spread {
    double median = 0, p90 = 0, p99 = 0, mean = 0;
};

Spread SpreadOf(std::vector<double> values)
{
    Spread spread;
    if (values.empty()) return spread;
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) { return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))]; };
    spread.median = at(0.5);
    spread.p90 = at(0.9);
    spread.p99 = at(0.99);
    for (double v : values) spread.mean += v;
    spread.mean /= static_cast<double>(values.size());
    return spread;
}

double Micros(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

const TimePoint* FirstFrom(const std::vector<TimePoint>& moments, TimePoint t)
{
    const auto it = std::lower_bound(moments.begin(), moments.end(), t);
    return it == moments.end() ? nullptr : &*it;
}

// Where the time between a reply's last byte being due and the next request
// reaching the receiver went, packet by packet: the simulator handing the byte
// over late, this side noticing it, this side's turnaround, and the request's
// way to the simulator's thread; then the simulator's late start of its reply.
void PrintTimeline(const Figures& f)
{
    std::vector<double> handed, noticed, turnaround, transit, started;
    for (size_t k = 0; k + 1 < f.replies.size(); ++k) {
        const StbSimReplyMoments& reply = f.replies[k];
        const StbSimReplyMoments& next = f.replies[k + 1];
        const TimePoint* filled = FirstFrom(f.port.filled, reply.due);
        const TimePoint* sent = filled ? FirstFrom(f.port.sent, *filled) : nullptr;
        if (!sent || *sent > next.requestRead) continue;  // not a stop-and-wait step
        handed.push_back(Micros(reply.handed - reply.due));
        noticed.push_back(Micros(*filled - reply.handed));
        turnaround.push_back(Micros(*sent - *filled));
        transit.push_back(Micros(next.requestRead - *sent));
        started.push_back(Micros(next.start - std::max(next.requestDone, reply.due)));
    }
    if (handed.empty()) return;
    std::printf("%-26s timeline of %zu packets, us        median    p90    p99   mean\n", "", handed.size());
    const auto row = [](const char* name, const std::vector<double>& values) {
        const Spread s = SpreadOf(values);
        std::printf("%-28s%-34s %6.0f %6.0f %6.0f %6.0f\n", "", name, s.median, s.p90, s.p99, s.mean);
    };
    row("simulator hands last byte late", handed);
    row("this side notices it after", noticed);
    row("this side sends the next after", turnaround);
    row("request reaches simulator after", transit);
    row("simulator starts reply late", started);
    std::printf("%-28s%.2f wake-ups of this side per packet\n", "",
                static_cast<double>(f.port.woke.size()) / static_cast<double>(std::max<size_t>(1, f.port.sent.size())));
}

void Print(const char* name, uint32_t baud, size_t payload, const Figures& f, const EncodingFigures& e = {})
{
    const double mib = static_cast<double>(payload) / kMiB;
    std::printf("%-26s %-7s code %u  time %6.2f s  wire %7llu B", name, baud ? "paced" : "unpaced", f.code,
                f.seconds, static_cast<unsigned long long>(f.wireBytes));
    if (baud) {
        const double bound = static_cast<double>(f.wireBytes) * kBitsPerByte / baud + f.prescribedSeconds;
        std::printf("  bound %5.2f s  efficiency %.3f", bound, bound / f.seconds);
        if (e.waitSeconds > 0 || f.simulatorLate > 0)
            std::printf(" (link alone %.3f: less %.2f s waiting for the encoder, %.2f s simulator late)",
                        bound / (f.seconds - e.waitSeconds - f.simulatorLate), e.waitSeconds, f.simulatorLate);
        if (!f.port.sent.empty())
            std::printf("  this side loses %.3f ms a packet (%zu sent)",
                        (f.seconds - bound - e.waitSeconds - f.simulatorLate) * 1e3 / static_cast<double>(f.port.sent.size()),
                        f.port.sent.size());
    }
    std::printf("\n%-26s %-7s throughput %5.2f MB/s", "", "", static_cast<double>(payload) / f.seconds / 1e6);
    if (e.waitSeconds > 0)
        std::printf(" (link alone %.2f MB/s)", static_cast<double>(payload) / (f.seconds - e.waitSeconds) / 1e6);
    std::printf("  cpu %.4f s/MiB", f.cpuSeconds / mib);
    if (e.seconds > 0)
        std::printf(" + encoding %.3f s/MiB on its thread (%.2f s)", e.cpuSeconds / mib, e.seconds);
    std::printf("  %.1f thread switches/KiB\n", static_cast<double>(f.wakeups) / (mib * 1024));
    if (baud) PrintTimeline(f);
}

// A transfer whose encoding starts with it: the transfer waits for all of it.
Figures MeasureTransfer(StbSimulator& sim, StbCommand& command, const std::vector<uint8_t>& data)
{
    return Measure(sim, &command.Port(), [&] {
        command.PrepareTransfer({data});
        const LinkError code = command.SetAddress(0);
        return code != kLinkOk ? code : command.TransferData(data, {}, {});
    });
}

std::vector<uint8_t> Incompressible(size_t size)
{
    std::vector<uint8_t> data(size);
    std::mt19937 random(5);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    return data;
}

// A user database as the receiver stores it, with as many programs of a generated
// list as its index holds, padded to the 2 MiB block: the densest database a
// download sends.
std::vector<uint8_t> BuildFullUserDatabase()
{
    for (int programs = 30000; programs > 0; programs -= 1000) {
        RecordingPrompter prompter;
        ChannelDatabase db(test::BundledSchema(), prompter);
        test::FillList(db, programs);
        std::vector<uint8_t> image;
        if (BuildUserImage(db, image, static_cast<int64_t>(kBlockBytes))) {
            std::printf("user database: %d programs\n", programs);
            return image;
        }
    }
    return {};
}

// "download 2 MiB firmware" and the like, with the block size of this run.
std::string Label(const char* verb, const char* what = "")
{
    char size[32];
    if (kBlockBytes % 0x100000 == 0)
        std::snprintf(size, sizeof size, "%zu MiB", kBlockBytes / 0x100000);
    else
        std::snprintf(size, sizeof size, "%zu KiB", kBlockBytes / 1024);
    return std::string(verb) + " " + size + (*what ? " " : "") + what;
}

const std::vector<uint8_t>& FullUserDatabase()
{
    static const std::vector<uint8_t> image = BuildFullUserDatabase();
    return image;
}

// A download as the workflow runs it: the block is handed to the encoder when the
// session starts, so its encoding overlaps the handshake and the version and
// chunk-table exchange; the transfer waits only for what is left. The bound
// counts the pause the handshake takes by design before its first attempt.
bool RunDownload(uint32_t baud, const char* name, const std::vector<uint8_t>& data)
{
    StbSimOptions options;
    options.baud = baud;
    options.recordTimeline = true;
    StbSimulator sim(FlashImageBuilder::StandardImage(kBlockBytes, 9), options);
    SerialPort port;
    if (data.empty() || !sim.Start() || !port.Open(sim.SlavePath(), baud ? baud : 115200, kParityEven, 1))
        return false;
    StbCommand command(port);
    Figures transfer;
    Figures download = Measure(sim, nullptr, [&] {
        command.PrepareTransfer({data});
        if (uint32_t version = 0; !ConnectToReceiver(command, version)) return kLinkTargetNotConnected;
        transfer = Measure(sim, &port, [&] {
            const LinkError code = command.SetAddress(0);
            return code != kLinkOk ? code : command.TransferData(data, {}, {});
        });
        return transfer.code;
    });
    const bool exact = download.code == kLinkOk && sim.Sdram(0, data.size()) == data;
    download.prescribedSeconds = HandshakeTiming{}.pauseMs / 1000.0;
    Print(exact ? name : "download (MISMATCH)", baud, data.size(), download, LastEncoding(command));
    Print("  its transfer step", baud, data.size(), transfer, LastEncoding(command));
    return exact;
}

bool RunLine(uint32_t baud)
{
    const std::vector<uint8_t> image = FlashImageBuilder::StandardImage(kBlockBytes, 9);
    StbSimOptions options;
    options.baud = baud;
    options.recordTimeline = true;
    StbSimulator sim(image, options);
    if (!sim.Start()) {
        std::fprintf(stderr, "simulator: %s\n", sim.Error().c_str());
        return false;
    }
    SerialPort port;
    if (!port.Open(sim.SlavePath(), baud ? baud : 115200, kParityEven, 1)) return false;
    StbCommand command(port);
    if (uint32_t version = 0; !ConnectToReceiver(command, version)) return false;

    std::vector<uint8_t> buffer(0x800000);
    uint32_t size = 0;
    const Figures dump = Measure(sim, &port, [&] { return command.DumpFlash(buffer, size, {}, {}, 0, 0); });
    const bool exact = dump.code == kLinkOk && size == image.size() &&
                       std::equal(image.begin(), image.end(), buffer.begin());
    Print(exact ? Label("dump").c_str() : "dump (MISMATCH)", baud, image.size(), dump);

    const std::vector<uint8_t> noise = Incompressible(kBlockBytes);
    const Figures plain = MeasureTransfer(sim, command, noise);
    const bool plainExact = sim.Sdram(0, kBlockBytes) == noise;
    Print(plainExact ? Label("transfer", "random").c_str() : "transfer random (MISMATCH)", baud, noise.size(), plain,
          LastEncoding(command));

    const std::vector<uint8_t> firmware = FlashImageBuilder::FirmwareLike(kBlockBytes, 21);
    const Figures packed = MeasureTransfer(sim, command, firmware);
    const bool packedExact = sim.Sdram(0, kBlockBytes) == firmware;
    Print(packedExact ? Label("transfer", "firmware").c_str() : "transfer firmware (MISMATCH)", baud, firmware.size(),
          packed, LastEncoding(command));
    const std::vector<std::string> commands = sim.Stats().commands;
    std::printf("%-26s %-7s receiver saw \"%s\"\n", "", "", commands.empty() ? "" : commands.back().c_str());
    const bool firmwareDownload = RunDownload(baud, Label("download", "firmware").c_str(), firmware);
    return exact && plainExact && packedExact && firmwareDownload &&
           RunDownload(baud, Label("download", "user db").c_str(), FullUserDatabase());
}

void CrcThroughput()
{
    const std::vector<uint8_t> data = Incompressible(kBlockBytes);
    const auto start = std::chrono::steady_clock::now();
    uint32_t crc = kCrc32Mpeg2Init;
    for (int i = 0; i < 16; ++i) crc = Crc32Mpeg2(data, crc);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("crc32/mpeg-2 %.0f MB/s (%08x)\n", 16.0 * kBlockBytes / seconds / 1e6, crc);
}

}  // namespace

int main(int argc, char** argv)
{
    // bench_serial [paced [BAUD [KIB]]]: the paced line alone, at another rate, with other blocks.
    const bool pacedOnly = argc > 1 && std::strcmp(argv[1], "paced") == 0;
    const uint32_t baud = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : kPacedBaud;
    if (argc > 3) kBlockBytes = std::strtoul(argv[3], nullptr, 10) * 1024;
    if (baud == 0 || kBlockBytes == 0) {
        std::fprintf(stderr, "usage: bench_serial [paced [BAUD [KIB]]]\n");
        return 2;
    }
    std::printf("serial link, %zu-byte blocks, line %u baud 8E1 when paced\n", kBlockBytes, baud);
    CrcThroughput();
    bool ok = pacedOnly || RunLine(0);
    bench::PrintPtyFloor("before", bench::MeasurePtyFloor());
    ok = RunLine(baud) && ok;
    bench::PrintPtyFloor("after", bench::MeasurePtyFloor());
    return ok ? 0 : 1;
}
