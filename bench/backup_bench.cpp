// What the backup before a download and the read-back after its burn cost:
// each kind of download (.ddf, .udf, .abs with the default, the user or both
// databases) against the simulated receiver paced like a UART at 115,200 baud
// (11 bits a byte), once with neither, once with the backup alone and once
// with verifying alone, for both receiver generations (and, for a .ddf, a
// receiver without a version that only dumps its whole flash). Prints the
// seconds of the runs, what each adds, the bytes the backup kept and the bytes
// verifying compared, and the bytes each added on the wire. Usage:
// bench_backup [BAUD]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ByteIo.h"
#include "DatabaseBuilders.h"
#include "DownloadWorkflow.h"
#include "FileUtil.h"
#include "FlashImageBuilder.h"
#include "StbSimulator.h"

using namespace cf;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFlashSize = 0x100000;
constexpr uint32_t kUserAreaOffset = 0x20080;

class QuietUi : public TransferUi {
public:
    void message(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    Answer ask(const std::string&, Buttons) override { return Answer::No; }
    void ShowStep(TransferStep, const std::string&) override {}
    void ShowBar(TransferBar) override {}
    void SetProgress(TransferBar, int) override {}
    void SetCaption(const std::string&) override {}
    bool ChooseFile(const FileRequest&, std::string&) override { return false; }
};

struct Run {
    bool ok = false;
    double seconds = 0;
    uint64_t wireBytes = 0;
    uint64_t backupBytes = 0;
    uint64_t verifiedBytes = 0;
};

// A receiver to download to: its generation and the version it reports (-1:
// its generation's own; 0: none, and trans format 1 takes it as 1.0).
struct Receiver {
    const char* name;
    StbGeneration generation;
    int version;
};

Run Download(const Receiver& receiver, uint32_t baud, const std::vector<uint8_t>& flash,
              const std::string& file, AbsChoice choice, const std::string& backupDir,
              bool verify) {
    StbSimOptions options;
    options.generation = receiver.generation;
    options.version = receiver.version;
    options.baud = baud;
    StbSimulator sim(flash, options);
    Run run;
    if (!sim.Start()) return run;
    QuietUi ui;
    LinkSettings settings;
    settings.port = sim.SlavePath();
    settings.baud = baud;
    settings.downloadDefault = choice.sendDefault;
    settings.downloadUser = choice.sendUser;
    DownloadWorkflow download(settings, ui);
    BackupSettings backup;
    backup.enabled = !backupDir.empty();
    backup.folder = backupDir;
    download.SetBackup(backup);
    download.SetVerify(verify);
    const Clock::time_point start = Clock::now();
    run.ok = download.Run(file);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const StbSimStats stats = sim.Stats();
    run.wireBytes = stats.bytesIn + stats.bytesOut;
    run.verifiedBytes = download.VerifiedBytes();
    for (const std::string& path : download.BackupPaths()) {
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(path, bytes)) run.backupBytes += bytes.size();
    }
    return run;
}

// Offset and extent of a chunk in a standard image.
std::pair<size_t, size_t> ChunkOf(const std::vector<uint8_t>& image, uint32_t id) {
    for (size_t pos = 0; pos + 16 <= image.size();) {
        const uint32_t next = LoadU32be(&image[pos + 8]);
        if (LoadU32be(&image[pos]) == id) return {pos, next ? next : image.size() - pos};
        if (next == 0) break;
        pos += next;
    }
    return {0, 0};
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t baud = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 115200;
    test::TempDir dir;
    const std::vector<uint8_t> flash = FlashImageBuilder::StandardImage(kFlashSize, 1);
    const std::vector<uint8_t> other = FlashImageBuilder::StandardImage(kFlashSize, 2);
    const auto def = ChunkOf(other, kDefaultDbChunkId);
    const auto user = ChunkOf(other, kUserDbChunkId);
    const auto begin = other.begin();
    WriteFileAtomically(dir.Path("new.ddf"),
                        std::vector<uint8_t>(begin + std::ptrdiff_t(def.first + 128),
                                             begin + std::ptrdiff_t(def.first + def.second)));
    WriteFileAtomically(dir.Path("new.udf"),
                        std::vector<uint8_t>(begin + std::ptrdiff_t(user.first + kUserAreaOffset),
                                             begin + std::ptrdiff_t(user.first + user.second)));
    WriteFileAtomically(dir.Path("new.abs"), other);
    const struct {
        const char* name;
        const char* file;
        AbsChoice choice;
    } kinds[] = {
        {".ddf", "new.ddf", {}},
        {".udf", "new.udf", {}},
        {".abs default", "new.abs", {true, false}},
        {".abs user", "new.abs", {false, true}},
        {".abs default,user", "new.abs", {true, true}},
    };
    std::printf("1 MiB standard flash, %u baud; seconds of the whole download\n", baud);
    std::printf("%-10s %-18s %9s %9s %9s %9s %9s %10s %10s %10s %10s\n", "receiver", "kind",
                "neither", "backup", "added", "verify", "added", "kept", "verified", "wire +bk",
                "wire +vf");
    const Receiver receivers[] = {
        {"packet", StbGeneration::Packet, -1},
        {"legacy", StbGeneration::Legacy, -1},
        {"legacy 1.0", StbGeneration::Legacy, 0},
    };
    for (const Receiver& receiver : receivers) {
        for (const auto& kind : kinds) {
            // The whole-flash receiver once, for the smallest kind: each of its
            // reads takes the whole flash whatever the kind.
            if (receiver.version == 0 && std::string(kind.name) != ".ddf") continue;
            const std::string file = dir.Path(kind.file);
            const Run plain = Download(receiver, baud, flash, file, kind.choice, {}, false);
            const Run backed =
                Download(receiver, baud, flash, file, kind.choice, dir.Path("backups"), false);
            const Run verified = Download(receiver, baud, flash, file, kind.choice, {}, true);
            const auto wireAdded = [&](const Run& run) {
                return static_cast<long long>(run.wireBytes) -
                       static_cast<long long>(plain.wireBytes);
            };
            std::printf(
                "%-10s %-18s %8.2fs %8.2fs %+8.2fs %8.2fs %+8.2fs %10llu %10llu %10lld %10lld%s\n",
                receiver.name, kind.name, plain.seconds, backed.seconds,
                backed.seconds - plain.seconds, verified.seconds, verified.seconds - plain.seconds,
                static_cast<unsigned long long>(backed.backupBytes),
                static_cast<unsigned long long>(verified.verifiedBytes), wireAdded(backed),
                wireAdded(verified), plain.ok && backed.ok && verified.ok ? "" : "  FAILED");
            std::fflush(stdout);
        }
    }
    return 0;
}
