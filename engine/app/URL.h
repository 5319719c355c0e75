#pragma once
// A web address taken apart and joined again with query parameters added by name; the game
// builds the links it opens in the browser with it.

#include "engine/app/utf8string.h"

#include <map>

namespace NX2 {

class URL {
public:
    // Fills the record from an address. A query already in the text stays inside path.
    void parse(const utf8string& text);

    // The value slot of a parameter, created empty when missing.
    utf8string& parameter(const utf8string& key) { return m_parameters[key]; }

    // Scheme ("http://" when there is none), host, ":port" when above 0, "/" and path, then the
    // parameters in key order with keys and values percent-encoded.
    utf8string toString() const;

    int port = 0;
    utf8string host;
    utf8string path;
    utf8string scheme;

private:
    std::map<utf8string, utf8string> m_parameters;
};

// Percent-encoding of a query key or value: ASCII letters, digits and _.,-~$!|(){}[]<>*^;:'"
// pass; every other byte (each byte of a character above U+007F too) becomes %XX.
utf8string encodeQueryText(const utf8string& text);

} // namespace NX2
