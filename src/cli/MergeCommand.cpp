/*
 * Runs the merge command. It reads IN and OTHER with the shared list-command options and lets
 * MergeLists add to IN's database what OTHER has and IN lacks. It then writes OUT and prints the
 * summary. Both files are read before anything is written, and OUT is written only when the merge
 * reports success.
 */
#include "MergeCommand.h"

#include <ostream>

#include "ListMerge.h"

namespace cf {

std::string MergeCommand::Summary() const {
    return "add the satellites, TPs and programs of another list that a list lacks";
}

std::string MergeCommand::Help() const {
    return "Usage: chanforge-cli merge IN OTHER OUT\n"
           "\n"
           "Adds to IN what OTHER has and IN lacks: satellites (by orbit when both lists\n"
           "know it, else by name), TPs (by polarisation and frequency within 2 MHz) and\n"
           "programs (matched as reorder does), with fresh ids, each new program after\n"
           "the last one of its TP. A new program keeps its favourite groups whose names\n"
           "IN has and leaves the others. Nothing of IN changes otherwise, its group\n"
           "names included. Writes OUT by its extension and prints one line: matched,\n"
           "not in OTHER, in OTHER but missing here, and what was added. When the\n"
           "additions do not fit the database, nothing is written.\n"
           "\n"
           "Options:\n" +
           CommonOptionsHelp();
}

int MergeCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    // Takes IN, OTHER and OUT, in that order; this command adds no options of its own.
    spec.minPositionals = spec.maxPositionals = 3;
    Session session;
    int status = kExitOk;
    if (!Prepare(args, spec, ctx, session, status)) return status;
    const std::vector<std::string>& files = session.parsed.positionals;
    std::unique_ptr<OpenedList> list = Open(ctx, session, files[0]);
    if (!list) return kExitFailure;
    // OTHER is opened with the same schema and read options as IN.
    std::unique_ptr<OpenedList> other = Open(ctx, session, files[1]);
    if (!other) return kExitFailure;
    const MergeResult result = MergeLists(list->db, other->db);
    // A failed merge returns before Save, so OUT is neither created nor overwritten.
    if (!result.ok) return Fail(ctx, "nothing merged; " + files[2] + " not written");
    if (!Save(ctx, session, list->db, files[0], files[2])) return kExitFailure;
    // The summary is printed only after OUT has been saved, so a failed save prints only the save
    // error.
    ctx.out << MergeSummaryText(result) << "\n";
    return kExitOk;
}

}  // namespace cf
