/*
 * Turns numbers into display text and back, and fetches the language texts that number formatting
 * needs. Every formatter goes through formatStringV, which writes printf output into a stack
 * buffer and allocates only when the text is longer. The grouped forms print with printf first and
 * then rebuild the whole part with groupDigits, so rounding is finished before any symbol goes in.
 * The installed TextLookup is shared state: setTextLookup swaps it under a mutex, and the readers
 * take a shared_ptr copy so the lookup runs outside the lock and outlives a concurrent
 * replacement.
 */
#include "engine/app/Formatting.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace NX2 {

namespace {

// Formatting runs on other threads too (telemetry), so the lookup is swapped and taken under a
// lock and called outside it.
std::mutex& textLookupLock()
{
    static std::mutex lock;
    return lock;
}

// The one installed lookup, empty until setTextLookup gives one; it is read and written only under
// textLookupLock.
std::shared_ptr<const TextLookup>& textLookupSlot()
{
    static std::shared_ptr<const TextLookup> lookup;
    return lookup;
}

// Returns a copy of the shared_ptr, so the caller keeps the lookup alive after the lock is
// released even if another thread replaces it meanwhile.
std::shared_ptr<const TextLookup> textLookup()
{
    std::lock_guard<std::mutex> guard(textLookupLock());
    return textLookupSlot();
}

// The digits of a whole number (an optional "-" first) with the symbol between groups of three.
std::string groupDigits(const std::string& number, const std::string& symbol)
{
    std::string out;
    size_t i = 0;
    if (!number.empty() && number[0] == '-') {
        out += '-';
        i = 1;
    }
    for (; i < number.size(); ++i) {
        out += number[i];
        // remaining counts the digits still to come after this one. For "-1234567" the symbol ","
        // goes after 1 (six left) and after 4 (three left), giving "-1,234,567", and never after
        // the last digit.
        const size_t remaining = number.size() - i - 1;
        if (remaining > 0 && remaining % 3 == 0)
            out += symbol;
    }
    return out;
}

// A float's whole part as an int32; values outside the range (and NaN) would be undefined
// behaviour in a plain cast, so they saturate (NaN gives 0).
int32_t truncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // 2^31 is exactly representable as a float, and nothing at or above it fits an int32.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

utf8string formatStringV(const char* format, va_list args)
{
    if (!format)
        return utf8string();
    // Most texts fit in 256 bytes, so one vsnprintf into the stack buffer is enough; its return
    // value is the full length the text needs, not counting the terminator.
    char small[256];
    va_list copy;
    // vsnprintf consumes a va_list, so each pass works on its own copy and args stays usable for
    // the second pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return utf8string();
    // A length of exactly 256 would have lost its last byte to the terminator, so only strictly
    // smaller lengths are taken from the small buffer.
    if (static_cast<size_t>(needed) < sizeof small)
        return utf8string(small, static_cast<size_t>(needed));
    // The whole text, however long, up to a buffer of 2^30 bytes.
    if (static_cast<size_t>(needed) + 1 > (size_t(1) << 30))
        return utf8string();
    // One more byte for the terminator vsnprintf writes; the result is built from needed bytes, so
    // the terminator is left out.
    std::vector<char> big(static_cast<size_t>(needed) + 1);
    va_copy(copy, args);
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    return utf8string(big.data(), static_cast<size_t>(needed));
}

utf8string formatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    utf8string result = formatStringV(format, args);
    va_end(args);
    return result;
}

utf8string toString(int32_t value)
{
    return formatString("%d", value);
}

utf8string toDoubleString(double value)
{
    return formatString("%lg", value);
}

utf8string toPaddedHexString(uint32_t value, int32_t digits)
{
    if (digits > 0)
        return formatString("%0*X", digits, value);
    return formatString("%X", value);
}

utf8string pointerToString(const void* object)
{
    // The shift is done on a signed value, and only the low 32 bits of the shifted address survive
    // the cast: address 0x1000 gives "0x00000400".
    const auto address = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(object));
    return utf8string("0x") + toPaddedHexString(static_cast<uint32_t>(address >> 2), 8);
}

