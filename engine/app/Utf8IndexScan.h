#pragma once
// Reads a text's characters by index, each look-up starting from the last: a scan over the whole
// text by index, forwards or backwards, costs one pass over its bytes, where utf8string::charAt
// walks from the start every time. The text must outlive the scan and stay unchanged while it is
// read.

#include "engine/app/utf8string.h"

#include <cstdint>

namespace NX2 {

class Utf8IndexScan {
public:
    explicit Utf8IndexScan(const utf8string& text) : m_text(text) {}

    // As utf8string::byteOffsetOfChar.
    int32_t byteOffsetOfChar(int32_t index, bool allowEnd)
    {
        if (index < 0)
            return -1;
        const std::string& bytes = m_text.str();
        const auto size = static_cast<int32_t>(bytes.size());
        // From the last position, or from the start when that is nearer.
        if (index < m_char / 2) {
            m_char = 0;
            m_byte = 0;
        }
        // Back to the lead byte that index characters begin before.
        while (m_char > index) {
            --m_byte;
            if (isLead(bytes[static_cast<size_t>(m_byte)]))
                --m_char;
        }
        for (; m_byte < size; ++m_byte) {
            if (isLead(bytes[static_cast<size_t>(m_byte)])) {
                if (m_char == index)
                    return m_byte;
                ++m_char;
            }
        }
        return allowEnd && m_char == index ? size : -1;
    }

    // As utf8string::charAt: 0 outside the text.
    uint32_t charAt(int32_t index) { return m_text.codePointAt(byteOffsetOfChar(index, false)); }

private:
    static bool isLead(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

    const utf8string& m_text;
    // m_char characters begin before byte m_byte; (0, 0) holds for every text.
    int32_t m_char = 0;
    int32_t m_byte = 0;
};

} // namespace NX2
