#pragma once

#include <cstdint>
#include <string>

namespace cf {

// Result of every serial-link operation: 0 is success, small codes are the
// link's own failures, codes from 0x10000 up are errors reported by the receiver.
using LinkError = uint32_t;

inline constexpr LinkError kLinkOk = 0;
inline constexpr LinkError kLinkGenericError = 1;
inline constexpr LinkError kLinkCannotConnect = 2;
inline constexpr LinkError kLinkSendDataError = 3;
inline constexpr LinkError kLinkEchoMismatch = 4;
inline constexpr LinkError kLinkSendCommandError = 5;
inline constexpr LinkError kLinkUserCanceled = 6;
inline constexpr LinkError kLinkTargetNotConnected = 7;
inline constexpr LinkError kLinkReadTimeout = 8;
inline constexpr LinkError kLinkCrcError = 9;
inline constexpr LinkError kLinkTargetError = 10;
inline constexpr LinkError kLinkTargetReplyUnknown = 11;
inline constexpr LinkError kLinkRetryOverrun = 12;
inline constexpr LinkError kLinkBurnError = 13;
inline constexpr LinkError kLinkDumpLengthError = 14;
inline constexpr LinkError kLinkLoadSdramIniError = 15;
inline constexpr LinkError kLinkCannotOpenPort = 16;
inline constexpr LinkError kLinkUserCanceledAlt = 17;
inline constexpr LinkError kLinkOpenFileError = 18;
inline constexpr LinkError kLinkMallocError = 19;
inline constexpr LinkError kLinkReadFileError = 20;
inline constexpr LinkError kLinkDumpError = 21;
inline constexpr LinkError kLinkComtestError = 22;
inline constexpr LinkError kLinkReadDataError = 23;
inline constexpr LinkError kLinkSendHeadError = 24;
inline constexpr LinkError kLinkSendPayloadError = 25;
inline constexpr LinkError kLinkSendPayloadCrcError = 26;
inline constexpr LinkError kLinkNoPacket = 27;
inline constexpr LinkError kLinkReceiveHeadError = 28;
inline constexpr LinkError kLinkHeadCrcError = 29;
inline constexpr LinkError kLinkReceivePayloadError = 30;
inline constexpr LinkError kLinkPayloadCrcError = 31;
inline constexpr LinkError kLinkPacketNotRecognized = 32;
inline constexpr LinkError kLinkCommandNotRecognized = 33;
inline constexpr LinkError kLinkStbCompressError = 34;
inline constexpr LinkError kLinkStbIncompleteData = 35;
inline constexpr LinkError kLinkFileNotOpen = 36;
inline constexpr LinkError kLinkReadFileDataError = 37;
inline constexpr LinkError kLinkWriteFileDataError = 38;
inline constexpr LinkError kLinkMallocErrorAlt = 39;
inline constexpr LinkError kLinkSendPacketFailed = 40;
inline constexpr LinkError kLinkEncoderFailed = 41;  // has no message
inline constexpr LinkError kLinkCommandExecuted = 42;

// Receiver errors. A command answered with one of these is never repeated.
inline constexpr LinkError kStbErrorBase = 0x10000;
inline constexpr LinkError kStbParameterError = 0x10000;
inline constexpr LinkError kStbAddressOverflow = 0x10001;
inline constexpr LinkError kStbAddressNotInit = 0x10002;
inline constexpr LinkError kStbChunkNotFound = 0x10003;
inline constexpr LinkError kStbNothingToBurn = 0x10004;
inline constexpr LinkError kStbNotEnoughBuffer = 0x10005;
inline constexpr LinkError kStbNotDumpAllData = 0x10006;

// True for the receiver's own error codes (0x10000 and above).
constexpr bool IsReceiverError(LinkError code) { return code >= kStbErrorBase; }

// Returns the message of `code` without line end, or nullptr when the code has none.
const char* LinkErrorMessage(LinkError code);

// Writes the message of `code` followed by "\r\n" into `text`.
// Returns false (and leaves `text` empty) for a code with no entry.
bool MessageForCode(LinkError code, std::string& text);

// Number of entries in the message table.
int LinkErrorMessageCount();

}  // namespace cf
