// The bit-packed body codec: exact bit layouts, round trips and reads of
// bodies that are too short.

#include "Net/BitPacking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using KE::Net::BitReader;
using KE::Net::BitWriter;

namespace {

std::vector<uint8_t> bodyOf(const BitWriter& w)
{
    std::vector<uint8_t> out;
    w.appendTo(out);
    EXPECT_EQ(out.size(), w.byteSize());
    return out;
}

} // namespace

TEST(BitPacking, ExactLayouts)
{
    {
        BitWriter w;
        w.writeBool(true);
        w.writeBits(5, 3);
        w.writeUInt16(0x1234);
        w.writeString("abc");
        EXPECT_EQ(bodyOf(w), (std::vector<uint8_t>{0x4B, 0x23, 0x31, 0x00, 0x10, 0x26, 0x36, 0x06}));
    }
    {
        BitWriter w;
        w.writeUInt16(0x1234);
        w.writeString("abc");
        EXPECT_EQ(bodyOf(w), (std::vector<uint8_t>{0x34, 0x12, 0x03, 0x00, 0x61, 0x62, 0x63}));
    }
    {
        BitWriter w;
        w.writeBool(true);
        w.writeFloat(1.0f);
        EXPECT_EQ(bodyOf(w), (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x7F, 0x00}));
    }
    {
        BitWriter w;
        w.writeUInt64(0x0102030405060708ull);
        EXPECT_EQ(bodyOf(w), (std::vector<uint8_t>{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    }
}

TEST(BitPacking, WriteBitsCountsAndEmptyWriter)
{
    BitWriter w;
    EXPECT_EQ(w.byteSize(), 0u);
    std::vector<uint8_t> out{0xAA};
    w.appendTo(out);
    EXPECT_EQ(out, std::vector<uint8_t>{0xAA});

    w.writeBits(0xFFFFFFFF, 0);
    w.writeBits(0xFFFFFFFF, -3);
    EXPECT_EQ(w.byteSize(), 0u);

    w.writeBits(0x1FF, 9);
    EXPECT_EQ(bodyOf(w), (std::vector<uint8_t>{0xFF, 0x01}));

    BitWriter wide;
    wide.writeBits(0xDEADBEEF, 40); // taken as 32
    EXPECT_EQ(bodyOf(wide), (std::vector<uint8_t>{0xEF, 0xBE, 0xAD, 0xDE}));
}

TEST(BitPacking, AppendToLeavesTheWriterUnchanged)
{
    BitWriter w;
    w.writeBits(3, 2);
    std::vector<uint8_t> a, b;
    w.appendTo(a);
    w.appendTo(b);
    EXPECT_EQ(a, b);
    w.writeBits(1, 1);
    EXPECT_EQ(bodyOf(w), std::vector<uint8_t>{0x07});
}

// Every typed value at every starting bit offset reads back as written.
TEST(BitPacking, RoundTripAtEveryOffset)
{
    const std::vector<uint8_t> run{0x00, 0xFF, 0x5A, 0xA5, 0x81, 0x7E, 0x01};
    const std::string text = "h\xC3\xA9llo";
    for (int offset = 0; offset < 8; ++offset) {
        BitWriter w;
        w.writeBits(0x55, offset);
        w.writeBool(true);
        w.writeByte(0xC3);
        w.writeUInt16(0xBEEF);
        w.writeUInt32(0x89ABCDEF);
        w.writeUInt64(0xFEDCBA9876543210ull);
        w.writeFloat(-3.25f);
        w.writeBytes(run.data(), run.size());
        w.writeString(text);
        w.writeString("");
        w.writeBits(0x2A, 6);
        const std::vector<uint8_t> body = bodyOf(w);

        BitReader r(body.data(), body.size());
        uint32_t skipped = 0;
        if (offset > 0) {
            ASSERT_TRUE(r.readBits(offset, skipped));
            EXPECT_EQ(skipped, 0x55u & ((1u << offset) - 1u));
        }
        bool flag = false;
        uint8_t byte = 0;
        uint16_t u16 = 0;
        uint32_t u32 = 0;
        uint64_t u64 = 0;
        float f = 0;
        std::vector<uint8_t> runBack(run.size());
        std::string textBack, emptyBack = "x";
        uint32_t tail = 0;
        ASSERT_TRUE(r.readBool(flag));
        ASSERT_TRUE(r.readByte(byte));
        ASSERT_TRUE(r.readUInt16(u16));
        ASSERT_TRUE(r.readUInt32(u32));
        ASSERT_TRUE(r.readUInt64(u64));
        ASSERT_TRUE(r.readFloat(f));
        ASSERT_TRUE(r.readBytes(runBack.data(), runBack.size()));
        ASSERT_TRUE(r.readString(textBack));
        ASSERT_TRUE(r.readString(emptyBack));
        ASSERT_TRUE(r.readBits(6, tail));
        EXPECT_TRUE(flag);
        EXPECT_EQ(byte, 0xC3);
        EXPECT_EQ(u16, 0xBEEF);
        EXPECT_EQ(u32, 0x89ABCDEFu);
        EXPECT_EQ(u64, 0xFEDCBA9876543210ull);
        EXPECT_EQ(f, -3.25f);
        EXPECT_EQ(runBack, run);
        EXPECT_EQ(textBack, text);
        EXPECT_EQ(emptyBack, "");
        EXPECT_EQ(tail, 0x2Au);
        EXPECT_LT(r.bitsLeft(), 8u) << "offset " << offset;
    }
}

TEST(BitPacking, LongStringIsCutTo65535Bytes)
{
    std::string text(70000, 'q');
    text[65534] = 'E';
    BitWriter w;
    w.writeString(text);
    const std::vector<uint8_t> body = bodyOf(w);
    ASSERT_EQ(body.size(), 2u + 65535u);
    EXPECT_EQ(body[0], 0xFF);
    EXPECT_EQ(body[1], 0xFF);
    BitReader r(body.data(), body.size());
    std::string back;
    ASSERT_TRUE(r.readString(back));
    EXPECT_EQ(back, text.substr(0, 65535));
}

TEST(BitPacking, ShortBodiesFailWithoutSideEffects)
{
    // A u16 with 15 bits left: fails, position unchanged.
    {
        const uint8_t body[2] = {0xFF, 0xFF};
        BitReader r(body, 2);
        uint32_t one = 0;
        ASSERT_TRUE(r.readBits(1, one));
        uint16_t v = 0x7777;
        EXPECT_FALSE(r.readUInt16(v));
        EXPECT_EQ(v, 0x7777);
        EXPECT_EQ(r.bitsLeft(), 15u);
        uint8_t b = 0;
        EXPECT_TRUE(r.readByte(b));
    }
    // A string whose length says 10 with 5 bytes behind it: fails, text kept,
    // the 16 length bits consumed.
    {
        const uint8_t body[7] = {10, 0, 'a', 'b', 'c', 'd', 'e'};
        BitReader r(body, sizeof body);
        std::string text = "old";
        EXPECT_FALSE(r.readString(text));
        EXPECT_EQ(text, "old");
        EXPECT_EQ(r.bitsLeft(), 40u);
    }
    // 8 bytes asked, 5 left: 5 copied and consumed, still false.
    {
        const uint8_t body[5] = {1, 2, 3, 4, 5};
        BitReader r(body, sizeof body);
        uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_FALSE(r.readBytes(out, 8));
        EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 9, 9, 9}));
        EXPECT_EQ(r.bitsLeft(), 0u);
    }
    // The same at an unaligned position: whole bytes only, nothing read past the end.
    {
        const uint8_t body[3] = {0xFF, 0x00, 0xFF};
        BitReader r(body, sizeof body);
        uint32_t three = 0;
        ASSERT_TRUE(r.readBits(3, three));
        uint8_t out[4] = {};
        EXPECT_FALSE(r.readBytes(out, 4));
        EXPECT_EQ(out[0], 0x1F);
        EXPECT_EQ(out[1], 0xE0);
        EXPECT_EQ(r.bitsLeft(), 5u);
    }
    // A u64 with 40 bits left: the low half is consumed, 8 bits stay.
    {
        const uint8_t body[5] = {1, 2, 3, 4, 5};
        BitReader r(body, sizeof body);
        uint64_t v = 42;
        EXPECT_FALSE(r.readUInt64(v));
        EXPECT_EQ(v, 42u);
        EXPECT_EQ(r.bitsLeft(), 8u);
    }
}

// Hostile and degenerate inputs: each read fails cleanly and never reads
// outside the body (AddressSanitizer watches the last one).
TEST(BitPacking, HostileReads)
{
    BitReader empty(nullptr, 0);
    uint32_t v = 7;
    std::string s = "keep";
    EXPECT_EQ(empty.bitsLeft(), 0u);
    EXPECT_FALSE(empty.readBits(1, v));
    EXPECT_FALSE(empty.readString(s));
    EXPECT_TRUE(empty.readBytes(nullptr, 0));
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(s, "keep");

    const uint8_t body[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    BitReader r(body, sizeof body);
    EXPECT_FALSE(r.readBits(0, v));
    EXPECT_FALSE(r.readBits(33, v));
    EXPECT_FALSE(r.readBits(-1, v));
    EXPECT_EQ(r.bitsLeft(), 32u);
    // The length claims 65535 bytes behind it; only two follow.
    EXPECT_FALSE(r.readString(s));
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(r.bitsLeft(), 16u);

    auto* heap = new uint8_t[3]{0x03, 0x00, 0x41};
    BitReader h(heap, 3);
    EXPECT_FALSE(h.readString(s));
    delete[] heap;
}
