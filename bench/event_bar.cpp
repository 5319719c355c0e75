// What the HUD's event bar costs per frame while its value stands still, against the same layout
// made as a plain sprite: the program starts on the built data folder, a script replaces the demo
// scene by a current level with an event, an event bar of 100 spaces (its parts from the demo's
// pictures) and a plain sprite of the same description; the plain one is then given copies of
// what the bar made for itself (its stretched background, its 200 border markers, its texts and
// clip rectangles), so both draw the same. Frames alternate between showing one and the other so
// that both see the same machine. Each frame is the whole update task (the tick walk, where the
// bar lays itself out, and the animations) and the whole render task.
// A block of frames ends when its pixels exist. Reported: the median frame time of each and the
// median ratio of a pair of blocks, bar_to_plain, after a few untimed blocks of each; the bound is 1.1.
#include "BenchApp.h"

#include "engine/app/FrameTasks.h"
#include "engine/render/Clipping.h"
#include "engine/scene/GameTree.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Label.h"
#include "game/feedback/EventBar.h"
#include "game/level/Event.h"
#include "game/level/Level.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace NX2;
using NX2Bench::BenchApp;

constexpr int BLOCK_FRAMES = 10;
constexpr int ROUNDS = 30;

template <typename T>
T* nodeOf(BenchApp& app, const char* global)
{
    return dynamic_cast<T*>(LuaObject::fromLink(app.getLuaState()->getGlobals()[global].toLuaVar().getCppPointer()));
}

template <typename T>
T* partOf(GameNode* node, const char* name)
{
    return node ? dynamic_cast<T*>(node->findChild(name, true)) : nullptr;
}

// The layout, as the demo's HUD gives it, with 100 spaces; the class is filled in.
const char* const kLayout = R"(
layout = { x = 40, y = 300,
    eventBarEmptyId = "event_bar_empty:eventbar", eventBarClosedId = "event_bar_closed:eventbar",
    eventBarBorderLeftId = "event_border_left:eventbar", eventBarBorderRightId = "event_border_right:eventbar",
    eventSpaceId = "event_space:eventbar", eventBarStretchId = "event_bar_stretch:eventbar",
    markersPos = { x = 0, y = 56 }, numBarSpaces = 100,
    labelX1 = 48, labelY1 = 30, labelX2 = 200, labelY2 = 8, valuesX1 = 64, valuesX2 = 200,
    children = {
        { class = "Sprite", name = "EVENT_ICON", image = "event_icon:eventbar", x = 0, y = 4 },
        { class = "Label", name = "EVENT_TEXT", font = "title", scale = 1.5, text = "" },
        { class = "Label", name = "EVENT_VALUE", font = "title", scale = 1.5, text = "" },
        { class = "Sprite", name = "EVENT_BAR_EMPTY", image = "event_bar_empty:eventbar", x = 0, y = 56 },
        { class = "Sprite", name = "EVENT_BAR", image = "event_bar_fill:eventbar", x = 0, y = 56 },
        { class = "Sprite", name = "checkmark", image = "checkmark:eventbar", x = 830, y = 70, visible = false },
    } }
function made(class)
    local description = {}
    for key, value in pairs(layout) do description[key] = value end
    description.class = class
    return gameTree:newChild(description)
end
)";

// Gives the plain sprite what the bar made for itself, so that both draw the same nodes.
void copyWhatTheBarMade(EventBar& bar, Sprite& plain)
{
    if (auto* stretch = dynamic_cast<Sprite*>(bar.getFirstChild())) {
        SmartPtr<Sprite> copy(new Sprite(stretch->getImage(), stretch->getX(), stretch->getY()));
        copy->setScaleX(stretch->getScale().x);
        GameTree::addChildFirst(&plain, copy.get());
    }
    for (const SmartPtr<Sprite>& marker : bar.getMarkers()) {
        SmartPtr<Sprite> copy(new Sprite(marker->getImage(), marker->getX(), marker->getY()));
        copy->setAnchorType(marker->getAnchor().type);
        copy->setVisible(marker->isVisible());
        plain.addChild(copy.get());
    }
    for (const char* name : {"EVENT_TEXT", "EVENT_VALUE"}) {
        Label* from = partOf<Label>(&bar, name);
        Label* to = partOf<Label>(&plain, name);
        if (from && to) {
            to->setText(from->getText());
            to->setAnchorType(from->getAnchor().type);
            to->setLocation(from->getX(), from->getY());
        }
    }
    for (const char* name : {"EVENT_BAR", "EVENT_BAR_EMPTY"}) {
        Sprite* from = partOf<Sprite>(&bar, name);
        Sprite* to = partOf<Sprite>(&plain, name);
        if (from && to) {
            to->setClipShape(from->getClipShape());
            to->setImage(from->getImage());
        }
    }
}

