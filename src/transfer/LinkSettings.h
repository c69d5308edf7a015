#pragma once

#include <cstdint>
#include <string>

namespace cf {

class Profile;

// Where the chosen serial port is remembered between runs.
inline constexpr const char* kLinkSettingsSection = "ChanForge";
inline constexpr const char* kSerialPortEntry = "Serial Port";

// Numbered ports of the settings dialog ("COM1" to "COM30").
inline constexpr uint32_t kFirstPortNumber = 1;
inline constexpr uint32_t kLastPortNumber = 30;

// The serial-link settings every upload and download uses. The line itself is
// always 8 data bits; parity 2 (even) and one stop bit are fixed.
struct LinkSettings {
    std::string port = "/dev/ttyS0";  // device path
    uint32_t baud = 115200;
    uint32_t parity = 2;    // even
    uint32_t dataBits = 0;  // kept as the dialog sets it; the port always uses 8
    uint32_t stopBits = 1;  // one stop bit
    uint32_t transFormat = 1;  // 1 or 2: the protocol used when a receiver reports none
    bool downloadDefault = true;  // ".abs" downloads send the default database
    bool downloadUser = false;    // ".abs" downloads send the user database
    uint32_t protocolVersion = 0x20;  // the start-up value; each transfer finds its own
};

// The device path of numbered port n: "/dev/ttyS{n-1}" ("" for 0).
std::string PortPathForNumber(uint32_t number);

// The number of a "/dev/ttyS{n-1}" path; 0 for any other path.
uint32_t PortNumberForPath(const std::string& path);

// The protocol version a trans format stands for: 0x20 for 2, 0x10 otherwise.
uint32_t ProtocolVersionForTransFormat(uint32_t transFormat);

// What the serial port dialog hands back on OK.
struct SerialPortChoice {
    std::string port;
    uint32_t baud = 115200;
    uint32_t dataBits = 0;
    uint32_t transFormat = 1;
};

// The dialog's OK: copies port, baud, data bits and trans format (1 or 2; any
// other value counts as 1), fixes parity 2 and one stop bit, sets the protocol
// version for the trans format and remembers the port in the profile.
void ApplySerialPortChoice(LinkSettings& settings, const SerialPortChoice& choice,
                           Profile& profile);

// Defaults, with the port remembered in the profile when there is one. A stored
// plain number n (as older profiles hold) stands for numbered port n.
LinkSettings LoadLinkSettings(const Profile& profile);

}  // namespace cf
