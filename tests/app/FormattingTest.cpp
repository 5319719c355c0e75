/*
 * Checks the engine's text helpers: printf-style formatting, hex and fixed-point output, digit
 * grouping, localized numbers, integer parsing and dash detection. Most tests run a table of cases
 * through one helper and stream the input into the failure message. Localized output reads its
 * separator symbols through the text lookup. LanguageTexts swaps in its own lookup for a single
 * test and removes it when destroyed, so later tests see the lookup-free defaults again.
 */
#include "engine/app/Formatting.h"

#include <gtest/gtest.h>

#include <map>

using NX2::utf8string;

namespace {

// A three-byte UTF-8 sequence. The lookup turns a grouping symbol of "_" into it, and tests
// compare against it byte for byte.
const char* const kEnSpace = "\xE2\x80\x82";

// Stands in for the data manager's texts while a test runs.
class LanguageTexts {
public:
    // Stores the texts before installing the lookup, so the map already exists when the first
    // lookup arrives.
    explicit LanguageTexts(std::map<std::string, std::string> texts) : m_texts(std::move(texts))
    {
        // The lambda captures this, so the map must outlive the installed lookup. A key missing
        // from the map comes back unchanged as its own text.
        NX2::setTextLookup([this](const utf8string& key) {
            auto it = m_texts.find(key.str());
            return it == m_texts.end() ? key : utf8string(it->second);
        });
    }
    // Clearing the lookup here keeps a later test from calling into a destroyed map.
    ~LanguageTexts() { NX2::setTextLookup(nullptr); }

private:
    std::map<std::string, std::string> m_texts;
};

} // namespace

TEST(Formatting, FormatStringReturnsLongTextsWhole)
{
    // Lengths just around 256 and far past it show that no fixed-size buffer cuts the result
    // short.
    for (size_t n : {255u, 256u, 257u, 5000u}) {
        const std::string text(n, 'x');
        EXPECT_EQ(NX2::formatString("%s", text.c_str()).str(), text) << n;
    }
    EXPECT_EQ(NX2::formatString("%d-%s", 7, "a"), "7-a");
    EXPECT_EQ(NX2::toString(-42), "-42");
    EXPECT_EQ(NX2::toDoubleString(0.5), "0.5");
    EXPECT_EQ(NX2::toDoubleString(1e20), "1e+20");
}

TEST(Formatting, HexAndPointers)
{
    EXPECT_EQ(NX2::toPaddedHexString(255, 4), "00FF");
    EXPECT_EQ(NX2::toPaddedHexString(255, 0), "FF");
    EXPECT_EQ(NX2::toPaddedHexString(0x12345, 2), "12345");
    EXPECT_EQ(NX2::pointerToString(reinterpret_cast<const void*>(0x1000)), "0x00000400");
}

