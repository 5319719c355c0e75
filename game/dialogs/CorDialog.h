#pragma once
// The base of the game's dialogs: a darkened screen behind the dialog, a fade-in once it is built
// and a fade-out before it leaves its scene (both as long as the script global dialogFadeTime
// says), the show and hide sounds, no input while a fade runs, a close handler content may write
// as script code, and buttons bound by name to the dialog's own handlers. Every game dialog
// builds itself in onShown, which the engine's show hook reaches.

#include "engine/script/LuaBinding.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Dialog.h"

#include <memory>

namespace NX2 {
class Image;
class Modifier;
class Scene;
} // namespace NX2

class CorDialog : public NX2::Dialog {
public:
    using CorDialogFactory = NX2::NodeFactoryOf<CorDialog>;

    static constexpr const char* SHOW_SOUND = "SOUND_DIALOG_SHOW:default";
    static constexpr const char* HIDE_SOUND = "SOUND_DIALOG_HIDE:default";

    CorDialog();
    ~CorDialog() override;

    // Declares "Dialog" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // "onClose" as a function, or as code run once with self the dialog's table, whose result
    // becomes the handler.
    void setup(const NX2::LuaVar& description) override;
    // A dialog's main callback is its close handler.
    NX2::LuaTableRef getCallback() override;
    // The script's onClose, then the fade-out and the removal.
    void close() override;
    // The script's onMouseDown(x, y), as a plain function, before the engine's handling.
    bool onMouseLeftDown(NX2::MouseMessageData* mouse) override;
    // The engine's show hook leads here.
    void onShow() final { onShown(); }

    // Show sound and darkening; game dialogs call it first when they build themselves.
    virtual void onShown();
    // The end of the fade-in: input on again.
    virtual void onShowFinished();

    void darkenBackground();
    // Input off, alpha 0 and up to 1 in the group "CorDialog.Show"; answers its last step.
    std::shared_ptr<NX2::Modifier> fadeIn();
    // Input off, alpha down to 0 in the group "CorDialog.Hide" (under parent, or under a new group
    // of the current scene), then the removal and the hide sound; answers the removal step.
    std::shared_ptr<NX2::Modifier> fadeOut(const std::shared_ptr<NX2::Modifier>& parent);
    // The fade-out without the script's onClose.
    void dismiss();

    // The first node of that name below the dialog, its main callback now a call of handler on
    // this dialog (whatever the script passes is ignored); null, binding nothing, when there is none.
    template <typename T>
    NX2::GameNode* bindButton(const NX2::utf8string& name, void (T::*handler)())
    {
        static_assert(std::is_base_of_v<CorDialog, T>, "the handler must be one of the dialog's");
        T* self = static_cast<T*>(this);
        return bindHandler(name, [self, handler]() { (self->*handler)(); });
    }

    bool getPlayShowHideSound() const { return m_playShowHideSound; }
    void setPlayShowHideSound(bool play) { m_playShowHideSound = play; }
    bool getDoDarkenBackground() const { return m_doDarkenBackground; }
    void setDoDarkenBackground(bool darken) { m_doDarkenBackground = darken; }
    const std::shared_ptr<NX2::Modifier>& getShowHideAnimation() const { return m_showHideAnimation; }

    // A step that sets the music's volume over ms. It has no client: it runs on after the dialog
    // that made it has gone, and reaches the music through the application of the moment.
    static std::shared_ptr<NX2::Modifier> musicVolumeStep(float level, int32_t ms);
    // The script global dialogFadeTime in whole milliseconds; 0 when it is no number.
    static int fadeTime();
    // Plays a sound resource once at full volume; nothing when it is missing.
    static void playSound(const char* key);
    // The image of that key; empty when there is none.
    static std::shared_ptr<NX2::Image> imageOf(const NX2::utf8string& key);
    // The scene manager's current scene (the one being entered while a transition runs).
    static NX2::SmartPtr<NX2::Scene> currentScene();
    // The dialog of that description made in the scene and opened there; a name the script table
    // "dialogs" lacks opens nothing and says so in the log.
    static NX2::SmartPtr<NX2::Dialog> openNamed(NX2::Scene* scene, const NX2::utf8string& name);
    // Installs the transition, runs prepare, then makes a new scene of that description the pending
    // one (none when it cannot be made); the change, and with it the end of the dialog, comes at
    // the scene manager's next update.
    static void startScene(const char* sceneName, const char* transition,
                           const std::function<void()>& prepare = nullptr);

protected:
    // The first node of that name below the dialog, its main callback now the call while this
    // dialog lives; null, binding nothing, when there is none.
    NX2::GameNode* bindHandler(const NX2::utf8string& name, std::function<void()> call);
    // Both input flags off; the dialog forgets its pressed state.
    void switchInputOff();

private:
    bool m_playShowHideSound = true;
    bool m_doDarkenBackground = true;
    std::shared_ptr<NX2::Modifier> m_showHideAnimation;
};
