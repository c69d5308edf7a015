// The CSV reader and the apply of an edited program list. Text that parses
// writes back and parses to the same rows; text that does not names a place.
// Applied to a small list, it changes all of it or nothing, and a list it
// changed saves and reloads equal.
#include <string>
#include <string_view>
#include <vector>

#include "Csv.h"
#include "CsvExchange.h"
#include "FuzzSupport.h"

namespace {

void CheckRoundTrip(std::string_view text)
{
    std::vector<cf::CsvRow> rows;
    cf::CsvError error;
    if (!cf::ParseCsv(text, rows, error)) {
        FUZZ_CHECK(error.line >= 1 && error.column >= 1 && !error.message.empty());
        return;
    }
    // Behind a header of its own, so that a first cell that starts with a
    // byte-order mark keeps it; a row of one empty cell is written as the blank
    // line the reader skips.
    std::string again;
    cf::AppendCsvRow(again, {"h"});
    std::vector<std::vector<std::string>> kept;
    for (const cf::CsvRow& row : rows) {
        FUZZ_CHECK(!row.cells.empty() && row.line >= 1);
        if (row.cells.size() == 1 && row.cells[0].empty()) continue;
        cf::AppendCsvRow(again, row.cells);
        kept.push_back(row.cells);
    }
    std::vector<cf::CsvRow> reread;
    FUZZ_CHECK(cf::ParseCsv(again, reread, error));
    FUZZ_CHECK(reread.size() == kept.size() + 1);
    for (size_t i = 0; i < kept.size(); ++i) FUZZ_CHECK(reread[i + 1].cells == kept[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckRoundTrip(text);
    cf::fuzz::DbFixture& f = cf::fuzz::FreshDb(0);
    cf::fuzz::FillCsvList(f.db);
    const auto before = cf::fuzz::Nodes(f.db);
    const std::vector<uint32_t> order = f.db.View(cf::kProgNode).slots;
    cf::CsvApplyOptions options;
    options.deleteMissing = size % 2 == 1;
    const cf::CsvApplyResult result = cf::ApplyCsv(f.db, text, options);
    if (!result.ok) {
        FUZZ_CHECK(!result.error.message.empty());
        FUZZ_CHECK(cf::fuzz::Nodes(f.db) == before);
        FUZZ_CHECK(f.db.View(cf::kProgNode).slots == order);
        return 0;
    }
    cf::fuzz::CheckSavesAndReloads(f.db, f.profile);
    return 0;
}
