// What the backup before a download costs: each kind of download (.ddf, .udf,
// .abs with the default, the user or both databases) against the simulated
// receiver paced like a UART at 115,200 baud (11 bits a byte), once without a
// backup and once with one, for both receiver generations. Prints the seconds
// of both runs, the difference, the bytes the backup kept and the bytes it
// added on the wire. Usage: bench_backup [BAUD]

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
};

Run Download(StbGeneration generation, uint32_t baud, const std::vector<uint8_t>& flash,
             const std::string& file, AbsChoice choice, const std::string& backupDir) {
    StbSimOptions options;
    options.generation = generation;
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
    const Clock::time_point start = Clock::now();
    run.ok = download.Run(file);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const StbSimStats stats = sim.Stats();
    run.wireBytes = stats.bytesIn + stats.bytesOut;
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
    std::printf("%-8s %-18s %9s %9s %9s %11s %11s\n", "receiver", "kind", "no backup",
                "backup", "added", "kept bytes", "wire added");
    for (StbGeneration generation : {StbGeneration::Packet, StbGeneration::Legacy}) {
        for (const auto& kind : kinds) {
            const std::string file = dir.Path(kind.file);
            const Run plain = Download(generation, baud, flash, file, kind.choice, {});
            const Run backed = Download(generation, baud, flash, file, kind.choice, dir.Path("backups"));
            std::printf("%-8s %-18s %8.2fs %8.2fs %+8.2fs %11llu %11lld%s\n",
                        generation == StbGeneration::Packet ? "packet" : "legacy", kind.name,
                        plain.seconds, backed.seconds, backed.seconds - plain.seconds,
                        static_cast<unsigned long long>(backed.backupBytes),
                        static_cast<long long>(backed.wireBytes) - static_cast<long long>(plain.wireBytes),
                        plain.ok && backed.ok ? "" : "  FAILED");
            std::fflush(stdout);
        }
    }
    return 0;
}
