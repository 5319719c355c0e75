/*
 * Checks utf8string, whose indexes and lengths count characters rather than bytes, along with
 * Utf8IndexScan, the case mapping helpers and the text constants. Most checks pin down how
 * out-of-range indexes, empty texts and malformed byte sequences are clamped, or answered with -1
 * or 0, rather than read past the end. cachedCount exposes the stored character count: -1 means
 * not yet counted. The checks show which operations keep, sum or drop that count.
 */
#include "engine/app/utf8string.h"
#include "engine/app/TextConstants.h"
#include "engine/app/Utf8IndexScan.h"

#include <gtest/gtest.h>

using NX2::Utf8IndexScan;
using NX2::utf8string;

namespace {

std::vector<std::string> bytesOf(const std::vector<utf8string>& pieces)
{
    std::vector<std::string> out;
    for (const utf8string& p : pieces)
        out.push_back(p.str());
    return out;
}

} // namespace

TEST(Utf8String, OffsetsCountCharactersNotBytes)
{
    utf8string s("a\xC3\xA9");
    EXPECT_EQ(s.byteLength(), 3u);
    EXPECT_EQ(s.length(), 2u);
    // The second argument allows the end index. With true, index 2 (the length) gives byte 3; with
    // false, the same index gives -1.
    EXPECT_EQ(s.byteOffsetOfChar(1, false), 1);
    EXPECT_EQ(s.byteOffsetOfChar(2, true), 3);
    EXPECT_EQ(s.byteOffsetOfChar(2, false), -1);
    EXPECT_EQ(s.charIndexOfByte(3), 2);
    // A negative byte answers -1, while byte 99 past the end clamps to the character count, 2.
    EXPECT_EQ(s.charIndexOfByte(-1), -1);
    EXPECT_EQ(s.charIndexOfByte(99), 2);
    EXPECT_EQ(s.charAt(1), 0xE9u);

    utf8string empty;
    // In an empty text, index 0 is its end, so only the end-allowing call answers 0.
    EXPECT_EQ(empty.byteOffsetOfChar(0, true), 0);
    EXPECT_EQ(empty.byteOffsetOfChar(0, false), -1);
}

TEST(Utf8String, ScansByIndexFindEveryCharacterInAnyOrder)
{
    // One, two, three and four byte characters.
    const std::vector<uint32_t> codes = {'a', 0xE9, 0x20AC, 0x1F600, 'b', 0xDF, 'c'};
    utf8string text;
    for (int repeat = 0; repeat < 5; ++repeat)
        for (uint32_t code : codes)
            text.appendCodePoint(code);
    // Each repeat adds 7 characters and 14 bytes, so the text holds 35 characters in 70 bytes.
    const int32_t n = static_cast<int32_t>(text.length());
    ASSERT_EQ(n, 35);
    const auto expected = [&](int32_t i) { return codes[static_cast<size_t>(i) % codes.size()]; };

    std::vector<int32_t> order;
    for (int32_t i = 0; i < n; ++i)
        order.push_back(i); // forwards
    for (int32_t i = n - 1; i >= 0; --i)
        order.push_back(i); // backwards
    for (int32_t i : {30, 2, 2, 17, 16, 34, 0, 33, 1, 20, 5, 40, 3})
        order.push_back(i); // jumps both ways, and past the end
    // One scan serves the whole order. Forward steps, backward steps and jumps from wherever the
    // previous lookup ended must all match utf8string's own offsets, and indexes past the end
    // (such as 40) read as 0.
    Utf8IndexScan scan(text);
    for (int32_t i : order) {
        EXPECT_EQ(scan.charAt(i), i < n ? expected(i) : 0u) << i;
        EXPECT_EQ(scan.byteOffsetOfChar(i, true), text.byteOffsetOfChar(i, true)) << i;
    }
    EXPECT_EQ(scan.byteOffsetOfChar(n, true), static_cast<int32_t>(text.byteLength()));
    EXPECT_EQ(scan.byteOffsetOfChar(n, false), -1);
    // One past the end answers -1 even when the end is allowed.
    EXPECT_EQ(scan.byteOffsetOfChar(n + 1, true), -1);
    EXPECT_EQ(scan.charAt(-1), 0u);

    // A text that starts with continuation bytes counts its characters from the first lead byte.
    const utf8string stray("\x80\x80" "ab");
    Utf8IndexScan strayScan(stray);
    EXPECT_EQ(strayScan.charAt(1), static_cast<uint32_t>('b'));
    EXPECT_EQ(strayScan.charAt(0), static_cast<uint32_t>('a'));
    // The first character starts at byte 2, after the two stray bytes.
    EXPECT_EQ(strayScan.byteOffsetOfChar(0, false), 2);
    EXPECT_EQ(Utf8IndexScan(utf8string()).byteOffsetOfChar(0, true), 0);

    // The searches that scan by index.
    EXPECT_EQ(text.rfind(0xE9), 29);
    EXPECT_EQ(text.findLastOf(utf8string("c"), -1), 34);
    // Searching backwards from 33 skips the 'c' at 34 and finds the one at 3 * 7 + 6 = 27.
    EXPECT_EQ(text.findLastOf(utf8string("c"), 33), 27);
    // 0xDF sits at index 5 of each repeat, so from 6 the next one is at 7 + 5 = 12.
    EXPECT_EQ(text.findFirstOf(utf8string::fromCodePointString(0xDF), 6), 12);
    utf8string trimmed = text;
    trimmed.trim(utf8string("ac") + utf8string::fromCodePointString(0xE9), true);
    EXPECT_EQ(trimmed.charAt(0), 0x20ACu);
    // At the start, trimming both ends drops 'a' and 0xE9 and stops at 0x20AC. At the end, it
    // drops only the last 'c', because 0xDF is not in the set: 35 - 3 = 32.
    EXPECT_EQ(trimmed.length(), 32u);
}

