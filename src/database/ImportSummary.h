#pragma once

#include <string>

namespace cf {

// What a channel-list import (".sdx", ".txt") took in and what it left out.
struct ImportSummary {
    bool import = false;  // the file was a channel list, read by an import
    int programs = 0;     // programs created
    int withoutPids = 0;  // services skipped: no video (TV) or audio (radio) PID
    int withoutTp = 0;    // services skipped: no transponder to put them under
    int unreadLines = 0;  // lines of a text list after reading stopped
    bool explained = false;  // the import has shown its own message about what it left out

    int LeftOut() const { return withoutPids + withoutTp + unreadLines; }
};

// The status-bar line after an import: how many programs came in and how many
// services were left out, and why. Empty when s is not an import.
std::string ImportSummaryText(const ImportSummary& s);
// The message shown when an import yielded no program at all; it names the
// "Import services without PIDs" choice when services were skipped for want
// of PIDs. Empty when there were programs, when the import has explained
// itself already, or when s is not an import.
std::string ImportEmptyMessage(const ImportSummary& s);

}  // namespace cf
