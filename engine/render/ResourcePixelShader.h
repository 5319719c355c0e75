#pragma once
// The resource kind "PixelShader": a pixel shader made on the renderer from the resource's file.

#include "engine/render/ResourceShader.h"

namespace NX2 {

class LuaState;

class ResourcePixelShader : public ResourceShader {
public:
    explicit ResourcePixelShader(Renderer* renderer = nullptr) : ResourceShader(renderer) {}

    static void registerClass(LuaState* state);

protected:
    std::shared_ptr<Shader> makeShader(const utf8string& fileName) override;
};

} // namespace NX2
