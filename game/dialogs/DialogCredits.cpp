/*
 * Runs the credits roll. onShown builds one label per credits text key into a scroll panel as tall
 * as the screen, and tick scrolls the panel at a fixed rate, culls labels that are off screen and
 * calls endStep when the roll ends. Outside a finale, a click or Escape closes the dialog once the
 * click delay has run out, and endStep closes it too. In a finale, endStep fades in an end panel
 * whose parts come from the dialog's Lua table; its continue button moves on to the end scene or
 * another scene. layout and placeOnScreen fit the dialog to the screen in its parent's space, and
 * layout makes cullLabels measure the label spans again.
 */
#include "game/dialogs/DialogCredits.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/Message.h"
#include "engine/app/Log.h"
#include "engine/app/PlatformUtils.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/DataManager.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ScrollNode.h"
#include "engine/widgets/ScrollPanel.h"
#include "game/level/Level.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/EndLevelInfo.h"
#include "game/shell/CorApp.h"
#include "game/shell/SceneGame.h"
#include "game/shell/SelectionScene.h"
#include "game/tasks/TaskSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace NX2;

namespace {

const CurvePair LINEAR = makeCurvePair(0);

// The game area in game units; the window's starting size without a window.
PointF screenSize()
{
    Application* app = Application::getInstance();
    const GameWindow* window = app ? app->getGameWindow() : nullptr;
    return window ? PointF(window->getUnitWidth(), window->getUnitHeight()) : PointF(1024.0f, 768.0f);
}

// The screen's rectangle in the space of the node (the window's own without one). Dialogs hang in
// their scene, which may be scaled and moved to fit the screen.
RectangleF screenIn(const GameNode* node)
{
    const PointF screen = screenSize();
    if (!node)
        return {0.0f, 0.0f, screen.x, screen.y};
    const PointF a = node->toLocal(0.0f, 0.0f);
    const PointF b = node->toLocal(screen.x, screen.y);
    // min and fabs keep the width and height positive even when the node's transform mirrors an
    // axis.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

DataManager* dataManager()
{
    Application* app = Application::getInstance();
    return app ? app->getDataManager() : nullptr;
}

// Whole game finished, seen from outside a level: the credits then take their "allDone" keys.
bool gameFinishedOutsideALevel()
{
    const CorPlayer* player = CorApp::getCurrentPlayer();
    if (!player || Level::getLevelPtr())
        return false;
    const int episode = player->getUnlockedEpisode();
    return episode > 6 || (episode == 6 && player->getUnlockedShift() > 10);
}

void inputOff(iInputListener* listener)
{
    if (!listener)
        return;
    // The input state is reset only when self input was on; children's input is switched off in
    // every case.
    if (listener->isSelfInputActive()) {
        listener->setSelfInputActive(false);
        listener->resetInputState();
    }
    listener->setChildrenInputActive(false);
}

void goToNewScene(const char* name)
{
    Application* app = Application::getInstance();
    SceneManager* manager = app ? app->getSceneManager() : nullptr;
    const SmartPtr<Scene> scene = manager ? manager->createSceneByName(name, utf8string()) : SmartPtr<Scene>();
    if (!scene) {
        log(utf8string("Credits: the scene \"") + name + "\" cannot be made\n");
        return;
    }
    // The manager switches to the pending scene later, not during this call.
    manager->setPendingScene(scene);
}

} // namespace

// The end panel starts as an empty sprite; onShown adds it to the dialog, and buildEndPanel fills
// it.
DialogCredits::DialogCredits()
    : endPanel(new Sprite(nullptr, 0.0f, 0.0f))
{
    setLuaClass("DialogCredits");
}

DialogCredits::~DialogCredits()
{
    // Cancels the animations under the name "Credits" before the panels and labels are released.
    AnimTree::cancel("Credits");
    endPanel.reset();
    labelList.clear();
    labelsPanel.reset();
}

void DialogCredits::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogCredits", "CorDialog", &CorDialog::registerClass, &DialogCredits::exportToLua);
}

void DialogCredits::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    // Only a live credits dialog passed as self is reached; anything else does nothing.
    binder.method("makeFinaleCreditsDialog", [](DialogCredits* credits) { credits->makeFinaleCreditsDialog(); });
}

// ---- the build ---------------------------------------------------------------------------------

