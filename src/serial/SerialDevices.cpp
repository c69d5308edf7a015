#include "SerialDevices.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string_view>

namespace cf {

namespace {

namespace fs = std::filesystem;

// The device families a port list offers, in this order.
constexpr const char* kFamilies[] = {"ttyUSB", "ttyACM", "ttyS"};

bool StartsWith(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

bool DigitsOnly(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-if00" and "-port0" close a by-id name.
bool IsInterfaceSuffix(std::string_view tail) {
    return (StartsWith(tail, "if") && DigitsOnly(tail.substr(2))) ||
           (StartsWith(tail, "port") && DigitsOnly(tail.substr(4)));
}

// udev joins vendor, model and (when the adapter has one) serial number with
// '_'. There is no telling a missing serial number apart, so a last part is
// taken for one only behind at least two others and only when it holds a digit
// (vendor and model texts of serial-less adapters rarely end in one).
bool IsSerialNumber(std::string_view part, size_t parts) {
    return parts >= 3 && std::any_of(part.begin(), part.end(), [](char c) {
               return c >= '0' && c <= '9';
           });
}

std::vector<std::string> SplitUnderscores(std::string_view text) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find('_', start);
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// A device name sorts after a shorter one of its family: ttyS10 after ttyS9.
bool NaturalLess(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Device names under dev that the by-id links lead to, with their descriptions.
std::map<std::string, std::string> ByIdLabels(const fs::path& root, const fs::path& dev) {
    std::map<std::string, std::string> labels;
    std::vector<fs::path> links;
    std::error_code ec;
    for (fs::directory_iterator it(dev / "serial" / "by-id", ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_symlink(ec)) links.push_back(it->path());
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        const fs::path target = fs::read_symlink(link, ec);
        if (ec) continue;
        // Resolved by hand inside `root`, so that a test's folder stands for "/".
        const fs::path device = (target.is_absolute() ? root / target.relative_path()
                                                      : link.parent_path() / target)
                                    .lexically_normal();
        if (device.parent_path() != dev) continue;
        const std::string name = device.filename().string();
        labels.emplace(name, DescribeByIdLink(link.filename().string(), name));
    }
    return labels;
}

std::vector<std::string> FamilyMembers(const fs::path& dev, std::string_view family) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dev, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (StartsWith(name, family) && DigitsOnly(std::string_view(name).substr(family.size())))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

}  // namespace

std::string DescribeByIdLink(const std::string& linkName, const std::string& deviceName) {
    std::string_view name = linkName;
    for (std::string_view bus : {"usb-", "pci-", "platform-"})
        if (StartsWith(name, bus)) name.remove_prefix(bus.size());
    for (size_t dash; (dash = name.rfind('-')) != std::string_view::npos &&
                      IsInterfaceSuffix(name.substr(dash + 1));)
        name = name.substr(0, dash);
    std::vector<std::string> parts = SplitUnderscores(name);
    if (IsSerialNumber(parts.back(), parts.size())) parts.pop_back();
    std::string description;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!description.empty()) description += ' ';
        description += part;
    }
    if (description.empty()) return deviceName;
    return description + " (" + deviceName + ")";
}

std::vector<SerialDevice> ListSerialDevices(const std::string& root) {
    const fs::path base = fs::path(root).lexically_normal();
    const fs::path dev = (base / "dev").lexically_normal();
    const std::map<std::string, std::string> labels = ByIdLabels(base, dev);
    std::vector<std::string> names;
    for (const char* family : kFamilies)
        for (std::string& name : FamilyMembers(dev, family)) names.push_back(std::move(name));
    for (const auto& entry : labels)
        if (std::find(names.begin(), names.end(), entry.first) == names.end())
            names.push_back(entry.first);
    std::vector<SerialDevice> devices;
    for (const std::string& name : names) {
        const auto label = labels.find(name);
        const std::string path = "/dev/" + name;
        devices.push_back({path, label != labels.end() ? label->second : path});
    }
    return devices;
}

}  // namespace cf
