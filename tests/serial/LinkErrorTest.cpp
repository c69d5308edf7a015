/*
 * Checks the table of link error messages: which codes have a text, the exact text with its CRLF
 * ending, and the split between PC-side codes and receiver codes at 0x10000.
 */
#include "LinkError.h"

#include <gtest/gtest.h>

namespace cf {
namespace {

TEST(LinkErrorTest, TableHoldsFortyNineMessagesAndNoneFor41)
{
    EXPECT_EQ(LinkErrorMessageCount(), 49);
    int found = 0;
    // Codes 0 to 42 give 42 messages, since 41 has none, and 0x10000 to 0x10006 give 7 more, which
    // makes 49.
    for (LinkError code = 0; code <= 42; ++code) found += LinkErrorMessage(code) != nullptr;
    for (LinkError code = 0x10000; code <= 0x10006; ++code) found += LinkErrorMessage(code) != nullptr;
    EXPECT_EQ(found, 49);
    EXPECT_EQ(LinkErrorMessage(41), nullptr);
    EXPECT_EQ(LinkErrorMessage(43), nullptr);
    EXPECT_EQ(LinkErrorMessage(0x10007), nullptr);
}

TEST(LinkErrorTest, MessageForCodeAppendsALineEnd)
{
    struct Case {
        LinkError code;
        const char* text;
    };
    for (const Case& c : {Case{0, "Success!\r\n"}, Case{6, "User canceled the operate\r\n"},
                          Case{27, "No Packet receive!\r\n"},
                          Case{40, "Send Packet Error!Please Check serial port device\r\n"},
                          Case{42, "Command Executed\r\n"},
                          Case{0x10001, "STB set address  overflow!\r\n"},
                          Case{0x10006, "STB not dump all data!\r\n"}}) {
        std::string text;
        EXPECT_TRUE(MessageForCode(c.code, text)) << c.code;
        EXPECT_EQ(text, c.text);
    }
    // The text starts out non-empty to show that a code without a message clears the output string
    // instead of leaving it as it was.
    std::string text = "old";
    EXPECT_FALSE(MessageForCode(41, text));
    EXPECT_TRUE(text.empty());
}

TEST(LinkErrorTest, ReceiverErrorsStartAt0x10000)
{
    // Any value from 0x10000 up counts as a receiver error, even one far past the named codes,
    // while 0xFFFF, just below, does not.
    EXPECT_FALSE(IsReceiverError(42));
    EXPECT_FALSE(IsReceiverError(0xFFFF));
    EXPECT_TRUE(IsReceiverError(kStbParameterError));
    EXPECT_TRUE(IsReceiverError(0x12345678));
}

}  // namespace
}  // namespace cf
