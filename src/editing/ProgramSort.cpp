/*
 * Sorts a node's program rows by name, service ID or transponder frequency. SortRows gets its rows
 * from RowsToSort and reads one key per row with ReadKeys. A stable sort orders those entries, and
 * PermuteRows writes the new order into the program view's slots. RefillAfterEdit then rebuilds
 * the list. DefaultNameCompare, built on NextCodePoint, is the name comparison used when the
 * SortOrder brings none.
 */
#include "ProgramSort.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>

#include "ChannelDatabase.h"
#include "NavigatorModel.h"
#include "RowEdits.h"
#include "RowMoves.h"
#include "Utf8.h"

namespace cf {

namespace {

constexpr const char* kServiceNameField = "Service Name";
constexpr const char* kServiceIdField = "Service ID";

// Decodes one code point of UTF-8 at i (advancing i); a malformed byte stands
// for itself.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i++]);
    // The lead byte gives the count of continuation bytes: 0xF0 and up three, 0xE0 two, 0xC0 one,
    // anything lower (ASCII or a stray continuation byte) none. For example, C3 A9 gives extra 1,
    // cp = 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // A sequence cut off by the end of the string yields the lead byte alone, and i has already
    // moved one past it.
    if (extra == 0 || i + size_t(extra) > s.size()) return lead;
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        const auto next = static_cast<unsigned char>(s[i]);
        // On a byte that is not 10xxxxxx, the lead byte is returned and i stays on the offending
        // byte, so the next call decodes it on its own.
        if ((next & 0xC0) != 0x80) return lead;
        cp = (cp << 6) | (next & 0x3F);
        ++i;
    }
    return cp;
}

// One row with its key. name is filled for SortField::Name and number for the other two keys;
// number stays empty when the key cannot be read.
struct SortEntry {
    int row = 0;
    std::optional<uint32_t> number;
    std::string name;
};