TEST(Utf8String, CountCacheFollowsEveryChange)
{
    utf8string a("a\xC3\xA9");
    EXPECT_EQ(a.cachedCount(), -1);
    // length() counts the characters and stores the result, so later reads need no recount.
    EXPECT_EQ(a.length(), 2u);
    utf8string b = utf8string::fromCodePointString(0x20AC);
    b.length();
    a += b;
    EXPECT_EQ(a.cachedCount(), 3); // both known: summed
    a += "x";
    // Appending a raw char* drops the count back to unknown.
    EXPECT_EQ(a.cachedCount(), -1);
    EXPECT_EQ(a.length(), 4u);
    // Appending with a count takes that many characters, here the two-byte one and 'z'. The text
    // grows from 4 to 6 characters.
    a.append(utf8string("\xC3\xA9zz"), 2);
    EXPECT_EQ(a, "a\xC3\xA9\xE2\x82\xAC" "x\xC3\xA9z");
    EXPECT_EQ(a.length(), 6u);

    utf8string null(nullptr);
    EXPECT_TRUE(null.empty());
    null = static_cast<const char*>(nullptr);
    // Assigning a null pointer leaves an empty text whose count is known to be 0.
    EXPECT_EQ(null.cachedCount(), 0);
    EXPECT_EQ(utf8string() + utf8string(), "");
    EXPECT_EQ((utf8string() + utf8string()).cachedCount(), 0);
}

TEST(Utf8String, SubstrAndEraseClamp)
{
    utf8string abc("abc");
    // Ranges are clipped to the text: start -1 with length 2 covers only index 0.
    EXPECT_EQ(abc.substr(-1, 2), "a");
    EXPECT_EQ(abc.substr(1), "bc");
    EXPECT_EQ(abc.substr(3, 5), "");
    EXPECT_EQ(abc.substr(1, 0).cachedCount(), 0);
    EXPECT_EQ(abc.substr(9), ""); // past the end: safe and empty
    // Indexes count characters, so character 1 here is the full two-byte sequence.
    EXPECT_EQ(utf8string("x\xC3\xA9y").substr(1, 1), "\xC3\xA9");

    utf8string e("abcdef");
    // Erase clips the same way: -1 with length 3 removes only 'a' and 'b'.
    e.erase(-1, 3);
    EXPECT_EQ(e, "cdef");
    e.erase(1, 0);
    EXPECT_EQ(e, "cdef");
    e.erase(2, 99);
    EXPECT_EQ(e, "cd");
}

