#pragma once
// What the two shader resource kinds share: they load by asking the renderer to make the shader
// from the resource's file and keep it for as long as the resource lives.

#include "engine/resources/ResourceObject.h"

#include <memory>

namespace NX2 {

class Renderer;
class Shader;

class ResourceShader : public ResourceObject {
public:
    explicit ResourceShader(Renderer* renderer) : m_renderer(renderer) {}
    ~ResourceShader() override;

    // The base's keys, then "entry" and "profile" when strings. Both are kept for the record:
    // a GLSL source starts at main and names its own version.
    void readProperties(const LuaVar& description) override;
    // Asks the renderer only while no shader is held; no shader, or an unusable one, is error 0.
    void load(ResourceManager* manager) override;
    // Same kind and the same, non-empty file.
    bool isSameAs(const ResourceObject& other) const override;
    bool isAvailable() const override { return m_loaded || m_shader; }

    Renderer* getRenderer() const { return m_renderer; }
    const std::shared_ptr<Shader>& getShader() const { return m_shader; }
    const utf8string& getEntry() const { return m_entry; }
    const utf8string& getProfile() const { return m_profile; }

protected:
    virtual std::shared_ptr<Shader> makeShader(const utf8string& fileName) = 0;

    Renderer* m_renderer;
    std::shared_ptr<Shader> m_shader;
    utf8string m_entry = "main";
    utf8string m_profile = "ps_2_0";
};

} // namespace NX2
