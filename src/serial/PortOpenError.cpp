/*
 * Turns a failed open of a serial device into advice for the user. For permission errors it finds
 * the group that owns the device through stat and the reentrant group lookup; for a busy device it
 * says that another program holds it.
 */
#include "PortOpenError.h"

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace cf {

std::string DeviceGroupName(const std::string& device) {
    struct stat info {};
    // A device that cannot be stat'ed yields "", with no group lookup.
    if (::stat(device.c_str(), &info) != 0) return {};
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    // sysconf returns -1 when it has no bound, and 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    group entry {};
    group* found = nullptr;
    // The buffer grows while the entry (a group with many members) does not fit.
    while (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // `found` stays null when the group has no entry, when the lookup fails, or when 1 MiB is
    // still too small.
    return found && found->gr_name ? std::string(found->gr_name) : std::string();
}

std::string PortOpenAdvice(const std::string& device, int error, const std::string& group) {
    if (error == EACCES || error == EPERM) {
        if (group.empty())
            return "You may not use " + device +
                   ". Ask the administrator for access to it, then log in again.";
        return "You may not use " + device + ": it belongs to the group \"" + group +
               "\". Join that group (for example: sudo usermod -aG " + group +
               " $USER) and log in again.";
    }
    if (error == EBUSY)
        return device + " is in use by another program. Close that program and try again.";
    return {};
}

std::string PortOpenAdvice(const std::string& device, int error) {
    // The device is looked up only for permission errors, the one case whose advice names a group.
    if (error != EACCES && error != EPERM) return PortOpenAdvice(device, error, {});
    return PortOpenAdvice(device, error, DeviceGroupName(device));
}

}  // namespace cf
