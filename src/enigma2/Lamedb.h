#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "E2Text.h"

namespace cf::e2 {

// The delivery system a transponder line names by its first letter.
enum class DeliverySystem { Satellite, Cable, Terrestrial, Atsc };

// One transponder of a lamedb. A transponder's key is its DVB namespace,
// transport stream id and original network id. Satellite values are set for
// DeliverySystem::Satellite only.
struct Transponder {
    uint32_t dvbNamespace = 0;
    uint32_t tsId = 0;
    uint32_t networkId = 0;
    DeliverySystem system = DeliverySystem::Satellite;
    uint32_t frequency = 0;   // kHz
    uint32_t symbolRate = 0;  // symbols/s
    int polarisation = 0;     // 0 horizontal, 1 vertical, 2 circular left, 3 circular right
    int orbital = 0;          // tenths of a degree, east positive, west negative
};

// The cached PIDs a service line keeps ("c:TTPPPP"), by cache type.
enum CacheType : size_t {
    kVideoPid = 0,
    kAudioPid = 1,
    kTeletextPid = 2,
    kPcrPid = 3,
    kAc3Pid = 4
};
constexpr size_t kCacheTypes = 5;

// One service of a lamedb, keyed like its transponder plus its service id.
struct Service {
    uint32_t serviceId = 0;
    uint32_t dvbNamespace = 0;
    uint32_t tsId = 0;
    uint32_t networkId = 0;
    int type = 0;          // the DVB service type (1 TV, 2 radio, 25 HD TV, ...)
    std::string name;      // bytes as the file holds them
    std::string provider;  // the "p:" entry
    std::array<uint32_t, kCacheTypes> pids{};  // 0 when not cached
};

struct Lamedb {
    int version = 0;  // 4 or 5
    std::vector<Transponder> transponders;
    std::vector<Service> services;
};

// Reads a lamedb of format 4 ("eDVB services /4/", three lines per service)
// or 5 ("eDVB services /5/", one "t:" or "s:" line each). fileName only names
// the file in error. False with error for a text that is not a lamedb, an
// unknown version, a section that the text ends inside, or a line with too
// few or unreadable fields; out is then empty.
bool ReadLamedb(std::string_view text, const std::string& fileName, Lamedb& out, ReadError& error);

}  // namespace cf::e2
