/*
 * Builds a desk from its description and maps a waiting customer's queue spot to the work position
 * of its line. setup creates the queue through the application's object factory and has to run
 * before onLevelInitialized, which has that queue read its positions.
 */
#include "game/objects/Desk.h"

#include "engine/app/Application.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/objects/Queue.h"

using namespace NX2;

Desk::Desk()
{
    setLuaClass("Desk");
}

Desk::~Desk() = default;

void Desk::registerClass(LuaState* state)
{
    registerLuaClass(state, "Desk", "Station", &Station::registerClass, &Desk::exportToLua);
}

void Desk::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("queue", [](Desk* d) { return d->m_queue; });
    binder.guard({"queue"});
    binder.method("onLevelInitialized", [](Desk* d) { d->onLevelInitialized(); });
}

void Desk::setup(const LuaVar& description)
{
    Station::setup(description);
    setExitPos({0.0f, 0.0f});
    if (!description.isTable())
        return;
    Application* app = Application::getInstance();
    NX2::ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    const LuaVar queueDescription = description["queueDesc"].toLuaVar();
    // Reassigned for every table description: null, dropping any queue held before, when there is
    // no application or factory or the object made is not a Queue.
    m_queue = factory ? std::dynamic_pointer_cast<Queue>(factory->createShared(queueDescription)) : nullptr;
    if (m_queue)
        m_queue->setOwner(this);
    const LuaVar workPositions = description["workPositions"].toLuaVar();
    if (workPositions.isTable()) {
        for (const auto& entry : workPositions)
            m_workPositions.push_back(luabind::point(entry.value));
    }
}

void Desk::onLevelInitialized()
{
    if (m_queue)
        m_queue->readPositions();
}

std::optional<Point_t<float>> Desk::getWorkPosition(const QueueSpot* spot) const
{
    const std::shared_ptr<QueuePosition> position = spot ? spot->getPosition() : nullptr;
    if (!position || !m_queue)
        return std::nullopt;
    const int32_t line = m_queue->lineIndexOf(position.get());
    if (line < 0 || line >= m_workPositions.size())
        return std::nullopt;
    return m_workPositions[line];
}
