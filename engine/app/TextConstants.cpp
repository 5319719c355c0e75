#include "engine/app/TextConstants.h"

namespace NX2 {

// Function-local statics: usable from other static initialisers, whatever their order.
const utf8string& lineBreakText()
{
    static const utf8string text("\n");
    return text;
}

const utf8string& ellipsisText()
{
    static const utf8string text = utf8string::fromCodePointString(0x2026);
    return text;
}

const utf8string& threeDotsText()
{
    static const utf8string text("...");
    return text;
}

} // namespace NX2
