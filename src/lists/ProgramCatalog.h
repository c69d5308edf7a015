#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cf {

class ChannelDatabase;
struct NodeField;

// A field of one kind found by name in the declaration-order list, or absent.
struct FieldRef {
    int index = -1;
    const NodeField* field = nullptr;
    explicit operator bool() const { return field != nullptr; }
    const NodeField* operator->() const { return field; }
};
FieldRef FindDeclaredField(const ChannelDatabase& db, int kind, std::string_view name);

// The Number a field of a live node holds; empty when the field is absent or unreadable.
std::optional<uint32_t> ReadNumber(const ChannelDatabase& db, int kind, int slot,
                                   const FieldRef& f);

// The decoded name a String field holds; empty when absent.
std::string ReadName(const ChannelDatabase& db, int kind, int slot, const FieldRef& f);

// A name as the matcher compares it: leading and trailing blanks removed and
// letters folded to lower case (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic).
std::string FoldName(std::string_view utf8);

// The keys of one live program, with the satellite and TP it belongs to.
struct ProgramEntry {
    int slot = -1;
    uint32_t satId = 0, tpId = 0, progId = 0;
    int satSlot = -1;  // -1: no satellite with this sat_id
    int tpSlot = -1;   // -1: no TP with these ids
    uint32_t orbit = 0, frq = 0, pol = 0, networkId = 0, tsId = 0;
    uint32_t serviceId = 0, serviceType = 0;
    std::string foldedName;
};

// Which of the matcher's fields a template has.
struct CatalogFields {
    bool orbit = false, frq = false, pol = false, networkId = false, tsId = false;
    bool serviceId = false, serviceType = false, name = false;
};

// Packs a TP's ids into one map key.
inline uint64_t TpKey(uint32_t satId, uint32_t tpId) { return (uint64_t(satId) << 32) | tpId; }

// The live satellites, TPs and programs of a database with the keys the list
// operations compare, each kind in view order. Built in one pass over each view.
class ProgramCatalog {
public:
    // foldNames false leaves every foldedName empty, for callers that never
    // compare names (decoding them is most of the catalog's cost).
    explicit ProgramCatalog(const ChannelDatabase& db, bool foldNames = true);

    const ChannelDatabase& Database() const { return m_db; }
    const std::vector<ProgramEntry>& Programs() const { return m_programs; }
    const CatalogFields& Fields() const { return m_fields; }

    // Slot of the first live satellite with satId / TP with (satId, tpId); -1 when none.
    int SatelliteSlot(uint32_t satId) const;
    int TpSlot(uint32_t satId, uint32_t tpId) const;
    // Live satellite and TP slots in view order.
    const std::vector<int>& SatelliteSlots() const { return m_satSlots; }
    const std::vector<int>& TpSlots() const { return m_tpSlots; }

private:
    void IndexSatellites();
    void IndexTps();
    void ReadPrograms();

    const ChannelDatabase& m_db;
    bool m_foldNames = true;
    CatalogFields m_fields;
    std::vector<ProgramEntry> m_programs;
    std::vector<int> m_satSlots, m_tpSlots;
    struct TpValues {
        uint32_t frq = 0, pol = 0, networkId = 0, tsId = 0;
    };
    std::vector<uint32_t> m_orbitOfSlot;     // by satellite slot
    std::vector<TpValues> m_tpValuesOfSlot;  // by TP slot
    std::unordered_map<uint32_t, int> m_satBySatId;
    std::unordered_map<uint64_t, int> m_tpByIds;
};

}  // namespace cf
