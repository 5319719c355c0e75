/*
 * Implements utf8string, which keeps UTF-8 bytes in m_bytes and a character count in m_charCount
 * that stays -1 until length() counts lead bytes and caches the result. Editing methods either
 * carry a known count forward (joining two counted texts, substr, appendPath) or reset it to -1,
 * so the next length() recounts. Character indexes become byte offsets by scanning from the start
 * with byteOffsetOfChar, and codePointAt decodes one sequence at a byte offset; charAt, find,
 * substr and erase are built on these two. Searches that test each character of this text against
 * another text go through Utf8IndexScan.
 */
#include "engine/app/utf8string.h"

#include "engine/app/PlatformUtils.h"
#include "engine/app/Utf8IndexScan.h"

#include <algorithm>

namespace NX2 {

namespace {

// A byte is a lead byte unless its top two bits are 10; ASCII bytes count as leads, so 'a' (0x61)
// counts and the second byte of 'é' (0xA9) does not.
inline bool isLeadByte(unsigned char b) { return (b & 0xC0) != 0x80; }

// Counts the characters in the first n bytes by counting lead bytes, so a stray continuation byte
// adds nothing and each malformed lead byte counts as one character.
int32_t countLeadBytes(const char* p, size_t n)
{
    int32_t count = 0;
    for (size_t i = 0; i < n; ++i)
        if (isLeadByte(static_cast<unsigned char>(p[i])))
            ++count;
    return count;
}

// Both slash kinds count as path separators in appendPath.
bool isSeparator(uint32_t c) { return c == '/' || c == '\\'; }

} // namespace

// A null pointer leaves the default empty text with count 0; any other text is counted lazily.
utf8string::utf8string(const char* text)
{
    if (text) {
        m_bytes = text;
        m_charCount = -1;
    }
}

utf8string& utf8string::operator=(const char* text)
{
    if (!text) {
        m_bytes.clear();
        m_charCount = 0;
    } else {
        m_bytes = text;
        m_charCount = -1;
    }
    return *this;
}

utf8string& utf8string::operator=(const std::string& bytes)
{
    m_bytes = bytes;
    m_charCount = -1;
    return *this;
}

utf8string operator+(const utf8string& a, const utf8string& b)
{
    return utf8string(a.m_bytes + b.m_bytes);
}

utf8string operator+(const char* a, const utf8string& b)
{
    return utf8string((a ? std::string(a) : std::string()) + b.m_bytes);
}

utf8string utf8string::operator+(const char* text) const
{
    return utf8string(m_bytes + (text ? text : ""));
}

utf8string& utf8string::operator+=(const char* text)
{
    if (text)
        m_bytes += text;
    // The count is reset even when text is null, so the next length() recounts the same bytes.
    m_charCount = -1;
    return *this;
}

utf8string& utf8string::operator+=(const utf8string& other)
{
    m_bytes += other.m_bytes;
    // Two known counts add up, e.g. 3 + 2 gives 5; if either is -1 the sum is unknown and stays
    // -1.
    m_charCount = (m_charCount >= 0 && other.m_charCount >= 0) ? m_charCount + other.m_charCount : -1;
    return *this;
}

utf8string& utf8string::append(const utf8string& other, int32_t n)
{
    // substr clamps n, so -1 or an n past the end appends all of other, and any other negative n
    // appends nothing.
    utf8string head = other.substr(0, n);
    return *this += head;
}

utf8string& utf8string::appendCodePoint(uint32_t codePoint)
{
    m_bytes += fromCodePoint(codePoint);
    m_charCount = -1;
    return *this;
}

utf8string& utf8string::appendPath(const utf8string& part)
{
    // Leading '/' and '\' of part are skipped; a part made only of separators, or an empty one,
    // leaves this text unchanged.
    size_t skip = 0;
    while (skip < part.m_bytes.size() && isSeparator(static_cast<unsigned char>(part.m_bytes[skip])))
        ++skip;
    if (skip == part.m_bytes.size())
        return *this;
    utf8string copy(part.m_bytes.substr(skip));
    // An empty text takes the trimmed part as it is, with no separator in front.
    if (empty()) {
        *this = copy;
        return *this;
    }
    // Separators are ASCII, so trimming bytes keeps the count rule simple.
    while (length() >= 2 && isSeparator(static_cast<unsigned char>(m_bytes.back()))) {
        m_bytes.pop_back();
        --m_charCount;
    }
    const int32_t known = m_charCount;
    m_bytes += '/';
    m_bytes += copy.m_bytes;
    // known is never -1 here, since length() ran above. Example: 'a/' joined with '//b' trims to
    // 'a' (1), skips to 'b' (1) and counts 1 + 1 + 1 = 3 for 'a/b'.
    m_charCount = known >= 0 ? known + 1 + static_cast<int32_t>(copy.length()) : -1;
    return *this;
}

uint32_t utf8string::length() const
{
    // m_charCount is mutable so this const method can fill the cache on first use.
    if (m_charCount < 0)
        m_charCount = countLeadBytes(m_bytes.data(), m_bytes.size());
    return static_cast<uint32_t>(m_charCount);
}

// Walks lead bytes from the start, so each call is linear in the byte length. With allowEnd, n
// equal to the character count gives the byte length, one past the last character; otherwise that
// n, like any larger or negative one, gives -1.
int32_t utf8string::byteOffsetOfChar(int32_t n, bool allowEnd) const
{
    if (n < 0)
        return -1;
    int32_t seen = 0;
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(m_bytes[i]))) {
            if (seen == n)
                return static_cast<int32_t>(i);
            ++seen;
        }
    }
    if (allowEnd && seen == n)
        return static_cast<int32_t>(m_bytes.size());
    return -1;
}

