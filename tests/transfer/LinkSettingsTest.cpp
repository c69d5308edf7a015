/*
 * Checks the serial link settings: the values a new window starts with, how a port choice is
 * applied and stored in the profile, the mapping between port numbers and /dev/ttyS paths, and the
 * download dialog that never lets both boxes be clear.
 */
#include "LinkSettings.h"

#include "Profile.h"
#include "TransferCommands.h"

#include <gtest/gtest.h>

namespace cf {
namespace {

TEST(LinkSettings, DefaultsOfANewWindow) {
    const LinkSettings s;
    EXPECT_EQ(s.port, "/dev/ttyS0");
    EXPECT_EQ(s.baud, 115200u);
    EXPECT_EQ(s.parity, 2u);
    EXPECT_EQ(s.dataBits, 0u);
    EXPECT_EQ(s.stopBits, 1u);
    EXPECT_EQ(s.transFormat, 1u);
    EXPECT_TRUE(s.downloadDefault);
    EXPECT_FALSE(s.downloadUser);
    EXPECT_EQ(s.protocolVersion, 0x20u);
}

TEST(LinkSettings, OkTakesTheChoiceFixesTheLineAndSetsTheProtocol) {
    MemoryProfile profile;
    LinkSettings s;
    s.parity = 0;
    s.stopBits = 2;
    // Whatever parity and stop bits were set before, applying a choice leaves parity 2 and stop
    // bits 1; the choice's last value becomes transFormat and picks the protocol, 2 giving 0x20
    // here and 1 giving 0x10 below.
    ApplySerialPortChoice(s, {"/dev/ttyUSB0", 115200, 0, 2}, profile);
    EXPECT_EQ(s.port, "/dev/ttyUSB0");
    EXPECT_EQ(s.transFormat, 2u);
    EXPECT_EQ(s.protocolVersion, 0x20u);
    EXPECT_EQ(s.parity, 2u);
    EXPECT_EQ(s.stopBits, 1u);
    ApplySerialPortChoice(s, {"/dev/ttyACM1", 115200, 0, 1}, profile);
    EXPECT_EQ(s.protocolVersion, 0x10u);
    EXPECT_EQ(s.transFormat, 1u);
}

// The port chosen is read back at the next start; a stored number is a numbered port.
TEST(LinkSettings, ThePortIsRememberedInTheProfile) {
    MemoryProfile profile;
    EXPECT_EQ(LoadLinkSettings(profile).port, "/dev/ttyS0");
    LinkSettings s;
    ApplySerialPortChoice(s, {"/dev/ttyUSB3", 115200, 0, 1}, profile);
    EXPECT_EQ(profile.get(kLinkSettingsSection, kSerialPortEntry), "/dev/ttyUSB3");
    EXPECT_EQ(LoadLinkSettings(profile).port, "/dev/ttyUSB3");
    // Numbers are one-based: a stored "5" loads as /dev/ttyS4.
    profile.set(kLinkSettingsSection, kSerialPortEntry, "5");
    EXPECT_EQ(LoadLinkSettings(profile).port, "/dev/ttyS4");
}

TEST(LinkSettings, NumberedPortsAreTtySDevices) {
    EXPECT_EQ(PortPathForNumber(1), "/dev/ttyS0");
    EXPECT_EQ(PortPathForNumber(30), "/dev/ttyS29");
    // Only paths of the form /dev/ttyS<digits> without a leading zero map back, to the number plus
    // one; anything else, including a bare /dev/ttyS or ttyS01, gives 0.
    EXPECT_EQ(PortNumberForPath("/dev/ttyS0"), 1u);
    EXPECT_EQ(PortNumberForPath("/dev/ttyS29"), 30u);
    EXPECT_EQ(PortNumberForPath("/dev/ttyUSB0"), 0u);
    EXPECT_EQ(PortNumberForPath("/dev/ttyS"), 0u);
    EXPECT_EQ(PortNumberForPath("/dev/ttyS01"), 0u);
}

TEST(AbsDownloadSettings, AtLeastOneBoxStaysChecked) {
    LinkSettings s;  // default checked, user clear
    AbsDownloadSettings dialog(s);
    EXPECT_TRUE(dialog.DefaultChecked());
    EXPECT_FALSE(dialog.UserChecked());
    dialog.SetDefault(false);  // the other box is clear: stays checked
    EXPECT_TRUE(dialog.DefaultChecked());
    // Once the user box is checked the default box may clear, and then clearing the user box is
    // refused instead.
    dialog.SetUser(true);
    dialog.SetDefault(false);
    EXPECT_FALSE(dialog.DefaultChecked());
    dialog.SetUser(false);
    EXPECT_TRUE(dialog.UserChecked());
    dialog.Apply(s);
    EXPECT_FALSE(s.downloadDefault);
    EXPECT_TRUE(s.downloadUser);
    // Cancel is not calling Apply: the settings keep what OK stored last.
    AbsDownloadSettings again(s);
    again.SetDefault(true);
    EXPECT_FALSE(s.downloadDefault);
}

}  // namespace
}  // namespace cf
