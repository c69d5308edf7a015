/*
 * Implements what uploads and downloads share: the serial port, the StbCommand conversation over
 * it, and the first two steps. Callers open the port with OpenPort, then call TestPort, which runs
 * the handshake and adopts its version, then CollectInfo, which reads the receiver's version and
 * chunk table and settles the version again. Cancellation flows through m_cancelCheck, which folds
 * the front end's request into the shared CancelFlag. The destructor closes the port, so an early
 * return still releases it.
 */
#include "TransferSession.h"

#include "PortOpenError.h"

#include <cstdio>
#include <system_error>

namespace cf {

uint32_t EffectiveProtocolVersion(uint32_t reported, uint32_t transFormat) {
    if (reported != 0) return reported;
    // A reported 0 falls back by trans format: 2 gives kProtocolFormat2, and any other value gives
    // kProtocolFormat1.
    return transFormat == 2 ? kProtocolFormat2 : kProtocolFormat1;
}

std::string CaptionWithVersion(const std::string& caption, uint32_t version) {
    char tail[64];
    // The high nibble is the major number and the low nibble the minor, so 0x21 shows as "2.1".
    std::snprintf(tail, sizeof tail, " (Transfer protocol version: %d.%d)",
                  static_cast<int>(version >> 4), static_cast<int>(version & 0x0F));
    return caption + tail;
}

std::string CannotOpenPortMessage(const std::string& device, int error, const std::string& advice) {
    std::string text = std::string(kMsgCannotOpenPort) + "\n" + device;
    // An error of 0 adds no reason, which leaves the device alone on the second line.
    if (error != 0) text += ": " + std::generic_category().message(error);
    if (!advice.empty()) text += "\n" + advice;
    return text;
}

TransferSession::TransferSession(const LinkSettings& settings, TransferUi& ui, CancelFlag& cancel,
                                 const TransferTiming& timing, std::string caption)
    : m_settings(settings),
      m_ui(ui),
      m_cancel(cancel),
      m_caption(std::move(caption)),
      m_command(m_port, timing.packet, timing.handshake),
      m_cancelCheck([this] { return Canceled() ? 1 : 0; }) {
    // The configured version is used until the handshake reports one.
    m_command.SetProtocolVersion(settings.protocolVersion);
}

TransferSession::~TransferSession() { ClosePort(); }

bool TransferSession::OpenPort() {
    if (m_port.Open(m_settings.port, m_settings.baud, m_settings.parity, m_settings.stopBits))
        return true;
    const int error = m_port.OpenError();
    m_ui.message(CannotOpenPortMessage(m_settings.port, error,
                                       PortOpenAdvice(m_settings.port, error)));
    return false;
}

void TransferSession::ClosePort() { m_port.Close(); }

bool TransferSession::Canceled() {
    // A front-end request is latched into the shared flag, so later checks still see it after the
    // request itself is withdrawn.
    if (m_ui.CancelRequested()) m_cancel.Set();
    return m_cancel.IsSet();
}

bool TransferSession::TestPort(TransferStep shown, TransferStep done) {
    m_ui.ShowStep(shown, LabelOf(shown).text);
    uint32_t version = 0;
    if (m_command.Handshake(version, {}, m_cancelCheck) != kLinkOk) {
        // A cancelled handshake fails silently; only a real failure shows the message.
        if (!Canceled()) m_ui.message(kMsgFailTestPort);
        return false;
    }
    // The handshake's version replaces the configured one before CollectInfo talks to the
    // receiver.
    m_command.SetProtocolVersion(version);
    m_ui.ShowStep(done, LabelOf(done).text);
    return true;
}

bool TransferSession::CollectInfo() {
    uint32_t reported = 0;
    if (m_command.GetStbInfo(reported, m_chunks) != kLinkOk) {
        if (!Canceled()) m_ui.message(kMsgFailGetVersion);
        return false;
    }
    const uint32_t version = EffectiveProtocolVersion(reported, m_settings.transFormat);
    m_command.SetProtocolVersion(version);
    // The caption shows the settled version, including the fallback when the receiver reported 0.
    m_ui.SetCaption(CaptionWithVersion(m_caption, version));
    return true;
}

}  // namespace cf
