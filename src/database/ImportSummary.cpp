/*
 * Turns an ImportSummary into the texts shown after an import: a status line with the program
 * count and the reasons for skips, and a longer message only when no program came in. Both share
 * Reasons, which lists each nonzero skip count in a fixed order.
 */
#include "ImportSummary.h"

#include <vector>

namespace cf {

namespace {

// Only exactly 1 takes the singular, so 0 reads "0 programs".
std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Reasons(const ImportSummary& s) {
    std::vector<std::string> parts;
    if (s.withoutPids > 0) parts.push_back(std::to_string(s.withoutPids) + " without PIDs");
    if (s.withoutTp > 0) parts.push_back(std::to_string(s.withoutTp) + " without a transponder");
    if (s.unreadLines > 0)
        parts.push_back(Count(s.unreadLines, "line", "lines") +
                        " not read (reading stopped at a line it cannot read)");
    std::string text;
    // For example, 2 services without PIDs and 1 unread line give "2 without PIDs, 1 line not read
    // (…)".
    for (size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
    return text;
}

}  // namespace

std::string ImportSummaryText(const ImportSummary& s) {
    if (!s.import) return {};
    std::string text = "Imported " + Count(s.programs, "program", "programs");
    if (s.LeftOut() == 0) return text + ".";
    text += "; left out: " + Reasons(s) + ".";
    if (s.withoutPids > 0) text += " \"Import services without PIDs\" keeps them.";
    return text;
}

std::string ImportEmptyMessage(const ImportSummary& s) {
    if (!s.import || s.programs > 0 || s.explained) return {};
    std::string text = "The file yielded no program.";
    if (s.LeftOut() > 0) text += "\nLeft out: " + Reasons(s) + ".";
    if (s.withoutPids > 0)
        text +=
            "\nOpen it again and tick \"Import services without PIDs\" to import the "
            "services without PIDs (with PIDs 0; the receiver finds them by their service ID).";
    return text;
}

}  // namespace cf
