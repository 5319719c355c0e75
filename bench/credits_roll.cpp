// What a frame of a long credits roll costs against a frame of only the lines it shows: the
// program starts on the built data folder, a script replaces the demo scene by a credits dialog of
// 50 headers with 50 names each (2,550 labels, 25 units apart, so about 30 stand on the 768 units of
// the screen) and by a scroll panel of the roll's size, which clips the same way, holding copies of
// the labels the roll shows once it has started (same texts, font, places and settings). The
// darkening behind every game dialog is switched off for the roll. Frames alternate between the two
// so that both see the same machine; the one not measured is suspended and hidden. Each frame is
// the whole update task (the tick walk, where the roll culls its labels and moves) and the whole
// render task; blocks of frames alternate, each ended when its pixels exist.
// Reported: the median frame time of each, the median ratio of a pair of blocks, roll_to_shown,
// and how many labels each drew in its last frame; the bound is a ratio of 1.5.
#include "BenchApp.h"

#include "engine/app/FrameTasks.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ScrollPanel.h"
#include "game/dialogs/DialogCredits.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace NX2;
using NX2Bench::BenchApp;

constexpr int BLOCK_FRAMES = 5;
constexpr int ROUNDS = 30;

const char* const kScene = R"(
gameTree:releaseChildren()
gameTree.onTick = nil
texts = texts or {}
for i = 0, 49 do
    texts["TEXT_CREDITS" .. i] = "Department " .. i
    for j = 0, 49 do texts["TEXT_CREDITS" .. i .. "_" .. j] = "Person " .. i .. "." .. j end
end
texts.TEXT_CREDITS_THANKS_1 = "Thank you"
texts.TEXT_CREDITS_THANKS_2 = "The end"
creditsDescription = { class = "DialogCredits", width = 1024, height = 768,
    preNameSpacing = 25, nameSpacing = 25, postNameSpacing = 25, postHeadSpacing = 25, startSpacing = -768,
    labelsX = 512, nameSetup = { scale = 0.8 }, headerSetup = { scale = 1 },
    components = { { class = "ScrollPanel", name = "labels" } } }
)";

// The labels below root that would be drawn were root shown.
int drawnLabels(GameNode* root)
{
    int count = 0;
    GameTree::findNode(root, [&count, root](GameNode* node) {
        if (node != root && !node->isVisible())
            return GameTree::FIND_SKIP_CHILDREN;
        count += dynamic_cast<Label*>(node) != nullptr;
        return GameTree::FIND_CONTINUE;
    });
    return count;
}

void BM_CreditsRoll(benchmark::State& state)
{
    BenchApp app;
    if (!app.start(state))
        return;
    ObjectFactory* factory = app.getObjectFactory();
    factory->registerFactory("DialogCredits", std::make_shared<DialogCredits::DialogCreditsFactory>());
    utf8string scene(kScene);
    app.getLuaState()->runString(scene);
    const SmartPtr<GameNode> made = factory->create(app.getLuaState()->getGlobals()["creditsDescription"].toLuaVar());
    const SmartPtr<DialogCredits> roll = SmartPtr<DialogCredits>::dynamicCast(made);
    if (!roll) {
        state.SkipWithError("the credits dialog was not made");
        app.finish();
        return;
    }
    // The darkened screen behind every game dialog is no part of the roll's length.
    roll->setDoDarkenBackground(false);
    app.getGameTree()->addChild(roll.get());
    roll->show();
    // The roll has started and culled its labels before the copies are taken.
    for (int i = 0; i < 10; ++i) {
        app.getUpdateTask()->update(16);
        app.getRenderTask()->update(16);
    }

    // The same panel, clipping as the roll's does, with copies of the shown lines at their places.
    ScrollPanel* rollPanel = roll->getLabelsPanel();
    SmartPtr<ScrollPanel> shown(new ScrollPanel());
    app.getGameTree()->addChild(shown.get());
    shown->setLocation(rollPanel->getScreenX(), rollPanel->getScreenY());
    shown->setWidth(rollPanel->getSize().x);
    shown->setHeight(rollPanel->getSize().y);
    shown->getScrollArea()->setWidth(rollPanel->getScrollArea()->getSize().x);
    shown->getScrollArea()->setHeight(rollPanel->getScrollArea()->getSize().y);
    shown->getScrollArea()->setY(rollPanel->getScrollArea()->getY());
    for (const SmartPtr<Label>& label : roll->getLabels()) {
        if (!label->isVisible())
            continue;
        SmartPtr<Label> copy(new Label(label->getX(), label->getY(), 0.0f, 0.0f, WRAP_WORD, label->getFont()));
        copy->setAnchorType(label->getAnchor().type);
        copy->setAlign(label->getAlign());
        copy->setRoundPos(false);
        copy->setMaxWidth(label->getMaxWidth());
        copy->setUniformScale(label->getScale().x);
        copy->setText(label->getText());
        shown->getScrollArea()->addChild(copy.get());
    }

    // A block of frames of one of the two, the other suspended and hidden.
    auto timedFrames = [&app](GameNode* on, GameNode* off) {
        on->setVisible(true);
        on->setSuspended(false);
        off->setVisible(false);
        off->setSuspended(true);
        return NX2Bench::timeFrames(BLOCK_FRAMES, [&app] {
            app.getUpdateTask()->update(16);
            app.getRenderTask()->update(16);
        });
    };
    timedFrames(shown.get(), roll.get());
    timedFrames(roll.get(), shown.get());
    const int rollLabels = int(roll->getLabels().size());
    const int shownLabels = drawnLabels(shown.get());
    const int rollDrawn = drawnLabels(roll.get());
    const float startFraction = roll->getLabelsPanel()->getScrollFractionY();
    if (rollLabels != 2552 || shownLabels < 25 || shownLabels > 35 || rollDrawn < 25 || rollDrawn > 35 ||
        startFraction <= 0.0f || !roll->getLabels()[0]->getFont()) {
        state.SkipWithError("the roll is not 2,552 labels with about 30 shown and moving, in its font");
        app.finish();
        return;
    }

    for (auto _ : state) {
        const NX2Bench::Pairs pairs = NX2Bench::timePairs(ROUNDS, 3 * ROUNDS,
                                                          [&] { return timedFrames(shown.get(), roll.get()); },
                                                          [&] { return timedFrames(roll.get(), shown.get()); });
        const int rollDrawnAtEnd = drawnLabels(roll.get());
        NX2Bench::Limits limits(state, "credits_roll");
        if (!limits.premise(roll->getLabelsPanel()->getScrollFractionY() > startFraction && rollDrawnAtEnd >= 25 &&
                                rollDrawnAtEnd <= 35,
                            "the roll did not move on with about 30 labels shown"))
            break;
        state.counters["shown_ms"] = pairs.baseMedian();
        state.counters["roll_ms"] = pairs.measuredMedian();
        pairs.ratios.report(state, "roll_to_shown");
        state.counters["shown_labels"] = shownLabels;
        state.counters["roll_labels_drawn"] = rollDrawnAtEnd;
        limits.atMost("roll_to_shown", pairs.ratios, 1.5);
    }
    app.shutdown();
    app.finish();
}

BENCHMARK(BM_CreditsRoll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

NX2_BENCHMARK_MAIN()
