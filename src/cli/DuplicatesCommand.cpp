/*
 * Implements duplicates using ListFileCommand's shared session helpers. Run opens one list and
 * gets groups of program indices from FindDuplicates. It turns the groups into printable entries
 * and writes them as text or JSON. With --remove, it deletes the extra programs and saves. The
 * same groups found before removal drive both the report and RemoveDuplicates, so the printed list
 * matches what is removed.
 */
#include "DuplicatesCommand.h"

#include <ostream>

#include "DuplicateFinder.h"
#include "JsonText.h"

namespace cf {

namespace {

// Groups are numbered from 1. The first entry of a group is labelled "first" and later ones
// "duplicate", padded to the same width.
void WriteText(const std::vector<std::vector<DuplicateEntry>>& groups, std::ostream& out) {
    for (size_t g = 0; g < groups.size(); ++g) {
        out << "group " << g + 1 << ":\n";
        for (size_t k = 0; k < groups[g].size(); ++k) {
            const DuplicateEntry& p = groups[g][k];
            out << (k ? "  duplicate " : "  first     ") << "#" << p.number << "  " << p.satId
                << "/" << p.tpId << "/" << p.progId << "  service " << p.serviceId << "  " << p.name
                << "\n";
        }
    }
}

void WriteJson(const std::vector<std::vector<DuplicateEntry>>& groups, std::ostream& out) {
    out << "{\"groups\": [";
    for (size_t g = 0; g < groups.size(); ++g) {
        // Every group starts on a new line, and each group after the first is preceded by a comma.
        // For example, two groups give {"groups": [ then a newline and [..], then a newline and
        // [..], then a newline and ]}.
        out << (g ? ",\n  [" : "\n  [");
        for (size_t k = 0; k < groups[g].size(); ++k) {
            const DuplicateEntry& p = groups[g][k];
            out << (k ? ", " : "") << "{\"number\": " << p.number << ", \"sat_id\": " << p.satId
                << ", \"tp_id\": " << p.tpId << ", \"prog_id\": " << p.progId
                << ", \"service_id\": " << p.serviceId << ", \"name\": " << JsonString(p.name)
                << "}";
        }
        out << "]";
    }
    // With no groups, the output is {"groups": []} on one line.
    out << (groups.empty() ? "]}\n" : "\n]}\n");
}

}  // namespace

std::string DuplicatesCommand::Summary() const {
    return "list (and remove) programs entered more than once";
}

std::string DuplicatesCommand::Help() const {
    return "Usage: chanforge-cli duplicates FILE [--json] [--remove OUT]\n"
           "\n"
           "Lists the groups of programs of FILE that are one service on one satellite: on\n"
           "one TP the same service id; the same network, stream and service ids, or the\n"
           "same polarisation, frequency (within 2 MHz) and service id; or, for programs\n"
           "without a service id, on one TP the same name and service type. Programs with\n"
           "different service ids are never one service.\n"
           "Each program shows its place in the program order, its sat_id/tp_id/prog_id,\n"
           "its service id and its name; a last line counts the groups.\n"
           "\n"
           "Options:\n"
           "  --json          one JSON object {\"groups\": [[program, ...], ...]} instead\n"
           "  --remove OUT    delete all but the first program of each group and write OUT\n" +
           CommonOptionsHelp();
}

int DuplicatesCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    spec.valueOptions = {"--remove"};
    spec.flags = {"--json"};
    spec.minPositionals = spec.maxPositionals = 1;
    Session session;
    int status = kExitOk;
    if (!Prepare(args, spec, ctx, session, status)) return status;
    const std::string& in = session.parsed.positionals[0];
    std::unique_ptr<OpenedList> list = Open(ctx, session, in);
    if (!list) return kExitFailure;
    const std::vector<std::vector<int>> groups = FindDuplicates(list->db);
    size_t extra = 0;
    // Each group adds its size minus one; for example, groups of 3 and 2 programs count 3
    // duplicates.
    for (const std::vector<int>& group : groups) extra += group.size() - 1;
    const auto shown = DescribeDuplicates(list->db, groups);
    if (session.parsed.Flag("--json"))
        WriteJson(shown, ctx.out);
    else
        WriteText(shown, ctx.out);
    const std::optional<std::string> out = session.parsed.Value("--remove");
    if (out) {
        RemoveDuplicates(list->db, groups);
        // Removal happens in memory after the report is printed. If the save fails, the command
        // exits with status 1 after printing the report.
        if (!Save(ctx, session, list->db, in, *out)) return kExitFailure;
    }
    // The count line is left out of JSON output so that standard output holds only the JSON
    // object.
    if (!session.parsed.Flag("--json"))
        ctx.out << groups.size() << " groups, " << extra << " duplicates" << (out ? " removed" : "")
                << "\n";
    return kExitOk;
}

}  // namespace cf
