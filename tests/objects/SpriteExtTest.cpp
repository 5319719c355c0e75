// The level sprite: its defaults and description keys, copies, show states, the kept position and
// the depth order in the game layer, the overhead sprite and the hit test.
#include "level/LevelFixture.h"

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierGroup.h"

#include <limits>
#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Counts the hooks that follow a change of position.
class CountingSprite : public SpriteExt {
public:
    explicit CountingSprite(const char* name, float y = 0.0f, float floor = 0.0f)
    {
        setName(name);
        setSize(10.0f, 10.0f);
        setY(y);
        setFloor(floor);
    }
    void calcSpriteObstructs() override { ++obstructs; }
    void updateAttachedSprites() override
    {
        ++attached;
        SpriteExt::updateAttachedSprites();
    }
    int obstructs = 0;
    int attached = 0;
};

using Sprites = std::vector<SmartPtr<CountingSprite>>;

class SpriteExtTest : public NX2::test::LevelTest {
protected:
    SpriteExt* spriteNamed(const char* global)
    {
        return dynamic_cast<SpriteExt*>(LuaObject::fromLink(state->getGlobals()[global].toLuaVar().getCppPointer()));
    }

    // A sprite in the current level's game layer, sorted in as the layer sorts new children.
    SmartPtr<CountingSprite> place(Layer* layer, const char* name, float y, float floor = 0.0f)
    {
        SmartPtr<CountingSprite> sprite(new CountingSprite(name, y, floor));
        layer->addChild(sprite.get());
        return sprite;
    }

    static std::vector<std::string> order(const GameNode* layer)
    {
        std::vector<std::string> names;
        for (GameNode* child = layer->getFirstChild(); child; child = child->getSibling())
            names.push_back(child->getName().str());
        return names;
    }

    static int popGroups(const Scene* shown)
    {
        int count = 0;
        for (const auto& group : shown->getModifierRoot()->getChildren())
            count += group->getName().str().rfind("Pop ", 0) == 0 && !group->isCancelled();
        return count;
    }
};

} // namespace

TEST_F(SpriteExtTest, NewSpritesAndDescriptionKeys)
{
    run("s = gameTree:newChild{class = 'SpriteExt'}");
    EXPECT_TRUE(check("return s.baseAnimation == '' and s.defaultFrameTime == 100 and s.currentFrameTime == -1"
                      " and s.defaultCycles == 0 and s.isPlayingAnimation == false"
                      " and s.allowAutoHorizontalFlip == false"));
    run("s.introductionTextId = 'none' t = s.introductionTextId s.introductionTextId = 'intro'");
    EXPECT_TRUE(check("return t == '' and s.introductionTextId == 'intro'"));

    run(R"(z = gameTree:newChild{class = 'SpriteExt', defaultFrameTime = 0, defaultCycles = 2,
                                  overheadPosition = {3, 4}, floaterPosition = {x = 5, y = 6}, isFixedFloor = true}
           f = gameTree:newChild{class = 'SpriteExt', defaultFrameTime = false, initialVisible = false})");
    SpriteExt* zero = spriteNamed("z");
    SpriteExt* unset = spriteNamed("f");
    ASSERT_TRUE(zero && unset);
    EXPECT_EQ(zero->getDefaultAnimationEntry().frameTime, 0);
    EXPECT_EQ(zero->getDefaultAnimationEntry().cycles, 2);
    EXPECT_EQ(zero->getOverheadPosition(), (Point_t<float>{3, 4}));
    EXPECT_TRUE(zero->isFixedFloor());
    EXPECT_EQ(unset->getDefaultAnimationEntry().frameTime, 100);
    EXPECT_FALSE(unset->isVisible());
    EXPECT_TRUE(check("return z.floaterPosition.x == 5 and z.floaterPosition.y == 6"));
}

