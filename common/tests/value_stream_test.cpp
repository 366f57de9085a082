// Tests of the ValueStream encoding and its failure rule.
#include "common/value_stream.h"

#include <gtest/gtest.h>

using namespace common;

// Values are laid out back to back with no type tags. An int and a bool each take four
// little-endian bytes, and a text is its bytes plus a terminating zero. A byte string is a
// four-byte length followed by its bytes.
TEST(ValueStream, EncodesLittleEndianWithoutTags) {
    ValueWriter w;
    w.writeInt(1);
    w.writeBool(true);
    w.writeFloat(1.0f);
    w.writeDouble(2.0);
    w.writeText("C1");
    w.writeText("");
    w.writeBytes("xy");
    w.writeBytes("");
    const std::string expected = std::string("\x01\0\0\0", 4) + std::string("\x01\0\0\0", 4) +
                                 std::string("\0\0\x80\x3f", 4) + std::string("\0\0\0\0\0\0\0\x40", 8) +
                                 std::string("C1\0", 3) + std::string("\0", 1) +
                                 std::string("\x02\0\0\0xy", 6) + std::string("\0\0\0\0", 4);
    EXPECT_EQ(w.data(), expected);

    ValueReader r(w.data());
    int32_t i = 0;
    bool b = false;
    float f = 0;
    double d = 0;
    std::string t1, t2, b1, b2;
    // begin opens a group of reads, and end reports whether every read in the group succeeded.
    r.begin();
    // The comma operator runs the reads strictly left to right, in the order they were written.
    r.readInt(i), r.readBool(b), r.readFloat(f), r.readDouble(d);
    r.readText(t1), r.readText(t2), r.readBytes(b1), r.readBytes(b2);
    ASSERT_TRUE(r.end());
    EXPECT_EQ(i, 1);
    EXPECT_TRUE(b);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(t1, "C1");
    EXPECT_EQ(t2, "");
    EXPECT_EQ(b1, "xy");
    EXPECT_EQ(b2, "");
    EXPECT_EQ(r.remaining(), 0u);
}

// After the double fails, the position returns to where begin was called, and later reads in the
// group leave their targets as they were.
TEST(ValueStream, FailedCommandRestoresPositionAndKeepsLaterValues) {
    ValueWriter w;
    w.writeInt(7);
    w.writeText("abc");
    ValueReader r(w.data());
    r.begin();
    int32_t a = 0;
    std::string text = "old";
    double d = 9.5;
    int32_t later = 42;
    r.readInt(a);
    r.readText(text);
    r.readDouble(d);  // nothing left
    r.readInt(later);
    EXPECT_FALSE(r.end());
    EXPECT_EQ(a, 7);         // read before the failure: keeps its new value
    EXPECT_EQ(text, "abc");  // read before the failure
    EXPECT_EQ(d, 9.5);       // the failed number keeps what it held
    EXPECT_EQ(later, 42);    // values after the failure are untouched
    EXPECT_EQ(r.position(), 0u);

    // A failed text is left empty.
    ValueReader empty("");
    std::string t = "keep?";
    empty.begin();
    empty.readText(t);
    EXPECT_FALSE(empty.end());
    EXPECT_EQ(t, "");
}

// A text with no terminating zero before the end of the data is taken whole, as though the end
// closed it.
TEST(ValueStream, TextCutOffByTheEndIsAccepted) {
    ValueReader r(std::string_view("ab", 2));
    std::string t;
    r.begin();
    r.readText(t);
    EXPECT_TRUE(r.end());
    EXPECT_EQ(t, "ab");
}

// Each case fails the whole group, because a declared length is accepted only if that many bytes
// follow. So the target is cleared and the position returns to zero.
TEST(ValueStream, ByteStringLengthsAreUntrusted) {
    struct Case {
        std::string data;
    } cases[] = {
        {std::string("\xff\xff\xff\x7f", 4) + "abc"},  // huge length
        {std::string("\xff\xff\xff\xff", 4)},          // negative length
        {std::string("\x05\0\0\0abc", 7)},             // fewer bytes than declared
        {std::string("\x05\0", 2)},                    // length itself cut off
    };
    for (const auto& c : cases) {
        ValueReader r(c.data);
        std::string bytes = "old";
        r.begin();
        r.readBytes(bytes);
        EXPECT_FALSE(r.end());
        EXPECT_EQ(bytes, "");
        EXPECT_EQ(r.position(), 0u);
    }
}

// readInts reads as many values as the vector holds. The second group fails on its second value,
// yet 3 has already landed in three[0], and the position stays at 8, where that group began.
TEST(ValueStream, FixedArraysReadTheirOwnSize) {
    ValueWriter w;
    for (int i = 1; i <= 3; ++i) w.writeInt(i);
    ValueReader r(w.data());
    std::vector<int32_t> two(2);
    r.begin();
    r.readInts(two);
    ASSERT_TRUE(r.end());
    EXPECT_EQ(two, (std::vector<int32_t>{1, 2}));
    std::vector<int32_t> three(3, -1);
    r.begin();
    r.readInts(three);
    EXPECT_FALSE(r.end());
    EXPECT_EQ(three, (std::vector<int32_t>{3, -1, -1}));
    EXPECT_EQ(r.position(), 8u);
}
