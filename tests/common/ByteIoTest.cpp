/*
 * Checks that the byte reader decodes both byte orders and refuses reads and seeks past its five
 * bytes.
 */
#include <gtest/gtest.h>

#include "ByteIo.h"

using namespace cf;

TEST(ByteReader, ReadsBothByteOrdersAndRefusesShortReads) {
    const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    ByteReader r(data, sizeof data);
    uint32_t v = 0;
    ASSERT_TRUE(r.u24be(v));
    EXPECT_EQ(v, 0x010203u);
    uint16_t h = 0;
    ASSERT_TRUE(r.u16le(h));
    EXPECT_EQ(h, 0x0504);
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.u8(*reinterpret_cast<uint8_t*>(&h)));
    ASSERT_TRUE(r.seek(1));
    ASSERT_TRUE(r.u32le(v));
    EXPECT_EQ(v, 0x05040302u);
    ASSERT_TRUE(r.seek(2));
    size_t before = r.pos();
    // At offset 2 only three bytes remain, and the failed read must not move the position.
    EXPECT_FALSE(r.u32le(v));
    EXPECT_EQ(r.pos(), before);
    EXPECT_FALSE(r.seek(6));
}
