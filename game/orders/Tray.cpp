#include "game/orders/Tray.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

using namespace NX2;

TrayQueue::TrayQueue(Object* key)
    : m_key(key)
    , m_keyless(key == nullptr)
{
}

bool TrayQueue::isFor(const Object* actor) const
{
    if (m_keyless)
        return actor == nullptr;
    return actor && m_key.peek() == actor;
}

Tray::Tray()
{
    setLuaClass("Tray");
}

Tray::~Tray() = default;

void Tray::registerClass(LuaState* state)
{
    registerLuaClass(state, "Tray", "Object", &Object::registerClass, &Tray::exportToLua);
}

void Tray::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("maxSize", [](Tray* tray) { return tray->maxSize; });
}

void Tray::updateTrayImage()
{
    std::shared_ptr<Image> image;
    if (showsProducts) {
        Application* app = Application::getInstance();
        ResourceManager* resources = app ? app->getResourceManager() : nullptr;
        if (resources)
            image = resources->getImage("tray" + NX2::toString(maxSize) + ":gamescene");
    }
    setImage(image);
}

TrayQueue& Tray::getQueue(Object* actor)
{
    for (TrayQueue& queue : m_queues) {
        if (queue.isFor(actor))
            return queue;
    }
    m_queues.push_back(TrayQueue(actor));
    return m_queues.back();
}
