#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cf {

class StbCommand;

// Which command line the simulated receiver speaks after the handshake.
enum class StbGeneration {
    Packet,  // answers the handshake with the banner's complement; framed packets
    Legacy,  // echoes the banner; typed, echoed commands and raw byte replies
};

// A status the receiver gives instead of executing a command (by command word).
struct StbStatusRule {
    uint8_t status = 1;  // packet line: 1 error with `code`, 3 executed without data, ...
    uint32_t code = 0;   // value sent after the status byte
    int times = -1;      // number of commands it answers; -1 for every one
};

// Scripted one-off faults for tests; each applies to the next `count` occasions.
enum class StbFault {
    DropPacket,         // packet line: the next packet the receiver sends is lost
    CorruptPacket,      // one byte of the next packet (legacy: chunk-table reply) is flipped
    WrongSequence,      // packet line: the next packet carries another sequence number
    StaleAck,           // packet line: a transfer block is acknowledged with the previous index
    BurnError,          // both: the next burn reports a failure after its progress
    NakBlock,           // legacy: the next transfer block is answered 'E' though it was good
    CorruptDumpBlock,   // legacy: the next ranged dump block is sent with a flipped data byte
    CorruptDumpHeader,  // legacy: the next ranged dump block header is sent with a flipped byte
    ForeignDumpBlock,   // legacy: the next dump block header names a block beyond the dump
    SilentReply,        // legacy: the next accepted reply ('O') is not sent at all
};

struct StbSimOptions {
    StbGeneration generation = StbGeneration::Packet;
    // Version the receiver reports; -1 picks 0x30 (packet) or 0x21 (legacy). A legacy
    // receiver can only announce 0x21 and above; below that it reports none (0).
    int version = -1;
    // First byte of the chunk-table reply; -1 derives it from the image size.
    int flashSizeCode = -1;
    uint8_t chunkExtra = 0;  // second byte of the chunk-table reply
    // When set, the chunk-table reply carries these bytes (size code and extra included)
    // instead of the table built from the flash image.
    std::vector<uint8_t> chunkTableOverride;
    bool useChunkTableOverride = false;
    // A packet receiver that answers "version" and "chunk" with a bare status 0.
    bool emptyDataReplies = false;

    // Pace both directions like a UART at this rate with 11 bits a byte; 0 = no pacing.
    uint32_t baud = 0;
    // With pacing: keep the moments of every reply in the stats (replyMoments).
    bool recordTimeline = false;

    // Random byte faults: probability per byte, in bursts of `faultBurst` bytes (the
    // share of affected bytes stays the rate). Delays pause `delayMs` before a byte.
    double corruptRate = 0.0;
    double dropRate = 0.0;
    double delayRate = 0.0;
    int delayMs = 0;
    int faultBurst = 1;
    bool faultsToReceiver = true;    // bytes the PC sends
    bool faultsFromReceiver = true;  // bytes the receiver sends
    uint64_t seed = 1;
    double nakRate = 0.0;  // legacy: share of good transfer blocks answered 'E'

    // Receiver statuses for named commands ("version", "move", "burn", ...). The packet
    // line answers with the rule's status and code; the legacy line refuses commands
    // that have an accepted reply with 'E' and leaves the others unanswered.
    std::map<std::string, StbStatusRule> statusRules;

    uint32_t sdramSize = 0x800000;  // memory the image is assembled in
    uint32_t burnStepKiB = 64;      // burn progress is reported every this many KiB
    int burnStepDelayMs = 0;        // time each burn step takes
    bool burnEndsWithF = false;     // packet line: end a burn with an 'F' data packet

    // A flash offset whose byte every burn stores wrong (inverted), as a failing
    // flash cell would; -1 for none. Offsets past the burned image are left alone.
    int64_t burnFault = -1;

    // When set, each burn writes the new flash contents to this file (atomically)
    // before the burn is reported finished.
    std::string flashFile;
    // Called on the simulator's thread with the new flash contents after each burn.
    std::function<void(const std::vector<uint8_t>&)> onBurn;
};

