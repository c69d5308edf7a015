#pragma once

#include <string>
#include <vector>

namespace cf {

// A serial device present on this machine, as a port list shows it.
struct SerialDevice {
    std::string path;   // the device, "/dev/ttyUSB0": what a port setting stores
    std::string label;  // "FTDI FT232R USB UART (ttyUSB0)" for an adapter, else the path
};

// The description udev's /dev/serial/by-id link name gives an adapter: the
// vendor and model without the bus prefix, the interface and port suffixes and
// the serial number, underscores as spaces, with the device's name in
// parentheses: "usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0" and "ttyUSB0"
// give "FTDI FT232R USB UART (ttyUSB0)".
std::string DescribeByIdLink(const std::string& linkName, const std::string& deviceName);

// The serial devices under `root` (the file system root; tests pass a folder
// built like it): root/dev/ttyUSB*, ttyACM* and ttyS*, in that order and
// numerically within each, and any other device a root/dev/serial/by-id link
// leads to. Devices with a by-id link carry its description. Paths are given
// as the system sees them ("/dev/ttyUSB0"), whatever the root.
std::vector<SerialDevice> ListSerialDevices(const std::string& root = "/");

}  // namespace cf
