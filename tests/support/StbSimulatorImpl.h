#pragma once

// Inside of the receiver simulator: the wire (pacing, fault injection, bounded waits)
// and the receiver's state. Only the simulator's own sources include this.

#include "StbSimulator.h"

#include <lzma.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace cf {

using SimClock = std::chrono::steady_clock;

// Decides, byte by byte, whether a fault hits: faults come in bursts so that the
// share of affected bytes stays the configured rate.
class SimFaultDice {
public:
    enum class Action { None, Corrupt, Drop, Delay };

    void Configure(double corrupt, double drop, double delay, int burst, uint64_t seed);
    Action Next();
    uint8_t Flip();  // a non-zero XOR mask

private:
    std::mt19937_64 m_rng;
    double m_corrupt = 0, m_drop = 0, m_delay = 0;
    int m_burst = 1;
    int m_burstLeft = 0;
    Action m_burstAction = Action::None;
    bool m_active = false;
};

// The master side of the pseudo-terminal as the receiver's UART sees it.
class SimWire {
public:
    SimWire(std::atomic<bool>& stop, StbSimStats& stats, std::mutex& statsMutex)
        : m_stop(stop), m_stats(stats), m_statsMutex(statsMutex) {}

    void Setup(int masterFd, int wakeFd, const StbSimOptions& options);

    // Next byte, waiting until `deadline`. False on time-out or stop.
    bool Read(uint8_t& byte, SimClock::time_point deadline);
    // `count` bytes; all must be on the line by `deadline`. Nothing is taken on failure.
    bool ReadBlock(uint8_t* out, size_t count, SimClock::time_point deadline);
    // Discards input until the line has been quiet for `quietMs` (at most 2 s in all).
    void Drain(int quietMs);
    // Writes bytes through the fault dice and the pacing. False when the line is stuck.
    bool Write(const uint8_t* bytes, size_t count);
    bool Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
    bool WriteByte(uint8_t byte) { return Write(&byte, 1); }

    // Time the line needs for `count` bytes (zero without pacing).
    SimClock::duration WireTime(size_t count) const { return m_byteTime * count; }
    bool Stopping() const { return m_stop.load(); }
    // Sleeps, waking early only for a stop.
    void Sleep(SimClock::duration d);

private:
    struct RxByte {
        uint8_t value;
        SimClock::time_point when;  // its last bit has crossed the line
        SimClock::time_point read;  // taken off the pseudo-terminal
    };
    bool Pull(SimClock::time_point deadline);
    void Count(SimFaultDice::Action action);
    bool Emit(const uint8_t* bytes, size_t count);
    bool WriteAll(const uint8_t* bytes, size_t count);
    void SleepUntil(SimClock::time_point t);
    void WaitUntilExactly(SimClock::time_point t);

    std::atomic<bool>& m_stop;
    StbSimStats& m_stats;
    std::mutex& m_statsMutex;
    int m_master = -1;
    int m_wake = -1;
    SimClock::duration m_byteTime{0};
    std::chrono::milliseconds m_delay{0};
    std::deque<RxByte> m_rx;
    SimClock::time_point m_rxClock{};
    SimClock::time_point m_txClock{};
    SimClock::time_point m_lastRxWhen{};  // when the last byte taken had crossed the line
    SimClock::time_point m_lastRxRead{};  // when that byte was read off the pseudo-terminal
    bool m_recordTimeline = false;
    SimFaultDice m_rxDice;
    SimFaultDice m_txDice;
};

// The receiver's decoder of an LZMA SDK stream (13-byte header with the
// uncompressed size), fed packet by packet as the transfer arrives so that the
// last packet is answered without a pause for decoding the whole block.
class SimLzmaDecoder {
public:
    SimLzmaDecoder() = default;
    ~SimLzmaDecoder() { End(); }
    SimLzmaDecoder(const SimLzmaDecoder&) = delete;
    SimLzmaDecoder& operator=(const SimLzmaDecoder&) = delete;

    // Starts a stream that must decode to exactly `size` bytes.
    void Begin(uint32_t size);
    // Decodes the next bytes of the stream; false once the stream is bad.
    bool Feed(const uint8_t* bytes, size_t count);
    // True when the stream announced `size`, ended with its last byte and gave
    // `size` bytes, which move to `out`.
    bool Finish(std::vector<uint8_t>& out);

private:
    void End();

    lzma_stream m_stream = LZMA_STREAM_INIT;
    bool m_active = false;
    bool m_ok = false;
    bool m_ended = false;
    uint32_t m_size = 0;
    std::vector<uint8_t> m_header;
    std::vector<uint8_t> m_out;
};

// One packet as the receiver sees it on the wire.
struct SimPacket {
    uint8_t type = 0;
    uint8_t blank = 0;
    uint32_t sequence = 0;
    uint8_t attempt = 0;
    std::vector<uint8_t> payload;  // full payload; blank data packets already expanded
};