// Moments of one paced reply: when the request's last byte was read off the
// pseudo-terminal and when it had crossed the line, when the reply's first bit
// went on the line, when its last byte was due at the other side and when that
// byte was actually handed over.
struct StbSimReplyMoments {
    std::chrono::steady_clock::time_point requestRead, requestDone, start, due, handed;
};

// What the simulated receiver has seen and done so far.
struct StbSimStats {
    std::vector<std::string> commands;  // every command line executed, without "\r"
    int handshakes = 0;
    int repeatedCommands = 0;  // packet commands that arrived again with the same sequence
    int aborts = 0;            // abort statuses received
    int badPackets = 0;        // packets refused for a CRC, length or time-out fault
    int blocksRejected = 0;    // transfer blocks answered 'E' (legacy) or re-requested
    int dumpBlocksResent = 0;  // dump blocks or packets sent more than once
    int blankBlocks = 0;       // dump blocks or packets sent as blank (all 0xFF)
    int compressedTransfers = 0;
    int plainTransfers = 0;
    int burns = 0;
    int fileWriteFailures = 0;  // burns whose flash file could not be written
    int reboots = 0;
    uint64_t bytesIn = 0;   // bytes read from the line (before fault injection)
    uint64_t bytesOut = 0;  // bytes written to the line (before fault injection)
    uint64_t corruptedBytes = 0;  // random byte faults injected, both directions
    uint64_t droppedBytes = 0;
    uint64_t delayedBytes = 0;
    // With pacing: time the line stood idle because the simulator answered or handed
    // over bytes later than the line allowed (its own share of any lost efficiency).
    double lateSeconds = 0.0;
    std::vector<StbSimReplyMoments> replyMoments;  // with recordTimeline

    int CountOf(const std::string& word) const;  // commands whose first word is `word`
};

// A receiver on the master side of a pseudo-terminal, run on its own thread. The
// code under test opens SlavePath() like any serial device. It serves a flash image,
// assembles an sdram image from address/move/transfer and burns it into the flash.
// Every wait is bounded; the destructor stops and joins the thread.
class StbSimulator {
public:
    StbSimulator(std::vector<uint8_t> flash, StbSimOptions options = {});
    ~StbSimulator();
    StbSimulator(const StbSimulator&) = delete;
    StbSimulator& operator=(const StbSimulator&) = delete;

    // Opens the pseudo-terminal and starts the thread. False (with Error()) on failure.
    bool Start();
    // Stops the thread and closes the pseudo-terminal; safe to call twice.
    void Stop();
    bool IsRunning() const;
    const std::string& Error() const;

    // Device path the code under test opens ("/dev/pts/N"); empty before Start.
    const std::string& SlavePath() const;
    // Version the receiver reports (after defaults are applied).
    uint32_t ReportedVersion() const;

    std::vector<uint8_t> Flash() const;
    void SetFlash(std::vector<uint8_t> flash);
    // Bytes [address, address + length) of the sdram image.
    std::vector<uint8_t> Sdram(uint32_t address, uint32_t length) const;

    StbSimStats Stats() const;
    // Waits at most `timeoutMs` until `predicate` holds for the stats; returns whether it did.
    bool WaitFor(const std::function<bool(const StbSimStats&)>& predicate, int timeoutMs) const;

    // Schedules `count` occurrences of a scripted fault.
    void InjectFault(StbFault fault, int count = 1);
    // Replaces the burn fault (StbSimOptions::burnFault; -1 ends it).
    void SetBurnFault(int64_t offset);
    // Replaces (or, with times 0, removes) the status rule of a command word.
    void SetStatusRule(const std::string& command, StbStatusRule rule);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// Flash size code for an image of `size` bytes: 1 (512 KiB), 3 (1 MiB) or 5 (2 MiB and above).
int FlashSizeCodeFor(size_t size);

// Handshake, then version and chunk table, each time settling on the version
// the receiver reported; true when both steps succeeded.
bool ConnectToReceiver(StbCommand& command, uint32_t& version);

}  // namespace cf
