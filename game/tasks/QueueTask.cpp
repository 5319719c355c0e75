/*
 * Registers QueueTask under WorkTask and ties a Character actor's wait to its queue spot. The
 * start takes the object standing at the spot's position as the work object, and the work target
 * always points at the spot.
 */
#include "game/tasks/QueueTask.h"

#include "engine/script/LuaBinding.h"
#include "game/objects/Character.h"
#include "game/objects/Queue.h"

using namespace NX2;

QueueTask::QueueTask()
{
    setLuaClass("QueueTask");
}

void QueueTask::registerClass(LuaState* state)
{
    registerLuaClass(state, "QueueTask", "WorkTask", &WorkTask::registerClass, nullptr);
}

bool QueueTask::taskStart()
{
    if (auto* character = dynamic_cast<Character*>(getActor())) {
        character->onQueueWaitStart();
        const std::shared_ptr<QueueSpot>& spot = character->getQueueSpot();
        const std::shared_ptr<QueuePosition> position = spot ? spot->getPosition() : nullptr;
        // Only an Object-kind target whose sprite is an Object replaces the work object; otherwise
        // it stays as it was.
        if (position && position->getTarget().getKind() == Target::Kind::Object) {
            if (auto* object = dynamic_cast<Object*>(position->getTarget().getSprite()))
                setWorkObject(object);
        }
    }
    // WorkTask's start runs for every actor, whether it is a Character or not.
    return WorkTask::taskStart();
}

Target QueueTask::getWorkTarget() const
{
    const auto* character = dynamic_cast<const Character*>(getActor());
    // A null spot still gives a queue-spot target.
    return Target::queueSpot(character ? character->getQueueSpot() : nullptr);
}
