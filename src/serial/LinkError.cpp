/*
 * Maps each LinkError code to a fixed message text through one constant table that is searched
 * linearly. LinkErrorMessage is the only lookup; MessageForCode builds on it and adds a CRLF line
 * end, and LinkErrorMessageCount reports the table's size.
 */
#include "LinkError.h"

#include <array>

namespace cf {

namespace {

// The text points to a string literal with static storage, so a pointer returned from the table
// stays valid for the whole run.
struct MessageEntry {
    LinkError code;
    const char* text;
};

// The texts are shown as the receiver tools have always written them,
// spelling included, so logs stay comparable.
constexpr std::array<MessageEntry, 49> kMessages{{
    {0, "Success!"},
    {1, "Generic error!"},
    {2, "Can not connect serial port!"},
    {3, "Send data error!"},
    {4, "Return command not equal to send command!"},
    {5, "Send command error!"},
    {6, "User canceled the operate"},
    {7, "Target not connect or target is error status!"},
    {8, "Time out when read data!"},
    {9, "CRC check error!"},
    {10, "Target return error when oprate!"},
    {11, "Target return is not recognize!"},
    {12, "Overrun retry times"},
    {13, "Burn error!"},
    {14, "Error dump len"},
    {15, "Load sdram ini file error!"},
    {16, "Can not open serial port!"},
    {17, "User canceled the operate"},
    {18, "Open file error!"},
    {19, "Malloc memory error!"},
    {20, "Read file error!"},
    {21, "Dump error!"},
    {22, "Command comtest error!"},
    {23, "Read data error!"},
    {24, "Send packet head error!"},
    {25, "Send Packet data error!"},
    {26, "Send packet data CRC error!"},
    {27, "No Packet receive!"},
    {28, "Receive packet head error!"},
    {29, "Check packet head CRC error!"},
    {30, "Receive packet data error!"},
    {31, "Check packet data CRC error!"},
    {32, "Packet not recognize!"},
    {33, "Command not recognize!"},
    {34, "STB compress transfer data error!"},
    {35, "STB not receive all data!"},
    {36, "File not open!"},
    {37, "Read file data error!"},
    {38, "Write file data error!"},
    {39, "Malloc memory error"},
    {0x10000, "STB check command line parameter error!"},
    {0x10001, "STB set address  overflow!"},
    {0x10002, "STB address not init!"},
    {0x10003, "STB chunk not found!"},
    {0x10004, "STB nothing can burn!"},
    {0x10005, "STB not enough buffer!"},
    {0x10006, "STB not dump all data!"},
    {40, "Send Packet Error!Please Check serial port device"},
    {42, "Command Executed"},
}};

}  // namespace

const char* LinkErrorMessage(LinkError code)
{
    // The scan does not depend on table order, so codes 40 and 42, listed after the receiver
    // codes, are found the same way. A code with no entry, such as 41, falls through to nullptr.
    for (const MessageEntry& entry : kMessages)
        if (entry.code == code) return entry.text;
    return nullptr;
}

bool MessageForCode(LinkError code, std::string& text)
{
    // The string is cleared before the lookup, so a failed lookup leaves it empty rather than
    // holding an earlier message.
    text.clear();
    const char* message = LinkErrorMessage(code);
    if (message == nullptr) return false;
    text = message;
    text += "\r\n";
    return true;
}

// Counts entries, not the highest code: 49, although the codes reach 0x10006.
int LinkErrorMessageCount() { return static_cast<int>(kMessages.size()); }

}  // namespace cf
