#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "E2Text.h"

namespace cf::e2 {

// A DVB service a bouquet names: the key of its lamedb entry.
struct ServiceRef {
    uint32_t serviceId = 0;
    uint32_t tsId = 0;
    uint32_t networkId = 0;
    uint32_t dvbNamespace = 0;
    bool operator==(const ServiceRef&) const = default;
};

// A userbouquet: its "#NAME" and the DVB services it lists, in its order.
// Markers, sub-bouquets and stream entries are passed over.
struct Bouquet {
    std::string name;
    std::vector<ServiceRef> services;
};

// The userbouquet file names a "bouquets.tv" or "bouquets.radio" lists, in
// order, as written: each "#SERVICE" line's FROM BOUQUET "NAME". Lines of
// other kinds are passed over. False with error for an entry without its
// closing quote.
bool ReadBouquetIndex(std::string_view text, const std::string& fileName,
                      std::vector<std::string>& names, ReadError& error);

// Reads one userbouquet. False with error for a "#SERVICE" line with too few
// fields or a DVB entry whose ids are not hexadecimal; out is then empty.
bool ReadBouquet(std::string_view text, const std::string& fileName, Bouquet& out,
                 ReadError& error);

// True for a name that can only mean a file inside the folder: not empty, no
// path separator or drive colon, no "..", not absolute, no control character.
bool IsPlainFileName(std::string_view name);

}  // namespace cf::e2
