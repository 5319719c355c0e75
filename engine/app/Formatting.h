#pragma once
// Numbers to text and back, the way the game's screens show them. Everything here formats in
// the C locale; localized grouping and fraction symbols come from the language's texts.

#include "engine/app/utf8string.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace NX2 {

utf8string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
utf8string formatStringV(const char* format, va_list args);

utf8string toString(int32_t value);
utf8string toDoubleString(double value);
// digits > 0: upper-case hexadecimal padded with zeros to at least digits; otherwise unpadded.
utf8string toPaddedHexString(uint32_t value, int32_t digits);
// "0x" and the object's address divided by four as eight hexadecimal digits.
utf8string pointerToString(const void* object);
// decimals 0: rounded to a whole number; below 0: six fraction digits; stripZeros drops
// trailing zeros and then a trailing ".".
utf8string toFixedString(int32_t decimals, bool stripZeros, double value);

// Where the language's texts come from. The application installs its data manager's lookup
// here while it has one; without it the engine's defaults apply. The lookup may be called from
// any thread.
using TextLookup = std::function<utf8string(const utf8string& key)>;
void setTextLookup(TextLookup lookup);
// The two texts number formatting asks for.
inline constexpr const char* GROUPING_SYMBOL_TEXT = "CTEXT_DIGIT_GROUPING_SYMBOL";
inline constexpr const char* FRACTION_SYMBOL_TEXT = "CTEXT_FRACTION_SYMBOL";

// The text for key; a text that is exactly "_" stands for an en space (U+2002).
// Without a lookup: "," (the default grouping symbol).
utf8string getText(const utf8string& key);
// The text for key as written. Without a lookup: "." (the default fraction symbol).
utf8string getTextOrEmpty(const utf8string& key);

// A text from content used as a printf format, without trusting it: each conversion of the kind
// the caller expects ("%s" for texts, "%d" for numbers already written out) in turn takes the next
// argument while there are any, "%%" gives "%", and every other conversion (an expected one past
// the arguments too) is shown as written, so no text can read arguments that were never passed.
utf8string formatContentText(const utf8string& format, std::initializer_list<utf8string> arguments,
                             char conversion = 's');

utf8string toGroupedString(int32_t value, const utf8string& groupingSymbol);
utf8string toGroupedDecimalString(int32_t decimals, float value, const utf8string& groupingSymbol,
                                  const utf8string& fractionSymbol);
// The script native "toNumberString" once its options are read: a numeric option gives its
// whole part as decimals, true gives 0 (the integer form), anything else -1 (six digits).
utf8string toLocalizedNumberString(float value, int32_t decimals);

// "#" or "0x"/"0X" prefix: hexadecimal; otherwise decimal with the language's grouping symbol
// ignored. Whatever does not read as a number gives 0.
int32_t parseInt(const utf8string& text);

bool isDashCharacter(uint32_t codePoint);

} // namespace NX2
