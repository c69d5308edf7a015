/*
 * Converts between numbered serial ports and "/dev/ttyS" device paths, where numbered port n is
 * the path ending in n-1, fills the link settings from the serial port dialog, and loads the
 * remembered port from the profile.
 */
#include "LinkSettings.h"

#include "Profile.h"

#include <charconv>

namespace cf {

namespace {

constexpr const char* kNumberedPortPrefix = "/dev/ttyS";

// A whole decimal number from 1 to 4 digits, else 0.
uint32_t SmallNumber(std::string_view text) {
    uint32_t value = 0;
    // Four digits at most, so the value never overflows; from_chars takes no sign or spaces, and
    // "12a" fails the end check. "0" also gives 0, so callers cannot tell it from a failure.
    if (text.empty() || text.size() > 4) return 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

std::string PortPathForNumber(uint32_t number) {
    if (number == 0) return {};
    return kNumberedPortPrefix + std::to_string(number - 1);
}

uint32_t PortNumberForPath(const std::string& path) {
    const std::string_view prefix = kNumberedPortPrefix;
    if (path.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string_view digits = std::string_view(path).substr(prefix.size());
    // Leading zeros are refused, so "/dev/ttyS04" gives 0 and each number maps back to exactly one
    // path.
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return 0;
    // Handled here because SmallNumber returns 0 for "0"; for example "/dev/ttyS0" gives 1 and
    // "/dev/ttyS4" gives 5.
    if (digits == "0") return 1;
    const uint32_t index = SmallNumber(digits);
    return index == 0 ? 0 : index + 1;
}

uint32_t ProtocolVersionForTransFormat(uint32_t transFormat) {
    return transFormat == 2 ? 0x20 : 0x10;
}

void ApplySerialPortChoice(LinkSettings& settings, const SerialPortChoice& choice,
                           Profile& profile) {
    settings.port = choice.port;
    settings.baud = choice.baud;
    settings.dataBits = choice.dataBits;
    settings.transFormat = choice.transFormat == 2 ? 2 : 1;
    settings.parity = 2;
    settings.stopBits = 1;
    // Derived from the normalised format so the version and format always agree; only the port is
    // written to the profile.
    settings.protocolVersion = ProtocolVersionForTransFormat(settings.transFormat);
    profile.set(kLinkSettingsSection, kSerialPortEntry, settings.port);
}

LinkSettings LoadLinkSettings(const Profile& profile) {
    LinkSettings settings;
    const std::string stored = profile.get(kLinkSettingsSection, kSerialPortEntry);
    if (stored.empty()) return settings;
    const uint32_t number = SmallNumber(stored);
    // A stored "3" becomes "/dev/ttyS2"; any text that is not a number from 1 to 9999, such as a
    // device path, is kept as the port.
    settings.port = number != 0 ? PortPathForNumber(number) : stored;
    return settings;
}

}  // namespace cf
