#pragma once

#include <string>

namespace cf {

// A JSON string; bytes that are not UTF-8 become U+FFFD so the output stays valid.
std::string JsonString(const std::string& s);

}  // namespace cf
