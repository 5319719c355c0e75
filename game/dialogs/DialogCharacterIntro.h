#pragma once
// The card that introduces a new customer type ("character_intro") at the choices stage: the
// type the level's script names in "characterToIntroduce", with its name, description, picture
// and, by the frame of two sprites, how it likes the heroine's child. Both of its buttons only
// close it. Its instances keep the script class "CorDialog".

#include "game/dialogs/CorDialog.h"

class DialogCharacterIntro : public CorDialog {
public:
    using DialogCharacterIntroFactory = NX2::NodeFactoryOf<DialogCharacterIntro>;

    static void registerClass(NX2::LuaState* state);

    // A field that is no string leaves the layout as it is; the buttons are bound either way.
    void onShown() override;
};