void DialogCredits::onShown()
{
    CorDialog::onShown();
    // Placed in the scene it now hangs in before the roll is measured against the screen.
    placeOnScreen();
    if (Label* version = findChild<Label>("version"))
        version->setText(getExecutableVersion());
    // The panel is held by a strong reference for as long as the dialog uses it.
    labelsPanel = SmartPtr<ScrollPanel>(findChild<ScrollPanel>("labels"));
    if (!labelsPanel)
        log("Credits: the layout has no scroll panel \"labels\"; no roll\n");

    const LuaVar& table = luaTable;
    // A click delay that is already set is kept; only a zero delay takes the table's value.
    if (noClickDelay == 0)
        noClickDelay = table["noClickDelay"].toInt();
    // The roll runs over the whole screen's height, across the dialog's width.
    const RectangleF screen = screenIn(this);
    const float rollWidth = getSize().x > 0.0f ? getSize().x : screen.width;
    const bool allDone = gameFinishedOutsideALevel();
    // With the game finished, every key below takes its "allDone" form, for example
    // "allDoneLabelsX".
    auto key = [allDone](const char* plain, const char* finished) { return allDone ? finished : plain; };
    const float labelsX = table[key("labelsX", "allDoneLabelsX")].toFloat();
    const LuaVar topHeaderSetup = table[key("topHeaderSetup", "allDoneTopHeaderSetup")].toLuaVar();
    const LuaVar headerSetup = table[key("headerSetup", "allDoneHeaderSetup")].toLuaVar();
    const LuaVar nameSetup = table[key("nameSetup", "allDoneNameSetup")].toLuaVar();
    const float maxWidth = rollWidth - 50.0f;

    if (Sprite* logo = findChild<Sprite>("logo"))
        logo->setX(labelsX);
    else
        log("Credits: the layout has no sprite \"logo\"\n");

    if (labelsPanel) {
        // The roll starts a full screen plus startSpacing below the top, so it begins off screen:
        // a height of 768 and a spacing of 100 give y = 868.
        float y = screen.height + float(table["startSpacing"].toInt());
        y = buildColumn(y, labelsX, maxWidth, topHeaderSetup, headerSetup, nameSetup);
        // The first thanks line comes a quarter screen after the column and the second a full
        // screen later: y 5000 with a height of 768 gives 5192 and 5960.
        const float y1 = y + std::floor(screen.height * 0.25f);
        makeLabel("TEXT_CREDITS_THANKS_1", labelsX, y1, AnchorPoint::CENTER, false, maxWidth, headerSetup);
        const float y2 = y1 + std::floor(screen.height);
        Label* last = makeLabel("TEXT_CREDITS_THANKS_2", labelsX, y2, AnchorPoint::CENTER, false, maxWidth, headerSetup);
        float height = y2;
        // The scroll area ends at the bottom of the last thanks line, scaled as shown.
        if (last)
            height += std::floor(last->getBounds().height * last->getScale().y);
        labelsPanel->getScrollArea()->setHeight(height);
        labelsPanel->enableDragScrolling(false);
    }
    table.readInt("startDelay", startDelay);
    table.readInt("endDelay", endDelay);
    GameTree::addChild(this, endPanel.get());
    // The end panel's y is the middle of the screen in the dialog's space.
    endPanel->setY(screen.y + screen.height * 0.5f);

    // Nothing can roll to an end: the finale goes on at once.
    if (!labelsPanel && isFinale)
        endStep();
}