TEST(Formatting, FixedPoint)
{
    struct Case { int32_t decimals; bool strip; double value; const char* expected; };
    const Case cases[] = {
        {2, true, 2.5, "2.5"}, {2, false, 2.5, "2.50"}, {0, true, 2.6, "3"}, {-1, true, 0.25, "0.25"},
        {-1, false, 0.25, "0.250000"}, {3, true, 3.0, "3"}, {2, true, 100.0, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NX2::toFixedString(c.decimals, c.strip, c.value), c.expected) << c.value;
    // One digit, the point and 250 zeros make 252 bytes, although 400 decimals were asked for.
    EXPECT_EQ(NX2::toFixedString(400, false, 1.0).byteLength(), 252u); // capped at 250 digits
}

TEST(Formatting, GroupedNumbers)
{
    struct Case { int32_t value; const char* expected; };
    // INT32_MIN has no positive counterpart, so this case shows that negating it before grouping
    // does not overflow.
    const Case cases[] = {
        {0, "0"}, {-12, "-12"}, {999, "999"}, {1000, "1,000"}, {-1000, "-1,000"},
        {1234567, "1,234,567"}, {-123456, "-123,456"}, {INT32_MIN, "-2,147,483,648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NX2::toGroupedString(c.value, ","), c.expected);
    EXPECT_EQ(NX2::toGroupedString(12345, utf8string(kEnSpace)), std::string("12") + kEnSpace + "345");
}

TEST(Formatting, GroupedDecimals)
{
    EXPECT_EQ(NX2::toGroupedDecimalString(2, -1.5f, ",", "."), "-1.50");
    // With two decimals, 0.999 rounds up to 1.00, so the carry reaches the integer part. 1.999
    // likewise becomes 2.00.
    EXPECT_EQ(NX2::toGroupedDecimalString(2, 0.999f, ",", "."), "1.00");
    EXPECT_EQ(NX2::toGroupedDecimalString(2, 1.999f, ",", "."), "2.00");
    EXPECT_EQ(NX2::toGroupedDecimalString(1, 1234567.0f, ".", ","), "1.234.567,0");
    // With no decimals the fraction is dropped, so -1234.9 gives -1,234. By contrast,
    // toFixedString rounds 2.6 to 3.
    EXPECT_EQ(NX2::toGroupedDecimalString(0, -1234.9f, ",", "."), "-1,234");
    EXPECT_EQ(NX2::toGroupedDecimalString(-1, 0.5f, ",", "."), "0.500000");
    EXPECT_EQ(NX2::toGroupedDecimalString(0, 1e20f, ",", "."), "2,147,483,647"); // saturates, no overflow
}

TEST(Formatting, LocalizedNumbersWithoutAnApplication)
{
    // With no lookup installed, the symbols fall back to a comma for grouping and a point for the
    // fraction.
    EXPECT_EQ(NX2::getText("CTEXT_DIGIT_GROUPING_SYMBOL"), ",");
    EXPECT_EQ(NX2::getTextOrEmpty("CTEXT_FRACTION_SYMBOL"), ".");
    EXPECT_EQ(NX2::toLocalizedNumberString(1234.5f, 0), "1,234");
    EXPECT_EQ(NX2::toLocalizedNumberString(1234.5f, 1), "1,234.5");
    EXPECT_EQ(NX2::toLocalizedNumberString(1234.5f, -1), "1,234.500000");
}

TEST(Formatting, LocalizedNumbersFollowTheLanguage)
{
    LanguageTexts texts({{"CTEXT_DIGIT_GROUPING_SYMBOL", "_"}, {"CTEXT_FRACTION_SYMBOL", ","}, {"UNDERSCORE", "_"}});
    EXPECT_EQ(NX2::getText("CTEXT_DIGIT_GROUPING_SYMBOL"), kEnSpace);
    EXPECT_EQ(NX2::getTextOrEmpty("UNDERSCORE"), "_"); // only getText turns "_" into a blank
    // Two decimals with the comma as fraction mark: 1234.5 becomes 1, the blank, 234, the comma,
    // then 50.
    EXPECT_EQ(NX2::toLocalizedNumberString(1234.5f, 2), std::string("1") + kEnSpace + "234,50");
    // Parsing skips the same blank that formatting writes, so a formatted number reads back as its
    // value.
    EXPECT_EQ(NX2::parseInt(std::string("12") + kEnSpace + "345"), 12345);
}

TEST(Formatting, ParseInt)
{
    struct Case { const char* text; int32_t expected; };
    // Leading zeros stay decimal, so 07 is 7. Both '#' and 0x mean hex, and grouping commas are
    // skipped. Parsing stops at the first other character. Hex wraps to 32 bits, so #FFFFFFFF is
    // -1, and decimal overflow saturates at the int32 limits.
    const Case cases[] = {
        {"", 0}, {"0", 0}, {"07", 7}, {"012", 12}, {"#80", 128}, {"#ff", 255}, {"0x10", 16}, {"0X1f", 31},
        {"0xZZ", 0}, {"0x", 0}, {"1,250", 1250}, {"12abc", 12}, {"-5", -5}, {"abc", 0},
        {"#FFFFFFFF", -1}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NX2::parseInt(c.text), c.expected) << c.text;
}

TEST(Formatting, DashCharacters)
{
    // Dashes from several Unicode blocks count. The plus sign, the underscore, 0x2016, the minus
    // sign 0x2212 and zero do not.
    for (uint32_t c : {0x2Du, 0x58Au, 0x2014u, 0x2E1Au, 0x301Cu, 0xFE63u, 0xFF0Du})
        EXPECT_TRUE(NX2::isDashCharacter(c)) << c;
    for (uint32_t c : {0x2Bu, 0x5Fu, 0x2016u, 0x2212u, 0u})
        EXPECT_FALSE(NX2::isDashCharacter(c)) << c;
}
