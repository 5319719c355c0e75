#pragma once
// Strict UTF-8: a sequence counts only when it is the shortest form of a Unicode scalar value
// (no overlong forms, no surrogate halves, nothing above U+10FFFF). Text that reaches the
// engine's fields and messages is read through here, so a stray or forged byte never becomes a
// code point the rest of the engine has to guard against.

#include <cstddef>
#include <cstdint>

namespace NX2::platform {

// Decodes the sequence at p (n bytes available) into out; the bytes it used, or 0 when the
// bytes at p start no valid sequence.
inline size_t decodeUtf8(const unsigned char* p, size_t n, uint32_t& out)
{
    if (n == 0)
        return 0;
    const unsigned char b = p[0];
    if (b < 0x80) {
        out = b;
        return 1;
    }
    size_t extra;
    uint32_t c;
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1;
        c = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        c = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        c = b & 0x07u;
    } else {
        return 0;
    }
    if (extra >= n)
        return 0;
    for (size_t k = 1; k <= extra; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[k] & 0x3Fu);
    }
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    out = c;
    return extra + 1;
}

// Where decoding resumes after a bad sequence at p: the next byte that is not a continuation byte.
inline size_t skipInvalidUtf8(const unsigned char* p, size_t n)
{
    size_t i = 1;
    while (i < n && (p[i] & 0xC0) == 0x80)
        ++i;
    return i < n ? i : n;
}

} // namespace NX2::platform
