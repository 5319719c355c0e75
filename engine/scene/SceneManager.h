#pragma once
// Switches scenes (through transitions) in its frame step.

#include "engine/app/MessageSender.h"
#include "engine/app/Task.h"
#include "engine/scene/RefCount.h"
#include "engine/scene/Scene.h"

namespace NX2 {

class SceneManager : public iTask, public iMessageListener {
public:
    SceneManager() : iTask("SceneManager") {}

    void onMessage(const Message& /*message*/) override {}

    const SmartPtr<Scene>& getCurrentScene() const { return m_currentScene; }
    const SmartPtr<Scene>& getPendingScene() const { return m_pendingScene; }

protected:
    SmartPtr<Scene> m_currentScene;
    SmartPtr<Scene> m_pendingScene;
};

} // namespace NX2
