#pragma once

#include <cstddef>
#include <cstdint>

namespace cf {

// Time-outs and retry limits of the packet command generation, all in one
// place. The defaults are what the receivers expect; tests may shorten them.
struct PacketTiming {
    // Attempts of one command exchange before its last code is returned.
    uint32_t commandAttempts = 5;

    // Reply time-outs of the commands, in milliseconds.
    uint32_t versionReplyMs = 1000;
    uint32_t chunkReplyMs = 5000;
    uint32_t addressReplyMs = 1000;
    uint32_t moveReplyMs = 10000;  // the receiver copies a whole chunk first
    uint32_t burnReplyMs = 2000;
    uint32_t dumpReplyMs = 1000;
    uint32_t transferReplyMs = 1000;
    uint32_t rebootReplyMs = 1000;

    // Burning: wait per progress packet, and failures in a row before the
    // burn command is repeated to learn the outcome.
    uint32_t burnPacketMs = 10000;
    uint32_t burnFailureLimit = 5;

    // Dump and transfer loops: wait per packet, and the error count at which a
    // retry warning is logged. These loops have no retry limit of their own.
    uint32_t dumpPacketMs = 2000;
    uint32_t transferAckMs = 1500;
    uint32_t retryWarningAt = 3;

    // Bytes per transfer data packet.
    size_t blockSize = 1024;
};

// Time-outs of the handshake that finds out which generation a receiver speaks.
struct HandshakeTiming {
    uint32_t attempts = 200;
    uint32_t pauseMs = 100;        // before each attempt
    uint32_t echoTimeoutMs = 50;   // per echoed command character
    uint32_t bannerReplyMs = 200;  // for the 18-byte answer
};

}  // namespace cf