struct StbSimulator::Impl {
    explicit Impl(std::vector<uint8_t> flash, StbSimOptions options);

    // --- shared (StbSimulator.cpp) ---
    void Run();
    void ServeLine();
    void Handshake(unsigned bannerLength);
    void RecordCommand(const std::string& line);
    void Bump(int StbSimStats::*counter);
    bool TakeFault(StbFault fault);
    bool TakeStatusRule(const std::string& word, StbStatusRule& rule);
    int FlashSizeCode() const;
    std::vector<uint8_t> ChunkTableBytes(size_t maxRecords) const;
    bool FindChunk(uint32_t id, uint32_t& offset, uint32_t& extent) const;
    void ResetMachine();

    // Receiver memory operations; 0 or a receiver error code.
    uint32_t DoAddress(uint32_t address);
    uint32_t DoMove(uint32_t id, uint32_t count);
    uint32_t CheckTransferRoom(uint32_t count) const;
    void StoreTransfer(const std::vector<uint8_t>& data);
    uint32_t CheckBurn() const;
    std::vector<uint8_t> Burn();  // writes sdram into the flash; returns the new flash
    bool RangeInFlash(uint32_t address, uint32_t length, uint32_t& total) const;

    // --- packet line (StbSimulatorPacket.cpp) ---
    void ServePacketMode();
    bool ReceivePacket(SimPacket& packet, bool& bad);
    bool HuntMarker(SimClock::time_point deadline);
    void HuntText(uint8_t byte);
    void SendPacket(const SimPacket& packet);
    void SendStatus(uint32_t sequence, uint8_t status, uint32_t value);
    void SendData(uint32_t sequence, uint32_t index, const uint8_t* bytes, size_t count);
    void OnCommand(const SimPacket& packet);
    bool ExecutePacketCommand(const std::string& text, uint32_t sequence);
    void OnData(const SimPacket& packet);
    void OnRequest(const SimPacket& packet);
    void OnStatus(const SimPacket& packet);
    uint32_t BeginTransfer(uint32_t sequence, uint32_t size, uint32_t wireSize, bool compressed);
    uint32_t BeginDump(uint32_t sequence, uint32_t address, uint32_t length);
    void PacketBurn(uint32_t sequence);
    void FinishPacketTransfer(uint32_t sequence);

    // --- legacy line (StbSimulatorLegacy.cpp) ---
    void DispatchLegacy(const std::string& line);
    void LegacyAccepted(bool ok);
    void LegacyVersion();
    void LegacyTransfer(uint32_t count);
    int LegacyReceiveBlock(std::vector<uint8_t>& block, size_t length);
    void LegacyBurn();
    void LegacyWholeDump();
    void LegacyRangedDump(uint32_t address, uint32_t length);
    bool LegacySendDumpBlock(uint32_t index, const std::vector<uint8_t>& image, bool crcs,
                             std::vector<bool>& sent);

    StbSimOptions opts;
    uint32_t version = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::thread thread;
    int master = -1;
    int slave = -1;
    int wakePipe[2] = {-1, -1};
    std::string slavePath;
    std::string error;

    mutable std::mutex mutex;  // flash, sdram, stats, faults, rules
    mutable std::condition_variable statsChanged;
    StbSimStats stats;
    std::vector<uint8_t> flash;
    std::vector<uint8_t> sdram;
    uint32_t address = 0;
    bool addressSet = false;
    bool sdramLoaded = false;
    uint32_t sdramHigh = 0;
    std::map<StbFault, int> faults;
    std::mt19937_64 nakRng;
    SimWire wire;

    // Line editing (both generations before the handshake, legacy always).
    enum class Mode { Line, Packet } mode = Mode::Line;
    std::string line;
    std::string huntLine;  // text seen between packets on the packet line
    SimClock::time_point lineActivity{};

    // Packet line state.
    bool haveLastCommand = false;
    bool lastCommandSucceeded = false;
    uint32_t lastSequence = 0;
    std::vector<SimPacket> lastReplies;  // replies to resend when a command is repeated
    std::vector<SimPacket>* recordReplies = nullptr;
    enum class Stream { None, Transfer, Dump } stream = Stream::None;
    uint32_t streamSequence = 0;
    // transfer
    uint32_t xferSize = 0;      // bytes the receiver stores
    uint32_t xferWireSize = 0;  // bytes sent (compressed size for "-z")
    bool xferCompressed = false;
    std::vector<uint8_t> xferData;
    SimLzmaDecoder xferDecoder;
    uint32_t xferLastIndex = 0;
    bool xferComplete = false;
    // dump
    uint32_t dumpAddress = 0;
    uint32_t dumpTotal = 0;
    std::vector<bool> dumpSent;
    uint32_t burnIndex = 0;
};

}  // namespace cf
