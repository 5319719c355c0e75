/*
 * Maps UTF-8 text one code point at a time through a table of entries from the included tables,
 * each giving up to four replacement code points; a code point with no entry is copied unchanged.
 * findEntry does a binary search, so each table must be sorted by codePoint. caseFold and
 * caseFoldCodePoint use the lower-case table, toUpperCase the upper-case one.
 */
#include "engine/app/utf8string.h"

#include <algorithm>
#include <iterator>

namespace NX2 {

namespace {

struct CaseEntry {
    uint32_t codePoint;
    uint32_t replacement[4]; // ends at the first 0
};

#include "engine/app/CaseTables.inc"

template <size_t N>
const CaseEntry* findEntry(const CaseEntry (&table)[N], uint32_t codePoint)
{
    const CaseEntry* it = std::lower_bound(std::begin(table), std::end(table), codePoint,
                                           [](const CaseEntry& e, uint32_t c) { return e.codePoint < c; });
    // lower_bound gives the first entry not below codePoint; only an exact match counts, otherwise
    // the result is nullptr.
    return (it != std::end(table) && it->codePoint == codePoint) ? it : nullptr;
}

template <size_t N>
void appendMapped(std::string& out, const CaseEntry (&table)[N], uint32_t codePoint)
{
    const CaseEntry* entry = findEntry(table, codePoint);
    if (!entry) {
        out += utf8string::fromCodePoint(codePoint);
        return;
    }
    for (uint32_t c : entry->replacement) {
        if (c == 0)
            break;
        out += utf8string::fromCodePoint(c);
    }
}

template <size_t N>
utf8string mapText(const utf8string& text, const CaseEntry (&table)[N])
{
    std::string out;
    out.reserve(text.byteLength());
    const std::string& bytes = text.str();
    const int32_t n = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < n;) {
        appendMapped(out, table, text.codePointAt(i));
        // Skips continuation bytes (10xxxxxx) so that i lands on the next lead byte: for the two
        // bytes C3 A9 of "é", i goes from 0 to 2.
        do { ++i; } while (i < n && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80);
    }
    return utf8string(std::move(out));
}

} // namespace

utf8string caseFoldCodePoint(uint32_t codePoint)
{
    if (codePoint == 0)
        return utf8string();
    std::string out;
    appendMapped(out, kLowerCaseTable, codePoint);
    return utf8string(std::move(out));
}

utf8string caseFold(const utf8string& text)
{
    return mapText(text, kLowerCaseTable);
}

utf8string toUpperCase(const utf8string& text)
{
    return mapText(text, kUpperCaseTable);
}

} // namespace NX2