float DialogCredits::buildColumn(float y, float labelsX, float maxWidth, const LuaVar& topHeaderSetup,
                                 const LuaVar& headerSetup, const LuaVar& nameSetup)
{
    const LuaVar& table = luaTable;
    const float preNameSpacing = float(table["preNameSpacing"].toInt());
    const float nameSpacing = float(table["nameSpacing"].toInt());
    const float postNameSpacing = float(table["postNameSpacing"].toInt());
    const float postHeadSpacing = float(table["postHeadSpacing"].toInt());
    DataManager* data = dataManager();
    // Without a data manager the column stays empty and y comes back unchanged.
    if (!data)
        return y;
    // Headers are TEXT_CREDITS0 up to NUMBERED_KEYS − 1, and names are TEXT_CREDITS<i>_<j>.
    // Missing keys are skipped, so the numbering may have gaps.
    for (int i = 0; i < NUMBERED_KEYS; ++i) {
        const utf8string header("TEXT_CREDITS" + std::to_string(i));
        if (!data->hasText(header))
            continue;
        // Header 1 takes the top header setup; every other header takes the plain one.
        Label* label = makeLabel(header, labelsX, y, AnchorPoint::TOP, true, maxWidth, i == 1 ? topHeaderSetup : headerSetup);
        if (label && label->getLineCount() > 1)
            y += float(label->getLineCount() - 1) * postHeadSpacing;
        int names = 0;
        for (int j = 0; j < NUMBERED_KEYS; ++j) {
            const utf8string name = header + "_" + utf8string(std::to_string(j));
            if (!data->hasText(name))
                continue;
            // The first name after a header gets preNameSpacing and each later one gets
            // nameSpacing. A header with three one-line names adds pre + name + name + post.
            y += names++ == 0 ? preNameSpacing : nameSpacing;
            Label* line = makeLabel(name, labelsX, y, AnchorPoint::TOP, true, maxWidth, nameSetup);
            if (line && line->getLineCount() > 1)
                y += float(line->getLineCount() - 1) * nameSpacing;
        }
        // A header with no names is followed by postHeadSpacing instead.
        y += names > 0 ? postNameSpacing : postHeadSpacing;
    }
    return y;
}

Label* DialogCredits::makeLabel(const utf8string& key, float x, float y, int anchor, bool centred, float maxWidth,
                                const LuaVar& setup)
{
    ResourceManager* res = resources();
    DataManager* data = dataManager();
    // Callers only call this with labelsPanel set: the label is added to its scroll area below.
    SmartPtr<Label> label(new Label(x, y, 0.0f, 0.0f, WRAP_AUTO, res ? res->getFont(FONT) : nullptr));
    if (data)
        label->setText(data->getText(key));
    label->setAnchorType(anchor);
    if (centred)
        label->setAlign(Label::ALIGN_CENTER);
    // Fractions of a pixel keep the roll smooth.
    label->setRoundPos(false);
    label->setMaxWidth(maxWidth);
    label->setWrapStyle(WRAP_WORD);
    // The setup table is applied last, so it can override the alignment, width and wrap set above.
    if (setup.isTable())
        label->setup(setup);
    // labelList holds each label in the order it was made, which is also top to bottom;
    // measureSpans relies on that order.
    labelList.push_back(label);
    GameTree::addChild(labelsPanel->getScrollArea(), label.get());
    return label.get();
}

// ---- layout ------------------------------------------------------------------------------------

void DialogCredits::layout()
{
    CorDialog::layout();
    // Layout may move or resize the area, so the next cullLabels measures the spans again.
    spansMeasured = false;
    placeOnScreen();
    // The panel the lines roll in spans the screen's height and the dialog's width, where the
    // lines are centred.
    if (labelsPanel) {
        const RectangleF screen = screenIn(this);
        const float width = getSize().x > 0.0f ? getSize().x : screen.width;
        // The panel is placed at the screen's top in the dialog's own space, so it covers the
        // whole screen's height even when the dialog is scaled.
        labelsPanel->setY(screen.y);
        labelsPanel->setWidth(width);
        labelsPanel->setHeight(screen.height);
        labelsPanel->getScrollArea()->setWidth(width);
    }
}

void DialogCredits::placeOnScreen()
{
    // Measured in the space the dialog hangs in: a scene fitted to the screen scales and moves
    // it. A screen wider than the dialog's picture takes its height, so that no part of the
    // picture (the title at its top) is cut off.
    if (dynamic_cast<SelectionScene*>(currentScene().get()))
        return;
    const PointF size = getSize();
    if (size.x <= 0.0f || size.y <= 0.0f)
        return;
    const RectangleF screen = screenIn(getParent());
    // A 1366×768 screen with a 1024×768 dialog gives a scale of min(1.334, 1) = 1 and x = (1366 −
    // 1024) / 2 = 171.
    setUniformScale(std::min(screen.width / size.x, screen.height / size.y));
    const PointF scale = getScale();
    setLocation(screen.x + (screen.width - size.x * scale.x) * 0.5f, screen.y + (screen.height - size.y * scale.y) * 0.5f);
}

// ---- per frame ---------------------------------------------------------------------------------