std::vector<SortEntry> ReadKeys(const ProgramListModel& list, const std::vector<int>& rows,
                                SortField key) {
    const ChannelDatabase& db = list.Database();
    std::vector<SortEntry> entries;
    entries.reserve(rows.size());
    const int nameField = db.FieldIndexByName(kProgNode, kServiceNameField, true);
    const int idField = db.FieldIndexByName(kProgNode, kServiceIdField, true);
    const int satField = db.SatIdFieldIndex(kProgNode);
    const int tpField = db.TpIdFieldIndex(kProgNode);
    // (satellite id, TP id) to frequency, filled only for TpFrequency, so each program needs one
    // map lookup instead of a scan of the TP view. TPs missing any of the three values are left
    // out.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> frequencies;
    if (key == SortField::TpFrequency) {
        const int tpSat = db.SatIdFieldIndex(kTpNode);
        const int tpId = db.TpIdFieldIndex(kTpNode);
        const int frq = db.FieldIndexByName(kTpNode, "frq", false);
        const NodeView& tps = db.View(kTpNode);
        for (int slot = 0; slot < tps.count(); ++slot) {
            if (!tps.IsLive(slot)) continue;
            auto sat = ReadNodeNumber(db, kTpNode, slot, tpSat);
            auto tp = ReadNodeNumber(db, kTpNode, slot, tpId);
            auto f = ReadNodeNumber(db, kTpNode, slot, frq);
            if (sat && tp && f) frequencies.emplace(std::make_pair(*sat, *tp), *f);
        }
    }
    for (int row : rows) {
        SortEntry entry;
        entry.row = row;
        // The rows come from RowsToSort, which filtered them through ValidRows, so the slot is a
        // live program here.
        const int slot = static_cast<int>(ProgramSlotOfRow(list, row));
        switch (key) {
            case SortField::Name:
                db.GetNodeData(kProgNode, slot, nameField, entry.name, 0, true);
                break;
            case SortField::ServiceId:
                entry.number = ReadNodeNumber(db, kProgNode, slot, idField, true);
                break;
            case SortField::TpFrequency: {
                auto sat = ReadNodeNumber(db, kProgNode, slot, satField);
                auto tp = ReadNodeNumber(db, kProgNode, slot, tpField);
                if (sat && tp) {
                    auto it = frequencies.find({*sat, *tp});
                    // A program whose TP is not in the map keeps an empty number and so sorts
                    // after every keyed entry.
                    if (it != frequencies.end()) entry.number = it->second;
                }
                break;
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

// Folded code points are compared pair by pair and the first difference decides; "abc" against
// "ABD" ends at c < d, giving -1.
int DefaultNameCompare(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = FoldLetterCase(NextCodePoint(a, i));
        const char32_t y = FoldLetterCase(NextCodePoint(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    // One name is a folded prefix of the other, and the shorter one comes first: "ab" against
    // "ABC" gives -1.
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    // Reached only when every folded code point matched, for example "Abc" against "abc". The
    // bytes then decide ('A' 0x41 < 'a' 0x61, giving -1), so two different names never compare as
    // 0.
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

std::vector<int> RowsToSort(const ProgramListModel& list, const std::vector<int>& rows) {
    std::vector<int> valid = ValidRows(list, rows);
    // With fewer than two usable rows, a single selected row or none, the whole list is sorted
    // instead.
    if (valid.size() >= 2) return valid;
    std::vector<int> all(static_cast<size_t>(list.RowCount()));
    std::iota(all.begin(), all.end(), 0);
    return ValidRows(list, std::move(all));
}

ListEdit SortRows(ProgramListModel& list, const std::vector<int>& rows, const SortOrder& order) {
    const std::vector<int> places = RowsToSort(list, rows);
    if (places.size() < 2) return {};
    std::vector<SortEntry> entries = ReadKeys(list, places, order.key);
    const NameCompare& compare = order.compare ? order.compare : NameCompare(DefaultNameCompare);
    // Entries without a key go last either way; equal keys keep their order.
    auto less = [&](const SortEntry& a, const SortEntry& b) {
        // The name order comes wholly from compare. Descending only flips the sign test, and c ==
        // 0 is false both ways, which leaves ties to the stable sort.
        if (order.key == SortField::Name) {
            const int c = compare(a.name, b.name);
            return order.descending ? c > 0 : c < 0;
        }
        // An entry with a number precedes one without it, whether the order is ascending or
        // descending.
        if (a.number.has_value() != b.number.has_value()) return a.number.has_value();
        // Both without a number: neither is less, so they keep their order.
        if (!a.number) return false;
        return order.descending ? *a.number > *b.number : *a.number < *b.number;
    };
    // The sort must be stable so that rows with equal keys keep their relative order.
    std::stable_sort(entries.begin(), entries.end(), less);
    std::vector<int> sorted;
    sorted.reserve(entries.size());
    // sorted[i] is the row whose program goes to the slot of places[i].
    for (const SortEntry& e : entries) sorted.push_back(e.row);
    // PermuteRows returns false when every program is already in place, and the sort then reports
    // no edit.
    if (!PermuteRows(list, places, sorted)) return {};
    // Recomputed from the caller's rows. Two or more valid rows mean a selection was sorted, and
    // those rows are selected again. A sort of the whole list (for example rows {5}) selects
    // nothing, so select becomes -1.
    const bool selection = ValidRows(list, rows).size() >= 2;
    return RefillAfterEdit(list, selection ? places : std::vector<int>());
}

std::string SortName(const SortOrder& order) {
    std::string name = "Sort by ";
    switch (order.key) {
        case SortField::Name:
            name += "Name";
            break;
        case SortField::ServiceId:
            name += "Service ID";
            break;
        case SortField::TpFrequency:
            name += "TP Frequency";
            break;
    }
    if (order.descending) name += " (Descending)";
    return name;
}

}  // namespace cf
