#pragma once
// What draw states and batch entries hold of a vertex or pixel shader: the renderer knows the
// concrete kind it made.

namespace NX2 {

class Shader {
public:
    virtual ~Shader() = default;
    // Asked once by the resource that loads it: an unusable shader fails its resource.
    virtual bool isUsable() const { return true; }
};

} // namespace NX2
