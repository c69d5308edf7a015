/*
 * Runs apply-csv. It reads the CSV bytes first, then opens FILE through Prepare and Open and hands
 * both to ApplyCsv. OUT is saved and the summary printed only when the apply succeeds. An
 * unreadable CSV therefore fails before any database work, and a failed apply leaves OUT
 * unwritten.
 */
#include "ApplyCsvCommand.h"

#include <ostream>

#include "CsvExchange.h"
#include "FileUtil.h"

namespace cf {

std::string ApplyCsvCommand::Summary() const {
    return "apply an edited CSV program list to a database";
}

std::string ApplyCsvCommand::Help() const {
    return "Usage: chanforge-cli apply-csv FILE IN.csv OUT [--delete-missing]\n"
           "\n"
           "Applies a list that export-csv wrote (and a spreadsheet edited) to FILE and\n"
           "writes OUT. Rows are found by sat_id, tp_id and prog_id; every other cell that\n"
           "differs is written; the program order follows the rows, programs without a row\n"
           "keep their order after them. All or nothing: the first fault is reported with\n"
           "its line and column and OUT is not written. Two rows that give one satellite\n"
           "or TP different values are a fault, and so is a name with a control\n"
           "character. A FILE in which two programs share sat_id, tp_id and prog_id is\n"
           "refused.\n"
           "\n"
           "Options:\n"
           "  --delete-missing  delete the programs that have no row\n" +
           CommonOptionsHelp();
}

int ApplyCsvCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    spec.flags = {"--delete-missing"};
    // There must be exactly three positionals: FILE, IN.csv and OUT.
    spec.minPositionals = spec.maxPositionals = 3;
    Session session;
    int status = kExitOk;
    // Prepare returns false with `status` already chosen, for example for a bad command line.
    if (!Prepare(args, spec, ctx, session, status)) return status;
    const std::vector<std::string>& files = session.parsed.positionals;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(files[1], bytes)) return Fail(ctx, "cannot read " + files[1]);
    std::unique_ptr<OpenedList> list = Open(ctx, session, files[0]);
    if (!list) return kExitFailure;
    CsvApplyOptions options;
    options.deleteMissing = session.parsed.Flag("--delete-missing");
    // The string_view points into `bytes`, which lives until the end of Run and so outlasts the
    // call.
    const CsvApplyResult result = ApplyCsv(
        list->db, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        options);
    // Line 0: the fault lies in FILE, not in the CSV.
    if (!result.ok)
        return Fail(ctx, files[result.error.line ? 1 : 0] + ": " + CsvErrorText(result.error));
    // Save receives both FILE and OUT, and runs only after every row applied.
    if (!Save(ctx, session, list->db, files[0], files[2])) return kExitFailure;
    ctx.out << CsvApplySummaryText(result) << "\n";
    return kExitOk;
}

}  // namespace cf
