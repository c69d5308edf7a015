#pragma once

#include <cstdint>

namespace cf {

// Sets a bit rate that has no standard terminal speed constant (for example
// 14400 or 56000) on the open terminal `fd`. Returns false when the system refuses.
bool SetCustomBaud(int fd, uint32_t baud);

}  // namespace cf
