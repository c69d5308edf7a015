// Packet reception on a real port: the input arrives on a pseudo-terminal and the
// line hangs up behind it, so that a wait for missing bytes ends at once. Packets
// are read until none is left; each one accepted is within the payload area and
// carries its own CRC.
#include <cstring>

#include "Crc32Mpeg2.h"
#include "FuzzSupport.h"
#include "PacketLink.h"

namespace {

uint32_t LoadBe(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > cf::fuzz::kPtyInputLimit) return 0;
    cf::fuzz::PtyLine line;
    line.FeedAndHangUp(data, size);
    cf::PacketLink link(line.Port());
    // Each packet takes at least its 19-byte header and 4-byte CRC.
    for (size_t i = 0; i <= size / 23; ++i) {
        cf::Packet packet;
        const cf::LinkError rc = link.ReceivePacket(packet, 5);
        if (rc == cf::kLinkNoPacket) break;
        if (rc != cf::kLinkOk) continue;
        FUZZ_CHECK(packet.length <= cf::Packet::kMaxPayload);
        if (packet.type == cf::kPacketData && packet.blank != 0) {
            for (size_t k = 4; k < packet.length; ++k) FUZZ_CHECK(packet.payload[k] == 0xFF);
        } else {
            FUZZ_CHECK(cf::Crc32Mpeg2(cf::kCrc32Mpeg2Init, packet.payload.data(), packet.length) ==
                       LoadBe(packet.payload.data() + packet.length));
        }
    }
    return 0;
}
