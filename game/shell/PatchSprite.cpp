/*
 * One calendar area: setup reads the level range and the two image names, collectExtraObjects
 * gathers the scene's numbered sprites for the area's two levels into two groups, and setUnlocked
 * swaps the picture and shows or hides those groups. The animations are modifier groups added to
 * the current scene, so they run on its clock after the calls return. Groups are empty until
 * collectExtraObjects has run, so setUnlocked and popUpExtraObjects act only on what it found.
 */
#include "game/shell/PatchSprite.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/media/Sound.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/AnchorPoint.h"

#include <algorithm>

using namespace NX2;

namespace {

const char* const kUnlockSound = "calendar_unlock_new_area:sound";
// Numbers past this end a group even without a gap.
constexpr int kMaxExtraObjects = 1000;

// Gives null when there is no application, no resource manager or an empty key.
std::shared_ptr<Image> imageNamed(const utf8string& key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources && !key.empty() ? resources->getImage(key) : nullptr;
}

// Hidden means invisible and at scale 0; shown means visible at scale 1.
void show(Sprite& sprite, bool shown)
{
    sprite.setUniformScale(shown ? 1.0f : 0.0f);
    sprite.setVisible(shown);
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void PatchSprite::registerClass(LuaState* state)
{
    registerLuaClass(state, "PatchSprite", "Sprite", &Sprite::registerClass, nullptr);
}

// ---- construction ------------------------------------------------------------------------------

PatchSprite::PatchSprite()
{
    setLuaClass("PatchSprite");
}

PatchSprite::~PatchSprite() = default;

// ---- setup -------------------------------------------------------------------------------------

void PatchSprite::setup(const LuaVar& description)
{
    Sprite::setup(description);
    // levelStartId numbers the first group's names; the second group uses the next level's number.
    description.readInt("levelStartId", m_levelStartId);
    description.readInt("numLevels", m_numLevels);
    description.readString("imageName", m_imageName);
    description.readString("imageGrayName", m_imageGrayName);
}

// ---- the area's state --------------------------------------------------------------------------

const std::vector<SmartPtr<Sprite>>& PatchSprite::getExtraObjects(int group) const
{
    // Out-of-range groups are clamped: −1 reads group 0, 5 reads group 1.
    return m_extraObjects[size_t(std::clamp(group, 0, GROUPS - 1))];
}

void PatchSprite::collectExtraObjects()
{
    // Without a current scene both groups stay as they were.
    const SmartPtr<Scene> scene = AnimTree::getCurrentScene();
    if (!scene)
        return;
    for (int g = 0; g < GROUPS; ++g) {
        // Example: levelStartId 7 looks for "extraObject7_1", "extraObject7_2", … in group 0 and
        // "extraObject8_…" in group 1; with _1, _2 and _4 present only two are taken, since the
        // first gap ends the group.
        const std::string prefix = "extraObject" + std::to_string(m_levelStartId + g) + "_";
        for (int j = 1; j <= kMaxExtraObjects; ++j) {
            // A child of that name that is not a Sprite also ends the group.
            auto* object = dynamic_cast<Sprite*>(scene->findChild(utf8string(prefix + std::to_string(j)), true));
            if (!object)
                break;
            // Grows out of its base.
            object->setPivotType(AnchorPoint::BOTTOM);
            m_extraObjects[size_t(g)].emplace_back(object);
            show(*object, false);
        }
    }
}

void PatchSprite::setUnlocked(bool unlocked, int groupCount)
{
    setImage(imageNamed(unlocked ? m_imageName : m_imageGrayName));
    // Negative counts touch no group; groups past the count keep their state.
    const int groups = std::clamp(groupCount, 0, GROUPS);
    for (int g = 0; g < groups; ++g)
        for (const SmartPtr<Sprite>& object : m_extraObjects[size_t(g)])
            show(*object, unlocked);
}

// ---- animations --------------------------------------------------------------------------------

void PatchSprite::playUnlockAnimation()
{
    // The copy takes the patch's draw state and is drawn over it, in the patch's own space.
    SmartPtr<Sprite> gray(new Sprite(*this));
    gray->setImage(imageNamed(m_imageGrayName));
    // The copy is a child now, so it sits at the patch's origin.
    gray->setX(0.0f);
    gray->setY(0.0f);
    addChild(gray.get());

    // The lambda holds this reference so the patch lives until the sound call has run.
    const SmartPtr<PatchSprite> self(this);
    // Sound and fade are separate groups so they run side by side; either is skipped when it
    // cannot be made.
    if (const std::shared_ptr<ModifierGroup> sound = AnimTree::addToCurrentScene(utf8string())) {
        sound->add(ModifierDelay::makeShared(UNLOCK_SOUND_DELAY_MS))
            ->add(makeModifierFunction([self]() { self->playUnlockSound(); }));
    }
    if (const std::shared_ptr<ModifierGroup> fade = AnimTree::addToCurrentScene(utf8string())) {
        fade->add(addModifierBlink(gray.get(), BLINK_MS, BLINK_MS, 0, 0, BLINK_LOOPS, makeCurvePair(1), 1.0f, 0.0f))
            ->add(makeModifierAlpha(gray.get(), FADE_MS, makeCurvePair(0), 0.0f))
            ->add(makeModifierObsolete(gray.get()));
    }
}

void PatchSprite::popUpExtraObjects(int group, int delayMs)
{
    // An out-of-range group is ignored.
    if (group < 0 || group >= GROUPS)
        return;
    for (const SmartPtr<Sprite>& object : m_extraObjects[size_t(group)]) {
        show(*object, true);
        // Made visible at scale 0, so it is hidden until the scale modifier grows it to 1 over
        // POP_SCALE_MS.
        object->setUniformScale(0.0f);
        const std::shared_ptr<ModifierGroup> pop = AnimTree::addToCurrentScene(utf8string());
        if (!pop)
            continue;
        const std::shared_ptr<Modifier> skew =
            pop->add(ModifierDelay::makeShared(delayMs))->add(makeModifierSkewX(object.get(), makeCurvePair(6), 1.0f, 0.0f));
        // The scale runs alongside the skew, both after delayMs.
        skew->also(makeModifierScale(object.get(), POP_SCALE_MS, makeCurvePair(2), 1.0f));
    }
}

void PatchSprite::playUnlockSound()
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // A missing sound plays nothing.
    if (const std::shared_ptr<Sound> sound = resources ? resources->getSound(kUnlockSound) : nullptr)
        sound->play(false, 1.0f, 0.0f, 1.0f);
}