TEST_F(SpriteExtTest, CopiesAndShowStates)
{
    SmartPtr<SpriteExt> source(new SpriteExt());
    source->setFloor(4.0f);
    source->createOverheadFromImage(image("icon:icons"), tree.get(), "", SpriteExt::POP_NEVER);
    ASSERT_TRUE(source->getOverhead());
    SmartPtr<SpriteExt> copy(new SpriteExt(*source));
    EXPECT_EQ(copy->getOverheadParent(), copy.get());
    EXPECT_EQ(copy->getFloor(), 4.0f);
    EXPECT_FALSE(copy->getOverhead() || copy->getShadow() || copy->getEffect());
    EXPECT_TRUE(copy->isLuaIsInsideEnabled());

    SmartPtr<GameNode> parent(new GameNode("parent"));
    source->setOverheadParent(parent.get());
    SmartPtr<SpriteExt> second(new SpriteExt(*source));
    EXPECT_EQ(second->getOverheadParent(), parent.get());
    // A parent that has gone counts as unset.
    parent.reset();
    EXPECT_EQ(second->getOverheadParent(), nullptr);

    SmartPtr<GameNode> child(new GameNode("child"));
    copy->addChild(child.get());
    copy->setShowState(2);
    EXPECT_EQ(copy->getFullColor().alpha, 0.0f);
    EXPECT_EQ(copy->getFirstChild(), child.get());
    copy->setShowState(1);
    EXPECT_EQ(copy->getFullColor().alpha, 1.0f);
    copy->setShowState(2);
    copy->setShowState(0);
    EXPECT_EQ(copy->getFirstChild(), nullptr);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(copy->getFullColor().alpha, 1.0f);
    EXPECT_EQ(copy->getDisplayMode(), 0);
    EXPECT_FALSE(copy->getChoiceMark());
}

TEST_F(SpriteExtTest, DepthOrderInTheGameLayer)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    Layer* layer = level->getGameLayer();

    // World floor = floor + y + height (10): equal floors put the later one in front.
    Sprites s;
    s.push_back(place(layer, "a", 0));
    s.push_back(place(layer, "b", 0));
    s.push_back(place(layer, "c", 10));
    EXPECT_EQ(order(layer), (std::vector<std::string>{"a", "b", "c"}));
    // Re-sorted by a floor change, a sprite goes behind its equals.
    s[2]->setFloor(-10.0f);
    EXPECT_EQ(order(layer), (std::vector<std::string>{"c", "a", "b"}));
    // Moving down re-sorts from the next sibling on.
    s[2]->setY(30.0f);
    EXPECT_EQ(order(layer), (std::vector<std::string>{"a", "b", "c"}));

    // A plain node counts as floor 0; an obsolete sibling is never an insertion point.
    SmartPtr<GameNode> plain(new GameNode("plain"));
    GameTree::insertBefore(s[0].get(), plain.get());
    s.push_back(place(layer, "under", -15));
    EXPECT_EQ(order(layer).front(), "under");
    s[0]->setObsolete(true);
    s.push_back(place(layer, "between", -5, -5));
    EXPECT_EQ(order(layer), (std::vector<std::string>{"under", "plain", "a", "between", "b", "c"}));

    // The same y: nothing moves or is copied, the obstruction hook still runs.
    CountingSprite& b = *s[1];
    const int obstructs = b.obstructs;
    const int attached = b.attached;
    b.setY(0.0f);
    EXPECT_EQ(b.obstructs, obstructs + 1);
    EXPECT_EQ(b.attached, attached);
    // x never re-sorts.
    b.setX(500.0f);
    EXPECT_EQ(order(layer), (std::vector<std::string>{"under", "plain", "a", "between", "b", "c"}));
    EXPECT_EQ(b.getX(), 500.0f);

    // A fixed floor keeps the world floor: 10 down lowers the floor by 10.
    b.setFixedFloor(true);
    const float world = b.getWorldFloor();
    b.setY(10.0f);
    EXPECT_EQ(b.getFloor(), -10.0f);
    EXPECT_EQ(b.getWorldFloor(), world);
    EXPECT_EQ(order(layer), (std::vector<std::string>{"under", "plain", "a", "between", "b", "c"}));

    // Outside the game layer nothing sorts.
    SmartPtr<CountingSprite> gui(new CountingSprite("gui", 50));
    level->getGuiLayer()->addChild(gui.get());
    SmartPtr<CountingSprite> first(new CountingSprite("first", 0));
    level->getGuiLayer()->addChild(first.get());
    EXPECT_EQ(order(level->getGuiLayer()), (std::vector<std::string>{"gui", "first"}));
}

// The order a walk of the links gives: s goes in front of the first sibling from start on that is
// not obsolete and whose world floor (0 for a plain node) is larger, or equal with beforeEquals; to
// the end when none is; it stays when the walk reaches it first.
static void placeByWalk(SpriteExt* s, GameNode* start, bool beforeEquals)
{
    if (!start || s->isObsolete())
        return;
    const float floor = s->getWorldFloor();
    for (GameNode* node = start; node; node = node->getSibling()) {
        if (node == s)
            return;
        if (node->isObsolete())
            continue;
        const auto* sprite = dynamic_cast<const SpriteExt*>(node);
        const float other = sprite ? sprite->getWorldFloor() : 0.0f;
        if (beforeEquals ? floor <= other : floor < other) {
            GameTree::insertBefore(node, s);
            return;
        }
    }
    GameTree::addChild(s->getParent(), s);
}

