#pragma once
// The tray fixture with ingredient buttons and sound: every sound played is noted in `played` (its
// resource id, whether looped, volume, pan, pitch). The sounds "SOUND_FOOD_TO_TRAY",
// "SOUND_FOOD_ON_TRAY", "SOUND_PREPARE_POPUP", "ready", "bubble", "spoil" and "sizzle" are the
// one-second tone. The class table "IngredientButton" gets every state hook, each noting its call
// in the script list `journal`; "button" is a strip of nine 20 x 10 frames; "compound_merge_plus"
// is the plus sign. The shift runs, so that the level adds time.

#include "TrayFixture.h"
#include "level/RecordingSound.h"
#include "level/SilentSoundFixture.h"

#include "game/orders/IngredientButton.h"

#include <string>
#include <vector>

namespace NX2::test {

class IngredientTest : public WithSilentSound<TrayTest> {
protected:
    void SetUp() override
    {
        WithSilentSound<TrayTest>::SetUp();
        // The shift runs: the level adds time.
        level->shiftState = CorLevel::SHIFT_RUNNING;
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("IngredientButton", std::make_shared<IngredientButton::IngredientButtonFactory>());
        factory->registerSharedFactory("Timer", std::make_shared<Timer::TimerFactory>());
        factory->registerSharedFactory("Sound", std::make_shared<RecordingSoundFactory>(sound.get(), &played));
        folder.write("gfx/button.png", NX2Test::makeSolidPng(180, 10, 0, 200, 0, 255));
        std::string list = "resourceList = {\n"
                           "{class = 'Image', id = 'button', file = 'gfx/button.png', sections = 'menu', cols = 9},\n"
                           "{class = 'Image', id = 'compound_merge_plus', file = 'gfx/icon.png', sections = 'menu'},\n";
        for (const char* id : {"SOUND_FOOD_TO_TRAY", "SOUND_FOOD_ON_TRAY", "SOUND_PREPARE_POPUP", "ready", "bubble",
                               "spoil", "sizzle"})
            list += std::string("{class = 'Sound', id = '") + id + "', file = 'ping.wav', sections = 'sound'},\n";
        folder.write("buttons.lua", list + "}");
        resources->addResourceFile("buttons.lua");
        resources->readResourceList();
        run(R"(journal = {}
            function note(...)
                local words = {}
                for i = 1, select('#', ...) do words[i] = tostring(select(i, ...)) end
                table.insert(journal, table.concat(words, ' '))
            end
            local B = getClass('IngredientButton')
            function B:onDeactivate(fromTimer) note('onDeactivate', fromTimer) end
            function B:onStartPreparing(fromTimer) note('onStartPreparing', fromTimer) end
            function B:onBecomeAvailable(fromTimer) note('onBecomeAvailable', fromTimer) end
            function B:onDecay(fromTimer) note('onDecay', fromTimer, self.timer.time, self.timer.duration) end
            function B:updateStatusObjects(fraction) note('status', string.format('%.2f', fraction)) end
            function B:onStockChange() note('stock', self.stock) end
            function B:onDisplayStockChange() note('display', self.displayStock) end)");
    }

    void TearDown() override
    {
        buttons.clear();
        WithSilentSound<TrayTest>::TearDown();
    }

    // A button from the description's fields (a Lua table constructor's body) in the game layer,
    // named "pot" for the scripts.
    IngredientButton* makeButton(const std::string& fields = "")
    {
        const std::string code = "return {class = 'IngredientButton', name = 'pot', " + fields + "}";
        const LuaVar description = run(code.c_str());
        SmartPtr<IngredientButton> button =
            SmartPtr<IngredientButton>::dynamicCast(app->getObjectFactory()->create(description));
        level->getGameLayer()->addChild(button.get());
        state->getGlobals()["pot"] = button->getLuaTable();
        buttons.push_back(button);
        return button.get();
    }

    // One frame of the button, the tray and the modifiers.
    void tickButton(IngredientButton* button, int ms)
    {
        button->tick(ms);
        step(ms);
    }

    std::vector<std::string> takeJournal()
    {
        std::vector<std::string> lines;
        const LuaVar list = run("local j = journal journal = {} return j");
        for (int i = 1; i <= list.length(); ++i)
            lines.push_back(list.at(i).toString().str());
        return lines;
    }

    // Marked for removal, or already taken out of the tree at the end of its frame.
    static bool gone(const GameNode* node) { return node->isObsolete() || !node->getParent(); }

    std::vector<std::string> soundNames() const
    {
        std::vector<std::string> names;
        for (const PlayedSound& sound : played)
            names.push_back(sound.name);
        return names;
    }

    SoundJournal played;
    std::vector<SmartPtr<IngredientButton>> buttons;
};

} // namespace NX2::test
