/*
 * Writes and reads the recovery side file as a header line followed by escaped key=value lines.
 * Parsing skips unknown keys and lines without '=', but refuses the file unless the header, path,
 * kind and a plain snapshot name are all present.
 */
#include "RecoveryInfo.h"

#include <charconv>

namespace cf {

namespace {

std::string Escape(std::string_view value) {
    std::string out;
    for (char c : value) {
        // '%' is escaped as well, so decoding is unambiguous: "50%" followed by LF becomes
        // "50%25%0A".
        if (c == '%')
            out += "%25";
        else if (c == '\n')
            out += "%0A";
        else if (c == '\r')
            out += "%0D";
        else
            out += c;
    }
    return out;
}

std::string Unescape(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const std::string_view code = value.substr(i, 3);
        // Only the three codes that Escape writes are decoded. Any other '%' sequence, or one cut
        // short at the end, is copied as it stands.
        if (code == "%25" || code == "%0A" || code == "%0D") {
            out += code == "%25" ? '%' : code == "%0A" ? '\n' : '\r';
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// A plain name inside the recovery folder.
bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

std::string FormatRecoveryInfo(const RecoveryInfo& info) {
    std::string text = std::string(kRecoveryInfoHeader) + "\n";
    text += "path=" + Escape(info.originalPath) + "\n";
    text += "kind=" + Escape(info.kind) + "\n";
    text += "written=" + std::to_string(info.writtenAt) + "\n";
    text += "snapshot=" + Escape(info.snapshotFile) + "\n";
    // The userdata line is written only when there is such a file, which matches the parser's
    // empty default.
    if (!info.userDataFile.empty()) text += "userdata=" + Escape(info.userDataFile) + "\n";
    return text;
}

bool ParseRecoveryInfo(std::string_view text, RecoveryInfo& out) {
    out = {};
    bool first = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (first) {
            // The header must match the whole first line; empty text leaves first true and so
            // returns false.
            if (line != kRecoveryInfoHeader) return false;
            first = false;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string value = Unescape(line.substr(eq + 1));
        if (key == "path") out.originalPath = value;
        if (key == "kind") out.kind = value;
        if (key == "snapshot") out.snapshotFile = value;
        if (key == "userdata") out.userDataFile = value;
        // A repeated key keeps its last value. A written value that does not parse leaves
        // writtenAt at its reset value of 0.
        if (key == "written")
            std::from_chars(value.data(), value.data() + value.size(), out.writtenAt);
    }
    return !first && !out.originalPath.empty() && !out.kind.empty() &&
           IsPlainFileName(out.snapshotFile) &&
           (out.userDataFile.empty() || IsPlainFileName(out.userDataFile));
}

}  // namespace cf