int32_t utf8string::charIndexOfByte(int32_t byteOffset) const
{
    if (byteOffset < 0)
        return -1;
    // Offsets past the end clamp to the byte length, so the result is then the full character
    // count.
    const size_t n = std::min(static_cast<size_t>(byteOffset), m_bytes.size());
    return countLeadBytes(m_bytes.data(), n);
}

uint32_t utf8string::codePointAt(int32_t byteOffset) const
{
    // Out-of-range offsets, including the -1 that byteOffsetOfChar returns for a missing
    // character, decode as 0.
    if (byteOffset < 0 || static_cast<size_t>(byteOffset) >= m_bytes.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data()) + byteOffset;
    const size_t avail = m_bytes.size() - static_cast<size_t>(byteOffset);
    const uint32_t b = p[0];
    // A truncated sequence decodes as its lead byte: never read past the end.
    if (b < 0xC2 || b >= 0xF5)
        return b;
    if (b <= 0xDF)
        return avail >= 2 ? ((b & 0x1F) << 6) | (p[1] & 0x3F) : b;
    if (b <= 0xEF)
        return avail >= 3 ? ((b & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3F) : b;
    return avail >= 4 ? ((b & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3F) : b;
}

uint32_t utf8string::charAt(int32_t index) const
{
    // An index out of range maps to offset -1, so charAt returns 0 for it.
    return codePointAt(byteOffsetOfChar(index, false));
}

bool utf8string::endsWith(const utf8string& suffix) const
{
    if (suffix.m_bytes.size() > m_bytes.size())
        return false;
    return m_bytes.compare(m_bytes.size() - suffix.m_bytes.size(), suffix.m_bytes.size(), suffix.m_bytes) == 0;
}

bool utf8string::startsWith(const utf8string& prefix) const
{
    // compare clamps the length to this text's size, so a prefix longer than the text compares
    // unequal.
    return m_bytes.compare(0, prefix.m_bytes.size(), prefix.m_bytes) == 0;
}

int32_t utf8string::find(uint32_t codePoint, int32_t start) const
{
    const int32_t len = static_cast<int32_t>(length());
    if (start < 0)
        start = 0;
    if (start >= len)
        return -1;
    // The byte offset is found once and then stepped past each character's continuation bytes in
    // the loop, so the search stays linear instead of rescanning from the start for every index.
    int32_t offset = byteOffsetOfChar(start, false);
    for (int32_t i = start; i < len; ++i) {
        if (codePointAt(offset) == codePoint)
            return i;
        do { ++offset; } while (static_cast<size_t>(offset) < m_bytes.size() && !isLeadByte(static_cast<unsigned char>(m_bytes[offset])));
    }
    return -1;
}

int32_t utf8string::rfind(uint32_t codePoint, int32_t /*start*/) const
{
    Utf8IndexScan scan(*this);
    // Walks indexes from the last character down, so the first match met is the last one in the
    // text.
    for (int32_t i = static_cast<int32_t>(length()) - 1; i >= 0; --i)
        if (scan.charAt(i) == codePoint)
            return i;
    return -1;
}

int32_t utf8string::findFirstOf(const utf8string& set, int32_t start) const
{
    const int32_t len = static_cast<int32_t>(length());
    Utf8IndexScan scan(*this);
    // A negative start is treated as 0; each character is looked up in set with set.find, so the
    // cost grows with both lengths.
    for (int32_t i = std::max(start, 0); i < len; ++i)
        if (set.find(scan.charAt(i)) >= 0)
            return i;
    return -1;
}

int32_t utf8string::findLastOf(const utf8string& set, int32_t start) const
{
    const int32_t len = static_cast<int32_t>(length());
    if (len == 0)
        return -1;
    // A start out of range, including the default -1, begins at the last character.
    if (start < 0 || start >= len)
        start = len - 1;
    Utf8IndexScan scan(*this);
    for (int32_t i = start; i >= 0; --i)
        if (set.find(scan.charAt(i)) >= 0)
            return i;
    return -1;
}

utf8string utf8string::substr(int32_t start, int32_t count) const
{
    const int32_t len = static_cast<int32_t>(length());
    // Count -1 means to the end; any other negative count means nothing. A negative start moves to
    // 0 and shortens a finite count by the same amount, e.g. substr(-2, 4) on 'héllo' becomes
    // substr(0, 2), 'hé'. A start past the end gives empty text.
    if (count < 0 && count != -1)
        count = 0;
    if (start < 0) {
        if (count != -1)
            count = std::max(0, count + start);
        start = 0;
    }
    if (start > len)
        return utf8string();
    if (count == -1 || count > len - start)
        count = len - start;
    if (count == 0)
        return utf8string();
    const int32_t from = byteOffsetOfChar(start, true);
    const int32_t to = byteOffsetOfChar(start + count, true);
    utf8string result(m_bytes.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
    // The count is known from the clamping above, so the result needs no recount.
    result.m_charCount = count;
    return result;
}

void utf8string::erase(int32_t start, int32_t count)
{
    const int32_t len = static_cast<int32_t>(length());
    // Clamps like substr, except that with a start of 0 or more any negative count erases to the
    // end.
    if (start < 0) {
        count = std::max(0, count + start);
        start = 0;
    }
    if (start > len)
        return;
    if (count < 0 || count > len - start)
        count = len - start;
    if (count == 0)
        return;
    const int32_t from = byteOffsetOfChar(start, true);
    const int32_t to = byteOffsetOfChar(start + count, true);
    m_bytes.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    m_charCount = -1;
}

void utf8string::replaceAll(const utf8string& pattern, const utf8string& replacement)
{
    // Returns early on an empty pattern, which would match everywhere, and when pattern and
    // replacement have the same bytes, which would change nothing.
    if (pattern.empty() || pattern == replacement)
        return;
    if (replacement.empty()) {
        removeAll(pattern);
        return;
    }
    size_t pos = 0;
    while ((pos = m_bytes.find(pattern.m_bytes, pos)) != std::string::npos) {
        m_bytes.replace(pos, pattern.m_bytes.size(), replacement.m_bytes);
        // Resuming after the inserted bytes keeps a replacement that contains the pattern from
        // matching again, e.g. 'a' to 'aa' doubles each 'a' once.
        pos += replacement.m_bytes.size();
    }
    m_charCount = -1;
}

void utf8string::removeAll(const utf8string& pattern)
{
    if (pattern.empty())
        return;
    size_t pos = 0;
    while ((pos = m_bytes.find(pattern.m_bytes, pos)) != std::string::npos)
        m_bytes.erase(pos, pattern.m_bytes.size());
    m_charCount = -1;
}

void utf8string::trim(const utf8string& set, bool trimEnd)
{
    const int32_t len = static_cast<int32_t>(length());
    Utf8IndexScan scan(*this);
    int32_t first = 0;
    // Skips leading characters found in set; if every character is in set the text is cleared.
    while (first < len && set.find(scan.charAt(first)) >= 0)
        ++first;
    if (first == len) {
        clear();
        return;
    }
    int32_t last = len - 1;
    // With trimEnd false only the start is trimmed. last stops above first, so at least one
    // character remains.
    if (trimEnd)
        while (last > first && set.find(scan.charAt(last)) >= 0)
            --last;
    *this = substr(first, last - first + 1);
    m_charCount = -1;
}

void utf8string::trimWhitespace(bool trimEnd)
{
    // Built once on first use: space, tab, U+2002 (en space) and U+00A0 (no-break space).
    static const utf8string whitespace = utf8string(" \t") + fromCodePointString(0x2002) + fromCodePointString(0xA0);
    trim(whitespace, trimEnd);
}

void utf8string::split(std::vector<utf8string>& out, const utf8string& separator, bool keepEmpty) const
{
    // An empty separator adds nothing; parts are appended to out, which is not cleared first.
    if (separator.empty())
        return;
    const int32_t len = static_cast<int32_t>(length());
    const int32_t sepLen = static_cast<int32_t>(separator.length());
    int32_t pos = 0;
    while (pos < len) {
        // The separator is searched for by bytes from the byte offset of pos, then the hit is
        // turned back into a character index.
        const size_t hitByte = m_bytes.find(separator.m_bytes, static_cast<size_t>(byteOffsetOfChar(pos, true)));
        if (hitByte == std::string::npos)
            break;
        const int32_t hit = charIndexOfByte(static_cast<int32_t>(hitByte));
        // Example: 'a,,b' split on ',' gives 'a' and 'b', or with keepEmpty 'a', '' and 'b'. A
        // trailing separator leaves pos == len, so it adds no empty part.
        if (hit > pos)
            out.push_back(substr(pos, hit - pos));
        else if (keepEmpty)
            out.push_back(utf8string());
        pos = hit + sepLen;
    }
    if (pos < len)
        out.push_back(substr(pos, len - pos));
}

void splitWords(const utf8string& text, std::vector<utf8string>& out, const utf8string& separator)
{
    text.split(out, separator, false);
}

std::u16string utf8string::toWide() const
{
    return utf8ToWide(*this);
}

std::string utf8string::fromCodePoint(uint32_t c)
{
    std::string out;
    // Zero gives an empty string, as do values too large for a four-byte sequence (0x200000 and
    // up).
    if (c == 0 || c >= 0x200000)
        return out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Example: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

utf8string utf8string::fromCodePointString(uint32_t codePoint)
{
    return utf8string(fromCodePoint(codePoint));
}

} // namespace NX2
