#pragma once

#include <cstdint>
#include <termios.h>

namespace cf {

// Fills `tio` for the receiver's line: raw mode, 8 data bits, receiver on,
// modem lines ignored, no flow control, `parity` code 0-4 (none, odd, even,
// mark, space) with input checking exactly when it is not none, one stop bit
// when `stopBits` is 1 and two otherwise, reads that never block. The speed is
// left alone. Returns false for an unknown parity code.
bool ApplyLineSettings(termios& tio, uint32_t parity, uint32_t stopBits);

}  // namespace cf
