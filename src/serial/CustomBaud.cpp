#include "CustomBaud.h"

// The kernel's own termios2 interface; it cannot share a translation unit
// with the C library's <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace cf {

bool SetCustomBaud(int fd, uint32_t baud)
{
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0) return false;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_cflag &= ~(CBAUD << IBSHIFT);
    tio.c_cflag |= BOTHER << IBSHIFT;
    tio.c_ispeed = baud;
    tio.c_ospeed = baud;
    return ::ioctl(fd, TCSETS2, &tio) == 0;
}

}  // namespace cf
