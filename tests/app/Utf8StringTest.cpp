#include "engine/app/utf8string.h"

#include <gtest/gtest.h>

using NX2::utf8string;

TEST(Utf8String, OffsetsCountCharactersNotBytes)
{
    utf8string s("a\xC3\xA9");
    EXPECT_EQ(s.byteLength(), 3u);
    EXPECT_EQ(s.length(), 2u);
    EXPECT_EQ(s.byteOffsetOfChar(1, false), 1);
    EXPECT_EQ(s.byteOffsetOfChar(2, true), 3);
    EXPECT_EQ(s.byteOffsetOfChar(2, false), -1);
    EXPECT_EQ(s.charIndexOfByte(3), 2);
}

TEST(Utf8String, SubstrClampsNegativeStart)
{
    utf8string abc("abc");
    EXPECT_EQ(abc.substr(-1, 2), "a");
    EXPECT_EQ(abc.substr(1), "bc");
    EXPECT_EQ(abc.substr(3, 5), "");
}

TEST(Utf8String, TruncatedSequenceDecodesAsLeadByte)
{
    utf8string s("\xE2\x82");
    EXPECT_EQ(s.codePointAt(0), 0xE2u);
}
