/*
 * Runs reorder in one of two modes. With --reference, ApplyReferenceOrder matches IN's programs
 * against a second list and takes that list's order. With --by, SortPrograms sorts IN's programs
 * by one key. Run checks every option combination before reading any file, then reads IN (and the
 * reference), changes IN's database in memory, saves it to OUT and prints a one-line summary once
 * the save has succeeded.
 */
#include "ReorderCommand.h"

#include <ostream>

#include "ReferenceOrder.h"

namespace cf {

namespace {

// Maps a --by word to its SortKey; any other word leaves key unchanged and returns false.
bool ParseSortKey(const std::string& word, SortKey& key) {
    if (word == "name")
        key = SortKey::Name;
    else if (word == "service-id")
        key = SortKey::ServiceId;
    else if (word == "frequency")
        key = SortKey::Frequency;
    else
        return false;
    return true;
}

}  // namespace

std::string ReorderCommand::Summary() const {
    return "put the programs into the order of a reference list, or sort them";
}

std::string ReorderCommand::Help() const {
    return "Usage: chanforge-cli reorder IN OUT --reference REF [--unmatched end|delete] "
           "[--favorites]\n"
           "       chanforge-cli reorder IN OUT --by name|service-id|frequency [--descending]\n"
           "\n"
           "With --reference, the programs of IN that match a program of REF (any file the\n"
           "editor opens) take REF's order: first by their TP's network and stream ids and\n"
           "service id, then by orbit, polarisation, frequency (within 2 MHz) and service\n"
           "id, then by name and service type. The others follow in their own order, or are\n"
           "deleted. Prints one line: matched, not in the reference, in the reference but\n"
           "missing here. With --by, the whole program order is sorted by that key; equal\n"
           "keys keep their order. OUT is written by its extension, as convert does.\n"
           "\n"
           "Options:\n"
           "  --reference REF the list whose order to take\n"
           "  --unmatched WHAT  end (default) or delete: the programs REF lacks\n"
           "  --favorites     also take REF's favourite group names and the groups of the\n"
           "                  matched programs; the other programs stay in the groups whose\n"
           "                  names REF also has and leave the others\n"
           "  --by KEY        sort by name, service-id or frequency\n"
           "  --descending    sort from the highest key down\n" +
           CommonOptionsHelp();
}

int ReorderCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    spec.valueOptions = {"--reference", "--unmatched", "--by"};
    spec.flags = {"--favorites", "--descending"};
    spec.minPositionals = spec.maxPositionals = 2;
    Session session;
    int status = kExitOk;
    if (!Prepare(args, spec, ctx, session, status)) return status;
    const ParsedArgs& parsed = session.parsed;
    const std::optional<std::string> reference = parsed.Value("--reference");
    const std::optional<std::string> by = parsed.Value("--by");
    // Exactly one mode must be chosen: giving both options, or neither, fails with a usage error.
    if (reference.has_value() == by.has_value())
        return Fail(ctx, "give either --reference REF or --by KEY", kExitUsage);
    ReferenceOptions options;
    options.favorites = parsed.Flag("--favorites");
    // Checked even in --by mode, so a bad value is reported before the check below that refuses
    // --unmatched together with --by.
    const std::string unmatched = parsed.Value("--unmatched").value_or("end");
    if (unmatched != "end" && unmatched != "delete")
        return Fail(ctx, "--unmatched takes end or delete, not '" + unmatched + "'", kExitUsage);
    options.unmatched = unmatched == "end" ? UnmatchedPrograms::End : UnmatchedPrograms::Delete;
    // Name is only a placeholder in --reference mode, where key goes unused.
    SortKey key = SortKey::Name;
    if (by && !ParseSortKey(*by, key))
        return Fail(ctx, "--by takes name, service-id or frequency, not '" + *by + "'", kExitUsage);
    // Runs after the word checks, so --by with a bad key reports the key first.
    if (by && (options.favorites || parsed.Value("--unmatched")))
        return Fail(ctx, "--unmatched and --favorites go with --reference", kExitUsage);
    if (reference && parsed.Flag("--descending"))
        return Fail(ctx, "--descending goes with --by", kExitUsage);

    const std::string& in = parsed.positionals[0];
    const std::string& out = parsed.positionals[1];
    // Every option error has already exited; IN is read before REF, so a bad IN is reported first.
    std::unique_ptr<OpenedList> list = Open(ctx, session, in);
    if (!list) return kExitFailure;
    std::string summary;
    if (reference) {
        std::unique_ptr<OpenedList> ref = Open(ctx, session, *reference);
        if (!ref) return kExitFailure;
        // The reference list is opened with the same schema and read options as IN and is used
        // only to apply its order and build the summary line.
        summary = ReferenceSummaryText(ApplyReferenceOrder(list->db, ref->db, options));
    } else {
        SortPrograms(list->db, key, parsed.Flag("--descending"));
        // by is set here, because exactly one of the two modes is active.
        summary = "sorted by " + *by;
    }
    // Saves before printing the summary, so a failed save prints only "cannot save OUT".
    if (!Save(ctx, session, list->db, in, out)) return kExitFailure;
    ctx.out << summary << "\n";
    return kExitOk;
}

}  // namespace cf
