// The two displays of the child's crawling mood: the bar over her head, whose fill shrinks and
// changes colour along a strip as her mood runs down, and the cloud beside her that shows each
// change with the old mood blinking over the new one.
#include "game/restaurant/Mirel.h"

#include "engine/app/Application.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/render/Clipping.h"
#include "engine/render/Color.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/AnchorPoint.h"

#include <algorithm>

using namespace NX2;

namespace {

// The same image serves the bar's frame and its fill; only the fill is tinted and clipped to show
// the mood left.
const char* const BAR_IMAGE = "mirel_bar:icons";
constexpr int32_t QUADRATIC = 2;

// Gives null when there is no application or no resource manager; otherwise whatever the manager
// returns for the key.
std::shared_ptr<Image> imageOf(const char* key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getImage(key) : nullptr;
}

// Every modifier acting on the node or on its children.
void cancelModifiersOf(GameNode* node)
{
    Application* app = Application::getInstance();
    AnimTree* tree = app ? app->getAnimTree() : nullptr;
    if (!tree || !node)
        return;
    // Only direct children are walked, so modifiers on grandchildren keep running.
    tree->cancelForClient(node);
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling())
        tree->cancelForClient(child);
}

} // namespace

void Mirel::buildMoodBar()
{
    // The frame starts hidden, and later calls leave it as drawn; only the fill changes colour and
    // width.
    SmartPtr<Sprite> frame(new Sprite(imageOf(BAR_IMAGE), 0.0f, MOOD_BAR_Y));
    frame->setAnchorType(AnchorPoint::BOTTOM);
    frame->setVisible(false);
    addChild(frame.get());
    // Only the first frame of the colour strip is kept; without the strip, updateMoodBar leaves
    // the fill's colour as set below.
    if (const std::shared_ptr<Image> strip = imageOf("mirel_bar_color:icons"))
        m_moodBarColors = strip->getFirstFrame();
    m_moodBarFill = SmartPtr<Sprite>(new Sprite(imageOf(BAR_IMAGE), 0.0f, 0.0f));
    m_moodBarFill->setAnchorType(AnchorPoint::BOTTOM);
    m_moodBarFill->setColor(Color(1.0f, 0.0f, 1.0f, 0.0f));
    // The fill is a child of the frame, which is how getMoodBarFrame finds the frame again.
    frame->addChild(m_moodBarFill.get());
}

Sprite* Mirel::getMoodBarFrame() const
{
    // Null until buildMoodBar has run; the frame is found as the fill's parent rather than stored.
    return m_moodBarFill ? dynamic_cast<Sprite*>(m_moodBarFill->getParent()) : nullptr;
}

void Mirel::updateMoodBar(float fraction)
{
    if (!m_moodBarFill)
        return;
    if (m_moodBarColors && m_moodBarColors->width > 0) {
        const int32_t width = m_moodBarColors->width;
        // The fraction picks a column along the strip, clamped to its ends: with a strip 100
        // pixels wide, 0.5 reads column 50, 1.0 would give 100 and reads 99, and a negative
        // fraction reads 0.
        const int32_t column = std::clamp(static_cast<int32_t>(static_cast<float>(width) * fraction), 0, width - 1);
        const uint32_t argb = m_moodBarColors->getPixel(column, 0);
        // The pixel is read as ARGB: its red, green and blue bytes become channels from 0 to 1,
        // while its own alpha byte is dropped for the constant 1.0.
        m_moodBarFill->setColor(Color(1.0f, static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                                      static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                                      static_cast<float>(argb & 0xFF) / 255.0f));
    }
    // The band starts at the fill's left edge and is width × fraction wide: a fill 80 wide at 0.25
    // shows from −40 to −20, a band 20 wide.
    const float width = m_moodBarFill->getBounds().width;
    // The clip shape is made once and reused, so later calls only move its rectangle.
    std::shared_ptr<Fans_t> clip = m_moodBarFill->getClipShape();
    if (!clip) {
        clip = std::make_shared<Fans_t>();
        m_moodBarFill->setClipShape(clip);
    }
    // No fill at all for a mood used up, rather than a band of negative width.
    clip->setRectangle({-width / 2.0f, -MOOD_BAR_FILL_HEIGHT, std::max(0.0f, width * fraction), MOOD_BAR_FILL_HEIGHT});
}

