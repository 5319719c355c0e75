/*
 * Builds the trophy room each time it shows. For trophies 1 to TROPHIES it finds the layout
 * sprites "trophy_n", gives each a picture by award state, and queues every awarded trophy not yet
 * marked shown on one shared animation chain, so they bounce in one after another. Pointer moves,
 * presses and releases all go through pointerPass, which swaps pictures, moves the one highlight
 * sprite and refills the title, description and counter labels from text keys built from the
 * trophy number. onLeave drops the sprites and labels that onShow found, so pointerPass finds
 * nothing until the next onShow.
 */
#include "game/shell/SceneTrophy.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/PlatformUtils.h"
#include "engine/media/ParticleEffect.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/modifiers/ModifierRotation.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/script/DataManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/CorTrophyManager.h"
#include "game/shell/CorApp.h"

#include <numbers>

using namespace NX2;

namespace {

// The particle library and emitter names that present uses for each trophy's burst.
const char* const kParticles = "effects:particles";
const char* const kBurstEmitter = "shop_bought";

// One step of the bounce: the y offset from the trophy's resting y, and the scale it reaches in
// the same time.
struct BounceStep {
    float dy;
    float scaleX;
    float scaleY;
};
// Four steps of BOUNCE_STEP_MS each make a 400 ms bounce: up 10 and stretched, down 10 and
// squashed, up 5, then rest at scale 1.
constexpr BounceStep kBounce[] = {{-10.0f, 1.1f, 1.2f}, {10.0f, 0.9f, 0.85f}, {-5.0f, 1.0f, 1.1f}, {0.0f, 1.0f, 1.0f}};

// Null when there is no current player; callers then treat every trophy as not awarded.
CorTrophyManager* trophyManager()
{
    CorPlayer* player = CorApp::getCurrentPlayer();
    return player ? player->getTrophyManager().get() : nullptr;
}

ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

bool hasText(const utf8string& key)
{
    Application* app = Application::getInstance();
    DataManager* data = app ? app->getDataManager() : nullptr;
    return data && data->hasText(key);
}

// "%g" becomes the goal grouped with the CTEXT_DIGIT_GROUPING_SYMBOL text. "%s" becomes the
// progress only when progress is non-null, so a title formatted with nullptr keeps any "%s" as it
// is.
utf8string withNumbers(utf8string text, int goal, const int* progress)
{
    const utf8string grouping = getText("CTEXT_DIGIT_GROUPING_SYMBOL");
    text.replaceAll("%g", toGroupedString(goal, grouping));
    if (progress)
        text.replaceAll("%s", toGroupedString(*progress, grouping));
    return text;
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void SceneTrophy::registerClass(LuaState* state)
{
    registerLuaClass(state, "SceneTrophy", "CorScene", &CorScene::registerClass, nullptr);
}

// ---- construction ------------------------------------------------------------------------------

SceneTrophy::SceneTrophy() : m_highlight(new Sprite(nullptr, 0.0f, 0.0f))
{
    // The highlight sprite is made once here and outlives onLeave; each onShow hangs it under the
    // layout's box again.
    setLuaClass("SceneTrophy");
}

SceneTrophy::~SceneTrophy() = default;

// ---- show and leave ----------------------------------------------------------------------------

void SceneTrophy::onShow()
{
    CorScene::onShow();
    if (GameNode* gamecenter = findChild("gamecenter", true))
        gamecenter->setVisible(false);

    CorTrophyManager* manager = trophyManager();
    if (!manager)
        log("SceneTrophy: no current player; nothing is awarded\n");
    // Every presented trophy appends to this one chain, which is what makes them play in turn.
    // When no group can be made this is null, no trophy is presented, and their records stay
    // unshown for a later show.
    std::shared_ptr<Modifier> chainEnd = AnimTree::addToScene(this, utf8string());
    // Cleared so that a second show does not append to the first one's list; index i always holds
    // trophy i + 1.
    m_trophies.clear();
    for (int n = 1; n <= TROPHIES; ++n) {
        auto* sprite = findChild<SpriteExt>(utf8string("trophy_") + NX2::toString(n));
        if (!sprite) {
            // Kept as an empty place, so that every trophy keeps its index.
            log(utf8string("SceneTrophy: the layout lacks the SpriteExt \"trophy_") + NX2::toString(n) + "\"\n");
            m_trophies.emplace_back();
            continue;
        }
        setTrophyImage(n, *sprite, false);
        m_trophies.emplace_back(sprite);
        if (!manager || !manager->isAwarded(n))
            continue;
        // getTrophy counts from zero, while isAwarded and the sprite names count from one.
        const std::shared_ptr<Trophy> record = manager->getTrophy(n - 1);
        // Only records not yet shown are presented. The chain marks each one shown when it reaches
        // it, so later shows skip them.
        if (record && !record->isShown() && chainEnd)
            present(*sprite, record, chainEnd);
    }

    m_titleLabel = findChild<Label>("LABEL_TROPHY_TITLE");
    m_descriptionLabel = findChild<Label>("LABEL_TROPHY_DESCRIPTION");
    m_counterLabel = findChild<Label>("LABEL_TROPHY_COUNTER");
    if (!m_titleLabel || !m_descriptionLabel || !m_counterLabel)
        log("SceneTrophy: the layout lacks one of the labels LABEL_TROPHY_TITLE, _DESCRIPTION, _COUNTER\n");

    if (auto* shine = findChild<Sprite>("shine")) {
        // The shine becomes a child of the highlight sprite, so it moves with the highlight and
        // takes the highlight's vertical squash.
        m_highlight->addChild(shine);
        m_highlight->setScaleY(HIGHLIGHT_SCALE_Y);
        if (const std::shared_ptr<ModifierGroup> turn = AnimTree::addToScene(this, utf8string()))
            turn->add(makeModifierRotation(shine, SHINE_TURN_MS, true, 0.0f, makeCurvePair(0)));
    } else {
        log("SceneTrophy: the layout lacks the sprite \"shine\"\n");
    }
    if (GameNode* box = findChild("NODE_BOX_HIGHLIGHT", true)) {
        // Added as the box's first child, so it is drawn before the box's other children.
        GameTree::addChildFirst(box, m_highlight.get());
        m_highlight->setObsolete(false);
    } else {
        log("SceneTrophy: the layout lacks \"NODE_BOX_HIGHLIGHT\"\n");
    }
    // Until the pointer finds a trophy: else the shine turns at the box's origin.
    m_highlight->setVisible(false);

    // The same default texts that pointerPass restores when the pointer is on no trophy.
    if (m_titleLabel)
        m_titleLabel->setText(getTextOrEmpty("TEXT_TROPHIES_DEFAULT_TITLE"));
    if (m_descriptionLabel)
        m_descriptionLabel->setText(getTextOrEmpty("TEXT_TROPHIES_DEFAULT_DESCRIPTION"));
    if (m_counterLabel)
        m_counterLabel->setText(utf8string());
}

void SceneTrophy::onLeave()
{
    CorScene::onLeave();
    // Only the layout's nodes are released here. m_highlight is kept for the next show.
    m_trophies.clear();
    m_titleLabel = nullptr;
    m_descriptionLabel = nullptr;
    m_counterLabel = nullptr;
}

void SceneTrophy::setTrophyImage(int n, SpriteExt& sprite, bool pointed)
{
    CorTrophyManager* manager = trophyManager();
    // For example, trophy 7 awarded and pointed gives "trophy_7_get_over:trophy_scene", and trophy
    // 7 neither awarded nor pointed gives "trophy_7:trophy_scene". Without a resource manager the
    // sprite gets a null image.
    utf8string key = utf8string("trophy_") + NX2::toString(n);
    if (manager && manager->isAwarded(n))
        key += "_get";
    if (pointed)
        key += "_over";
    key += ":trophy_scene";
    ResourceManager* images = resources();
    sprite.setImage(images ? images->getImage(key) : nullptr);
}

// ---- presentation ------------------------------------------------------------------------------

void SceneTrophy::present(SpriteExt& sprite, const std::shared_ptr<Trophy>& record, std::shared_ptr<Modifier>& chainEnd)
{
    ResourceManager* manager = resources();
    // The burst is added to the scene now, 10 right of and 10 above the sprite's centre. Its reset
    // only runs when the chain reaches this trophy.
    SmartPtr<ParticleEffect> burst(new ParticleEffect(manager ? manager->getParticleLibrary(kParticles) : nullptr));
    addChild(burst.get());
    const Point_t<float> center = sprite.getCenter();
    burst->setLocation(center.x + 10.0f, center.y - 10.0f);
    burst->setEmitter(kBurstEmitter);

    const float y0 = sprite.getY();
    // Hidden, squashed and lowered by 20 until its turn, so the first bounce step lifts it from y0
    // + 20 to y0 - 10.
    sprite.setAlpha(0.0f);
    sprite.setScaleY(0.6f);
    sprite.setY(y0 + 20.0f);

    const CurvePair linear = makeCurvePair(0);
    // The bounce hangs off the current chain end as a side branch. Each step's scale is attached
    // with also beside its move, and the next step is added after that scale.
    std::shared_ptr<Modifier> after = chainEnd;
    for (const BounceStep& step : kBounce) {
        const std::shared_ptr<Modifier> move =
            after->add(makeModifierLocationLine(&sprite, BOUNCE_STEP_MS, linear, y0 + step.dy));
        after = move->also(makeModifierScaleForNode(&sprite, BOUNCE_STEP_MS, false, linear, step.scaleX, step.scaleY));
    }

    // The main chain waits PARTICLE_DELAY_MS, fires the burst, fades the sprite in over
    // FADE_IN_MS, marks the record shown and waits NEXT_TROPHY_WAIT_MS. chainEnd becomes that last
    // wait, so the next trophy starts 20 + 100 + 430 = 550 ms after this one. The lambda holds its
    // own shared_ptr to the record.
    chainEnd = chainEnd->add(ModifierDelay::makeShared(PARTICLE_DELAY_MS))
                   ->add(makeModifierMemberCall(burst.get(), &ParticleEffect::reset))
                   ->add(makeModifierAlphaFromTo(&sprite, FADE_IN_MS, 0.0f, 1.0f))
                   ->add(makeModifierFunction([record]() { record->setShown(true); }))
                   ->add(ModifierDelay::makeShared(NEXT_TROPHY_WAIT_MS));
}

// ---- pointer -----------------------------------------------------------------------------------

bool SceneTrophy::pointerPass(float x, float y)
{
    CorTrophyManager* manager = trophyManager();
    bool found = false;
    // Every trophy first gets its unpointed picture. Only the first visible, held trophy under the
    // pointer in index order is chosen, so overlapping sprites cannot both light up.
    for (size_t i = 0; i < m_trophies.size(); ++i) {
        if (!m_trophies[i])
            continue;
        SpriteExt& sprite = *m_trophies[i];
        const int n = int(i) + 1;
        if (!found && sprite.isVisible() && manager && manager->hasTrophy(n) && sprite.isInside(x, y)) {
            m_hoveredIndex = int32_t(i);
            found = true;
        }
        setTrophyImage(n, sprite, false);
    }
    if (found) {
        SpriteExt& pointed = *m_trophies[size_t(m_hoveredIndex)];
        setTrophyImage(m_hoveredIndex + 1, pointed, true);
        // The highlight takes the pointed sprite's x and y, with the turning shine inside it.
        m_highlight->setLocation(pointed.getX(), pointed.getY());
        m_highlight->setVisible(true);
    } else {
        m_highlight->setVisible(false);
    }
    // Pointing at no trophy the room says how to read one, as when it opened.
    if (m_descriptionLabel)
        m_descriptionLabel->setText(found ? utf8string() : getTextOrEmpty("TEXT_TROPHIES_DEFAULT_DESCRIPTION"));
    // The title is reset on every pass and then overwritten below when a trophy is pointed.
    if (m_titleLabel)
        m_titleLabel->setText(getTextOrEmpty("TEXT_TROPHIES_DEFAULT_TITLE"));

    utf8string counter;
    if (found) {
        const int n = m_hoveredIndex + 1;
        // Reset right after use, so the index only carries from the loop to this block within one
        // pass.
        m_hoveredIndex = -1;
        // For trophy 3 the keys are "TEXT_TROPHY3_TITLE", "TEXT_TROPHY3_DESCRIPTION_ACHIEVED",
        // "TEXT_TROPHY3_DESCRIPTION" and "TEXT_TROPHY3_COUNTER".
        const utf8string key = utf8string("TEXT_TROPHY") + NX2::toString(n);
        const int goal = CorTrophyManager::getGoal(n);
        const int progress = manager ? manager->checkTrophyGoal(n, false) : 0;
        if (m_titleLabel)
            m_titleLabel->setText(withNumbers(getTextOrEmpty(key + "_TITLE"), goal, nullptr));
        utf8string description;
        if (manager && manager->isAwarded(n)) {
            description = getTextOrEmpty(key + "_DESCRIPTION_ACHIEVED");
        } else {
            description = getTextOrEmpty(key + "_DESCRIPTION");
            // The counter line is only shown for trophies not yet awarded that have a _COUNTER
            // text.
            if (hasText(key + "_COUNTER"))
                counter = withNumbers(getTextOrEmpty(key + "_COUNTER"), goal, &progress);
        }
        if (m_descriptionLabel)
            m_descriptionLabel->setText(withNumbers(description, goal, &progress));
    }
    if (m_descriptionLabel) {
        float line = 0.0f;
        // The description sits at the label table's "y1" with no counter, or at "y2" above a
        // counter. If the key is missing, line stays 0 and the label moves to y 0.
        m_descriptionLabel->getLuaTable().readFloat(counter.empty() ? "y1" : "y2", line);
        m_descriptionLabel->setY(line);
    }
    if (m_counterLabel)
        m_counterLabel->setText(counter);
    return found;
}

bool SceneTrophy::onMouseMoved(MouseMessageData* mouse)
{
    // A null message is not consumed, and neither is a move over no trophy.
    return mouse && pointerPass(mouse->x, mouse->y);
}

bool SceneTrophy::onMouseLeftDown(MouseMessageData* mouse)
{
    if (mouse)
        pointerPass(mouse->x, mouse->y);
    return false;
}

bool SceneTrophy::onMouseLeftUp(MouseMessageData* mouse)
{
    if (mouse)
        pointerPass(mouse->x, mouse->y);
    return false;
}

// ---- commands and messages ---------------------------------------------------------------------

void SceneTrophy::handleCommand(const utf8string& command, BaseObject* /*sender*/)
{
    if (command == "BUTTON_BACK") {
        // A fresh calendar: the scene manager's own change only finds scenes it still lists.
        if (!goToNewScene("calendar", "defaultTransition"))
            log("SceneTrophy: the scene \"calendar\" cannot be made\n");
    } else if (command == "BUTTON_SHOW") {
        // The credits dialog gets noClickDelay only when its script table is a table; otherwise it
        // opens without it.
        const SmartPtr<Dialog> credits = createDialog("credits");
        if (!credits) {
            log("SceneTrophy: the dialog \"credits\" cannot be made\n");
            return;
        }
        // Through the script side, where the credits keep their click delay.
        LuaVar table = credits->getLuaTable();
        if (table.isTable())
            table["noClickDelay"] = CREDITS_NO_CLICK_DELAY_MS;
        openDialog(credits);
    } else if (command == "gamecenter") {
        // The button stays disabled until a MSG_GAMECENTER_RESULT message enables it again.
        if (auto* button = findChild<Button>("gamecenter"))
            button->setEnabled(false);
    }
}

void SceneTrophy::onMessage(const Message& message)
{
    CorScene::onMessage(message);
    if (message.id != MSG_GAMECENTER_RESULT)
        return;
    // The button is enabled again whatever the data holds. The failure box appears only when the
    // data is present and false.
    const auto connected = message.getBoolData();
    if (auto* button = findChild<Button>("gamecenter"))
        button->setEnabled(true);
    if (connected && !connected->value)
        showMessageBox(getTextOrEmpty("GAMECENTER_CONNECT_FAILED"), getTextOrEmpty("GAMECENTER_CONNECT_FAILED_HEADER"), 0);
}
