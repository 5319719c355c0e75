#pragma once
// A full-screen dialog with its own dialogs, shown and hidden by the scene manager.

#include "engine/modifiers/Modifier.h"
#include "engine/widgets/Dialog.h"

#include <memory>

namespace NX2 {

class Scene : public Dialog {
public:
    explicit Scene(SceneManager* sceneManager) : Dialog(sceneManager), m_modifierRoot(makeModifierRoot(utf8string()))
    {
        // Still until the scene is shown.
        m_modifierRoot->setPaused(true);
        setLuaClass("Scene");
    }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "Scene", "Dialog", &Dialog::registerClass, nullptr);
    }

    // Deactivates the scene and makes it invisible; nothing for a scene that is not shown.
    void hide() override {}

    // Hides the dialog and marks it obsolete, so the tree lets it go.
    virtual void removeDialog(Dialog* dialog)
    {
        if (!dialog)
            return;
        const SmartPtr<GameNode> keep = dialog->getWeakRef().lock();
        dialog->hide();
        dialog->setObsolete(true);
    }

    // The root of the scene's animations.
    const std::shared_ptr<ModifierRoot>& getModifierRoot() const { return m_modifierRoot; }

private:
    std::shared_ptr<ModifierRoot> m_modifierRoot;
};

} // namespace NX2
