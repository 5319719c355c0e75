// The switch: toggling and radio groups with their events and sounds, checked frames, the extra
// sprite's hit area, descriptions and reset.
#include "ButtonFixture.h"

#include "engine/widgets/Switch.h"

#include <gtest/gtest.h>

namespace NX2::test {

namespace {

using Journal = std::vector<std::string>;

// Fixture for switch tests; it registers the Switch factory after the base SetUp, so tables whose
// class is 'Switch' turn into Switch nodes when makeSwitch asks the object factory.
class SwitchTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        app->getObjectFactory()->registerFactory("Switch", std::make_shared<NodeFactoryOf<Switch>>());
    }

    // A 40 x 20 switch at (x, 0) under parent, known to scripts as name, with journalled events.
    SmartPtr<Switch> makeSwitch(GameNode* parent, const char* name, float x, const char* extra = "")
    {
        // The description is Lua source, and extra is pasted inside the closing brace, so it must
        // begin with a comma: ", group = 2" gives "... disabled = 'no'}, group = 2}". The journal
        // names each sound played by its value here, as in "sound on".
        const std::string code = "return {class = 'Switch', name = '" + std::string(name) + "', x = " +
                                 std::to_string(x) + ", sounds = {on = 'on', off = 'off', disabled = 'no'}" + extra + "}";
        SmartPtr<GameNode> node = app->getObjectFactory()->create(run(code.c_str()));
        SmartPtr<Switch> sw(dynamic_cast<Switch*>(node.get()));
        // Eight frames are enough for the frames the tests read: 0 when unchecked, 4 when checked
        // and 6 when checked with the left button down.
        sw->setImage(plainFrames(8));
        parent->addChild(sw.get());
        // The global lets scripts reach the switch by name, both for the hooks below and for lines
        // such as "s2.checked = false".
        state->getGlobals()[name] = sw->getLuaTable();
        // The hooks journal each change of checked and each click, so a test can see the order of
        // change, sound and onClick.
        const std::string hooks = "function " + std::string(name) + ":checkedChanged() note('" + name +
                                  " changed ' .. tostring(self.checked)) end function " + name +
                                  ":onClick() note('" + name + " onClick') end";
        run(hooks.c_str());
        return sw;
    }
};

// Three switches in group 2, at x 0, 50 and 100, each 40 wide; s1 starts out checked.
TEST_F(SwitchTest, RadioGroupChecksOneAndReportsInOrder)
{
    SmartPtr<GameNode> dialog(new GameNode("dialog"));
    tree->addChild(dialog.get());
    SmartPtr<Switch> first = makeSwitch(dialog.get(), "s1", 0, ", group = 2, checked = true");
    SmartPtr<Switch> second = makeSwitch(dialog.get(), "s2", 50, ", group = 2");
    SmartPtr<Switch> third = makeSwitch(dialog.get(), "s3", 100, ", group = 2");
    EXPECT_TRUE(first->isChecked());

    // (60, 10) lies inside the second switch, which spans x 50 to 90. The old member is unchecked
    // before the new one is checked, and the sound comes after both changes.
    clickAt(*second, 60, 10);
    EXPECT_EQ(journal, (Journal{"s1 changed false", "s2 changed true", "sound on", "s2 onClick"}));
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(third->isChecked());

    journal.clear();
    // Clicking a grouped switch that is already checked keeps it checked: only onClick runs, with
    // no change and no sound.
    clickAt(*second, 60, 10);
    EXPECT_EQ(journal, (Journal{"s2 onClick"}));
    EXPECT_TRUE(second->isChecked());

    // Unchecking through the script leaves the group with nothing checked; the group does not
    // force one member back on.
    run("s2.checked = false");
    EXPECT_FALSE(first->isChecked() || second->isChecked() || third->isChecked());
    // A grouped checked switch shows the first checked frame whatever the pointer does.
    third->setChecked(true);
    MouseMessageData hover = mouseAt(110, 10);
    third->onMouseMoved(&hover);
    EXPECT_EQ(third->getFrame(), 4);
}