static void resortByWalk(SpriteExt* s, float delta)
{
    if (delta > 0.0f)
        placeByWalk(s, s->getSibling(), true);
    else if (delta < 0.0f)
        placeByWalk(s, s->getParent()->getFirstChild(), true);
}

// Moves, floor and anchor changes, added children, obsolete marks, children relinked, taken away
// and let go behind the layer's back, in random turns: the game layer's order stays the one a walk
// of the links gives on a twin layer outside the level, unsorted runs, plain nodes and equal floors
// included.
TEST_F(SpriteExtTest, DepthOrderFollowsAWalkOfTheLinks)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    SmartPtr<Layer> twin(new Layer());
    GameNode* parents[2] = {level->getGameLayer(), twin.get()};
    SmartPtr<GameNode> away[2] = {SmartPtr<GameNode>(new GameNode("away")), SmartPtr<GameNode>(new GameNode("away"))};
    constexpr int SPRITES = 9;
    constexpr int NODES = SPRITES + 3;
    std::vector<SmartPtr<GameNode>> nodes[2];
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < NODES; ++i) {
            SmartPtr<GameNode> node(i < SPRITES ? new SpriteExt() : new GameNode());
            node->setName(((i < SPRITES ? "s" : "p") + std::to_string(i)).c_str());
            if (auto* sprite = dynamic_cast<SpriteExt*>(node.get()))
                sprite->setSize(10.0f, 10.0f);
            GameTree::addChild(parents[side], node.get());
            nodes[side].push_back(node);
        }
    }
    std::mt19937 random(7);
    const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    int moved = 0;
    for (int step = 0; step < 4000; ++step) {
        const int what = pick(10);
        const int i = pick(NODES);
        const int j = pick(NODES);
        const int sprite = pick(SPRITES);
        const float value = static_cast<float>(pick(7) * 5 - 15);
        const int anchor = pick(2) ? AnchorPoint::BOTTOM : AnchorPoint::TOP_LEFT;
        SCOPED_TRACE("step " + std::to_string(step) + ", change " + std::to_string(what));
        const std::vector<std::string> before = order(parents[0]);
        for (int side = 0; side < 2; ++side) {
            GameNode* parent = parents[side];
            GameNode* node = nodes[side][i].get();
            GameNode* other = nodes[side][j].get();
            auto* s = static_cast<SpriteExt*>(nodes[side][sprite].get());
            const float floor = s->getWorldFloor();
            switch (what) {
            case 0:
            case 1:
                s->setY(value);
                break;
            case 2:
                s->setFloor(value);
                break;
            case 3:
                s->setAnchorType(anchor);
                break;
            case 4:
                node->setObsolete(!node->isObsolete());
                break;
            case 5:
                GameTree::insertBefore(other, node);
                break;
            case 6:
                GameTree::insertAfter(other, node);
                break;
            case 7:
                // Added again at the end; a sprite is sorted in.
                parent->addChild(node);
                if (side && dynamic_cast<SpriteExt*>(node))
                    placeByWalk(static_cast<SpriteExt*>(node), parent->getFirstChild(), false);
                break;
            case 8:
                if (node->getParent() == parent)
                    GameTree::addChild(away[side].get(), node);
                else
                    GameTree::addChildFirst(parent, node);
                break;
            default:
                if (step % 3 == 0)
                    GameTree::purgeObsolete(parent);
                else if (step % 3 == 1) {
                    GameTree::releaseChildren(parent);
                    for (int k = NODES; k-- > 0;)
                        GameTree::addChild(parent, nodes[side][k].get());
                }
                break;
            }
            if (side && what <= 3 && s->getParent() == parent)
                resortByWalk(s, s->getWorldFloor() - floor);
        }
        ASSERT_EQ(order(parents[0]), order(parents[1]));
        moved += what <= 3 && order(parents[0]) != before;
    }
    // Most changes of floor re-sort a sprite.
    EXPECT_GT(moved, 500);
}

