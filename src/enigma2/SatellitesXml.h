#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "E2Text.h"

namespace cf::e2 {

struct XmlTransponder {
    uint32_t frequency = 0;   // kHz
    uint32_t symbolRate = 0;  // symbols/s
    int polarisation = 0;     // 0 horizontal, 1 vertical, 2 circular left, 3 circular right
};

// A "<sat>" of satellites.xml with the "<transponder>"s inside it.
struct XmlSatellite {
    std::string name;  // attribute text with its entities decoded, bytes as written
    int position = 0;  // tenths of a degree, east positive, west negative
    std::vector<XmlTransponder> transponders;
};

// Reads the "<sat>" elements of a satellites.xml and their "<transponder>"s;
// other elements, comments, declarations and text are passed over. False with
// error (file and line) for a tag, comment or attribute that is not closed, an
// attribute without a quoted value, or a "<sat>" or "<transponder>" whose
// numbers are missing or not numbers; out is then empty.
bool ReadSatellitesXml(std::string_view text, const std::string& fileName,
                       std::vector<XmlSatellite>& out, ReadError& error);

}  // namespace cf::e2