TEST(Utf8String, Searching)
{
    const utf8string separators("/\\");
    // A start of -1 means the search begins at the last character.
    EXPECT_EQ(utf8string("/a").findLastOf(separators, -1), 0);
    EXPECT_EQ(utf8string("abc").findLastOf(separators, -1), -1);
    EXPECT_EQ(utf8string("").findLastOf(separators, -1), -1);
    // The search covers index 2 and earlier, so it finds the '/' at 1, not the one at 3.
    EXPECT_EQ(utf8string("a/b/c").findLastOf(separators, 2), 1);
    EXPECT_EQ(utf8string("a/b\\c").findFirstOf(separators, 2), 3);

    utf8string s("\xC3\xA9" "a\xC3\xA9" "a");
    // Each two-byte character counts as one index, so the 'a' characters sit at 1 and 3.
    EXPECT_EQ(s.find('a'), 1);
    EXPECT_EQ(s.find('a', 2), 3);
    EXPECT_EQ(s.find('a', 4), -1);
    EXPECT_EQ(s.find(0xE9, 1), 2);
    EXPECT_EQ(s.rfind(0xE9), 2);
    EXPECT_EQ(s.rfind('z'), -1);
    EXPECT_TRUE(s.endsWith("a"));
    EXPECT_FALSE(utf8string("a").endsWith("ba"));
}

TEST(Utf8String, SplitAtSeparator)
{
    std::vector<utf8string> pieces;
    // Without keeping empties, empty pieces are dropped.
    utf8string("a,,b,").split(pieces, ",", false);
    EXPECT_EQ(bytesOf(pieces), (std::vector<std::string>{"a", "b"}));
    pieces.clear();
    utf8string("a,,b,").split(pieces, ",", true);
    // When empties are kept, inner empty pieces stay, but no piece follows a trailing separator.
    EXPECT_EQ(bytesOf(pieces), (std::vector<std::string>{"a", "", "b"}));
    pieces.clear();
    // The separator is the whole "::", so the lone comma stays inside the first piece.
    utf8string(",\xC3\xA9::x").split(pieces, "::", true);
    EXPECT_EQ(bytesOf(pieces), (std::vector<std::string>{",\xC3\xA9", "x"}));
    pieces.clear();
    utf8string(",a").split(pieces, ",", true);
    // A leading separator keeps an empty first piece.
    EXPECT_EQ(bytesOf(pieces), (std::vector<std::string>{"", "a"}));
    pieces.clear();
    utf8string("").split(pieces, ",", true);
    EXPECT_TRUE(pieces.empty());
    utf8string("x").split(pieces, "", true); // callers never split at nothing; nothing happens
    EXPECT_TRUE(pieces.empty());
    // Runs of the separator produce no empty words.
    NX2::splitWords(utf8string("one  two"), pieces, " ");
    EXPECT_EQ(bytesOf(pieces), (std::vector<std::string>{"one", "two"}));
}

TEST(Utf8String, ReplaceRemoveAndTrim)
{
    utf8string s("aa");
    // Inserted text is not searched again, so each original 'a' doubles once and the loop ends.
    s.replaceAll("a", "aa");
    EXPECT_EQ(s, "aaaa");
    s.replaceAll("aa", "");
    EXPECT_EQ(s, "");
    utf8string r("xaxbx");
    r.removeAll("x");
    EXPECT_EQ(r, "ab");
    utf8string rr("aaab");
    rr.removeAll("aa"); // resumes at the same position
    // Removing the first "aa" leaves "ab", which holds no further match.
    EXPECT_EQ(rr, "ab");

    utf8string t("  x  ");
    // With false, only the front is trimmed.
    t.trim(" ", false);
    EXPECT_EQ(t, "x  ");
    t.trim(" ", true);
    EXPECT_EQ(t, "x");
    utf8string blank(" \t\xE2\x80\x82\xC2\xA0");
    // The multi-byte characters in these texts are trimmed as whitespace. A text made only of them
    // ends empty with a known count of 0.
    blank.trimWhitespace(true);
    EXPECT_EQ(blank, "");
    EXPECT_EQ(blank.cachedCount(), 0);
    utf8string nbsp("\xC2\xA0word\xE2\x80\x82");
    nbsp.trimWhitespace(true);
    EXPECT_EQ(nbsp, "word");
}

TEST(Utf8String, AppendPathJoinsWithOneSlash)
{
    for (const char* folder : {"saves", "saves/", "saves\\"}) {
        utf8string path(folder);
        path.appendPath("registry.lua");
        // A trailing '/' or '\' on the folder is dropped, so exactly one slash joins the two
        // parts.
        EXPECT_EQ(path, "saves/registry.lua") << folder;
    }
    utf8string empty;
    // Leading separators of the added part are dropped, and an empty base gets no slash.
    empty.appendPath("//a");
    EXPECT_EQ(empty, "a");
    utf8string unchanged("dir");
    // A part made only of separators adds nothing.
    unchanged.appendPath("/\\");
    EXPECT_EQ(unchanged, "dir");
    utf8string root("/");
    root.appendPath("x");
    EXPECT_EQ(root, "//x"); // a one-character text keeps its separator
}

