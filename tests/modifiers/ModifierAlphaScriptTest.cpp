// "ModifierAlpha" from descriptions and scripts: where it fades from, its script properties, and
// a fade a script still holds after its node is gone.
#include "ModifierTestSupport.h"

#include "engine/modifiers/ModifierAlpha.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

// Builds a script-side sprite at alpha 0.8 and checks how ModifierAlpha reads its start and end
// from Lua descriptions, exposes them as script properties, and behaves once its client is
// released. SetUp registers the ModifierAlpha factory before any description names the class, then
// fetches the C++ sprite back through its Lua link. Each test drives fades either through the
// frame driver's tree or by calling start, tick and finish directly.
class ModifierAlphaScript : public NX2::test::ModifierScriptTest {
protected:
    void SetUp() override
    {
        ModifierScriptTest::SetUp();
        app->getObjectFactory()->registerSharedFactory("ModifierAlpha", std::make_shared<SharedFactoryOf<ModifierAlpha>>());
        run("sprite = gameTree:newChild{ class = 'Sprite', alpha = 0.8 }");
        // The global holds the sprite's Lua table, so the C++ object is recovered from the link
        // inside it; the assert stops every test if the lookup yields null.
        sprite = dynamic_cast<Sprite*>(LuaObject::fromLink(state->getGlobals()["sprite"].toLuaVar().getCppPointer()));
        ASSERT_TRUE(sprite);
    }

    float alpha() const { return sprite->getFullColor().alpha; }

    Sprite* sprite = nullptr;
};

TEST_F(ModifierAlphaScript, DescriptionsFadeFromTheCurrentAlphaOrJumpToTheirStart)
{
    // Only an end alpha is given, so the fade starts from the sprite's current 0.8: half of 100 ms
    // gives 0.4, and the next 60 ms ends it at 0 with 10 ms left over.
    auto fade = Modifier::fromLua(run("return { class = 'ModifierAlpha', client = sprite, duration = 100, alpha = 0 }"));
    ASSERT_TRUE(std::dynamic_pointer_cast<ModifierAlpha>(fade));
    driver->tree().add(fade);
    driver->frame(50);
    EXPECT_FLOAT_EQ(alpha(), 0.4f);
    EXPECT_EQ(driver->frame(60), 10);
    EXPECT_FLOAT_EQ(alpha(), 0.0f);

    sprite->setAlpha(0.2f);
    driver->tree().add(Modifier::fromLua(
        run("return { class = 'ModifierAlpha', client = sprite, duration = 100, endAlpha = 0, startAlpha = 1 }")));
    driver->frame(1);
    // startAlpha 1 overrides the sprite's 0.2, so 1 ms of 100 ms gives 1 - 0.01 = 0.99.
    EXPECT_FLOAT_EQ(alpha(), 0.99f);
    // Runs the second fade to its end so it cannot write over the third.
    driver->frame(200);

    // Without an end the modifier stays at 1 to 1.
    sprite->setAlpha(0.2f);
    driver->tree().add(Modifier::fromLua(run("return { class = 'ModifierAlpha', client = sprite, duration = 100 }")));
    driver->frame(50);
    // The sprite's 0.2 is replaced by 1 even half way through.
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
}

TEST_F(ModifierAlphaScript, ScriptPropertiesAndAFadeHeldAfterItsNodeIsGone)
{
    SmartPtr<Sprite> loose(new Sprite());
    state->getGlobals()["loose"] = loose->getLuaTable();
    auto fade = Modifier::fromLua(run("return { class = 'ModifierAlpha', client = loose, duration = 100, alpha = 0.5 }"));
    // lockClient succeeds only while the test's SmartPtr still keeps the loose sprite alive.
    ASSERT_TRUE(fade->lockClient());
    state->getGlobals()["fade"] = fade->getLuaTable();
    // alpha = 0.5 in the description is read back as endAlpha, and the start defaults to 1; the
    // script reaches them both as a field and through a getter.
    EXPECT_TRUE(check("return fade.endAlpha == 0.5 and fade:getStartAlpha() == 1"));
    run("fade.startAlpha = 0.25 fade:setEndAlpha(0.75)");
    auto* alphaFade = static_cast<ModifierAlpha*>(fade.get());
    EXPECT_FLOAT_EQ(alphaFade->getStartAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(alphaFade->getEndAlpha(), 0.75f);

    // The sprite goes; the script's fade, held outside the tree, runs and writes nothing.
    loose.reset();
    alphaFade->start();
    alphaFade->tick(50);
    alphaFade->finish();
    // After the reset the client can no longer be locked, so the start, tick and finish above ran
    // without a sprite.
    EXPECT_FALSE(alphaFade->lockClient());
}

} // namespace