TEST_F(SpriteExtTest, OverheadTheSameImageStaysAndIsAttachedAgain)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    SmartPtr<SpriteExt> sprite(new SpriteExt());
    level->getGameLayer()->addChild(sprite.get());
    sprite->setLocation(100.0f, 200.0f);
    sprite->createOverheadFromImage(image("icon:icons"), nullptr, "", SpriteExt::POP_ALWAYS);
    SmartPtr<SpriteExt> overhead = sprite->getOverhead();
    ASSERT_TRUE(overhead);
    // Without a parent or overhead parent the GUI layer takes it, 5 units above its offset.
    EXPECT_EQ(overhead->getParent(), level->getGuiLayer());
    EXPECT_EQ(overhead->getLocation(), (Point_t<float>{100, 195}));
    EXPECT_EQ(overhead->getScale().x, 0.0f);
    EXPECT_EQ(popGroups(scene.get()), 1);

    SmartPtr<GameNode> later(new GameNode("later"));
    level->getGuiLayer()->addChild(later.get());
    sprite->createOverheadFromImage(image("icon:icons"), nullptr, "", SpriteExt::POP_ALWAYS);
    EXPECT_EQ(sprite->getOverhead(), overhead);
    EXPECT_EQ(level->getGuiLayer()->getLastChild(), overhead.get());
    EXPECT_EQ(popGroups(scene.get()), 1);

    // The parent argument first, then the overhead parent.
    SmartPtr<SpriteExt> holder(new SpriteExt());
    sprite->setOverheadParent(level->getLayers()[Layer::TOP].get());
    sprite->createOverheadFromImage(image("box:default"), nullptr, "", SpriteExt::POP_NEVER);
    EXPECT_EQ(sprite->getOverhead()->getParent(), level->getLayers()[Layer::TOP].get());
    sprite->createOverheadFromImage(image("icon:icons"), holder.get(), "", SpriteExt::POP_NEVER);
    EXPECT_EQ(sprite->getOverhead()->getParent(), holder.get());
}

TEST_F(SpriteExtTest, OverheadReplacementByPopMode)
{
    struct Case {
        int32_t mode;
        bool oldGoesAtOnce;
        float newScaleAtOnce;
    };
    const Case cases[] = {
        {SpriteExt::POP_ALWAYS, false, 0.0f},
        {SpriteExt::POP_IF_NEW, true, 0.0f},
        {SpriteExt::POP_NEVER, true, 1.0f},
    };
    SmartPtr<Level> level = makeLevelWithLayers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SmartPtr<SpriteExt> sprite(new SpriteExt());
        level->getGameLayer()->addChild(sprite.get());
        sprite->createOverheadFromImage(image("icon:icons"), nullptr, "", SpriteExt::POP_NEVER);
        SmartPtr<SpriteExt> old = sprite->getOverhead();
        EXPECT_EQ(old->getScale().x, 1.0f);
        EXPECT_TRUE(old->hasFlag(GraphicsSettings::ROUND_POS));
        sprite->createOverheadFromImage(image("box:default"), nullptr, "", c.mode);
        SmartPtr<SpriteExt> fresh = sprite->getOverhead();
        ASSERT_NE(fresh, old);
        EXPECT_EQ(old->isObsolete(), c.oldGoesAtOnce);
        EXPECT_EQ(fresh->getScale().x, c.newScaleAtOnce);
        EXPECT_EQ(fresh->hasFlag(GraphicsSettings::ROUND_POS), c.mode == SpriteExt::POP_NEVER);
        // Within the pop-in delay the new one stays at 0; the whole pop is over well within a second.
        frame(250);
        EXPECT_EQ(fresh->getScale().x, c.newScaleAtOnce);
        for (int i = 0; i < 10; ++i)
            frame(100);
        EXPECT_EQ(fresh->getScale().x, 1.0f);
        EXPECT_TRUE(fresh->hasFlag(GraphicsSettings::ROUND_POS));
        EXPECT_EQ(old->getParent(), nullptr);
        sprite->setObsolete(true);
        frame(0);
    }
}