void Mirel::removeMoodCloud()
{
    if (!m_moodCloud)
        return;
    // Modifiers are cancelled before the node is marked obsolete, so none keep acting on it;
    // dropping the pointer makes the next showMoodCloud build a fresh cloud.
    cancelModifiersOf(m_moodCloud.get());
    m_moodCloud->setObsolete(true);
    m_moodCloud.reset();
}

void Mirel::showMoodCloud(int32_t oldMood, int32_t minShow)
{
    if (!m_moodCloud) {
        const float width = getBounds().width;
        SmartPtr<SpriteExt> cloud(new SpriteExt());
        // A new cloud is placed beside her from her width and anchor, and starts fully transparent
        // so the fade-in below can bring it up.
        cloud->setLocation(width / 2.0f - getAnchor().x + 55.0f, 35.0f - getAnchor().y);
        cloud->setDefaultSection("icons");
        cloud->setBaseAnimation("mirel_side_cloud");
        cloud->playDefaultAnimation();
        cloud->setAnchorType(AnchorPoint::BOTTOM);
        cloud->setAlpha(0.0f);
        m_moodCloud = cloud;
    } else {
        // A cloud still showing is reused: its pending fade-out and blink are cancelled, so the
        // new chain below restarts the show from the beginning.
        cancelModifiersOf(m_moodCloud.get());
        // Old moods still blinking from the last show go with their blink.
        GameNode* first = m_moodCloud->getFirstChild();
        for (GameNode* extra = first ? first->getSibling() : nullptr; extra; extra = extra->getSibling())
            extra->setObsolete(true);
    }
    SpriteExt* cloud = m_moodCloud.get();
    addChildRef(m_moodCloud);

    // The first child is the mood icon; it is made once per cloud, and afterwards only its frame
    // changes.
    auto* icon = dynamic_cast<Sprite*>(cloud->getFirstChild());
    if (!icon) {
        SmartPtr<Sprite> made(new Sprite(imageOf("mirel_mood:icons"), -cloud->getAnchor().x + 40.0f,
                                         -cloud->getAnchor().y + 30.0f));
        made->setAnchorType(AnchorPoint::CENTER);
        cloud->addChild(made.get());
        icon = made.get();
    }
    // The icon's frame is the mood index, so m_walkMood picks the picture.
    icon->setFrame(m_walkMood);

    // At a table the blink uses its own delay, interval and count settings.
    const bool atTable = m_mirelState == STATE_AT_SPOT_ADD_MOOD;
    const int32_t delay = intSetting(atTable ? "atTableDelayBeforeEmoticonBlink" : "delayBeforeEmoticonBlink");
    const int32_t interval = intSetting(atTable ? "atTableEmoticonBlinkInterval" : "emoticonBlinkInterval");
    const int32_t times = intSetting(atTable ? "atTableEmoticonBlinkTimes" : "emoticonBlinkTimes");

    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene("");
    if (!group)
        return;
    // Fade in, then wait out the delay; both the blink and the hold that follows hang off this
    // wait.
    const std::shared_ptr<Modifier> waited =
        group->add(makeModifierAlphaByDistance(cloud, CurvePair(), 1.0f))->add(ModifierDelay::makeShared(delay));
    // A blink without phases would never end: with no times there is nothing to flash.
    if (oldMood != m_walkMood && times > 0) {
        // A copy of the icon showing the old mood, hidden until the wait ends, then blinking over
        // the new one and made obsolete when the blink is done.
        SmartPtr<Sprite> old(new Sprite(*icon));
        old->setFrame(oldMood);
        old->setVisible(false);
        cloud->addChild(old.get());
        waited->add(makeModifierVisible(old.get(), true))
            ->add(addModifierBlink(old.get(), 0, 0, static_cast<uint32_t>(std::max(0, interval)),
                                   static_cast<uint32_t>(std::max(0, interval)), times, makeCurvePair(QUADRATIC), 1.0f,
                                   0.0f))
            ->add(makeModifierObsolete(old.get()));
    }
    // The hold is the longest of the setting, minShow and the blink's full length of times
    // on-and-off phases: 3 blinks at 200 ms give 1200 ms unless one of the others is longer. After
    // the hold the cloud fades out and is made obsolete.
    const int32_t shown = std::max({intSetting("minimumEmoticonShowDuration"), minShow, 2 * times * interval});
    waited->add(ModifierDelay::makeShared(shown))
        ->add(makeModifierAlphaByDistance(cloud, CurvePair(), 0.0f))
        ->add(makeModifierObsolete(cloud));
}
