#pragma once
// One screen of the program: a full-screen dialog that the scene manager hangs under its scenes
// node and shows, activates, deactivates and hides. A scene keeps the dialogs made for it, runs
// its own modifier root (paused while the scene is not active) and switches its own and its
// children's input with its state. Derived scenes fill themselves in build, at the first show.

#include "engine/modifiers/Modifier.h"
#include "engine/widgets/Dialog.h"

#include <memory>
#include <vector>

namespace NX2 {

enum SceneState : uint32_t {
    SCENE_CREATED = 0,   // never shown
    SCENE_HIDDEN = 1,    // built, not shown
    SCENE_SHOWN = 2,     // shown, not active
    SCENE_ACTIVE = 3,    // shown, takes input, its animations run
};

class Scene : public Dialog {
public:
    explicit Scene(SceneManager* sceneManager);
    ~Scene() override;

    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

    // Reads the dialog's keys, then keeps callable "onActivate" and "onDeactivate" on the table.
    void setup(const LuaVar& description) override;

    // Builds the scene the first time; shows a hidden one; "scaleToFillScreen" every time.
    void show() override;
    // Deactivates an active scene, then makes a shown one invisible, still and deaf.
    void hide() override;
    // Shows first when needed; a shown scene becomes visible, running and takes input.
    void activate();
    // An active scene stops taking input; it stays visible and running.
    void deactivate();

    virtual void openDialog(const SmartPtr<Dialog>& dialog);
    virtual void closeDialog(Dialog* dialog);
    virtual void removeDialog(Dialog* dialog);
    // Nothing when the scene has no dialog of that name.
    void removeDialogByName(const utf8string& name);
    // True when the scene has taken care of a request to close the window itself.
    virtual bool onQuitRequest() { return false; }
    virtual void build() {}
    virtual void onEnter() {}
    virtual void onLeave() {}

    // The dialog described by dialogs[name], listed (under that name when it has none), not shown.
    SmartPtr<Dialog> createDialog(const utf8string& name);
    void addDialog(const SmartPtr<Dialog>& dialog);
    SmartPtr<Dialog> findDialog(const utf8string& name) const;
    bool hasDialog(const utf8string& name) const { return findDialog(name) != nullptr; }
    // A dialog name or a dialog object; null for anything else.
    SmartPtr<Dialog> getDialog(const LuaVar& value) const;
    bool containsDialog(const Dialog* dialog) const;
    void removeAllDialogs();
    const std::vector<SmartPtr<Dialog>>& getDialogs() const { return m_dialogs; }

    SceneState getState() const { return m_state; }
    // The root of the scene's animations, under the scene manager's root.
    const std::shared_ptr<ModifierRoot>& getModifierRoot() const { return m_modifierRoot; }

private:
    void switchInputOff();

    SceneState m_state = SCENE_CREATED;
    std::vector<SmartPtr<Dialog>> m_dialogs;
    std::shared_ptr<ModifierRoot> m_modifierRoot;
};

} // namespace NX2
