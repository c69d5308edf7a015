#pragma once

#include <cstddef>
#include <cstdint>

namespace cf {

// Time-outs and limits of the legacy command generation, all in one place. The
// defaults are what the receivers expect; tests may shorten them.
struct LegacyTiming {
    uint32_t commandPauseMs = 100;  // before every command except "reboot"
    uint32_t echoTimeoutMs = 200;   // per echoed command character

    uint32_t acceptedReplyMs = 1000;  // 'O' after "address", "transferraw" and "burn"
    uint32_t moveReplyMs = 10000;     // 'O' after "move": the receiver copies a chunk first

    uint32_t versionLengthMs = 1000;  // first two bytes of the "version -r" reply
    uint32_t versionFieldMs = 100;    // table length after a version marker; the CRC
    uint32_t versionTableMs = 5000;

    uint32_t transferReplyMs = 10000;  // 'O' or 'E' after each block
    uint32_t transferRejectLimit = 5;  // 'E' replies in a row to one block

    uint32_t burnByteMs = 30000;  // next progress letter
    uint32_t burnFieldMs = 1000;  // the bytes behind 'B' or 'E'

    uint32_t dumpSizeMs = 1000;       // announced dump size
    uint32_t wholeDumpByteMs = 500;   // each byte of a whole-flash dump
    uint32_t wholeDumpCrcMs = 1000;   // its trailing CRC
    uint32_t blockHeaderMs = 1000;    // each field of a block header, and its index CRC
    uint32_t blockLengthCrcMs = 2000;
    uint32_t blockStartMs = 1000;     // first 12 bytes of a block
    uint32_t blockRestMs = 2000;      // the rest of a block
    uint32_t blockCrcMs = 1000;
    uint32_t drainQuietMs = 50;       // a rejected block's leftovers end after this silence
    // Unverifiable block headers in a row (no header CRCs) before the dump gives up.
    uint32_t badHeaderLimit = 5;

    size_t blockSize = 1024;          // dump and transfer blocks
    size_t versionReplyArea = 2048;   // largest chunk table accepted
};

}  // namespace cf
