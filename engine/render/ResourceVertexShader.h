#pragma once
// The resource kind "VertexShader": a vertex shader program made on the renderer.

#include "engine/resources/ResourceObject.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class Renderer;

class ResourceVertexShader : public ResourceObject {
public:
    explicit ResourceVertexShader(Renderer* renderer = nullptr) : m_renderer(renderer) {}

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ResourceVertexShader", "ResourceObject", &ResourceObject::registerClass, nullptr);
    }

    // Until the content is decoded, loading only finds the file.
    void load(ResourceManager* manager) override { loadFileOnly(manager); }
    bool isAvailable() const override { return m_loaded; }

    Renderer* getRenderer() const { return m_renderer; }

private:
    Renderer* m_renderer;
};

} // namespace NX2
