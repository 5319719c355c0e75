/*
 * Splits a web address into scheme, host, port and path and joins them again, appending the
 * record's parameters as a percent-encoded query. encodeQueryText supplies that encoding for every
 * key and value.
 */
#include "engine/app/URL.h"

#include "engine/app/Formatting.h"

#include <cctype>
#include <cstring>

namespace NX2 {

void URL::parse(const utf8string& text)
{
    // The delimiters are ASCII, so byte positions split the text at character boundaries.
    const std::string& s = text.str();
    size_t start = 0;
    const size_t schemeEnd = s.find("://");
    if (schemeEnd != std::string::npos) {
        start = schemeEnd + 3;
        while (start < s.size() && s[start] == '/')
            ++start;
    }
    scheme = utf8string(s.substr(0, start));
    const size_t slash = s.find('/', start);
    const size_t hostEnd = s.find_first_of("/:", start);
    // Whichever of '/' and ':' comes first ends the host, so a colon inside the path is never
    // taken for a port.
    host = utf8string(s.substr(start, hostEnd == std::string::npos ? std::string::npos : hostEnd - start));
    port = 0;
    if (hostEnd != std::string::npos && s[hostEnd] == ':') {
        const size_t portEnd = slash == std::string::npos ? s.size() : slash;
        port = parseInt(utf8string(s.substr(hostEnd + 1, portEnd - hostEnd - 1)));
    }
    // The leading '/' is left out here; toString puts it back.
    path = slash == std::string::npos ? utf8string() : utf8string(s.substr(slash + 1));
    m_parameters.clear();
}

utf8string encodeQueryText(const utf8string& text)
{
    // "#" is not among them: it would end the query and start a fragment.
    static const char* const passing = "_.,-~$!|(){}[]<>*^;:'\"";
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text.str()) {
        // Bytes from 0x80 up are always encoded. The c check keeps strchr from matching the
        // terminator for a zero byte.
        if (c < 0x80 && (std::isalnum(c) || (c && std::strchr(passing, c)))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // Example: "é" is the bytes C3 A9 and becomes "%C3%A9"; a space becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return utf8string(std::move(out));
}

utf8string URL::toString() const
{
    // A parsed scheme already ends in "://", so it is joined straight to the host.
    std::string out = scheme.empty() ? std::string("http://") : scheme.str();
    out += host.str();
    if (port > 0)
        out += ":" + std::to_string(port);
    out += "/";
    out += path.str();
    if (!m_parameters.empty()) {
        // An address that already holds a query gets the parameters added to it.
        out += path.str().find('?') == std::string::npos ? "?" : "&";
        bool first = true;
        // std::map walks its keys in order, so the query comes out sorted by key.
        for (const auto& [key, value] : m_parameters) {
            if (!first)
                out += "&";
            first = false;
            out += encodeQueryText(key).str() + "=" + encodeQueryText(value).str();
        }
    }
    return utf8string(std::move(out));
}

} // namespace NX2
