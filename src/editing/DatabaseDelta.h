#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "ChannelDatabase.h"

namespace cf {

// Changed stretches of one array: where each run starts and how long it is,
// with the old and the new elements of all runs one after another.
template <typename T>
struct Runs {
    std::vector<std::pair<uint32_t, uint32_t>> spans;  // (start, length)
    std::vector<T> before;
    std::vector<T> after;

    bool empty() const { return spans.empty(); }
    size_t Bytes() const {
        return spans.capacity() * sizeof(spans[0]) + (before.capacity() + after.capacity()) * sizeof(T);
    }
};

// What one edit changed in a database: byte runs of the node buffer's used
// part, element runs of each slot view (and its old and new length), the used
// size, and the favourite groups and the user-data items when they changed.
// Applying it backward gives the database before the edit, forward after it.
class DatabaseDelta {
public:
    bool Empty() const;
    // A satellite, TP or favourite group changed: the tree must be rebuilt.
    bool TreeChanged() const { return m_treeChanged; }
    void Apply(ChannelDatabase& db, bool forward) const;
    size_t MemoryUsage() const;

private:
    friend class DatabaseRecorder;
    struct ViewChange {
        uint32_t countBefore = 0;
        uint32_t countAfter = 0;
        Runs<uint32_t> runs;  // over the slots both lengths share
        std::vector<uint32_t> tailBefore, tailAfter;
        bool Empty() const {
            return countBefore == countAfter && runs.empty();
        }
    };

    Runs<uint8_t> m_buffer;  // over the used part both sides share
    std::vector<uint8_t> m_bufferTailBefore, m_bufferTailAfter;
    uint32_t m_usedBefore = 0;
    uint32_t m_usedAfter = 0;
    std::array<ViewChange, 3> m_views;
    bool m_favoritesChanged = false;
    std::optional<FavoriteGroupSet> m_favoritesBefore, m_favoritesAfter;
    bool m_userDataChanged = false;
    UserDataBlob m_userDataBefore, m_userDataAfter;
    bool m_fullBefore = false;
    bool m_fullAfter = false;
    bool m_treeChanged = false;
};

// Takes a transient copy of the parts of a database an edit may change
// (Begin), and turns the difference into a DatabaseDelta (End). The copy's
// storage is kept for the next edit.
class DatabaseRecorder {
public:
    explicit DatabaseRecorder(const ChannelDatabase& db) : m_db(db) {}
    void Begin();
    DatabaseDelta End();

private:
    const ChannelDatabase& m_db;
    std::vector<uint8_t> m_buffer;  // the used part
    uint32_t m_used = 0;
    std::array<std::vector<uint32_t>, 3> m_views;
    std::optional<FavoriteGroupSet> m_favorites;
    UserDataBlob m_userData;
    bool m_full = false;
};

bool operator==(const FavoriteGroupSet& a, const FavoriteGroupSet& b);

}  // namespace cf
