#pragma once
// The drawing context of one frame. The render walk pushes and pops its transform, colour,
// clip and shader stacks around each node's children.

#include "engine/render/Color.h"
#include "engine/render/Matrix3x3.h"

#include <memory>

namespace NX2 {

class Fans_t;
class Shader;

class Graphics {
public:
    virtual ~Graphics() = default;

    virtual void beginFrame() {}
    // True when the renderer is to present the frame.
    virtual bool endFrame() { return false; }

    virtual void pushClipShape(const std::shared_ptr<Fans_t>& /*shape*/) {}
    virtual void popClip() {}
    virtual void pushMatrix(const Matrix3x3& /*matrix*/) {}
    virtual void pushTranslation(float /*x*/, float /*y*/) {}
    virtual void popMatrix() {}
    virtual void pushColor(const Color& /*color*/) {}
    virtual void pushTint(float /*red*/, float /*green*/, float /*blue*/) {}
    virtual void pushAlpha(float /*alpha*/) {}
    virtual void popColor() {}
    virtual void pushVertexShader(const std::shared_ptr<Shader>& /*shader*/) {}
    virtual void popVertexShader() {}
    virtual void pushPixelShader(const std::shared_ptr<Shader>& /*shader*/) {}
    virtual void popPixelShader() {}
};

} // namespace NX2
