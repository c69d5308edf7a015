/*
 * Turns a before and after copy of a channel database into compact change runs, and writes either
 * side back on undo or redo. DatabaseRecorder::Begin copies the node buffer's used part, the three
 * slot views, the favourite groups, the user data and the full flag. End compares that copy with
 * the live database through Diff, keeps the tails past the shorter length whole, and decides
 * whether the tree must be rebuilt. Begin and End must bracket one edit, with nothing else
 * changing the database between them. Favourites and user data are kept whole, and only when they
 * changed.
 */
#include "DatabaseDelta.h"

#include <algorithm>
#include <cstring>

namespace cf {

namespace {

// Elements compared at once while looking for the next difference.
constexpr size_t kBlockBytes = 64;
// Unchanged elements that may sit inside one run rather than start a new one:
// a run's bookkeeping costs more than a few copied elements.
constexpr size_t kJoinBytes = 16;

// Returns the first differing index at or after from, or n. Whole blocks are compared with memcmp
// first, then the rest one by one; a block is 64 elements for bytes and 16 for uint32_t slots.
template <typename T>
size_t FirstDifference(const T* a, const T* b, size_t from, size_t n) {
    constexpr size_t block = std::max<size_t>(1, kBlockBytes / sizeof(T));
    size_t i = from;
    while (i + block <= n && std::memcmp(a + i, b + i, block * sizeof(T)) == 0) i += block;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Appends the runs where a (before) and b (after) differ over n elements.
template <typename T>
void Diff(Runs<T>& runs, const T* a, const T* b, size_t n) {
    // A run grows while another difference lies within gap elements past its end (16 bytes, or 4
    // slots); the equal elements in between are copied into the run. Example with bytes:
    // differences at 10 and 20 give one run (10, 11); differences at 10 and 40 give two runs, (10,
    // 1) and (40, 1).
    constexpr size_t gap = std::max<size_t>(1, kJoinBytes / sizeof(T));
    size_t i = FirstDifference(a, b, 0, n);
    while (i < n) {
        size_t end = i + 1;
        for (;;) {
            const size_t next = FirstDifference(a, b, end, std::min(n, end + gap));
            if (next >= std::min(n, end + gap)) break;
            end = next + 1;
        }
        runs.spans.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(end - i));
        runs.before.insert(runs.before.end(), a + i, a + end);
        runs.after.insert(runs.after.end(), b + i, b + end);
        i = FirstDifference(a, b, end, n);
    }
    // Trims growth slack: deltas stay in the history, and MemoryUsage counts capacity.
    runs.spans.shrink_to_fit();
    runs.before.shrink_to_fit();
    runs.after.shrink_to_fit();
}

// The values of all runs lie one after another in spans order, so at walks through them as each
// run is copied to its start.
template <typename T>
void Write(const Runs<T>& runs, T* target, bool forward) {
    const std::vector<T>& values = forward ? runs.after : runs.before;
    size_t at = 0;
    for (const auto& [start, length] : runs.spans) {
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(at), length, target + start);
        at += length;
    }
}

// Offset ranges of the live satellite and TP records of the given views.
void AddTreeRecords(std::vector<std::pair<uint32_t, uint32_t>>& ranges,
                    const std::vector<uint32_t>& slots, uint32_t size) {
    // kDeletedSlot entries have no record and are left out; each range is [offset, offset + size).
    for (uint32_t offset : slots)
        if (offset != kDeletedSlot) ranges.emplace_back(offset, offset + size);
}

// Sorted ranges merged where they overlap, so that their ends ascend too.
std::vector<std::pair<uint32_t, uint32_t>> Merged(
    const std::vector<std::pair<uint32_t, uint32_t>>& sorted) {
    // Expects input sorted by start. Ranges that merely touch are joined too, since the test is
    // <=.
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    for (const auto& r : sorted) {
        if (!merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    return merged;
}

bool Overlaps(const std::vector<std::pair<uint32_t, uint32_t>>& sorted, uint32_t start,
              uint32_t end) {
    // The first range that ends after start.
    auto it = std::upper_bound(sorted.begin(), sorted.end(), start,
                               [](uint32_t value, const auto& r) { return value < r.second; });
    // Merged ranges are disjoint and ascending, so only that first one can meet [start, end).
    // Example: with [100,140) and [200,240), the run [150,160) finds [200,240), which does not
    // start before 160, so there is no overlap.
    return it != sorted.end() && it->first < end;
}

}  // namespace

// Compares every field, names included; End uses it to tell whether the favourite groups changed.
bool operator==(const FavoriteGroupSet& a, const FavoriteGroupSet& b) {
    return a.id == b.id && a.size == b.size && a.displayName == b.displayName &&
           a.groupCount == b.groupCount && a.nameLength == b.nameLength &&
           a.reserved == b.reserved && a.names == b.names;
}

// ---- delta -------------------------------------------------------------------------

bool DatabaseDelta::Empty() const {
    // Execute records no step for an empty delta, so every changed part must be tested here.
    if (!m_buffer.empty() || m_usedBefore != m_usedAfter) return false;
    for (const ViewChange& v : m_views)
        if (!v.Empty()) return false;
    return !m_favoritesChanged && !m_userDataChanged && m_fullBefore == m_fullAfter;
}

void DatabaseDelta::Apply(ChannelDatabase& db, bool forward) const {
    if (!m_buffer.empty() || m_usedBefore != m_usedAfter) {
        // A database that had no node buffer gets one before the runs are written.
        if (!db.HasNodeBuffer()) db.AllocateNodeBuffer();
        Write(m_buffer, db.BufferData(), forward);
        // Bytes past the shorter used size: only the side that uses them kept them.
        if (forward && m_usedAfter > m_usedBefore)
            std::memcpy(db.BufferData() + m_usedBefore, m_bufferTailAfter.data(),
                        m_bufferTailAfter.size());
        if (!forward && m_usedBefore > m_usedAfter)
            std::memcpy(db.BufferData() + m_usedAfter, m_bufferTailBefore.data(),
                        m_bufferTailBefore.size());
        // The used size is set after the bytes it covers are in place.
        db.RestoreUsedSize(forward ? m_usedAfter : m_usedBefore);
    }
    for (int kind = 0; kind < 3; ++kind) {
        const ViewChange& change = m_views[static_cast<size_t>(kind)];
        if (change.Empty()) continue;
        std::vector<uint32_t>& slots = db.View(kind).slots;
        // Example: 5 slots before and 3 after. Forward cuts the view to 3 and appends nothing;
        // backward cuts to 3, rewrites the runs and appends the 2 saved slots.
        const uint32_t shared = std::min(change.countBefore, change.countAfter);
        slots.resize(shared);
        Write(change.runs, slots.data(), forward);
        const std::vector<uint32_t>& tail = forward ? change.tailAfter : change.tailBefore;
        slots.insert(slots.end(), tail.begin(), tail.end());
    }
    if (m_favoritesChanged) db.FavoriteGroups() = forward ? m_favoritesAfter : m_favoritesBefore;
    if (m_userDataChanged) db.UserData() = forward ? m_userDataAfter : m_userDataBefore;
    // The full flag is set on every apply, even when nothing else changed.
    db.SetDatabaseFull(forward ? m_fullAfter : m_fullBefore);
}

// Counts capacities rather than sizes; slot tails count 4 bytes each, and favourite sets count
// only their names' heap and string objects.
size_t DatabaseDelta::MemoryUsage() const {
    size_t bytes = sizeof(*this) + m_buffer.Bytes() + m_bufferTailBefore.capacity() +
                   m_bufferTailAfter.capacity();
    for (const ViewChange& v : m_views)
        bytes += v.runs.Bytes() + (v.tailBefore.capacity() + v.tailAfter.capacity()) * 4;
    auto favoriteBytes = [](const std::optional<FavoriteGroupSet>& set) {
        size_t n = 0;
        if (set)
            for (const std::string& name : set->names) n += name.capacity() + sizeof(name);
        return n;
    };
    if (m_favoritesChanged) bytes += favoriteBytes(m_favoritesBefore) + favoriteBytes(m_favoritesAfter);
    if (m_userDataChanged)
        bytes += m_userDataBefore.bytes.capacity() + m_userDataAfter.bytes.capacity();
    return bytes;
}

// ---- recorder ----------------------------------------------------------------------

void DatabaseRecorder::Begin() {
    // Without a node buffer, the used part counts as empty.
    m_used = m_db.HasNodeBuffer() ? m_db.UsedSize() : 0;
    m_buffer.assign(m_db.BufferData(), m_db.BufferData() + m_used);
    for (int kind = 0; kind < 3; ++kind) m_views[static_cast<size_t>(kind)] = m_db.View(kind).slots;
    m_favorites = m_db.FavoriteGroups();
    m_userData = m_db.UserData();
    m_full = m_db.DatabaseFull();
}

DatabaseDelta DatabaseRecorder::End() {
    DatabaseDelta delta;
    const uint32_t used = m_db.HasNodeBuffer() ? m_db.UsedSize() : 0;
    const uint8_t* now = m_db.BufferData();
    delta.m_usedBefore = m_used;
    delta.m_usedAfter = used;
    // Only the shared part is diffed. Bytes past it are saved whole on the side that has them, for
    // Apply to copy in after the runs.
    const uint32_t shared = std::min(m_used, used);
    Diff(delta.m_buffer, m_buffer.data(), now, shared);
    if (m_used > used) delta.m_bufferTailBefore.assign(m_buffer.begin() + used, m_buffer.end());
    if (used > m_used) delta.m_bufferTailAfter.assign(now + m_used, now + used);

    for (int kind = 0; kind < 3; ++kind) {
        const std::vector<uint32_t>& before = m_views[static_cast<size_t>(kind)];
        const std::vector<uint32_t>& after = m_db.View(kind).slots;
        DatabaseDelta::ViewChange& change = delta.m_views[static_cast<size_t>(kind)];
        change.countBefore = static_cast<uint32_t>(before.size());
        change.countAfter = static_cast<uint32_t>(after.size());
        const size_t common = std::min(before.size(), after.size());
        Diff(change.runs, before.data(), after.data(), common);
        // The tails are the slots past the shorter length, so at least one of them is empty.
        change.tailBefore.assign(before.begin() + static_cast<std::ptrdiff_t>(common), before.end());
        change.tailAfter.assign(after.begin() + static_cast<std::ptrdiff_t>(common), after.end());
    }

    const auto& favorites = m_db.FavoriteGroups();
    delta.m_favoritesChanged = m_favorites.has_value() != favorites.has_value() ||
                               (favorites && !(*favorites == *m_favorites));
    if (delta.m_favoritesChanged) {
        // The before copy can be moved out, since Begin fills it again for the next edit.
        delta.m_favoritesBefore = std::move(m_favorites);
        delta.m_favoritesAfter = favorites;
    }
    const UserDataBlob& userData = m_db.UserData();
    delta.m_userDataChanged =
        userData.present != m_userData.present || userData.bytes != m_userData.bytes;
    if (delta.m_userDataChanged) {
        delta.m_userDataBefore = std::move(m_userData);
        delta.m_userDataAfter = userData;
    }
    delta.m_fullBefore = m_full;
    delta.m_fullAfter = m_db.DatabaseFull();

    delta.m_treeChanged = delta.m_favoritesChanged || !delta.m_views[kSatNode].Empty() ||
                          !delta.m_views[kTpNode].Empty();
    if (!delta.m_treeChanged && !delta.m_buffer.empty()) {
        // A changed byte inside a satellite or TP record changes the tree's texts.
        std::vector<std::pair<uint32_t, uint32_t>> records;
        for (int kind : {kSatNode, kTpNode}) {
            // Records come from both the old and the new views, so a run inside a record that was
            // live only before, or only after, still counts.
            AddTreeRecords(records, m_views[static_cast<size_t>(kind)], m_db.NodeSize(kind));
            AddTreeRecords(records, m_db.View(kind).slots, m_db.NodeSize(kind));
        }
        // Sorting and merging leave the ends ascending, which is what Overlaps searches by.
        std::sort(records.begin(), records.end());
        records = Merged(records);
        // Example: TP records at offsets 100 and 200, each of size 40, give [100,140) and
        // [200,240). A run starting at 130 with length 4 overlaps the first and marks the tree
        // changed.
        for (const auto& [start, length] : delta.m_buffer.spans)
            if (Overlaps(records, start, start + length)) {
                delta.m_treeChanged = true;
                break;
            }
    }
    return delta;
}

}  // namespace cf
