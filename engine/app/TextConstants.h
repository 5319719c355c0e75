#pragma once
// Texts the label layout uses to break lines and to shorten text that does not fit.

#include "engine/app/utf8string.h"

namespace NX2 {

const utf8string& lineBreakText();  // "\n"
const utf8string& ellipsisText();   // U+2026, one character
const utf8string& threeDotsText();  // "...", for fonts without the ellipsis

} // namespace NX2
