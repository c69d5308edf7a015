#pragma once

#include <string>

namespace cf {

// The group that owns `device` (stat and the group database), by name; "" when
// the device or its group can not be looked up.
std::string DeviceGroupName(const std::string& device);

// What to tell the user after a failed open of `device` with `error` (an errno
// value), as lines that follow "can not open port": for a device the user may
// not use, the group that owns it to join (`group`; "" when unknown) and that
// joining takes a new login; for a device another program holds, that it is
// busy. "" for every other error.
std::string PortOpenAdvice(const std::string& device, int error, const std::string& group);

// PortOpenAdvice with the device's own group.
std::string PortOpenAdvice(const std::string& device, int error);

}  // namespace cf