TEST_F(SpriteExtTest, OverheadRemovalNamesAndScriptForms)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    SmartPtr<SpriteExt> sprite(new SpriteExt());
    level->getGameLayer()->addChild(sprite.get());
    sprite->createOverheadFromImage(image("icon:icons"), nullptr, "", SpriteExt::POP_NEVER);
    SmartPtr<SpriteExt> hidden = sprite->getOverhead();
    hidden->setVisible(false);
    sprite->removeOverhead(true);
    EXPECT_TRUE(hidden->isObsolete());
    EXPECT_EQ(popGroups(scene.get()), 0);

    sprite->createOverheadFromName("coin:shop", nullptr, "", SpriteExt::POP_NEVER);
    EXPECT_EQ(sprite->getOverhead()->getDefaultSection(), "shop");
    EXPECT_EQ(sprite->getOverhead()->getBaseAnimation(), "coin");
    sprite->removeOverhead(false);
    sprite->createOverheadFromName("coin", nullptr, "", SpriteExt::POP_NEVER);
    EXPECT_EQ(sprite->getOverhead()->getDefaultSection(), "icons");
    sprite->removeOverhead(false);

    // Element 4 of the script table is the parent when it is a node, the story flag when a boolean.
    state->getGlobals()["s"] = sprite->getLuaTable();
    state->getGlobals()["top"] = level->getLayers()[Layer::TOP]->getLuaTable();
    run("s:createOverhead{'coin:shop', '', 'never', top}");
    EXPECT_EQ(sprite->getOverhead()->getParent(), level->getLayers()[Layer::TOP].get());
    EXPECT_TRUE(check("return s.overhead.showDuringStory == nil"));
    run("s:createOverhead{'icon', '', 'never', true}");
    EXPECT_EQ(sprite->getOverhead()->getParent(), level->getGuiLayer());
    EXPECT_TRUE(check("return s.overhead.showDuringStory == true"));
    // An unknown pop name falls back to "if_new".
    run("o = gameTree:newChild{class = 'SpriteExt', image = 'box:default'}"
        " s:createOverhead{sprite = o, doPop = 'bogus', showDuringStory = false}");
    EXPECT_EQ(sprite->getOverhead()->getImage(), image("box:default"));
    EXPECT_EQ(sprite->getOverhead()->getScale().x, 0.0f);
    run("s:removeOverhead(false)");
    EXPECT_FALSE(sprite->getOverhead());
}

TEST_F(SpriteExtTest, HitTestAndPriority)
{
    run("s = gameTree:newChild{class = 'SpriteExt', image = 'box:default'}"
        " calls = 0"
        " function s:isInside(x, y) calls = calls + 1 return x < 5 end");
    SpriteExt* sprite = spriteNamed("s");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isInside(1, 1));
    EXPECT_FALSE(sprite->isInside(30, 1));
    EXPECT_TRUE(check("return calls == 2"));

    // A method of the class is not the sprite's own test; a value that cannot be called ends the
    // script test for good.
    run("t = gameTree:newChild{class = 'SpriteExt', image = 'box:default'}"
        " getClass('SpriteExt').isInside = function() return false end");
    SpriteExt* plain = spriteNamed("t");
    EXPECT_TRUE(plain->isInside(0, 0));
    EXPECT_TRUE(plain->isInside(39.5f, 19.5f));
    EXPECT_FALSE(plain->isInside(40, 0));
    EXPECT_FALSE(plain->isInside(0, 20));
    EXPECT_FALSE(plain->isInside(-0.5f + -1.0f, 0));
    EXPECT_FALSE(plain->isLuaIsInsideEnabled());
    // A point that is no number hits nothing (it is not turned into a pixel index).
    EXPECT_FALSE(plain->isInside(std::nanf(""), 0));
    EXPECT_FALSE(plain->isInside(0, std::numeric_limits<float>::infinity()));
    run("t.isInside = function() return false end");
    EXPECT_TRUE(plain->isInside(0, 0));
    run("getClass('SpriteExt').isInside = nil");

    struct Case {
        float width, height, expected;
    };
    for (const Case& c : {Case{50, 50, 7}, Case{49, 51, 107}}) {
        SmartPtr<SpriteExt> sized(new SpriteExt());
        sized->setSize(c.width, c.height);
        sized->setIsInsidePriority(7);
        EXPECT_EQ(sized->getIsInsidePriority(), c.expected);
    }
}

TEST_F(SpriteExtTest, BlinksInTheLevelsAnimationRoot)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    SmartPtr<SpriteExt> sprite(new SpriteExt());
    level->getGameLayer()->addChild(sprite.get());
    // One loop: 100 ms at full alpha, 100 ms fading out, 50 ms back, then the start alpha again.
    sprite->blink(1);
    const auto& contents = level->getOwnAnimationRoot()->getContents();
    ASSERT_EQ(contents.size(), 1u);
    auto* blink = dynamic_cast<ModifierBlink*>(contents.front().get());
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(blink->lockClient().get(), sprite.get());
    float lowest = 1.0f;
    for (int i = 0; i < 40; ++i) {
        frame(10);
        lowest = std::min(lowest, sprite->getFullColor().alpha);
    }
    EXPECT_LT(lowest, 0.1f);
    EXPECT_EQ(sprite->getFullColor().alpha, 1.0f);
}
