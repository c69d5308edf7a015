// Which serial devices the port list offers and what a refused open tells the
// user: a device the user may not use, and one that another program holds.

#include "DatabaseBuilders.h"
#include "PortOpenError.h"
#include "SerialDevices.h"
#include "SerialPort.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

namespace cf {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr int kCannotDropPrivileges = 77;

// Runs `body` in a child process without root's privileges (as "nobody" when
// the test runs as root, as itself otherwise) and returns what it wrote; root
// opens any file and any exclusive terminal, so these cases need a plain user.
// Empty with `dropped` false when the child could not give up root.
std::string RunUnprivileged(const std::function<std::string()>& body, bool& dropped) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            const uid_t uid = nobody ? nobody->pw_uid : 65534;
            const gid_t gid = nobody ? nobody->pw_gid : 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
                ::geteuid() == 0)
                ::_exit(kCannotDropPrivileges);
        }
        const std::string text = body();
        const ssize_t written = ::write(fds[1], text.data(), text.size());
        ::_exit(written == ssize_t(text.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    dropped = !(WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropPrivileges);
    return out;
}

// What a failed open shows after "can not open port".
std::string OpenFailure(const std::string& device) {
    SerialPort port;
    if (port.Open(device, 115200, kParityEven, 1)) return "opened";
    return std::to_string(port.OpenError()) + " " + PortOpenAdvice(device, port.OpenError());
}

TEST(PortOpenAdviceTest, NamesTheGroupToJoinOrTheBusyDevice) {
    const struct {
        int error;
        const char* group;
        const char* advice;
    } cases[] = {
        {EACCES, "dialout",
         "You may not use /dev/ttyUSB0: it belongs to the group \"dialout\". Join that group (for "
         "example: sudo usermod -aG dialout $USER) and log in again."},
        {EPERM, "uucp",
         "You may not use /dev/ttyUSB0: it belongs to the group \"uucp\". Join that group (for "
         "example: sudo usermod -aG uucp $USER) and log in again."},
        {EACCES, "",
         "You may not use /dev/ttyUSB0. Ask the administrator for access to it, then log in again."},
        {EBUSY, "dialout",
         "/dev/ttyUSB0 is in use by another program. Close that program and try again."},
        {ENOENT, "dialout", ""},
        {0, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortOpenAdvice("/dev/ttyUSB0", c.error, c.group), c.advice) << c.error;
}

// A real refusal: a device file only its owner may open. Its group, taken from
// the file, is the one the advice names.
TEST(PortOpenAdviceTest, ADeviceTheUserMayNotOpenNamesItsGroup) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path("").c_str(), 0755), 0);
    const std::string device = dir.Path("ttyFAKE0");
    ASSERT_TRUE(test::WriteBytes(device, {0}));
    ASSERT_EQ(::chmod(device.c_str(), 0000), 0);
    const std::string group = DeviceGroupName(device);
    ASSERT_FALSE(group.empty());
    EXPECT_EQ(group, ::getgrgid(::getegid())->gr_name);

    bool dropped = false;
    const std::string shown = RunUnprivileged([&] { return OpenFailure(device); }, dropped);
    if (!dropped) GTEST_SKIP() << "the test runs as root and can not become another user";
    EXPECT_EQ(shown, std::to_string(EACCES) + " " + PortOpenAdvice(device, EACCES, group));
}

// A port this program holds is busy for everyone else: for a second opener
// here (the lock) and for another user's program (the exclusive terminal).
TEST(PortOpenAdviceTest, APortAlreadyOpenIsReportedBusy) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    const std::string device = name;
    SerialPort holder;
    ASSERT_TRUE(holder.Open(device, 115200, kParityEven, 1));

    SerialPort second;
    EXPECT_FALSE(second.Open(device, 115200, kParityEven, 1));
    EXPECT_EQ(second.OpenError(), EBUSY);
    EXPECT_FALSE(second.IsOpen());

    // Open to anyone, so that only the exclusive mode can refuse the child.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(device.c_str(), 0666), 0);
    }
    bool dropped = false;
    const std::string shown = RunUnprivileged(
        [&] {
            const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const int error = fd < 0 ? errno : 0;
            if (fd >= 0) ::close(fd);
            return std::to_string(error);
        },
        dropped);
    if (dropped) {
        EXPECT_EQ(shown, std::to_string(EBUSY));
    }

    // Once the holder lets go, the port opens again.
    holder.Close();
    EXPECT_TRUE(second.Open(device, 115200, kParityEven, 1));
    ::close(master);
    if (!dropped) GTEST_SKIP() << "the test runs as root and can not become another user";
}

TEST(SerialDevicesTest, ByIdLinkNamesGiveDescriptions) {
    const struct {
        const char* link;
        const char* device;
        const char* label;
    } cases[] = {
        {"usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0", "ttyUSB0", "FTDI FT232R USB UART (ttyUSB0)"},
        {"usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", "ttyUSB1",
         "Prolific Technology Inc. USB-Serial Controller (ttyUSB1)"},
        {"usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0", "ttyUSB2",
         "Silicon Labs CP2102 USB to UART Bridge Controller (ttyUSB2)"},
        {"usb-1a86_USB2.0-Serial-if00-port0", "ttyUSB3", "1a86 USB2.0-Serial (ttyUSB3)"},
        {"usb-Arduino__www.arduino.cc__0043_7523230313535161C0E1-if00", "ttyACM0",
         "Arduino www.arduino.cc 0043 (ttyACM0)"},
        {"usb--if00", "ttyUSB4", "ttyUSB4"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeByIdLink(c.link, c.device), c.label) << c.link;
}

TEST(SerialDevicesTest, ListsTheFamiliesInOrderWithTheirAdapters) {
    TempDir root;
    const fs::path dev = fs::path(root.Path("dev"));
    const fs::path byId = dev / "serial" / "by-id";
    fs::create_directories(byId);
    for (const char* name : {"ttyS0", "ttyS10", "ttyS2", "ttyUSB1", "ttyUSB0", "ttyACM0",
                             "ttyUSBx", "tty0", "ttyXRUSB0"})
        ASSERT_TRUE(test::WriteBytes((dev / name).string(), {}));
    fs::create_symlink("../../ttyUSB0", byId / "usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0");
    // An absolute target is read inside the root.
    fs::create_symlink("/dev/ttyACM0", byId / "usb-Arduino_Uno_85734323430351F0E1A0-if00");
    // A device outside the usual families still shows through its adapter.
    fs::create_symlink("../../ttyXRUSB0", byId / "usb-Exar_XR21V1410_USB_UART_B12-if00");
    // Links that lead nowhere useful are left out.
    fs::create_symlink("../../../etc/passwd", byId / "usb-Odd_Thing_1234-if00");

    std::vector<std::string> shown;
    for (const SerialDevice& d : ListSerialDevices(root.Path(""))) shown.push_back(d.path + "=" + d.label);
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "/dev/ttyUSB0=FTDI FT232R USB UART (ttyUSB0)",
                         "/dev/ttyUSB1=/dev/ttyUSB1",
                         "/dev/ttyACM0=Arduino Uno (ttyACM0)",
                         "/dev/ttyS0=/dev/ttyS0",
                         "/dev/ttyS2=/dev/ttyS2",
                         "/dev/ttyS10=/dev/ttyS10",
                         "/dev/ttyXRUSB0=Exar XR21V1410 USB UART (ttyXRUSB0)",
                     }));
    EXPECT_TRUE(ListSerialDevices(root.Path("missing")).empty());
}

}  // namespace
}  // namespace cf
