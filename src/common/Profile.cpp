/*
 * Implements Profile in memory with an ordered map keyed by the (section, entry) pair; names match
 * exactly, case included.
 */
#include "Profile.h"

namespace cf {

std::string MemoryProfile::get(const std::string& section, const std::string& entry,
                               const std::string& fallback) const {
    auto it = m_values.find({section, entry});
    return it == m_values.end() ? fallback : it->second;
}

void MemoryProfile::set(const std::string& section, const std::string& entry,
                        const std::string& value) {
    // Creates the entry or overwrites the value already there.
    m_values[{section, entry}] = value;
}

bool MemoryProfile::contains(const std::string& section, const std::string& entry) const {
    return m_values.count({section, entry}) != 0;
}

}  // namespace cf
