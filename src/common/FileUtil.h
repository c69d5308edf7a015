#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cf {

// Reads a whole file. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);

// Writes data to path through a temporary file in the same folder that is
// renamed over the target, so a failed write never leaves a half-written file.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);
inline bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& data) {
    return WriteFileAtomically(path, data.data(), data.size());
}

bool FileExists(const std::string& path);

// Last three characters of path in lower case ("udf", "ddf", ...), or "" when shorter.
std::string LowerExtension3(const std::string& path);

}  // namespace cf
