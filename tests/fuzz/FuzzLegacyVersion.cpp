// The legacy "version -r" reply. A receiver thread on the master side of a
// pseudo-terminal echoes the command, sends the input as the reply and hangs up
// once the port has taken it, so that a wait for missing bytes ends at once.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ChunkTable.h"
#include "FuzzSupport.h"
#include "LegacyCommands.h"
#include "StbCommand.h"

namespace {

constexpr char kCommand[] = "version -r\r";

void PlayReceiver(cf::fuzz::PtyLine& line, const uint8_t* data, size_t size)
{
    for (const char* c = kCommand; *c != '\0'; ++c) {
        // The port gives up on an echo after 200 ms; so does the receiver.
        pollfd entry{line.Master(), POLLIN, 0};
        uint8_t byte = 0;
        if (::poll(&entry, 1, 500) != 1 || ::read(line.Master(), &byte, 1) != 1) return;
        if (!line.Send(&byte, 1)) return;
    }
    line.Send(data, size);
    // Once the slave's queue is empty the port holds every byte.
    for (int i = 0; i < 1000 && line.SlavePending() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    line.HangUp();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > cf::fuzz::kPtyInputLimit) return 0;
    cf::fuzz::PtyLine line;
    cf::StbCommand command(line.Port());
    cf::LegacyTiming timing;
    timing.commandPauseMs = 0;
    cf::LegacyCommands legacy(command, timing);

    std::thread receiver([&] {
        PlayReceiver(line, data, size);
    });
    uint32_t version = 0;
    cf::ChunkTable table;
    const cf::LinkError rc = legacy.GetStbInfo(version, table);
    receiver.join();
    FUZZ_CHECK(table.count <= cf::ChunkTable::kMaxChunks);
    if (rc == cf::kLinkOk) FUZZ_CHECK(size_t{table.count} * cf::ChunkTable::kRecordSize <= size);
    return 0;
}
