#pragma once
// The registry of every named resource: resource lists (Lua scripts that define the table
// `resourceList`) create one resource object per entry through the object factory and file it
// into named sections; resources are handed out by name and loaded on first use.

#include "engine/app/MessageSender.h"
#include "engine/app/utf8string.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaVar.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace NX2 {

class Font;
class Image;
class Loader;
class Mask;
class ParticleLibrary;
class LuaState;
class Sound;
class SoundStream;
class ObjectFactory;
class ResourceObject;

class ResourceSection : public BaseObject {
public:
    explicit ResourceSection(const utf8string& name) : m_name(name) {}

    // A resource with the same id takes the old one's place; otherwise it is appended.
    void add(const std::shared_ptr<ResourceObject>& resource);
    // The first resource whose id equals the name byte for byte.
    std::shared_ptr<ResourceObject> find(const utf8string& id) const;

    const utf8string& getName() const { return m_name; }
    const std::vector<std::shared_ptr<ResourceObject>>& getResources() const { return m_resources; }

private:
    utf8string m_name;
    std::vector<std::shared_ptr<ResourceObject>> m_resources;
};

class ResourceManager : public iMessageListener {
public:
    struct ScriptEntry {
        float exeOrder = 9999.0f;
        LuaVar entry;
    };

    // The application's Lua state and object factory when none are given.
    explicit ResourceManager(LuaState* state = nullptr, ObjectFactory* factory = nullptr);
    ~ResourceManager() override;

    void onMessage(const Message& /*message*/) override {}

    // Appends a list file (its "@2x" form instead for high-resolution content, when that exists).
    void addResourceFile(const utf8string& name);
    virtual void readResourceList();
    // Runs the "Lua" entries of the lists, smallest exeOrder first.
    void runScripts();

    // "id:section" looks in that section only; a bare id searches every section. Never loads.
    std::shared_ptr<ResourceObject> findResource(const utf8string& name) const;
    bool hasResource(const utf8string& name) const { return findResource(name) != nullptr; }
    void loadResource(const std::shared_ptr<ResourceObject>& resource);
    // The resource, loaded first when needed; empty when absent or failed.
    std::shared_ptr<ResourceObject> getLoadedResource(const utf8string& name);
    std::shared_ptr<Image> getImage(const utf8string& name);
    std::shared_ptr<Mask> getMask(const utf8string& name);
    std::shared_ptr<Font> getFont(const utf8string& name);
    std::shared_ptr<ParticleLibrary> getParticleLibrary(const utf8string& name);
    std::shared_ptr<Sound> getSound(const utf8string& name);
    std::shared_ptr<SoundStream> getStream(const utf8string& name);

    // Unloads the section's loaded resources and forgets the section.
    void removeSection(const utf8string& name);
    // Unloads every loaded resource of the kind, in every section; the sections stay.
    void unloadLoaded(const std::function<bool(const ResourceObject&)>& ofKind);
    // The registered loader of the same file when one is alive, else this one (now registered).
    std::shared_ptr<Loader> shareLoader(const std::shared_ptr<Loader>& loader);
    // A resource file as seen from the work folder of the resource being loaded.
    utf8string resolvePath(const utf8string& file) const;

    const utf8string& getSku() const { return m_sku; }
    void setSku(const utf8string& sku) { m_sku = sku; }
    const std::vector<utf8string>& getResourceFiles() const { return m_files; }
    const std::vector<ScriptEntry>& getScripts() const { return m_scripts; }
    std::shared_ptr<ResourceSection> getSection(const utf8string& name) const;
    const std::unordered_map<utf8string, std::shared_ptr<ResourceSection>>& getSections() const { return m_sections; }

protected:
    // Whether the window shows high-resolution content (never on the desktop build).
    virtual bool isHighResolutionContent() const { return false; }

private:
    void readEntry(const LuaVar& key, LuaVar entry);

    LuaState* m_state;
    ObjectFactory* m_factory;
    std::unordered_map<utf8string, std::shared_ptr<ResourceSection>> m_sections;
    std::vector<utf8string> m_files;
    std::vector<std::weak_ptr<Loader>> m_loaders;
    std::vector<ScriptEntry> m_scripts;
    utf8string m_sku;
    utf8string m_workDir;
};

} // namespace NX2
