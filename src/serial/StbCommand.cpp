/*
 * Runs the handshake that tells the two receiver generations apart and forwards each receiver
 * operation to the generation that m_version selects. The packet generation exists from
 * construction, over this object's own PacketLink; the legacy one is made on first need. Handshake
 * only reports the version it found, so a caller must pass it to SetProtocolVersion before the
 * operations go to the matching generation.
 */
#include "StbCommand.h"

#include "PacketCommands.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace cf {

// m_packets is declared before m_packetGeneration, so it is built first and PacketCommands
// receives a finished link.
StbCommand::StbCommand(SerialPort& port, PacketTiming packetTiming, HandshakeTiming handshakeTiming)
    : m_port(port),
      m_packets(port),
      m_handshakeTiming(handshakeTiming),
      m_packetGeneration(std::make_unique<PacketCommands>(m_packets, packetTiming))
{
}

StbCommand::~StbCommand() = default;

void StbCommand::SetProtocolVersion(uint32_t version)
{
    m_version = version;
    // Dropping below 0x30 stops the encoding that PrepareTransfer started, since the legacy
    // generation sends nothing encoded.
    if (!IsPacketGeneration()) m_packetGeneration->Encoder().StopAll();
}

void StbCommand::PrepareTransfer(const std::vector<std::span<const uint8_t>>& blocks)
{
    m_packetGeneration->Encoder().Prepare(blocks);
}

// One try: type the command (echoed), send the banner, judge the 18-byte answer.
bool StbCommand::HandshakeAttempt(uint32_t& version)
{
    // With kBannerSize 18 the typed text is "comtest 18\r", and each character must come back
    // echoed.
    const std::string command = "comtest " + std::to_string(kBannerSize) + "\r";
    if (m_port.SendEchoed(command, m_handshakeTiming.echoTimeoutMs) != kLinkOk) {
        // The lone carriage return ends whatever part of the command line the receiver already
        // took.
        m_port.WriteByte('\r');
        return false;
    }
    const auto* banner = reinterpret_cast<const uint8_t*>(kBanner);
    if (m_port.Write(banner, kBannerSize) != kBannerSize) return false;
    uint8_t answer[kBannerSize];
    // ReadExact takes nothing until all 18 bytes wait, so a late partial answer stays queued until
    // the next attempt's flush.
    if (!m_port.ReadExact(answer, kBannerSize, m_handshakeTiming.bannerReplyMs)) return false;
    if (std::memcmp(answer, banner, kBannerSize) == 0) {
        version = kProtocolFormat2;
        return true;
    }
    // Each byte must be the complement of the banner's, for example '@' (0x40) must come back as
    // 0xBF; anything else fails the attempt.
    for (size_t i = 0; i < kBannerSize; ++i)
        if (answer[i] != static_cast<uint8_t>(~banner[i])) return false;
    version = kProtocolPacket;
    return true;
}

LinkError StbCommand::Handshake(uint32_t& version, const ProgressCallback& progress,
                                const CancelCallback& cancel)
{
    m_port.FlushInput();
    for (uint32_t attempt = 0; attempt < m_handshakeTiming.attempts; ++attempt) {
        if (IsCanceled(cancel)) return kLinkUserCanceled;
        // The callback receives the attempt number (0, 5, 10, …), not a percentage.
        if (attempt % 5 == 0) ReportProgress(progress, static_cast<int>(attempt));
        // The pause comes before every attempt, the first included.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_handshakeTiming.pauseMs));
        m_port.FlushInput();
        if (HandshakeAttempt(version)) return kLinkOk;
    }
    // With zero attempts configured, this is returned at once after the flush.
    return kLinkTargetNotConnected;
}

StbProtocol* StbCommand::Generation()
{
    if (IsPacketGeneration()) return m_packetGeneration.get();
    // A null result leaves the pointer empty, so each operation returns kLinkCommandNotRecognized
    // and creation is tried again on the next call.
    if (!m_legacyGeneration) m_legacyGeneration = MakeLegacyProtocol(*this);
    return m_legacyGeneration.get();
}

LinkError StbCommand::GetStbInfo(uint32_t& version, ChunkTable& table)
{
    StbProtocol* generation = Generation();
    return generation ? generation->GetStbInfo(version, table) : kLinkCommandNotRecognized;
}

LinkError StbCommand::SetAddress(uint32_t address)
{
    StbProtocol* generation = Generation();
    return generation ? generation->SetAddress(address) : kLinkCommandNotRecognized;
}

LinkError StbCommand::MoveChunk(uint32_t chunkId, uint32_t count)
{
    StbProtocol* generation = Generation();
    return generation ? generation->MoveChunk(chunkId, count) : kLinkCommandNotRecognized;
}

LinkError StbCommand::TransferData(std::span<const uint8_t> bytes, const ProgressCallback& progress,
                                   const CancelCallback& cancel)
{
    StbProtocol* generation = Generation();
    return generation ? generation->TransferData(bytes, progress, cancel) : kLinkCommandNotRecognized;
}

LinkError StbCommand::BurnFlash(uint32_t total, const ProgressCallback& progress)
{
    StbProtocol* generation = Generation();
    return generation ? generation->BurnFlash(total, progress) : kLinkCommandNotRecognized;
}

LinkError StbCommand::DumpFlash(std::span<uint8_t> buffer, uint32_t& size,
                                const ProgressCallback& progress, const CancelCallback& cancel,
                                uint32_t address, uint32_t length)
{
    StbProtocol* generation = Generation();
    if (!generation) return kLinkCommandNotRecognized;
    return generation->DumpFlash(buffer, size, progress, cancel, address, length);
}

LinkError StbCommand::RebootStb()
{
    StbProtocol* generation = Generation();
    return generation ? generation->RebootStb() : kLinkCommandNotRecognized;
}

}  // namespace cf
