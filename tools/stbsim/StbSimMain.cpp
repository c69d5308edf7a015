// chanforge-stbsim: a simulated receiver on a pseudo-terminal, for trying uploads
// and downloads without hardware.

#include "FileUtil.h"
#include "FactoryImage.h"
#include "StbSimCommandLine.h"
#include "StbSimulator.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A missing file is not an error: a factory image is served instead, and FactoryImage signals
// failure by an empty vector with a message in error. An existing file that cannot be read fails.
bool LoadFlash(const std::string& path, std::vector<uint8_t>& flash)
{
    if (!cf::FileExists(path)) {
        std::string error;
        flash = cf::FactoryImage(error);
        if (flash.empty()) {
            std::fprintf(stderr, "chanforge-stbsim: %s\n", error.c_str());
            return false;
        }
        std::fprintf(stderr,
                     "%s does not exist: serving a factory image of %zu bytes (sample channels in the "
                     "default database, an empty user database of %zu KiB)\n",
                     path.c_str(), flash.size(), cf::kFactoryUserSectors * cf::kFactorySectorSize / 1024);
        return true;
    }
    if (!cf::ReadWholeFile(path, flash)) {
        std::fprintf(stderr, "chanforge-stbsim: cannot read %s\n", path.c_str());
        return false;
    }
    return true;
}

// Never actually runs while the signals stay blocked; it only keeps the disposition from being
// SIG_IGN.
void IgnoreSignal(int) {}

// Blocks the stop signals in every thread so that main can wait for them. A handler
// is installed first: a signal inherited as ignored would never reach sigwait.
sigset_t BlockStopSignals()
{
    std::signal(SIGINT, IgnoreSignal);
    std::signal(SIGTERM, IgnoreSignal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

}  // namespace

int main(int argc, char** argv)
{
    cf::StbSimCommandLine cl;
    std::string error;
    // Exit status 2 marks a command-line error, 1 a failure to load or start.
    if (!cf::ParseStbSimCommandLine({argv + 1, argv + argc}, cl, error)) {
        std::fprintf(stderr, "chanforge-stbsim: %s\n\n%s", error.c_str(), cf::StbSimUsage().c_str());
        return 2;
    }
    if (cl.help) {
        std::fputs(cf::StbSimUsage().c_str(), stdout);
        return 0;
    }
    std::vector<uint8_t> flash;
    if (!LoadFlash(cl.flashPath, flash)) return 1;
    const std::string path = cl.flashPath;
    cl.options.flashFile = path;
    // The burn callback captures this by reference, so it sees the simulator once it is assigned
    // below; a burn before then reports success unconditionally.
    cf::StbSimulator* served = nullptr;
    // Runs after the simulator has tried to write the file.
    const int64_t fault = cl.options.burnFault;
    cl.options.onBurn = [path, fault, &served](const std::vector<uint8_t>& image) {
        // Any nonzero count of file write failures makes this burn report a failed write.
        bool failed = served && served->Stats().fileWriteFailures > 0;
        std::fprintf(stderr, failed ? "burned %zu bytes, but %s could not be written\n"
                                    : "burned %zu bytes into %s\n",
                     image.size(), path.c_str());
        // The fault note is printed only when the offset lies inside the burned image; a negative
        // value means no --burn-fault.
        if (fault >= 0 && uint64_t(fault) < image.size())
            std::fprintf(stderr, "  the byte at 0x%llX was stored wrong (--burn-fault)\n",
                         static_cast<unsigned long long>(fault));
    };
    // Done before the simulator is built and started so that threads it creates inherit the mask
    // and SIGINT or SIGTERM reach only sigwait below.
    sigset_t stopSignals = BlockStopSignals();
    cf::StbSimulator sim(std::move(flash), cl.options);
    served = &sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "chanforge-stbsim: %s\n", sim.Error().c_str());
        return 1;
    }
    std::printf("serving %s on %s\n", path.c_str(), sim.SlavePath().c_str());
    // Flushed so a script reading stdout through a pipe sees the pseudo-terminal path while main
    // blocks.
    std::fflush(stdout);
    int signal = 0;
    // Blocks until either stop signal arrives, then shuts the simulator down and exits with 0.
    sigwait(&stopSignals, &signal);
    sim.Stop();
    return 0;
}