void BM_EventBarStill(benchmark::State& state)
{
    BenchApp app;
    if (!app.start(state))
        return;
    // The engine application alone does not know the game's classes.
    ObjectFactory* factory = app.getObjectFactory();
    factory->registerFactory("Level", std::make_shared<Level::LevelFactory>());
    factory->registerSharedFactory("Event", std::make_shared<Event::EventFactory>());
    factory->registerFactory("EventBar", std::make_shared<EventBar::EventBarFactory>());
    const auto run = [&app](const char* code) {
        utf8string text(code);
        return app.getLuaState()->runString(text);
    };
    run(R"(
gameTree:releaseChildren()
gameTree.onTick = nil
eventLevel = gameTree:newChild{ class = "Level" }
)");
    auto* level = nodeOf<Level>(app, "eventLevel");
    if (level)
        level->createEvent(run("return { class = 'Event' }"));
    run(kLayout);
    run(R"(
bar = made("EventBar")
plain = made("Sprite")
bar.targetValue = 100
bar.value = 37
bar.description = "EVENT_DEMO"
bar:activate(false)
)");
    auto* bar = nodeOf<EventBar>(app, "bar");
    auto* plain = nodeOf<Sprite>(app, "plain");
    if (!level || !level->getEventPtr() || !bar || !plain) {
        state.SkipWithError("the level, its event or the two bars were not made");
        app.finish();
        return;
    }
    // The blinks of the first value run out before anything is timed.
    for (int i = 0; i < 200; ++i) {
        app.getUpdateTask()->update(16);
        app.getRenderTask()->update(16);
    }
    copyWhatTheBarMade(*bar, *plain);

    int rightBorders = 0;
    for (int32_t i = 1; i < bar->getMarkers().size(); i += 2)
        rightBorders += bar->getMarkers()[i]->isVisible();
    const Sprite* fill = bar->getFillBar();
    const bool filled = fill && fill->isVisible() && fill->getClipShape() && fill->getClipShape()->rectangle &&
                        fill->getClipShape()->rectangle->width > 0.0f;
    if (rightBorders != 100 || !filled || !bar->getValueLabel() || bar->getValueLabel()->getText() != "37/100" ||
        !bar->getEmptyBar() || !bar->getEmptyBar()->getImage() || bar->getFullColor().alpha != 1.0f) {
        state.SkipWithError("the bar is not shown open with its 100 spaces, its fill and its values");
        app.finish();
        return;
    }

    // A block of frames showing one of the two.
    auto timedFrames = [&app](Sprite* shown, Sprite* hidden) {
        shown->setVisible(true);
        hidden->setVisible(false);
        return NX2Bench::timeFrames(BLOCK_FRAMES, [&app] {
            app.getUpdateTask()->update(16);
            app.getRenderTask()->update(16);
        });
    };
    for (int i = 0; i < 2; ++i) {
        timedFrames(plain, bar);
        timedFrames(bar, plain);
    }
    for (auto _ : state) {
        const NX2Bench::Pairs pairs = NX2Bench::timePairs(ROUNDS, 3 * ROUNDS, [&] { return timedFrames(plain, bar); },
                                                          [&] { return timedFrames(bar, plain); });
        state.counters["plain_ms"] = pairs.baseMedian();
        state.counters["bar_ms"] = pairs.measuredMedian();
        pairs.ratios.report(state, "bar_to_plain");
        NX2Bench::Limits(state, "event_bar").atMost("bar_to_plain", pairs.ratios, 1.1);
    }
    app.shutdown();
    app.finish();
}

BENCHMARK(BM_EventBarStill)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

NX2_BENCHMARK_MAIN()