utf8string toFixedString(int32_t decimals, bool stripZeros, double value)
{
    // Returns before any stripping: "%.0f" of 100 is "100", and removing its trailing zeros would
    // leave "1".
    if (decimals == 0)
        return formatString("%.0f", value);
    // Precision is capped at 250 fraction digits; a negative decimals uses printf's default of
    // six.
    std::string text = (decimals < 0 ? formatString("%f", value) : formatString("%.*f", std::min(decimals, 250), value)).str();
    if (stripZeros) {
        // Example with decimals 3: 2.5 prints "2.500" and becomes "2.5"; 3.0 prints "3.000", loses
        // its zeros to "3." and then its dot to "3".
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return utf8string(std::move(text));
}

void setTextLookup(TextLookup lookup)
{
    // An empty std::function is stored as a null pointer, so the getters see no lookup and fall
    // back to their defaults; the shared_ptr is built before the lock is taken.
    auto installed = lookup ? std::make_shared<const TextLookup>(std::move(lookup)) : nullptr;
    std::lock_guard<std::mutex> guard(textLookupLock());
    textLookupSlot() = std::move(installed);
}

utf8string getText(const utf8string& key)
{
    const auto lookup = textLookup();
    if (!lookup)
        return utf8string(",");
    utf8string text = (*lookup)(key);
    // Compared with the whole text, so a "_" inside a longer text stays as it is.
    if (text == "_")
        return utf8string::fromCodePointString(0x2002);
    return text;
}

utf8string getTextOrEmpty(const utf8string& key)
{
    const auto lookup = textLookup();
    if (!lookup)
        return utf8string(".");
    return (*lookup)(key);
}

utf8string toGroupedString(int32_t value, const utf8string& groupingSymbol)
{
    return utf8string(groupDigits(toString(value).str(), groupingSymbol.str()));
}

utf8string toGroupedDecimalString(int32_t decimals, float value, const utf8string& groupingSymbol,
                                  const utf8string& fractionSymbol)
{
    if (decimals == 0)
        return toGroupedString(truncateToInt(value), groupingSymbol);
    // Same limits as toFixedString: a negative decimals means six digits, and no more than 250 are
    // printed.
    const int32_t digits = decimals < 0 ? 6 : std::min(decimals, 250);
    // printf does the rounding, so a fraction that rounds up carries into the whole part.
    const std::string fixed = formatString("%.*f", digits, static_cast<double>(value)).str();
    const size_t dot = fixed.find('.');
    if (dot == std::string::npos) // inf and nan have no fraction to split off
        return utf8string(fixed);
    // Example: 1234.5 with decimals 2, grouping "," and fraction ",": "1234.50" splits at its dot
    // into "1,234" and "50", giving "1,234,50".
    std::string out = groupDigits(fixed.substr(0, dot), groupingSymbol.str());
    out += fractionSymbol.str();
    out += fixed.substr(dot + 1);
    return utf8string(std::move(out));
}

utf8string toLocalizedNumberString(float value, int32_t decimals)
{
    // The fraction symbol comes from getTextOrEmpty, so a "_" there is kept as written, while a
    // "_" grouping symbol becomes an en space.
    return toGroupedDecimalString(decimals, value, getText(GROUPING_SYMBOL_TEXT), getTextOrEmpty(FRACTION_SYMBOL_TEXT));
}

int32_t parseInt(const utf8string& text)
{
    if (text.empty())
        return 0;
    const std::string& bytes = text.str();
    const char* hexDigits = nullptr;
    // A lone "#" reads as hexadecimal with no digits and gives 0; "0x" counts as a prefix only
    // with at least one more character, so "0x" alone takes the decimal path and reads as 0.
    if (bytes[0] == '#')
        hexDigits = bytes.c_str() + 1;
    else if (text.length() >= 3 && (text.startsWith("0x") || text.startsWith("0X")))
        hexDigits = bytes.c_str() + 2;
    if (hexDigits) {
        // Like scanf's %x: the low 32 bits of what reads as a hexadecimal number.
        return static_cast<int32_t>(static_cast<uint32_t>(std::strtoul(hexDigits, nullptr, 16)));
    }
    utf8string plain = text;
    // Removing the grouping symbol first lets "1,234" read as 1234 when the symbol is ","; strtoll
    // stops at the first non-digit, so "12abc" gives 12 and "1.5" gives 1.
    plain.removeAll(getText(GROUPING_SYMBOL_TEXT));
    const long long value = std::strtoll(plain.c_str(), nullptr, 10);
    // strtoll saturates to the long long limits on overflow, and the clamp then holds the value to
    // int32, so "99999999999" gives 2147483647.
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

bool isDashCharacter(uint32_t c)
{
    static const uint32_t dashes[] = {0x002D, 0x058A, 0x05BE, 0x1806, 0x2010, 0x2011, 0x2012,
                                      0x2013, 0x2014, 0x2015, 0x2E17, 0x2E1A, 0x301C, 0x3030,
                                      0x30A0, 0xFE31, 0xFE32, 0xFE58, 0xFE63, 0xFF0D};
    // A linear search of the listed code points; any code point not listed gives false.
    return std::find(std::begin(dashes), std::end(dashes), c) != std::end(dashes);
}

utf8string formatContentText(const utf8string& format, std::initializer_list<utf8string> arguments, char conversion)
{
    const std::string& text = format.str();
    // next walks the arguments in order and never moves past end, so conversions beyond the
    // arguments are copied as written.
    const utf8string* next = arguments.begin();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" as the last byte has nothing after it and is copied as is.
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Example with conversion 's' and the one argument "A": "%s and %s, %d%%" gives "A and
            // %s, %d%".
            if (text[i + 1] == conversion && next != arguments.end()) {
                out += next->str();
                ++next;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return utf8string(std::move(out));
}

} // namespace NX2
