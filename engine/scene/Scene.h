#pragma once
// A full-screen dialog with its own dialogs, shown and hidden by the scene manager.

#include "engine/widgets/Dialog.h"

namespace NX2 {

class Scene : public Dialog {
public:
    explicit Scene(SceneManager* sceneManager) : Dialog(sceneManager) { setLuaClass("Scene"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "Scene", "Dialog", &Dialog::registerClass, nullptr);
    }

    // Deactivates the scene and makes it invisible; nothing for a scene that is not shown.
    virtual void hide() {}
};

} // namespace NX2