TEST(Utf8String, CodePointsEncodeAndDecode)
{
    struct Case { uint32_t codePoint; std::string bytes; };
    const Case cases[] = {
        {0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0xD800, "\xED\xA0\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"}, {0x1F600, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8string::fromCodePoint(c.codePoint), c.bytes);
        // Encoding and decoding round-trip for 1 to 4 bytes, including 0xD800, which is encoded as
        // a three-byte sequence.
        EXPECT_EQ(utf8string(c.bytes).codePointAt(0), c.codePoint);
    }
    // 0x200000 cannot be encoded and gives an empty text; code point 0 also gives empty text, with
    // count 0.
    EXPECT_EQ(utf8string::fromCodePoint(0x200000), "");
    EXPECT_EQ(utf8string::fromCodePoint(0), "");
    EXPECT_EQ(utf8string::fromCodePointString(0).cachedCount(), 0);

    // Bytes that start nothing decode as themselves; a cut-off sequence never reads past the end.
    EXPECT_EQ(utf8string("\xC0\x80").codePointAt(0), 0xC0u);
    EXPECT_EQ(utf8string("\xF5\x80").codePointAt(0), 0xF5u);
    EXPECT_EQ(utf8string("\x80").codePointAt(0), 0x80u);
    EXPECT_EQ(utf8string("\xE2\x82").codePointAt(0), 0xE2u);
    EXPECT_EQ(utf8string("\xF0\x9F\x98").codePointAt(0), 0xF0u);
    EXPECT_EQ(utf8string("\xC3").codePointAt(0), 0xC3u);
}

TEST(Utf8String, ToWideUsesSurrogatePairs)
{
    utf8string s("a\xF0\x9F\x98\x80\xC3\xA9");
    // 0x1F600 becomes the surrogate pair 0xD83D 0xDE00; the other characters take one unit each.
    EXPECT_EQ(s.toWide(), (std::u16string{u'a', 0xD83D, 0xDE00, 0xE9}));
}

TEST(CaseMapping, FullMappingsByCodePoint)
{
    // Full mappings can change the length: 0x130 folds to two characters, and one character of the
    // next word upper-cases to "SS".
    EXPECT_EQ(NX2::caseFold(utf8string::fromCodePointString(0x130)), "i\xCC\x87");
    EXPECT_EQ(NX2::caseFold(utf8string::fromCodePointString(0x130)).length(), 2u);
    EXPECT_EQ(NX2::toUpperCase(utf8string("stra\xC3\x9F" "e")), "STRASSE");
    EXPECT_EQ(NX2::toUpperCase(utf8string::fromCodePointString(0x390)), "\xCE\x99\xCC\x88\xCC\x81");
    EXPECT_EQ(NX2::caseFold(utf8string("\xC3\x89mile.PNG")), "\xC3\xA9mile.png");
    EXPECT_EQ(NX2::toUpperCase(utf8string("\xD0\xB4\xF0\x90\x90\xA8")), "\xD0\x94\xF0\x90\x90\x80"); // Cyrillic, Deseret
    EXPECT_EQ(NX2::toUpperCase(utf8string::fromCodePointString(0x345)), "\xCD\x85"); // stays as it is
    EXPECT_EQ(NX2::caseFold(utf8string("\xE2\x82")), "\xC3\xA2"); // a cut-off lead byte maps as itself

    // Code point 0 folds to empty text, and characters without case come back unchanged.
    EXPECT_EQ(NX2::caseFoldCodePoint(0), "");
    EXPECT_EQ(NX2::caseFoldCodePoint('Q'), "q");
    EXPECT_EQ(NX2::caseFoldCodePoint('7'), "7");
}

TEST(TextConstants, LineBreakEllipsisAndDots)
{
    EXPECT_EQ(NX2::lineBreakText(), "\n");
    EXPECT_EQ(NX2::ellipsisText(), "\xE2\x80\xA6");
    // The ellipsis is one character made of three bytes, while the three dots are three
    // characters.
    EXPECT_EQ(NX2::ellipsisText().length(), 1u);
    EXPECT_EQ(NX2::threeDotsText(), "...");
    EXPECT_EQ(NX2::threeDotsText().length(), 3u);
}
