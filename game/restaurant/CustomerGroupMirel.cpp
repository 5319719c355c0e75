// The group's side of the child's visits: the guests turn to look at her, and while she is with
// them (or cries) every heart the group gains or loses shows with a small icon and a sound.
#include "game/restaurant/CustomerGroup.h"

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/app/Application.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/AnchorPoint.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/Mirel.h"

#include <algorithm>
#include <initializer_list>

using namespace NX2;

namespace {

using G = CustomerGroup;

// Appearances put on the looking guests outrank their own.
constexpr uint32_t LOOK_WORTH = 5000;
// Frame time handed to makeModifierFrame for both heart icons, so lost and gained icons play at
// the same pace.
constexpr int32_t ICON_FRAME_MS = 100;

bool isOneOf(const utf8string& state, std::initializer_list<const utf8string*> states)
{
    // States are compared by value through the pointers; an empty list gives false.
    return std::any_of(states.begin(), states.end(), [&state](const utf8string* s) { return *s == state; });
}

// A heart's icon at the heart's place among the hearts, its sound played.
SmartPtr<Sprite> heartIcon(GameNode* heart, const char* image, float scale, const char* sound)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    const Point_t<float> at = heart->getLocation();
    // Without an application or resource manager the sprite is made with a null image, but it is
    // still placed, scaled and returned.
    SmartPtr<Sprite> icon(new Sprite(resources ? resources->getImage(image) : nullptr, at.x, at.y));
    icon->setAnchorType(AnchorPoint::CENTER);
    icon->setScale({scale, scale});
    // The icon joins the heart's parent, after the hearts, rather than the heart itself; a heart
    // with no parent leaves the icon unattached.
    if (GameNode* hearts = heart->getParent())
        hearts->addChild(icon.get());
    SpriteExt::playSample(sound, 1.0f, 0.0f, 1.0f);
    return icon;
}

// Grows in, plays its frames once and shrinks away.
void showHeartLost(GameNode* heart)
{
    const SmartPtr<Sprite> icon = heartIcon(heart, "mirel_heart_lose:icons", 0.2f, "mirel_negative_effect_customer:sound");
    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene("");
    if (!group)
        return;
    // The group holds three chains: the icon grows to scale 1 during 600, its frames start after a
    // 300 delay, and after a 1300 delay it shrinks to scale 0 during 250 and is made obsolete.
    group->add(makeModifierScale(icon.get(), 600, CurvePair(), 1.0f));
    group->add(ModifierDelay::makeShared(300))
        ->add(makeModifierFrame(icon.get(), ICON_FRAME_MS, 1, ModifierFrame::FORWARD, false));
    group->add(ModifierDelay::makeShared(1300))
        ->add(makeModifierScale(icon.get(), 250, CurvePair(), 0.0f))
        ->add(makeModifierObsolete(icon.get()));
}

// Plays its frames once, waits and shrinks away.
void showHeartGained(GameNode* heart)
{
    const SmartPtr<Sprite> icon = heartIcon(heart, "mirel_heart_gain:icons", 1.0f, "mirel_positive_effect_customer:sound");
    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene("");
    if (!group)
        return;
    // A single chain run in order: the frames once, an 800 delay, a shrink to scale 0.2 during
    // 250, then the icon is made obsolete.
    group->add(makeModifierFrame(icon.get(), ICON_FRAME_MS, 1, ModifierFrame::FORWARD, false))
        ->add(ModifierDelay::makeShared(800))
        ->add(makeModifierScale(icon.get(), 250, CurvePair(), 0.2f))
        ->add(makeModifierObsolete(icon.get()));
}

} // namespace

void CustomerGroup::lookAtMirel(const LuaVar& settings, int32_t reaction)
{
    // Holds a reference to the group for the whole call, so a state change or appearance update
    // that drops other references cannot free it midway.
    const SmartPtr<CustomerGroup> self(this);
    mirelVisited = true;
    // Read before setState below overwrites m_state; a group that is not yet at its table leaves
    // its main customer out of the look.
    const bool seated = isOneOf(m_state, {&G::STATE_IDLING_AT_TABLE, &G::STATE_ORDERING_MENU, &G::STATE_THINKING,
                                          &G::STATE_ORDERING, &G::STATE_EATING});
    setState(STATE_LOOKING_AT_MIREL);
    m_stateTimer.setActive(true);
    // The look lasts the settings' customersLookAtMirelDuration, counted by the shared state timer
    // restarted here.
    m_stateTimer.setDuration(settings["customersLookAtMirelDuration"].toInt());
    m_stateTimer.reset();
    // The reaction's sign picks the appearance: 2 gives "positive", -1 gives "negative", and 0
    // gives an empty value.
    const utf8string reacts = reaction > 0 ? "positive" : reaction < 0 ? "negative" : "";
    const Customer* main = getMain();
    const uint32_t worth = LOOK_WORTH;
    for (const SmartPtr<Customer>& customer : liveCustomers()) {
        if (!seated && customer.get() == main)
            continue;
        // Both appearances carry LOOK_WORTH, so they win over the customers' own appearances of
        // lower worth.
        customer->setAppearance("lookmirel", "lookmirel", &worth);
        customer->setAppearance("mirelReact", reacts, &worth);
    }
    // Set last; syncMoodHearts shows heart icons while this is true.
    mirelVisiting = true;
}

void CustomerGroup::syncMoodHearts()
{
    const Mirel* child = getChild();
    // Icons show while the child visits or while she is upset; otherwise the hearts change
    // silently.
    const bool marked = mirelVisiting || (child && child->getMirelState() == Mirel::STATE_UPSET);
    // The icons stand after the hearts among the same children.
    int32_t i = 0;
    // Stops after HEART_COUNT children, so the icons standing after the hearts are never treated
    // as hearts.
    for (GameNode* heart = m_moodHearts->getFirstChild(); heart && i < HEART_COUNT; heart = heart->getSibling(), ++i) {
        GameNode* fill = heart->getFirstChild();
        // A heart without a fill child is skipped but still counts toward the index.
        if (!fill)
            continue;
        // Heart i is full when i is at most the mood: a mood of 2 fills hearts 0, 1 and 2.
        const bool full = i <= m_mood;
        // An icon plays only when the fill's visibility actually changes, so repeated calls with
        // an unchanged mood show nothing.
        if (marked && fill->isVisible() && !full)
            showHeartLost(heart);
        else if (marked && !fill->isVisible() && full)
            showHeartGained(heart);
        fill->setVisible(full);
    }
}

bool CustomerGroup::isBusyAtTable() const
{
    return isOneOf(m_state, {&G::STATE_ORDERING_MENU, &G::STATE_THINKING, &G::STATE_ORDERING, &G::STATE_EATING});
}

bool CustomerGroup::isAnyCustomerSeated() const
{
    return std::any_of(m_customers.begin(), m_customers.end(), [](const WeakRef<Customer>& member) {
        // A customer whose weak reference has expired counts as not seated.
        const Customer* customer = member.peek();
        return customer && customer->getSeatedChair();
    });
}
