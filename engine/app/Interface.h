#pragma once
// The common root of engine objects that are passed around by shared pointer without
// their concrete kind being known (message payloads, observed files): receivers find
// the kind with a dynamic cast.

namespace NX2 {

class Interface {
public:
    virtual ~Interface() = default;
};

} // namespace NX2
