#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ChannelDatabase.h"
#include "Profile.h"
#include "Prompter.h"
#include "SerialPort.h"

// Shared pieces of the libFuzzer targets: a fresh database per input, scratch
// files for readers that take paths, a pseudo-terminal line for the serial
// readers, and an invariant check that aborts (so libFuzzer keeps the input).

namespace cf::fuzz {

// Prints what failed and aborts; libFuzzer reports the input as a crash.
[[noreturn]] void Fail(const char* condition, const char* file, int line);

#define FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::cf::fuzz::Fail(#condition, __FILE__, __LINE__))

// A database on the bundled template, with its own prompter and profile.
struct DbFixture {
    DbFixture();
    RecordingPrompter prompter;
    MemoryProfile profile;
    ChannelDatabase db;
};

// Database `which` (0 or 1) of this process, reset to the state of a new one:
// 0 for the input, 1 for reloading what was saved from it. The targets keep
// their databases from one input to the next, as the editor keeps its one
// database; a new 8 MiB node buffer for every input costs more page faults than
// the input's own work.
DbFixture& FreshDb(size_t which);

// A small list in db (two satellites, three TPs, six programs, one name
// non-ASCII): what the CSV target applies its input to and exports its seeds from.
void FillCsvList(ChannelDatabase& db);

// Satellites, TPs and programs of db in view order, as template bytes.
std::vector<std::vector<uint8_t>> Nodes(const ChannelDatabase& db);

// Saves db as a plain default block and as a user image, reloads both into fresh
// databases and checks that every node comes back equal.
void CheckSavesAndReloads(ChannelDatabase& db, const Profile& profile);

// Checks a name field that EncodeName filled from text: decoding it and encoding
// the result gives the same bytes, unless the text holds a letter whose stored
// forms the codec shares with another (alef maksura in a joining position reads
// back as yeh, feh, qaf and kaf read back as tatweel); such a name settles after
// at most one round trip per such letter.
void CheckEncodedName(const std::vector<uint8_t>& field, const std::string& text);

// A file path private to this process on a memory file system when there is one;
// the same path for every call with the same name.
std::string ScratchPath(std::string_view name);
// Writes size bytes to path (whole file); aborts when the file cannot be written.
void WriteScratch(const std::string& path, const uint8_t* data, size_t size);

// A pseudo-terminal whose slave side a SerialPort has opened, so that the serial
// readers run on the real port code. The master side plays the receiver.
class PtyLine {
public:
    PtyLine();
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    SerialPort& Port() { return m_port; }
    int Master() const { return m_master; }
    // Bytes the slave side holds that the port has not taken yet.
    size_t SlavePending() const;
    // Writes bytes to the master side; false when not all were taken.
    bool Send(const uint8_t* data, size_t size);
    // Sends the bytes, lets the port take them all into its own queue, then
    // hangs up, so that every later wait for more ends at once.
    void FeedAndHangUp(const uint8_t* data, size_t size);
    // Closes the master side: the port sees a hang-up.
    void HangUp();

private:
    int m_master = -1;
    int m_slave = -1;  // kept open to look at the slave's input queue
    SerialPort m_port;
};

// Largest input a pseudo-terminal takes in one go without a reader.
constexpr size_t kPtyInputLimit = 4000;

}  // namespace cf::fuzz
