#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cf {

// Items (numbered 0..n-1) chained by key in the order they were added, in one
// open-addressing table: no allocation per key, so building and probing stay
// linear and cache-friendly for tens of thousands of programs. The caller
// hashes its keys and says, through same(item), whether an item of a chain has
// the probed key (all items of a chain share it).
class ChainIndex {
public:
    explicit ChainIndex(size_t items) : m_next(items, -1) {
        size_t capacity = 16;
        while (capacity < 2 * items + 2) capacity *= 2;
        m_slots.resize(capacity);
    }

    template <typename Same>
    void Add(uint64_t hash, int item, Same same) {
        Slot& slot = Probe(hash, same);
        if (slot.head < 0) {
            slot.hash = hash;
            slot.head = slot.tail = item;
            return;
        }
        m_next[size_t(slot.tail)] = item;
        slot.tail = item;
    }

    // The first item of the key's chain that taken() does not refuse, or -1.
    // Refused items at the chain's front are dropped for good.
    template <typename Same, typename Taken>
    int First(uint64_t hash, Same same, Taken taken) {
        Slot& slot = Probe(hash, same);
        while (slot.head >= 0 && taken(slot.head)) slot.head = m_next[size_t(slot.head)];
        return slot.head;
    }

private:
    struct Slot {
        uint64_t hash = 0;
        int head = -1;  // -1: empty, or every item of the chain dropped
        int tail = -1;  // -1: empty
    };

    template <typename Same>
    Slot& Probe(uint64_t hash, Same same) {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(hash ^ (hash >> 29)) & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.tail < 0) return slot;
            if (slot.hash == hash && same(slot.tail)) return slot;
        }
    }

    std::vector<Slot> m_slots;
    std::vector<int> m_next;
};

// Mixes two words into a well-spread hash.
inline uint64_t MixHash(uint64_t a, uint64_t b) {
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    return h ^ (h >> 32);
}

}  // namespace cf
