#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cf {

// Sectors of 64 KB in the factory image's user area: an all-0xFF area of four
// or more sectors mounts as an empty database.
inline constexpr size_t kFactoryUserSectors = 4;
inline constexpr size_t kFactorySectorSize = 0x10000;

// Path of the channel list the factory image's default database holds.
std::string FactorySamplePath();

// The flash a receiver could leave the factory with, as the receiver simulator
// serves it when it is given no image: a boot and a code chunk, a default
// database chunk holding the channels of the bundled sample list, and last the
// user chunk, whose user area (from the chunk's start + 0x20080) is blank and
// kFactoryUserSectors sectors long. `totalSize` (at least 1 MiB) is the image's
// size; the code chunk takes what the others leave. Empty, with the reason in
// `error`, when the sample cannot be read into a database.
std::vector<uint8_t> FactoryImage(std::string& error, size_t totalSize = 0x100000);

}  // namespace cf
