#pragma once
// A sprite that groups widgets and takes the input meant for them; scenes are dialogs too.

#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class SceneManager;

class Dialog : public Sprite {
public:
    explicit Dialog(SceneManager* sceneManager) : m_sceneManager(sceneManager) { setLuaClass("Dialog"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "Dialog", "Sprite", &Sprite::registerClass, nullptr);
    }

    SceneManager* getSceneManager() const { return m_sceneManager; }

private:
    SceneManager* m_sceneManager;
};

} // namespace NX2
