// Upload and download of a 2 MiB flash against the simulated receiver paced
// like a UART (921600 baud, 11 bits a byte): how close each run comes to the
// time its bytes need on the wire, for the data phase alone and for the whole
// run with the pauses the protocol prescribes. Prints its figures; with
// --write-files DIR it writes the flashes and the file it uses instead
// (standard.abs, large.abs, large.udf), for runs against chanforge-stbsim.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DatabaseBuilders.h"
#include "DownloadWorkflow.h"
#include "FileUtil.h"
#include "FlashImageBuilder.h"
#include "SerialPort.h"
#include "StbCommand.h"
#include "StbSimulator.h"
#include "UploadWorkflow.h"

using namespace cf;

namespace {

using Clock = std::chrono::steady_clock;
// 0x200000 is 2,097,152 bytes. Every flash image here is built at this size, and the large user
// chunk and its file are sized from it.
constexpr uint32_t kFlashSize = 0x200000;
// Eleven bits a byte means start bit, eight data bits, parity and one stop bit, which matches the
// even parity and single stop bit RunRaw opens the port with. At 921600 baud a byte takes about
// 11.9 µs, so 2 MiB needs about 25 s on the wire.
constexpr int kBitsPerByte = 11;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Returns user plus system CPU time of the whole process, with all of its threads counted.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds are summed separately. A microsecond sum above one million is still
    // right, because it is divided rather than wrapped.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Notes when the data phase starts and ends, and the wire bytes at both moments.
class BenchUi : public TransferUi {
public:
    explicit BenchUi(StbSimulator& sim) : m_sim(sim) {}
    void message(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    Answer ask(const std::string&, Buttons) override { return Answer::No; }
    // The start is marked only at the first DownloadToSdram, and m_started keeps later steps from
    // moving it. Each DownloadBurnFinished moves the end, so the last one counts.
    void ShowStep(TransferStep step, const std::string&) override {
        if (step == TransferStep::DownloadToSdram && !m_started) Mark(m_start, m_startBytes);
        if (step == TransferStep::DownloadBurnFinished) Mark(m_end, m_endBytes);
        m_started = m_started || step == TransferStep::DownloadToSdram;
    }
    void ShowBar(TransferBar) override {}
    // For uploads the phase ends when the upload bar reaches 100. If 100 is reported again, the
    // end moves to the latest report.
    void SetProgress(TransferBar bar, int percent) override {
        if (bar == TransferBar::Upload && percent == 100) Mark(m_end, m_endBytes);
    }
    void SetCaption(const std::string&) override {}
    // This marks the start on every call, even after ShowStep has marked it. It then answers with
    // `file` and never cancels.
    bool ChooseFile(const FileRequest&, std::string& path) override {
        Mark(m_start, m_startBytes);
        path = file;
        return true;
    }

    double PhaseSeconds() const { return Seconds(m_end - m_start); }
    uint64_t PhaseBytes() const { return m_endBytes - m_startBytes; }
    std::string file;

private:
    // The time is taken first, then the byte count. The count covers both directions of the wire.
    void Mark(Clock::time_point& t, uint64_t& bytes) {
        t = Clock::now();
        const StbSimStats s = m_sim.Stats();
        bytes = s.bytesIn + s.bytesOut;
    }

    StbSimulator& m_sim;
    bool m_started = false;
    Clock::time_point m_start{}, m_end{};
    uint64_t m_startBytes = 0, m_endBytes = 0;
};

struct Case {
    const char* name;
    StbGeneration generation;
    bool upload;
    std::vector<uint8_t> flash;
    // This is passed to DownloadWorkflow::Run for downloads, and given to the workflow through
    // ChooseFile for uploads.
    std::string file;  // downloads: the file sent; uploads: the file written
    // Its sendDefault and sendUser choose which chunks a download sends.
    AbsChoice choice;
};

// Pauses the workflows and the command line take by design, in seconds.
double PrescribedPauses(const Case& c, const TransferTiming& t, const StbSimStats& s) {
    // The handshake pause is counted once. An upload adds the start pause, and a download adds the
    // reboot pause.
    double pauses = t.handshake.pauseMs / 1000.0;
    pauses += c.upload ? t.startPauseMs / 1000.0 : t.rebootPauseMs / 1000.0;
    if (c.generation == StbGeneration::Legacy) {
        // On the legacy receiver, each command other than handshakes and reboots adds 100 ms. For
        // example, 20 commands with 2 handshakes and 1 reboot add 1.7 s.
        const int commands = int(s.commands.size()) - s.handshakes - s.CountOf("reboot");
        pauses += 0.1 * commands;
    }
    return pauses;
}

// This runs one case against a fresh simulator through BenchUi. Efficiency is bound divided by
// measured time: 1.0 means the run went at wire speed, and lower means it took longer.
void RunCase(const Case& c, uint32_t baud) {
    StbSimOptions options;
    options.generation = c.generation;
    options.baud = baud;
    StbSimulator sim(c.flash, options);
    // A simulator that fails to start skips only this case; the rest still run.
    if (!sim.Start()) {
        std::fprintf(stderr, "%s: %s\n", c.name, sim.Error().c_str());
        return;
    }
    BenchUi ui(sim);
    ui.file = c.file;
    LinkSettings settings;
    settings.port = sim.SlavePath();
    settings.baud = baud;
    settings.downloadDefault = c.choice.sendDefault;
    settings.downloadUser = c.choice.sendUser;
    // The same default timing drives the workflow and PrescribedPauses, so the bound counts the
    // very pauses the run takes.
    const TransferTiming timing;
    const double cpu0 = CpuSeconds();
    const Clock::time_point t0 = Clock::now();
    bool ok = false;
    if (c.upload) {
        UploadWorkflow upload(settings, ui, timing);
        ok = upload.Run();
    } else {
        DownloadWorkflow download(settings, ui, timing);
        ok = download.Run(c.file);
    }
    const double total = Seconds(Clock::now() - t0);
    const double cpu = CpuSeconds() - cpu0;
    // The statistics are read before Stop, while the simulator still holds them.
    const StbSimStats stats = sim.Stats();
    sim.Stop();
    // At 921600 baud this is 11/921600 s, about 11.94 µs a byte.
    const double perByte = double(kBitsPerByte) / baud;
    const double phaseBound = double(ui.PhaseBytes()) * perByte;
    // The whole-run bound is all wire bytes at line speed plus the pauses the protocol prescribes.
    // Without the pauses, legacy runs would look far slower than the wire allows.
    const double totalBound = double(stats.bytesIn + stats.bytesOut) * perByte +
                              PrescribedPauses(c, timing, stats);
    std::printf("%-34s %s  wire %8.0f KiB  data %6.2f s (bound %6.2f s) efficiency %.3f   "
                "whole %6.2f s (bound %6.2f s) efficiency %.3f   cpu %.2f s\n",
                c.name, ok ? "ok    " : "FAILED", double(stats.bytesIn + stats.bytesOut) / 1024.0,
                ui.PhaseSeconds(), phaseBound, phaseBound / ui.PhaseSeconds(), total, totalBound,
                totalBound / total, cpu);
    std::fflush(stdout);
}

// The serial layer alone, for comparison: the dump or the transfer that a
// workflow's data phase runs, called directly on a connected receiver.
void RunRaw(const char* name, StbGeneration generation, const std::vector<uint8_t>& flash,
            const std::vector<uint8_t>* data, uint32_t baud) {
    StbSimOptions options;
    options.generation = generation;
    options.baud = baud;
    StbSimulator sim(flash, options);
    SerialPort port;
    // On any setup failure RunRaw returns without printing a line.
    if (!sim.Start() || !port.Open(sim.SlavePath(), baud, kParityEven, 1)) return;
    StbCommand command(port);
    uint32_t version = 0;
    ChunkTable table;
    if (command.Handshake(version, {}, {}) != kLinkOk) return;
    // SetProtocolVersion is called again after GetStbInfo with the same variable. Whatever value
    // it holds then is in force for the measured call.
    command.SetProtocolVersion(version);
    command.GetStbInfo(version, table);
    command.SetProtocolVersion(version);
    std::vector<uint8_t> buffer(kDumpBufferSize);
    uint32_t size = kDumpBufferSize;
    // Only the transfer sets address 0 first; the dump is called without it.
    if (data) command.SetAddress(0);
    // The statistics taken before and after bracket only the measured call. Handshake and info
    // bytes are therefore left out of the bound.
    const StbSimStats before = sim.Stats();
    const Clock::time_point t0 = Clock::now();
    const LinkError result = data ? command.TransferData(*data, {}, {})
                                  : command.DumpFlash(buffer, size, {}, {}, 0, 0);
    const double seconds = Seconds(Clock::now() - t0);
    const StbSimStats after = sim.Stats();
    const double bound = double(after.bytesIn + after.bytesOut - before.bytesIn - before.bytesOut) *
                         kBitsPerByte / baud;
    std::printf("%-34s %s  data %6.2f s (bound %6.2f s) efficiency %.3f\n", name,
                result == kLinkOk ? "ok    " : "FAILED", seconds, bound, bound / seconds);
    std::fflush(stdout);
}

// A 2 MiB flash whose user chunk takes nearly all of it, and a file that fills it.
std::vector<uint8_t> LargeUserFlash() {
    // The first two entries take 0x4000 and 0x10000, 0x14000 in all. The user chunk gets the rest
    // less 128 bytes: 0x1EC000 − 128 = 2,015,104 bytes, about 1.92 MiB of 0xFF.
    return FlashImageBuilder()
        .Add(kBootChunkId, FlashImageBuilder::FirmwareLike(0x4000 - 128, 1), 0x4000)
        .Add(kDefaultDbChunkId, FlashImageBuilder::FirmwareLike(0x8000, 2), 0x10000)
        .Add({kUserDbChunkId, std::vector<uint8_t>(kFlashSize - 0x14000 - 128, 0xFF), 0, true,
              "user", "db", ""})
        .Build();
}

std::vector<uint8_t> Noise(size_t count) {
    // The fixed seed makes equal counts yield equal bytes. Files written with --write-files
    // therefore match the ones this run uses.
    std::mt19937 rng(11);
    std::vector<uint8_t> out(count);
    for (uint8_t& b : out) b = uint8_t(rng());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The seed 3 image fills the simulator. The seed 4 image is the one downloaded, so a download
    // replaces different content.
    const std::vector<uint8_t> standard = FlashImageBuilder::StandardImage(kFlashSize, 3);
    // With --write-files DIR it writes the three files and exits without benchmarking. The &&
    // stops at the first failed write, and the exit status is 1.
    if (argc == 3 && std::strcmp(argv[1], "--write-files") == 0) {
        const std::string dir = argv[2];
        const bool ok = WriteFileAtomically(dir + "/standard.abs", standard) &&
                        WriteFileAtomically(dir + "/large.abs", LargeUserFlash()) &&
                        WriteFileAtomically(dir + "/large.udf", Noise(kFlashSize - 0x14000 - 128));
        return ok ? 0 : 1;
    }
    // A single argument sets the baud rate; any other count of arguments uses 921600.
    const uint32_t baud = argc == 2 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 921600;

    test::TempDir dir;
    const std::vector<uint8_t> otherImage = FlashImageBuilder::StandardImage(kFlashSize, 4);
    test::WriteBytes(dir.Path("image.abs"), otherImage);
    const std::vector<uint8_t> large = LargeUserFlash();
    // This .udf is exactly as large as the user chunk of LargeUserFlash.
    test::WriteBytes(dir.Path("large.udf"), Noise(kFlashSize - 0x14000 - 128));

    std::printf("2 MiB flash, simulated receiver paced at %u baud, 11 bits a byte\n", baud);
    const Case cases[] = {
        {"upload .abs (packet)", StbGeneration::Packet, true, standard, dir.Path("up.abs"), {}},
        {"upload .abs (legacy 2.1)", StbGeneration::Legacy, true, standard, dir.Path("up2.abs"), {}},
        {"download .abs both (packet)", StbGeneration::Packet, false, standard,
         dir.Path("image.abs"), {true, true}},
        {"download .abs both (legacy 2.1)", StbGeneration::Legacy, false, standard,
         dir.Path("image.abs"), {true, true}},
        {"download 1.9 MiB .udf (packet)", StbGeneration::Packet, false, large,
         dir.Path("large.udf"), {}},
        {"download 1.9 MiB .udf (legacy 2.1)", StbGeneration::Legacy, false, large,
         dir.Path("large.udf"), {}},
    };
    // The cases run one after another, each with its own simulator, so no run sees another's
    // flash.
    for (const Case& c : cases) RunCase(c, baud);
    RunRaw("serial layer: dump (packet)", StbGeneration::Packet, standard, nullptr, baud);
    // This buffer is kFlashSize − 0x14000 bytes, 128 more than the .udf the workflow cases send.
    const std::vector<uint8_t> noise = Noise(kFlashSize - 0x14000);
    RunRaw("serial layer: transfer (packet)", StbGeneration::Packet, large, &noise, baud);
    return 0;
}
