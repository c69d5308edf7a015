/*
 * Implements export-csv. Run takes a list file and a CSV path through the shared ListFileCommand
 * preparation and opens the list. It renders every program with ExportCsv and writes the resulting
 * text to the second path.
 */
#include "ExportCsvCommand.h"

#include <ostream>

#include "CsvExchange.h"
#include "FileUtil.h"

namespace cf {

std::string ExportCsvCommand::Summary() const {
    return "write the program list as CSV for a spreadsheet";
}

std::string ExportCsvCommand::Help() const {
    return "Usage: chanforge-cli export-csv FILE OUT.csv\n"
           "\n"
           "Writes one CSV row (RFC 4180, UTF-8, a header row) per program of FILE in\n"
           "program order: \"satellite\", \"sat_orbit\", \"frq\", \"pol\", \"sym\", then every\n"
           "program field of the template by its name. apply-csv takes the edited file\n"
           "back.\n"
           "\n"
           "Options:\n" +
           CommonOptionsHelp();
}

int ExportCsvCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    spec.minPositionals = spec.maxPositionals = 2;
    Session session;
    int status = kExitOk;
    if (!Prepare(args, spec, ctx, session, status)) return status;
    const std::string& out = session.parsed.positionals[1];
    std::unique_ptr<OpenedList> list = Open(ctx, session, session.parsed.positionals[0]);
    if (!list) return kExitFailure;
    // The whole CSV is built in memory first, so a list that fails to open returns before OUT is
    // touched.
    const std::string csv = ExportCsv(list->db);
    if (!WriteFileAtomically(out, csv.data(), csv.size())) return Fail(ctx, "cannot write " + out);
    return kExitOk;
}

}  // namespace cf
