#include "LineSettings.h"

#include <cstring>

namespace cf {

namespace {

bool ApplyParity(termios& tio, uint32_t parity)
{
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    tio.c_iflag &= ~INPCK;
    switch (parity) {
    case 0: return true;
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: return false;
    }
    tio.c_iflag |= INPCK;
    return true;
}

}  // namespace

bool ApplyLineSettings(termios& tio, uint32_t parity, uint32_t stopBits)
{
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | IGNPAR | PARMRK | ISTRIP);
    // CIBAUD cleared: the input speed follows the output speed, and no custom
    // input speed of an earlier open lingers.
    tio.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS | HUPCL | CIBAUD);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    if (stopBits != 1) tio.c_cflag |= CSTOPB;
    std::memset(tio.c_cc, 0, sizeof tio.c_cc);  // VMIN 0, VTIME 0: reads never block
    return ApplyParity(tio, parity);
}

}  // namespace cf
