#pragma once
// The engine's one text type: UTF-8 bytes plus a lazily counted number of characters.
// Every index and count taken or returned counts characters (code points), not bytes,
// unless a name says "byte".

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace NX2 {

class utf8string {
public:
    utf8string() = default;
    utf8string(const char* text);                       // null gives the empty text
    utf8string(const std::string& bytes) : m_bytes(bytes), m_charCount(bytes.empty() ? 0 : -1) {}
    utf8string(std::string&& bytes) : m_bytes(std::move(bytes)), m_charCount(m_bytes.empty() ? 0 : -1) {}
    utf8string(const char* bytes, size_t byteCount) : m_bytes(bytes, byteCount), m_charCount(byteCount ? -1 : 0) {}

    utf8string& operator=(const char* text);
    utf8string& operator=(const std::string& bytes);

    utf8string operator+(const char* text) const;
    utf8string& operator+=(const char* text);
    utf8string& operator+=(const utf8string& other);
    utf8string& operator+=(const std::string& bytes) { return *this += bytes.c_str(); }

    // Appends the first n characters of other.
    utf8string& append(const utf8string& other, int32_t n);
    utf8string& appendCodePoint(uint32_t codePoint);
    // Joins a path part with a single "/" (leading separators of part dropped, trailing ones of this text trimmed).
    utf8string& appendPath(const utf8string& part);

    // Byte access.
    const std::string& str() const { return m_bytes; }
    const char* c_str() const { return m_bytes.c_str(); }
    size_t byteLength() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    void clear() { m_bytes.clear(); m_charCount = 0; }

    // Characters.
    uint32_t length() const;
    int32_t byteOffsetOfChar(int32_t n, bool allowEnd) const;
    int32_t charIndexOfByte(int32_t byteOffset) const;
    uint32_t codePointAt(int32_t byteOffset) const;
    uint32_t charAt(int32_t index) const;
    bool endsWith(const utf8string& suffix) const;
    bool startsWith(const utf8string& prefix) const;

    // Searching: character indexes, -1 for none.
    int32_t find(uint32_t codePoint, int32_t start = 0) const;
    int32_t rfind(uint32_t codePoint, int32_t start = -1) const;
    int32_t findFirstOf(const utf8string& set, int32_t start = 0) const;
    int32_t findLastOf(const utf8string& set, int32_t start = -1) const;

    // Editing.
    utf8string substr(int32_t start, int32_t count = -1) const;
    void erase(int32_t start, int32_t count);
    void replaceAll(const utf8string& pattern, const utf8string& replacement);
    void removeAll(const utf8string& pattern);
    void trim(const utf8string& set, bool trimEnd);
    void trimWhitespace(bool trimEnd);
    void split(std::vector<utf8string>& out, const utf8string& separator, bool keepEmpty) const;

    // Conversions.
    std::u16string toWide() const;
    static std::string fromCodePoint(uint32_t codePoint);
    static utf8string fromCodePointString(uint32_t codePoint);

    // Equality is byte equality; the cached count plays no part.
    friend bool operator==(const utf8string& a, const utf8string& b) { return a.m_bytes == b.m_bytes; }
    friend bool operator==(const utf8string& a, const char* b) { return b ? a.m_bytes == b : a.m_bytes.empty(); }
    friend auto operator<=>(const utf8string& a, const utf8string& b) { return a.m_bytes <=> b.m_bytes; }
    friend utf8string operator+(const utf8string& a, const utf8string& b);
    friend utf8string operator+(const char* a, const utf8string& b);
    friend std::ostream& operator<<(std::ostream& os, const utf8string& s) { return os << s.m_bytes; }

    // The cached count as stored (-1 while not counted); for tests of the count rules.
    int32_t cachedCount() const { return m_charCount; }

private:
    std::string m_bytes;
    mutable int32_t m_charCount = 0;
};

void splitWords(const utf8string& text, std::vector<utf8string>& out, const utf8string& separator);

// Case mappings by code point (tables generated from the Unicode character database).
utf8string caseFoldCodePoint(uint32_t codePoint);
utf8string caseFold(const utf8string& text);
utf8string toUpperCase(const utf8string& text);

} // namespace NX2

template <>
struct std::hash<NX2::utf8string> {
    size_t operator()(const NX2::utf8string& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