void DialogCredits::tick(int ms)
{
    CorDialog::tick(ms);
    // The click delay keeps a click meant for what opened the roll from closing it at once.
    if (noClickDelay > 0)
        noClickDelay = std::max(0, noClickDelay - ms);
    if (!labelsPanel)
        return;
    cullLabels();
    // startDelay may go below zero; from then on the roll scrolls.
    if (startDelay > 0)
        startDelay -= ms;
    if (!ended) {
        // A set end delay counts down only while the roll sits at its end, and calls endStep when
        // it runs out.
        if (endDelay > 0) {
            if (isAtEnd()) {
                endDelay -= ms;
                if (endDelay <= 0)
                    endStep();
            }
        } else if ((isFinale || noClickDelay > 0) && isAtEnd()) {
            // Nothing else could end this roll: without the step the player would stay here.
            endStep();
        }
    }
    if (startDelay <= 0 && !ended) {
        const float overflow = labelsPanel->getOverflowY();
        const float fraction = labelsPanel->getScrollFractionY();
        const ScrollNode* drag = labelsPanel->getScrollNode();
        const bool held = drag && drag->isHeld();
        // The fraction grows by ms * ROLL_PER_MS each frame until it passes 1, unless the player
        // holds the scroll node.
        if ((overflow <= 0.0f || fraction <= 1.0f) && !held)
            labelsPanel->setScrollFractionY(fraction + float(ms) * ROLL_PER_MS);
    }
}

bool DialogCredits::isAtEnd() const
{
    // A roll no taller than its panel has no overflow, so it is never at its end.
    return labelsPanel && labelsPanel->getOverflowY() > 0.0f && labelsPanel->getScrollFractionY() >= 1.0f;
}

void DialogCredits::cullLabels()
{
    Sprite* area = labelsPanel->getScrollArea();
    // Every label hangs in the scroll area: one walk up the tree serves them all.
    Matrix3x3 toScreen;
    area->getLocalToGlobalMatrix(toScreen, nullptr, true);
    // Spans are measured again after layout, or when labels have been added since the last
    // measurement.
    if (!spansMeasured || labelSpans.size() != labelList.size()) {
        spansUsable = measureSpans();
        spansMeasured = true;
        // The first search after measuring sets every label.
        shownFirst = 0;
        shownEnd = labelList.size();
    }
    // The search holds while the area's height on screen grows with its own and nothing of its
    // width leans into it; a turned or mirrored roll is culled label by label.
    if (!spansUsable || toScreen.m10 != 0.0f || !(toScreen.m11 > 0.0f)) {
        cullEveryLabel(toScreen);
        shownFirst = 0;
        shownEnd = labelList.size();
        return;
    }
    // With no width term, screen y = m11 * y + m12, solved here for the local y at each edge. m11
    // = 1, m12 = −2000 and a margin of 50 give topEdge = 1950, and with a screen height of 768,
    // bottomEdge = 2818.
    const float topEdge = (-CULL_MARGIN - toScreen.m12) / toScreen.m11;
    const float bottomEdge = (screenSize().y + CULL_MARGIN - toScreen.m12) / toScreen.m11;
    // Span tops and reaches both rise along the list, so upper_bound finds the first label whose
    // reach passes topEdge, and lower_bound finds the first one whose top is at or past
    // bottomEdge.
    const auto firstBelow = std::upper_bound(labelSpans.begin(), labelSpans.end(), topEdge,
                                             [](float edge, const Span& span) { return edge < span.reach; });
    const auto firstPast = std::lower_bound(labelSpans.begin(), labelSpans.end(), bottomEdge,
                                            [](const Span& span, float edge) { return span.top < edge; });
    const size_t first = size_t(firstBelow - labelSpans.begin());
    // The window never ends before it starts.
    const size_t end = std::max(first, size_t(firstPast - labelSpans.begin()));
    // Lines that were shown and have left, then the lines now in reach.
    for (size_t i = shownFirst; i < shownEnd; ++i) {
        if (i < first || i >= end) {
            labelList[i]->setVisible(false);
            labelList[i]->setSuspended(true);
        }
    }
    for (size_t i = first; i < end; ++i) {
        // Inside the window a label may still be off screen: an earlier, taller label's reach can
        // keep a short one in range.
        const bool onScreen = labelSpans[i].bottom > topEdge && labelSpans[i].top < bottomEdge;
        labelList[i]->setVisible(onScreen);
        // A plain label's tick does nothing: the frame's walk need not visit the lines off screen.
        labelList[i]->setSuspended(!onScreen);
    }
    shownFirst = first;
    shownEnd = end;
}

