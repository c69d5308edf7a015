/*
 * Filters and searches program-list rows by name. SetNames and SetName fold each name once through
 * the chosen NameFold and keep it in m_folded. SetText folds the find text into m_needle, and
 * Refilter rebuilds m_shown from the folded names; when the new text contains the old one, it
 * prunes the previous list instead of starting over. NextMatch searches every row, whatever
 * m_shown holds. ListRowName and ListRowNames read the Service Name field straight from the
 * database buffer, giving the names to pass to SetNames.
 */
#include "ProgramFilter.h"

#include <algorithm>

#include "ChannelDatabase.h"
#include "FieldAccess.h"
#include "ProgramListModel.h"

namespace cf {

namespace {

constexpr const char* kNameField = "Service Name";

}  // namespace

std::string FoldAsciiCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// An empty fold function falls back to FoldAsciiCase, so m_fold can always be called.
ProgramFilter::ProgramFilter(NameFold fold) : m_fold(fold ? std::move(fold) : FoldAsciiCase) {}

void ProgramFilter::SetNames(const std::vector<std::string>& names) {
    m_folded.clear();
    m_folded.reserve(names.size());
    for (const std::string& name : names) m_folded.push_back(m_fold(name));
    // This is not narrowing because the row count may have changed, so m_shown is rebuilt from
    // every row.
    Refilter(false);
}

void ProgramFilter::SetName(int row, std::string_view name) {
    if (row < 0 || row >= RowCount()) return;
    m_folded[static_cast<size_t>(row)] = m_fold(name);
    // While no text is set, m_shown already lists every row and the count is unchanged, so nothing
    // needs redoing.
    if (Active()) Refilter(false);
}

void ProgramFilter::SetText(std::string_view text) {
    std::string needle = m_fold(text);
    // Every row that contains the longer text contains the shorter one too.
    const bool narrowing = Active() && needle.find(m_needle) != std::string::npos;
    m_needle = std::move(needle);
    Refilter(narrowing);
}

bool ProgramFilter::Matches(int row) const {
    if (row < 0 || row >= RowCount()) return false;
    return m_folded[static_cast<size_t>(row)].find(m_needle) != std::string::npos;
}

bool ProgramFilter::Contains(int row, std::string_view needle) const {
    return m_folded[static_cast<size_t>(row)].find(needle) != std::string::npos;
}

void ProgramFilter::ShowAll() {
    m_shown.resize(m_folded.size());
    for (size_t i = 0; i < m_shown.size(); ++i) m_shown[i] = static_cast<int>(i);
}

void ProgramFilter::Refilter(bool narrowing) {
    if (!Active()) {
        ShowAll();
        return;
    }
    if (!narrowing) ShowAll();
    // When narrowing, only the rows of the previous m_shown are tested, and erase_if keeps them
    // ascending.
    std::erase_if(m_shown, [this](int row) { return !Matches(row); });
}

int ProgramFilter::NextMatch(std::string_view text, int from, bool forward) const {
    const int count = RowCount();
    const std::string needle = m_fold(text);
    if (count == 0 || needle.empty()) return -1;
    const int step = forward ? 1 : -1;
    // Clamping lets -1 and RowCount() act as start points: forward from -1 the first row tried is
    // 0, and backward from count it is count - 1.
    int row = std::clamp(from, -1, count);
    for (int seen = 0; seen < count; ++seen) {
        // The double modulo also wraps negative values. With 5 rows, backward from 0 gives (-1 % 5
        // + 5) % 5 = 4, and forward from 4 gives 0. seen limits the search to one lap.
        row = ((row + step) % count + count) % count;
        if (Contains(row, needle)) return row;
    }
    return -1;
}

namespace {

const NodeField* NameField(const ChannelDatabase& db) {
    const FieldList* fields = db.Schema().GetFieldList(kProgNode, true);
    const int index = db.FieldIndexByName(kProgNode, kNameField, true);
    // A missing field list, or an index outside it, gives null, which the callers read as having
    // no names.
    if (!fields || index < 0 || static_cast<size_t>(index) >= fields->size()) return nullptr;
    return &(*fields)[static_cast<size_t>(index)];
}

// Read quietly, as the list's cells are: a name that does not fit reads as "".
std::string ReadName(const ChannelDatabase& db, const NodeField& field, uint32_t slot) {
    const NodeView& view = db.View(kProgNode);
    std::string name;
    if (!db.HasNodeBuffer() || slot >= static_cast<uint32_t>(view.count())) return name;
    const uint32_t offset = view.slots[slot];
    // The slot's offset must lie inside the buffer, and the field must fit in the rest of it;
    // otherwise the name stays empty.
    if (offset >= kNodeBufferCapacity || !FieldFits(field, kNodeBufferCapacity - offset))
        return name;
    const size_t avail = size_t(kNodeBufferCapacity) + kNodeBufferSpare - offset;
    ReadNodeFieldText(field, db.BufferData() + offset, avail, 0, name);
    return name;
}

}  // namespace

std::string ListRowName(const ProgramListModel& list, int row) {
    const NodeField* field = NameField(list.Database());
    if (!field || row < 0 || row >= list.RowCount()) return {};
    return ReadName(list.Database(), *field, list.RowSlot(row));
}

std::vector<std::string> ListRowNames(const ProgramListModel& list) {
    // The vector is sized to the row count first, so with no name field every row still gets an
    // empty name and row indexes stay aligned.
    std::vector<std::string> names(static_cast<size_t>(list.RowCount()));
    const NodeField* field = NameField(list.Database());
    if (!field) return names;
    for (int row = 0; row < list.RowCount(); ++row)
        names[static_cast<size_t>(row)] = ReadName(list.Database(), *field, list.RowSlot(row));
    return names;
}

}  // namespace cf
