#include "engine/app/utf8string.h"

// Until the generated Unicode tables are in, case mapping covers ASCII letters only.
namespace NX2 {

utf8string caseFoldCodePoint(uint32_t c)
{
    if (c == 0)
        return utf8string();
    if (c >= 'A' && c <= 'Z')
        c += 32;
    return utf8string::fromCodePointString(c);
}

utf8string caseFold(const utf8string& text)
{
    utf8string out;
    for (uint32_t i = 0; i < text.length(); ++i)
        out += caseFoldCodePoint(text.charAt(static_cast<int32_t>(i)));
    return out;
}

utf8string toUpperCase(const utf8string& text)
{
    utf8string out;
    for (uint32_t i = 0; i < text.length(); ++i) {
        uint32_t c = text.charAt(static_cast<int32_t>(i));
        if (c >= 'a' && c <= 'z')
            c -= 32;
        out.appendCodePoint(c);
    }
    return out;
}

} // namespace NX2
