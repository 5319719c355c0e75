#pragma once
// The resource kind "VertexShader": a vertex shader made on the renderer from the resource's file.

#include "engine/render/ResourceShader.h"

namespace NX2 {

class LuaState;

class ResourceVertexShader : public ResourceShader {
public:
    explicit ResourceVertexShader(Renderer* renderer = nullptr) : ResourceShader(renderer) {}

    static void registerClass(LuaState* state);

protected:
    std::shared_ptr<Shader> makeShader(const utf8string& fileName) override;
};

} // namespace NX2
