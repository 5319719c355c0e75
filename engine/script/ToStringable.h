#pragma once
// A name and a printable identity for diagnostics; nodes and modifiers derive from it.

#include "engine/app/utf8string.h"

namespace NX2 {

class ToStringable {
public:
    virtual ~ToStringable() = default;

    // The most derived class's name without a leading "NX2::", a blank, and the object's identity.
    virtual utf8string toString() const;

    const utf8string& getName() const { return name; }

protected:
    utf8string name;
};

// A class name as printed: "class " and then "NX2::" removed, each only at the very start.
utf8string printableClassName(const char* className);

} // namespace NX2
