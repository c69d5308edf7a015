// Enigma2 settings written in code: a lamedb in either format, the bouquet
// index files and the userbouquets, from one small description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cf::test {

struct E2Transponder {
    uint32_t ns = 0, tsId = 0, networkId = 0;
    char system = 's';
    std::string parameters;  // "10728000:30000000:0:3:130:2:0"
};

struct E2Service {
    uint32_t serviceId = 0;
    size_t transponder = 0;  // index into the transponders
    int type = 1;
    std::string name;
    std::string entries;  // "p:Provider,c:001000,c:011001"
};

// A bouquet entry is a service by index, or a line written as it stands.
struct E2BouquetEntry {
    int service = -1;
    std::string line;
};

struct E2Bouquet {
    std::string file;  // as bouquets.tv or bouquets.radio names it
    std::string name;
    bool radio = false;
    std::vector<E2BouquetEntry> entries;
    bool written = true;  // false: the index names a file the folder lacks
};

struct E2Settings {
    std::vector<E2Transponder> transponders;
    std::vector<E2Service> services;
    std::vector<E2Bouquet> bouquets;

    std::string Lamedb(int version) const;
    std::string BouquetIndex(bool radio) const;
    std::string BouquetText(const E2Bouquet& bouquet) const;
    // "1:0:TYPE:SID:TSID:ONID:NS:0:0:0:" of a service.
    std::string ServiceRef(const E2Service& service) const;
    // Writes "lamedb" (version 4) or "lamedb5", the index files and every
    // userbouquet with a plain name into folder.
    void WriteFolder(const std::string& folder, int version) const;
};

// Settings of n services on 12-service transponders over four positions,
// TV with a radio service every tenth, PIDs on every other one, and the first
// bouquets services in bouquets of 100 services each.
E2Settings GeneratedE2Settings(int services, int bouquets);

}  // namespace cf::test
