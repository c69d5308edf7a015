#pragma once

#include "ChunkTable.h"
#include "LinkSettings.h"
#include "PacketTiming.h"
#include "SerialPort.h"
#include "StbCommand.h"
#include "TransferUi.h"

#include <cstdint>
#include <string>

namespace cf {

// Time the workflows spend on their own, and the link's time-outs.
struct TransferTiming {
    uint32_t startPauseMs = 300;   // before an upload opens the port
    uint32_t rebootPauseMs = 500;  // between a successful burn and the reboot
    PacketTiming packet;
    HandshakeTiming handshake;
};

inline constexpr const char* kMsgCannotOpenPort = "can not open port";
inline constexpr const char* kMsgFailTestPort = "Fail to test port.";
inline constexpr const char* kMsgFailGetVersion = "Fail to get version.";

// What a failed open of `device` shows: "can not open port", then the device
// and the system's reason for `error` (an errno value; none for 0) on a second
// line, then what to do about it (PortOpenAdvice) when there is something.
std::string CannotOpenPortMessage(const std::string& device, int error, const std::string& advice);

// The version a transfer continues with: the receiver's own, or for a receiver
// that reports none (0) 0x20 under trans format 2 and 0x10 otherwise.
uint32_t EffectiveProtocolVersion(uint32_t reported, uint32_t transFormat);

// "%s (Transfer protocol version: %d.%d)" with the caption and the version's
// two nibbles.
std::string CaptionWithVersion(const std::string& caption, uint32_t version);

// What an upload and a download share: the port, the conversation with the
// receiver and the first two steps (test the port, read the receiver's version
// and chunk table). Closes the port when it ends.
class TransferSession {
public:
    TransferSession(const LinkSettings& settings, TransferUi& ui, CancelFlag& cancel,
                    const TransferTiming& timing, std::string caption);
    ~TransferSession();
    TransferSession(const TransferSession&) = delete;
    TransferSession& operator=(const TransferSession&) = delete;

    // Opens the settings' device with their baud, parity and stop bits.
    // Shows CannotOpenPortMessage on failure.
    bool OpenPort();
    void ClosePort();

    // Shows `shown`, runs the handshake and takes its version, shows `done`.
    // Shows "Fail to test port." on failure unless cancelled.
    bool TestPort(TransferStep shown, TransferStep done);

    // Reads the receiver's version and chunk table, settles the version (see
    // EffectiveProtocolVersion) and puts it into the caption. Shows
    // "Fail to get version." on failure unless cancelled.
    bool CollectInfo();

    // Whether the transfer is to stop; reads the front end's request and the flag.
    bool Canceled();
    const CancelCallback& CancelCheck() const { return m_cancelCheck; }

    StbCommand& Command() { return m_command; }
    const ChunkTable& Chunks() const { return m_chunks; }
    uint32_t ProtocolVersion() const { return m_command.ProtocolVersion(); }
    TransferUi& Ui() { return m_ui; }
    const LinkSettings& Settings() const { return m_settings; }

private:
    const LinkSettings& m_settings;
    TransferUi& m_ui;
    CancelFlag& m_cancel;
    std::string m_caption;
    SerialPort m_port;
    StbCommand m_command;
    ChunkTable m_chunks;
    CancelCallback m_cancelCheck;
};

}  // namespace cf