void DialogCredits::cullEveryLabel(const Matrix3x3& toScreen)
{
    Sprite* area = labelsPanel->getScrollArea();
    const float bottomEdge = screenSize().y + CULL_MARGIN;
    for (const SmartPtr<Label>& label : labelList) {
        float top = 0.0f;
        float bottom = 0.0f;
        // Labels outside the area are judged by their screen y alone.
        if (label->getParent() == area) {
            const Box_t<float> box = label->getBoundsIn(toScreen);
            // An empty box, such as a label with no text, falls back to its position as a single
            // point.
            if (box.isEmpty()) {
                float x = 0.0f;
                toScreen.transformPoint(label->getX(), label->getY(), x, top);
                bottom = top;
            } else {
                top = box.top;
                bottom = box.bottom;
            }
        } else {
            top = bottom = label->getScreenY();
        }
        const bool onScreen = bottom > -CULL_MARGIN && top < bottomEdge;
        label->setVisible(onScreen);
        label->setSuspended(!onScreen);
    }
}

bool DialogCredits::measureSpans()
{
    labelSpans.clear();
    labelSpans.reserve(labelList.size());
    Sprite* area = labelsPanel->getScrollArea();
    float reach = -std::numeric_limits<float>::infinity();
    for (const SmartPtr<Label>& label : labelList) {
        // Any label outside the area makes the spans unusable, and cullLabels then checks every
        // label.
        if (label->getParent() != area)
            return false;
        const Box_t<float> box = label->getBoundsIn(Matrix3x3::IDENTITY);
        Span span{label->getY(), label->getY(), 0.0f};
        if (!box.isEmpty()) {
            span.top = box.top;
            span.bottom = box.bottom;
        }
        // A label above the one before it breaks the sorted order the search needs, so the spans
        // are refused.
        if (!labelSpans.empty() && span.top < labelSpans.back().top)
            return false;
        reach = std::max(reach, span.bottom);
        // reach is the running maximum of bottoms: bottoms 100, 300 and 250 give reaches 100, 300
        // and 300.
        span.reach = reach;
        labelSpans.push_back(span);
    }
    return true;
}

bool DialogCredits::onMouseLeftUp(MouseMessageData* /*mouse*/)
{
    if (!isFinale && noClickDelay <= 0)
        close();
    // The click is consumed even while it cannot close the roll.
    return true;
}

bool DialogCredits::onKeyDown(KeyboardMessageData* key)
{
    // Only Escape is handled; every other key is passed on.
    if (!key || key->key != KEY_ESCAPE)
        return false;
    if (!isFinale && noClickDelay <= 0)
        close();
    return true;
}

// ---- the end -----------------------------------------------------------------------------------

void DialogCredits::endStep()
{
    if (ended)
        return;
    // Runs only once. endDelay is cut to at most 0 so that tick's countdown does not start again.
    ended = true;
    endDelay = std::min(endDelay, 0);
    if (labelsPanel) {
        // Input is switched off so the roll can no longer be dragged or clicked.
        inputOff(labelsPanel.get());
        inputOff(labelsPanel->getScrollNode());
    }
    if (!isFinale) {
        close();
        return;
    }
    buildEndPanel();
    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene("Credits End");
    // Without an animation group the panel shows at once, and the roll is dropped without a fade.
    if (!group) {
        endPanel->setAlpha(1.0f);
        if (labelsPanel)
            labelsPanel->setObsolete(true);
        return;
    }
    // The end panel fades in while the roll fades out over END_FADE_MS. The roll is then marked
    // obsolete through a weak reference, which does nothing if the roll is already gone.
    const std::shared_ptr<Modifier> shown = group->add(makeModifierAlpha(endPanel.get(), END_FADE_MS, LINEAR, 1.0f));
    if (labelsPanel) {
        shown->also(makeModifierAlpha(labelsPanel.get(), END_FADE_MS, LINEAR, 0.0f));
        const WeakRef<GameNode> column = labelsPanel->getWeakRef();
        shown->add(makeModifierFunction([column]() {
            if (const SmartPtr<GameNode> alive = column.lock())
                alive->setObsolete(true);
        }));
    }
}

