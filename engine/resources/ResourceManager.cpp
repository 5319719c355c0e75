/*
 * Builds and serves the registry of named resources. Each list file from addResourceFile is run by
 * readResourceList, and every entry of its `resourceList` table goes to readEntry. readEntry
 * either queues "Lua" entries for runScripts or has the factory create a resource and files it
 * into each of its sections. Lookups go through findResource. getLoadedResource loads on demand
 * through loadResource, which sets m_workDir while a resource loads, so the resolvePath calls made
 * from that resource's load see its folder. shareLoader keeps weak references, so resources of one
 * file reuse a loader that is still alive.
 */
#include "engine/resources/ResourceManager.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/GameWindow.h"
#include "engine/media/ResourceSound.h"
#include "engine/media/ResourceStream.h"
#include "engine/media/Sound.h"
#include "engine/resources/Font.h"
#include "engine/resources/ResourceFont.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceMask.h"
#include "engine/resources/ResourceParticle.h"
#include "engine/resources/ResourceObject.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"

#include <algorithm>
#include <set>

namespace NX2 {

void ResourceSection::add(const std::shared_ptr<ResourceObject>& resource)
{
    // This is a linear scan by id. A later resource with an id already present replaces the
    // earlier one in its slot, so the order of first appearance is kept: adding a, b, then a
    // second a leaves [a2, b].
    for (auto& existing : m_resources)
        if (existing->getId() == resource->getId()) {
            existing = resource;
            return;
        }
    m_resources.push_back(resource);
}

std::shared_ptr<ResourceObject> ResourceSection::find(const utf8string& id) const
{
    for (const auto& resource : m_resources)
        if (resource->getId() == id)
            return resource;
    return nullptr;
}

ResourceManager::ResourceManager(LuaState* state, ObjectFactory* factory)
    : m_state(state)
    , m_factory(factory)
{
    // Only null arguments are filled in. With no application instance they stay null, and
    // readResourceList, readEntry and runScripts then return early.
    if (Application* app = Application::getInstance()) {
        if (!m_state)
            m_state = app->getLuaState();
        if (!m_factory)
            m_factory = app->getObjectFactory();
    }
}

ResourceManager::~ResourceManager()
{
    if (Application* app = Application::getInstance())
        app->removeListener(this);
}

void ResourceManager::addResourceFile(const utf8string& name)
{
    if (isHighResolutionContent()) {
        const utf8string extension = getExtension(name);
        const utf8string highResolution = removeExtension(name) + "@2x." + extension;
        if (!extension.empty() && isFile(highResolution)) {
            m_files.push_back(highResolution);
            return;
        }
    }
    m_files.push_back(name);
}

void ResourceManager::readResourceList()
{
    if (!m_state || !m_state->getLuaState())
        return;
    LuaVar globals = m_state->getGlobals();
    for (const utf8string& file : m_files) {
        // The global is cleared before each run, so a file that defines no `resourceList` is not
        // read as the previous file's table.
        globals["resourceList"].setNil();
        m_state->runFile(file, 1, true);
        const LuaVar list = globals["resourceList"].toLuaVar();
        if (!list.isTable())
            continue;

        int builtForWidth = 0, builtForHeight = 0;
        list.readInt("builtForWidth", builtForWidth);
        list.readInt("builtForHeight", builtForHeight);
        // Only a positive width or height passes these values on. A list without them leaves the
        // application's size alone, and each later list that has them overwrites the earlier one.
        if (builtForWidth > 0 || builtForHeight > 0) {
            if (Application* app = Application::getInstance()) {
                app->setBuiltFor(builtForWidth, builtForHeight);
                if (GameWindow* window = app->getGameWindow())
                    window->setBuiltFor(builtForWidth, builtForHeight);
            }
        }
        for (const auto& item : list)
            readEntry(item.key, item.value);
    }
    // Cleared again so the global does not keep the last list's table alive.
    globals["resourceList"].setNil();
}

void ResourceManager::readEntry(const LuaVar& key, LuaVar entry)
{
    if (!entry.isTable() || entry["ignored"].isTrue())
        return;
    const LuaVar classValue = entry["class"].toLuaVar();
    if (!classValue.isString())
        return;
    const utf8string className = classValue.toString();
    // These classes, and entries marked onlyCopy, produce no resource and no script.
    if (className == "ResourceFolder" || className == "ResourceFile" || className == "Video"
        || entry["onlyCopy"].isTrue())
        return;
    // skipSkus is only consulted when a sku is set: with sku "demo", an entry whose skipSkus holds
    // "demo" is dropped.
    if (!m_sku.empty()) {
        const LuaVar skipSkus = entry["skipSkus"].toLuaVar();
        if (skipSkus.isTable())
            for (const auto& sku : skipSkus)
                if (sku.value == m_sku)
                    return;
    }
    // When an entry has no true "file", its string key becomes the file: `["gfx/a.png"] = {class =
    // "Image"}` gets the file "gfx/a.png".
    if (!entry["file"].isTrue() && key.isString())
        entry["file"] = key;

    if (className == "Lua") {
        ScriptEntry script;
        // An entry without a numeric exeOrder sorts last, at 9999.
        float order = 9999.0f;
        entry.readFloat("exeOrder", order);
        script.exeOrder = order;
        script.entry = entry;
        m_scripts.push_back(std::move(script));
        return;
    }
    if (!m_factory)
        return;
    const auto resource = std::dynamic_pointer_cast<ResourceObject>(m_factory->createShared(entry));
    utf8string sections;
    // A resource whose "sections" is missing or empty is created and then released here, so no
    // lookup can ever find it.
    if (!resource || !entry.readString("sections", sections) || sections.empty())
        return;
    std::vector<utf8string> pieces;
    sections.split(pieces, "|", false);
    // The set drops repeated names and visits them in sorted order. For "menu|game|menu", the same
    // object is filed once in "game" and once in "menu".
    for (const utf8string& name : std::set<utf8string>(pieces.begin(), pieces.end())) {
        // operator[] inserts an empty slot for a new name, which is filled just below.
        auto& section = m_sections[name];
        if (!section)
            section = std::make_shared<ResourceSection>(name);
        section->add(resource);
    }
}

void ResourceManager::runScripts()
{
    if (!m_state)
        return;
    // std::sort is not stable, so scripts with equal exeOrder have no fixed relative order.
    std::sort(m_scripts.begin(), m_scripts.end(),
              [](const ScriptEntry& a, const ScriptEntry& b) { return a.exeOrder < b.exeOrder; });
    // A script may read another list; run over a copy so the walk is never disturbed.
    const std::vector<ScriptEntry> scripts = m_scripts;
    for (const ScriptEntry& script : scripts) {
        const LuaVar reload = script.entry["reload"].toLuaVar();
        const LuaVar mustExist = script.entry["mustExist"].toLuaVar();
        // Only an explicit boolean false turns either flag off. An absent or non-boolean value
        // counts as true, so reload = false passes 0 and mustExist = false passes false.
        const bool remember = !(reload.isBoolean() && !reload.toBool());
        const bool required = !(mustExist.isBoolean() && !mustExist.toBool());
        m_state->runFile(script.entry["file"].toString(), remember ? 1 : 0, required);
    }
}

std::shared_ptr<ResourceObject> ResourceManager::findResource(const utf8string& name) const
{
    const std::string& bytes = name.str();
    // The name is split at its first colon: "hero:game" looks for id "hero" in section "game"
    // only. An unknown section gives null, with no fallback to the other sections.
    const size_t colon = bytes.find(':');
    if (colon != std::string::npos) {
        const auto section = m_sections.find(utf8string(bytes.substr(colon + 1)));
        return section == m_sections.end() ? nullptr : section->second->find(utf8string(bytes.substr(0, colon)));
    }
    // A bare id takes the first hit in unordered_map order, which is unspecified. When several
    // sections hold the id, which one is returned is not fixed.
    for (const auto& [sectionName, section] : m_sections)
        if (auto resource = section->find(name))
            return resource;
    return nullptr;
}

std::shared_ptr<ResourceSection> ResourceManager::getSection(const utf8string& name) const
{
    const auto it = m_sections.find(name);
    return it == m_sections.end() ? nullptr : it->second;
}

utf8string ResourceManager::resolvePath(const utf8string& file) const
{
    Application* app = Application::getInstance();
    const utf8string dataFolder = app ? app->getDataFolder() : utf8string();
    // The file comes back unchanged when there is no work folder, when the work folder is the data
    // folder, or when the file is empty. Otherwise work folder "levels/one" and file "bg.png" give
    // normalizeRelativePath("levels/one/bg.png").
    if (m_workDir.empty() || m_workDir == dataFolder || file.empty())
        return file;
    return normalizeRelativePath(m_workDir + "/" + file);
}

void ResourceManager::loadResource(const std::shared_ptr<ResourceObject>& resource)
{
    if (!resource)
        return;
    // Files resolve against the resource's work folder; the process's current folder, which
    // other threads share, is left alone.
    const utf8string previous = m_workDir;
    // The work folder is saved and restored around the load, so a resource that loads another
    // through this manager gets its own folder back afterwards.
    m_workDir = resource->getWorkDir();
    resource->load(this);
    m_workDir = previous;
}

std::shared_ptr<ResourceObject> ResourceManager::getLoadedResource(const utf8string& name)
{
    std::shared_ptr<ResourceObject> resource = findResource(name);
    if (!resource)
        return nullptr;
    // A resource unloaded while its users still hold its object is available but not loaded:
    // loading takes the object back, so it is handed out again.
    if (!resource->isAvailable() || !resource->isLoaded())
        loadResource(resource);
    // A loaded resource that carries an error is still refused. Whether the next call retries
    // depends on the kind: an image that fails stays unloaded and is tried again, while a failed
    // mask stays loaded and available, so it is not.
    if (!resource->isLoaded() || resource->getError() != ResourceObject::ErrorNone)
        return nullptr;
    return resource;
}

std::shared_ptr<Image> ResourceManager::getImage(const utf8string& name)
{
    // A name that belongs to another kind fails the cast and gives null. getImage on a mask's name
    // returns empty, and the same holds for the getters below.
    const auto image = std::dynamic_pointer_cast<ResourceImage>(getLoadedResource(name));
    return image ? image->getImage() : nullptr;
}

std::shared_ptr<Mask> ResourceManager::getMask(const utf8string& name)
{
    const auto mask = std::dynamic_pointer_cast<ResourceMask>(getLoadedResource(name));
    return mask ? mask->getMask() : nullptr;
}

std::shared_ptr<Font> ResourceManager::getFont(const utf8string& name)
{
    const auto font = std::dynamic_pointer_cast<ResourceFont>(getLoadedResource(name));
    return font ? font->getFont() : nullptr;
}

std::shared_ptr<ParticleLibrary> ResourceManager::getParticleLibrary(const utf8string& name)
{
    const auto particles = std::dynamic_pointer_cast<ResourceParticle>(getLoadedResource(name));
    return particles ? particles->getLibrary() : nullptr;
}

std::shared_ptr<Sound> ResourceManager::getSound(const utf8string& name)
{
    const auto sound = std::dynamic_pointer_cast<ResourceSound>(getLoadedResource(name));
    return sound ? sound->getSound() : nullptr;
}

std::shared_ptr<SoundStream> ResourceManager::getStream(const utf8string& name)
{
    const auto stream = std::dynamic_pointer_cast<ResourceStream>(getLoadedResource(name));
    return stream ? stream->getStream() : nullptr;
}

void ResourceManager::removeSection(const utf8string& name)
{
    const auto it = m_sections.find(name);
    if (it == m_sections.end())
        return;
    // A resource filed in several sections is one shared object, so unloading it here also unloads
    // it for the other sections that keep it.
    for (const auto& resource : it->second->getResources())
        if (resource->isAvailable())
            resource->unload();
    // Erasing drops the section's references. Resources held elsewhere live on.
    m_sections.erase(it);
}

void ResourceManager::unloadLoaded(const std::function<bool(const ResourceObject&)>& ofKind)
{
    // Only loaded resources for which ofKind returns true are unloaded, and null entries are
    // skipped.
    for (const auto& section : m_sections)
        for (const auto& resource : section.second->getResources())
            if (resource && resource->isLoaded() && ofKind(*resource))
                resource->unload();
}

std::shared_ptr<Loader> ResourceManager::shareLoader(const std::shared_ptr<Loader>& loader)
{
    // Expired entries are passed over. The first live loader whose isSameAs matches is returned in
    // place of the new one.
    for (const auto& weak : m_loaders)
        if (auto registered = weak.lock())
            if (registered->isSameAs(*loader))
                return registered;
    m_loaders.push_back(loader);
    return loader;
}

} // namespace NX2