// The switch is ungrouped, so each click flips it, and the sound matches the new state: on, then
// off.
TEST_F(SwitchTest, CheckBoxTogglesWithSoundsAndShowsCheckedFrames)
{
    SmartPtr<Switch> box = makeSwitch(tree.get(), "box", 0);
    clickAt(*box, 10, 10);
    clickAt(*box, 10, 10);
    EXPECT_EQ(journal, (Journal{"box changed true", "sound on", "box onClick", "box changed false", "sound off",
                                "box onClick"}));
    EXPECT_EQ(box->getFrame(), 0);
    box->setChecked(true);
    EXPECT_EQ(box->getFrame(), 4);
    MouseMessageData down = mouseAt(10, 10, MOUSE_LEFT);
    // Pressing on a checked box moves it two frames past the checked frame, from 4 to 6.
    box->onMouseLeftDown(&down);
    EXPECT_EQ(box->getFrame(), 6);
}

TEST_F(SwitchTest, ReleaseOnTheExtraLabelToggles)
{
    // The caption spans x 200 to 260, well away from the 40-wide switch at x 0.
    SmartPtr<Sprite> label(new Sprite(200.0f, 0.0f, 60.0f, 20.0f));
    label->setName("caption");
    tree->addChild(label.get());
    SmartPtr<Switch> box = makeSwitch(tree.get(), "box", 0, ", extraSprite = 'caption'");
    // The description's key runs before the switch has a parent: the script sets it again.
    run("box.extraSprite = 'caption'");
    ASSERT_EQ(box->getExtraLabel(), label.get());
    MouseMessageData down = mouseAt(10, 10, MOUSE_LEFT);
    MouseMessageData up = mouseAt(220, 10);
    box->onMouseLeftDown(&down);
    // The press lands on the switch and the release lands on the caption at x 220; the release
    // still counts as a click, and onMouseLeftUp returns true.
    EXPECT_TRUE(box->onMouseLeftUp(&up));
    EXPECT_TRUE(box->isChecked());

    // reset unchecks the switch without running checkedChanged (the journal below is unchanged),
    // retires the caption and forgets it.
    box->reset();
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(label->isObsolete());
    EXPECT_EQ(box->getExtraLabel(), nullptr);
    EXPECT_EQ(journal, (Journal{"box changed true", "sound on", "box onClick"}));
}

TEST_F(SwitchTest, DisabledPlaysTwiceAndDoesNotToggle)
{
    SmartPtr<Switch> box = makeSwitch(tree.get(), "box", 0, ", enabled = false");
    // The click returns false, and the disabled sound is journalled twice for one click.
    EXPECT_FALSE(clickAt(*box, 10, 10));
    EXPECT_EQ(journal, (Journal{"sound no", "sound no"}));
    EXPECT_FALSE(box->isChecked());
}

TEST_F(SwitchTest, DescriptionsTakeOnlyBooleansAndRoundTrip)
{
    // checked = 1 is a number, not a boolean, so setup ignores it and the switch stays unchecked.
    SmartPtr<Switch> one = makeSwitch(tree.get(), "one", 0, ", checked = 1");
    EXPECT_FALSE(one->isChecked());
    SmartPtr<Switch> saved = makeSwitch(tree.get(), "saved", 0, ", group = 0, checked = true");
    LuaVar description = run("return {}");
    // saveDescription writes group and checked into the given table; setup on a fresh Switch reads
    // the same keys back.
    saved->saveDescription(description);
    EXPECT_EQ(description["group"].toInt(), 0);
    EXPECT_TRUE(description["checked"].isTrue());
    SmartPtr<Switch> loaded(new Switch());
    loaded->setup(description);
    EXPECT_TRUE(loaded->isChecked());
    EXPECT_EQ(loaded->getGroup(), 0);
}

} // namespace

} // namespace NX2::test