void DialogCredits::buildEndPanel()
{
    Application* app = Application::getInstance();
    ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    LuaState* lua = luaTable.getState();
    const WeakRef<GameNode> self = getWeakRef();
    // Each button's handler holds the dialog only weakly and calls the given member only while the
    // dialog is alive.
    auto handler = [self](void (DialogCredits::*member)()) {
        return [self, member]() {
            const SmartPtr<GameNode> alive = self.lock();
            if (auto* credits = dynamic_cast<DialogCredits*>(alive.get()))
                (credits->*member)();
        };
    };
    struct Part {
        const char* key;
        bool button;
        void (DialogCredits::*onClick)();
    };
    // Parts are added to the panel in this order. The like and share buttons join only when that
    // check passes.
    std::vector<Part> parts{{"kader", false, nullptr}};
    if (isFacebookEnabled()) {
        parts.push_back({"button_like", true, &DialogCredits::onLike});
        parts.push_back({"button_share", true, &DialogCredits::onShare});
    }
    parts.push_back({"button_continue", true, &DialogCredits::onContinue});
    parts.push_back({"facebook_post", false, nullptr});
    for (const Part& part : parts) {
        const LuaVar description = luaTable[part.key].toLuaVar();
        SmartPtr<GameNode> made =
            factory && description.isTable() ? factory->create(description) : SmartPtr<GameNode>();
        // Button parts must make a Button and the others a Sprite; a part that makes the wrong
        // type is logged and left out.
        const bool fits = part.button ? dynamic_cast<Button*>(made.get()) != nullptr
                                      : dynamic_cast<Sprite*>(made.get()) != nullptr;
        if (!fits) {
            log(utf8string("Credits: \"") + part.key + "\" makes no " + (part.button ? "button" : "sprite") +
                "; the end panel goes without it\n");
            continue;
        }
        GameTree::addChild(endPanel.get(), made.get());
        // Only button parts carry onClick, and their type was checked above. Without a Lua state
        // the buttons get no handler.
        if (part.onClick && lua)
            static_cast<Button*>(made.get())->getCallback() = makeLuaFunction(lua, handler(part.onClick));
    }
    // The panel stays invisible until endStep fades it in.
    endPanel->setAlpha(0.0f);
}

void DialogCredits::openLink(const char* urlKey, const char* action, const char* id)
{
    // The continue button gets back its default image before the link opens.
    if (auto* button = findChild<Sprite>("button_continue")) {
        ResourceManager* res = resources();
        button->setImage(res ? res->getImage("button_continue:default") : nullptr);
    }
    if (auto* app = dynamic_cast<CorApp*>(Application::getInstance()))
        app->openWebLink(urlKey, action, id);
}

void DialogCredits::onLike()
{
    openLink("facebookLikeURL", "like", "corvellan");
}

void DialogCredits::onShare()
{
    openLink("gameFinishedURL", "fbpost", "gamefinished");
}

void DialogCredits::onContinue()
{
    // Loading the end scene removes this dialog (and the button being clicked) from the scene.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    CorPlayer* player = CorApp::getCurrentPlayer();
    const std::shared_ptr<EndLevelInfo> result = player ? player->getEndLevelInfo() : nullptr;
    // An episode 5 result in a game scene loads the end-scene script as the next level, and in any
    // other scene goes to the calendar. Any other result, or none, goes to the selection scene.
    if (result && result->episode == 5) {
        const SmartPtr<Scene> scene = currentScene();
        if (auto* game = dynamic_cast<SceneGame*>(scene.get())) {
            Level* level = Level::getLevelPtr();
            // Holds the level while its task system is told the animations are done and the next
            // level loads.
            const SmartPtr<GameNode> heldLevel(level);
            if (TaskSystem* tasks = level ? level->getTaskSystem() : nullptr)
                tasks->notifyAnimationsFinished();
            player->setLevelScriptPath("script/levels/endscene_1.lua");
            game->finaleRunning = true;
            game->loadLevel();
        } else {
            goToNewScene("calendar");
        }
    } else {
        goToNewScene("selection");
    }
    // Closes after the next scene has been requested; keep holds the dialog until this call
    // returns.
    close();
}
