/*
 * Fills the character-introduction card from the level script's characterToIntroduce, using the
 * ChoiceLook keys for the name, description and portrait and its child-mood frame for two sprites.
 * It then binds both buttons to close.
 */
#include "game/dialogs/DialogCharacterIntro.h"

#include "engine/app/Formatting.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/ChoiceLook.h"
#include "game/level/Level.h"

using namespace NX2;

void DialogCharacterIntro::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogCharacterIntro", "CorDialog", &CorDialog::registerClass, nullptr);
}

void DialogCharacterIntro::onShown()
{
    // Holds the dialog alive through the build, which runs script lookups and binds handlers.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    CorDialog::onShown();
    fadeIn();

    Level* level = Level::getLevelPtr();
    const LuaVar type = level ? level->getLuaTable()["characterToIntroduce"].toLuaVar() : LuaVar();
    if (type.isString()) {
        const utf8string characterId = type.toString();
        // Its destructor at the end of this block writes one log line naming every node below that
        // was absent.
        ChoiceLook::MissingNodes missing("\"character_intro\"");
        if (auto* header = missing.need(findChild<Label>("explain_header"), "explain_header"))
            header->setText(getText(ChoiceLook::nameKey(characterId)));
        if (auto* message = missing.need(findChild<Label>("explain_message"), "explain_message"))
            message->setText(getText(ChoiceLook::descriptionKey(characterId)));
        if (auto* character = missing.need(findChild<Sprite>("explain_character"), "explain_character"))
            character->setImage(ChoiceLook::image(ChoiceLook::portraitKey(characterId)));
        // need passes a missing sprite on as null, and showChildMood skips it.
        ChoiceLook::showChildMood(missing.need(findChild<Sprite>("mirel_icon"), "mirel_icon"),
                                  missing.need(findChild<Sprite>("mirel"), "mirel"), characterId);
    }
    bindButton("BUTTON_CLOSE", &DialogCharacterIntro::close);
    bindButton("button_play", &DialogCharacterIntro::close);
}
