#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cf {

class ChannelDatabase;

// Where a program is received: its satellite's name and its transponder's
// frequency and polarisation, found through the program's sat_id and tp_id.
struct ProgramPlace {
    std::string satellite;  // empty when the satellite is not in the database
    std::string tp;         // "11954 H"; empty when the TP is not
    std::string frequency;  // "11954"; empty when the TP is not
};

// The satellites and TPs of a database by their ids, read once so that the
// program list can show each program's place without a scan per cell. Build
// again after satellites or TPs changed.
class ProgramPlaces {
public:
    void Build(const ChannelDatabase& db);
    // The place of the program in slot of the program view.
    ProgramPlace Find(const ChannelDatabase& db, uint32_t programSlot) const;

private:
    struct Tp {
        uint32_t frq = 0;
        uint32_t pol = 0;
    };
    std::unordered_map<uint32_t, std::string> m_satellites;  // by sat_id
    std::unordered_map<uint64_t, Tp> m_tps;                  // by sat_id << 32 | tp_id
};

// The heading the list shows for a field: a declared display name stays as it
// is ("Service Name"); a raw field name becomes a readable label
// ("teletext_pid" gives "Teletext PID", "service_provider_name" "Provider").
std::string ReadableHeading(std::string_view fieldName);

}  // namespace cf
