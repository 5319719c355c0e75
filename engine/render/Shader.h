#pragma once
// What draw states and batch entries hold of a vertex or pixel shader: the renderer knows the
// concrete kind it made.

namespace NX2 {

class Shader {
public:
    virtual ~Shader() = default;
};

} // namespace NX2
