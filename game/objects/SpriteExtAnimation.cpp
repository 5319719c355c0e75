/*
 * Turns appearance traits into resource names and plays them as frame animations. Each trait and
 * the requested name become worth-ranked candidates. chooseAnimationName searches "_"-joined
 * combinations that begin with the highest-worth part and picks the existing resource with the
 * largest worth total that holds every mandatory bit, keeping each result in m_resolutions.
 * startAnimation resolves a name, strips overlay-only parts, and then sets the image, the frame,
 * the position, the floor order, the shadow and the overhead. tick's stepAnimation then advances
 * frames, counts cycles and holds, and finishCycleAnimation applies whenFinished.
 */
#include "game/objects/SpriteExt.h"

#include "engine/app/Application.h"
#include "engine/app/Numeric.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "game/level/Level.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

using namespace NX2;

// ---- appearances -------------------------------------------------------------------------------------

void SpriteExt::setBaseAnimation(const utf8string& name)
{
    // A new "base" entry gets worth 0 here, while a worth stored before stays; a changed name
    // replays the animation.
    setAppearance("base", name, nullptr);
}

utf8string SpriteExt::getBaseAnimation()
{
    // A missing "base" is added empty by getAppearance, so asking can grow m_appearances by one
    // empty trait; removeEmptyCandidates drops it before any lookup.
    return getAppearance("base");
}

utf8string SpriteExt::getAppearance(const utf8string& id)
{
    for (const AppearanceEntry& entry : m_appearances) {
        if (entry.id == id)
            return entry.value;
    }
    // Later calls find this empty entry instead of appending another, so each id is stored once.
    m_appearances.push_back(AppearanceEntry{id, utf8string(), 0});
    return utf8string();
}

bool SpriteExt::storeAppearance(const utf8string& id, const utf8string& value, uint32_t worth)
{
    for (AppearanceEntry& entry : m_appearances) {
        if (entry.id != id)
            continue;
        // Same value with worth 0 or the stored worth is no change and causes no replay. Example:
        // ("gender", "f", 0) over ("gender", "f", 0x2000) returns false and keeps 0x2000.
        if (entry.value == value && (worth == 0 || worth == entry.worth))
            return false;
        entry.value = value;
        if (worth != 0)
            entry.worth = worth;
        return true;
    }
    // Appended at the end; this order survives into the candidates, where the stable sort keeps it
    // among equal worths.
    m_appearances.push_back(AppearanceEntry{id, value, worth});
    return true;
}

void SpriteExt::setAppearance(const utf8string& id, const utf8string& value, const uint32_t* worth)
{
    if (storeAppearance(id, value, worth ? *worth : 0))
        replayAfterAppearanceChange();
}

void SpriteExt::removeAppearance(const utf8string& id)
{
    // The first entry with the id is erased, then the animation is played again for the remaining
    // traits.
    for (AppearanceEntry* it = m_appearances.begin(); it != m_appearances.end(); ++it) {
        if (it->id == id) {
            m_appearances.erase(it);
            replayAfterAppearanceChange();
            return;
        }
    }
}

void SpriteExt::removeAllAppearances()
{
    // Copying into a new vector keeps the four kept traits in their old order.
    NXVector<AppearanceEntry> kept;
    for (const AppearanceEntry& entry : m_appearances) {
        if (entry.id == "mood" || entry.id == "gender" || entry.id == "special" || entry.id == "base")
            kept.push_back(entry);
    }
    m_appearances = kept;
}

void SpriteExt::replayAfterAppearanceChange()
{
    // Without a base, startAnimation just clears the image, so replaying is harmless; otherwise
    // the current name is kept if the new traits still resolve it. When neither the current nor
    // the default name resolves, nothing plays and the old image stays.
    if (getBaseAnimation().empty() || canPlayAnimation(m_currentAnimationEntry.animationName)) {
        playAnimationEntry(m_currentAnimationEntry);
        return;
    }
    if (canPlayAnimation(m_defaultAnimationEntry.animationName))
        playAnimationEntry(m_defaultAnimationEntry);
}

// ---- choosing an animation's resource ------------------------------------------------------------------

void SpriteExt::getAnimationCandidates(const utf8string& name, CandidateList& candidates)
{
    // Every trait becomes a candidate with its own worth, empty values included.
    for (const AppearanceEntry& entry : m_appearances)
        candidates.items.push_back(AnimationCandidate{entry.value, entry.worth});
    // The base animation's own name resolves through the appearances alone.
    if (!name.empty() && name != getBaseAnimation())
        candidates.items.push_back(AnimationCandidate{name, ANIMATION_NAME_WORTH});
}

void SpriteExt::removeEmptyCandidates(CandidateList& candidates)
{
    // An empty part would make names such as "idle__f" that no lookup wants.
    std::erase_if(candidates.items, [](const AnimationCandidate& c) { return c.name.empty(); });
}

void SpriteExt::autoFlipCandidates(CandidateList& candidates)
{
    // Evaluated once per list: startAnimation passes the same list through repeated resolutions,
    // so the first pass decides the flip and the renamed part stays "right".
    if (candidates.flipState != CandidateList::NOT_EVALUATED)
        return;
    candidates.flipState = CandidateList::NOT_FLIPPED;
    // Only the first "left" is renamed, so a right-facing resource is looked up and shown
    // mirrored. Example: {idle, left} becomes {idle, right} with FLIPPED.
    for (AnimationCandidate& candidate : candidates.items) {
        if (candidate.name == "left") {
            candidate.name = "right";
            candidates.flipState = CandidateList::FLIPPED;
            return;
        }
    }
}

utf8string SpriteExt::withSection(const utf8string& name, const utf8string& section)
{
    // Example: "idle_f" in section "town" gives "idle_f:town".
    return section.empty() ? name : utf8string(name.str() + ":" + section.str());
}

bool SpriteExt::resourceExists(const utf8string& name, const utf8string& section) const
{
    // In a level, the level answers for its own resources.
    if (Level* level = Level::getLevelPtr())
        return level->hasResource(name, section);
    Application* app = Application::getInstance();
    const ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // Outside a level a sprite without a section finds its combinations by bare name.
    return resources && resources->hasResource(withSection(name, section));
}

namespace {

// Whether a resource name that the lookups of resourceExists would see begins with the prefix.
bool resourcePrefixExists(const std::string& prefix, const utf8string& section)
{
    if (Level* level = Level::getLevelPtr())
        return level->hasResourcePrefix(prefix, section);
    Application* app = Application::getInstance();
    const ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    if (!resources)
        return false;
    // A linear scan of one section's resource ids for the prefix.
    const auto sectionHolds = [&prefix](const ResourceSection* held) {
        if (!held)
            return false;
        for (const std::shared_ptr<ResourceObject>& resource : held->getResources()) {
            if (resource->getId().str().compare(0, prefix.size(), prefix) == 0)
                return true;
        }
        return false;
    };
    // A named section is searched alone; without one, every section counts.
    if (!section.empty())
        return sectionHolds(resources->getSection(section).get());
    for (const auto& entry : resources->getSections()) {
        if (sectionHolds(entry.second.get()))
            return true;
    }
    return false;
}

// Tries every ordered selection of the candidates behind the first, each deeper selection before
// the shorter one it extends. A selection that no resource name begins with (followed by "_") is not
// extended: nothing deeper could exist.
class NameSearch {
public:
    // Keeps references to the items, section and check, so it must not outlive the caller's
    // objects; chooseAnimationName keeps it local.
    NameSearch(const std::vector<AnimationCandidate>& items, uint32_t required, const utf8string& section,
               const std::function<bool(const utf8string&)>& exists)
        : m_items(items), m_used(items.size(), false), m_required(required), m_section(section), m_exists(exists)
    {
    }

    void run()
    {
        // Needs at least one item, which chooseAnimationName ensures. The first, highest-worth
        // part heads every name, and the bare head is the result when no longer name exists, even
        // when no resource is named that.
        const AnimationCandidate& first = m_items.front();
        m_text = first.name.str();
        m_best = m_text;
        // Totals sum worths without the mandatory bit; the mask keeps every bit for the mandatory
        // check.
        m_bestTotal = first.worth & ~SpriteExt::MANDATORY;
        m_used[0] = true;
        search(1, first.worth, m_bestTotal);
    }

    const std::string& best() const { return m_best; }
    uint32_t bestTotal() const { return m_bestTotal; }

private:
    void search(size_t depth, uint32_t mask, uint32_t total)
    {
        // Starts at 1 because index 0 is the fixed head.
        for (size_t i = 1; i < m_items.size(); ++i) {
            if (m_used[i])
                continue;
            const AnimationCandidate& candidate = m_items[i];
            // The length is kept so the text can be cut back after each try.
            const size_t length = m_text.size();
            m_text += '_';
            m_text += candidate.name.str();
            const uint32_t candidateMask = mask | candidate.worth;
            const uint32_t candidateTotal = total + (candidate.worth & ~SpriteExt::MANDATORY);
            // Probing with a trailing "_" keeps "idle_f" from matching "idle_fancy". Example: when
            // no resource begins with "idle_f_", no three-part name starting "idle_f" is tried.
            if (depth + 1 < m_items.size()) {
                m_text += '_';
                const bool extendable = resourcePrefixExists(m_text, m_section);
                m_text.pop_back();
                if (extendable) {
                    m_used[i] = true;
                    search(depth + 1, candidateMask, candidateTotal);
                    m_used[i] = false;
                }
            }
            // Depth counts the parts added after the head. A larger total wins; an equal total
            // wins only with more parts; otherwise the first one found stays.
            const bool better = candidateTotal > m_bestTotal || (candidateTotal == m_bestTotal && depth > m_bestDepth);
            // Example: idle 0x40001000, walk 0x40000200, f 0x2000 give required 0x40001200.
            // "idle_f" totals 0x3000 but lacks bit 0x200 and is skipped; "idle_walk_f" (0x3200)
            // beats "idle_walk" (0x1200) when it exists.
            if (better && (candidateMask & m_required) == m_required && m_exists(utf8string(m_text))) {
                m_best = m_text;
                m_bestTotal = candidateTotal;
                m_bestDepth = depth;
            }
            m_text.resize(length);
        }
    }

    const std::vector<AnimationCandidate>& m_items;
    std::vector<bool> m_used;
    uint32_t m_required;
    const utf8string& m_section;
    const std::function<bool(const utf8string&)>& m_exists;
    std::string m_text;
    std::string m_best;
    uint32_t m_bestTotal = 0;
    size_t m_bestDepth = 0;
};

} // namespace

utf8string SpriteExt::chooseAnimationName(CandidateList candidates, const utf8string& section, bool& exact)
{
    std::vector<AnimationCandidate>& items = candidates.items;
    exact = false;
    if (items.empty())
        return utf8string();
    // Highest worth first, so the head is usually the "base" trait; ties keep their appearance
    // order, with the requested name last.
    std::stable_sort(items.begin(), items.end(),
                     [](const AnimationCandidate& a, const AnimationCandidate& b) { return a.worth > b.worth; });
    // Every bit of a mandatory worth is required, weight bits included, not only the flag.
    uint32_t required = 0;
    for (const AnimationCandidate& candidate : items) {
        if (candidate.worth & MANDATORY)
            required |= candidate.worth;
    }
    // Keyed by the names alone: worths and flip states are not compared.
    for (const AnimationResolution& resolution : m_resolutions) {
        if (resolution.names.size() != items.size())
            continue;
        if (std::equal(items.begin(), items.end(), resolution.names.begin(),
                       [](const AnimationCandidate& c, const utf8string& name) { return c.name == name; })) {
            exact = resolution.exact;
            return resolution.chosenName;
        }
    }
    // Existence is checked as resourceExists sees it, in the request's section.
    const std::function<bool(const utf8string&)> exists = [this, &section](const utf8string& name) {
        return resourceExists(name, section);
    };
    NameSearch search(items, required, section, exists);
    search.run();
    // Checked on the best total's bits with the mandatory flag put back. Example above:
    // "idle_walk_f" gives 0x40003200, which holds 0x40001200, so it is exact; the bare "idle"
    // gives 0x40001000 and is not.
    exact = ((search.bestTotal() | MANDATORY) & required) == required;
    AnimationResolution resolution;
    resolution.names.reserve(items.size());
    for (const AnimationCandidate& candidate : items)
        resolution.names.push_back(candidate.name);
    resolution.chosenName = utf8string(search.best());
    resolution.exact = exact;
    // Failures are kept too, so the same names answer again without a search.
    m_resolutions.push_back(resolution);
    return resolution.chosenName;
}

bool SpriteExt::resolveAnimation(CandidateList& candidates, utf8string& name, bool resourceSuffices, bool applyFlip)
{
    // Without a base nothing resolves, and callers leave the image alone or clear it.
    if (getBaseAnimation().empty())
        return false;
    if (m_allowAutoHorizontalFlip) {
        autoFlipCandidates(candidates);
        // Only startAnimation applies the flip; canPlayAnimation asks with applyFlip false and
        // leaves the mirroring as it is.
        if (applyFlip)
            setFlipHorizontal(candidates.flipState == CandidateList::FLIPPED);
    }
    const utf8string section = calcSection();
    bool exact = false;
    utf8string chosen;
    // A lone candidate is taken as it is and counted exact, but must still exist.
    if (candidates.items.size() == 1) {
        chosen = candidates.items.front().name;
        exact = true;
    } else if (!candidates.items.empty()) {
        chosen = chooseAnimationName(candidates, section, exact);
    }
    // startAnimation accepts an inexact name whose resource exists; canPlayAnimation accepts exact
    // names only.
    if (chosen.empty() || (!exact && !resourceSuffices) || !resourceExists(chosen, section))
        return false;
    name = chosen;
    return true;
}

bool SpriteExt::canPlayAnimation(const utf8string& name)
{
    CandidateList candidates;
    getAnimationCandidates(name, candidates);
    removeEmptyCandidates(candidates);
    utf8string resolved;
    // A throwaway list without flip: asking changes neither the image nor the mirroring.
    return resolveAnimation(candidates, resolved, false, false);
}

int32_t SpriteExt::getAnimationFrameTime(const utf8string&)
{
    // The base answer ignores the name; subclasses may give names their own times.
    return m_defaultAnimationEntry.frameTime;
}

// ---- playing ----------------------------------------------------------------------------------------------

void SpriteExt::playAnimation(const utf8string& name, int32_t cycles, int32_t frameTime, int32_t whenFinished,
                              bool reversed)
{
    playAnimationEntry(Animation(name, cycles, frameTime, whenFinished, reversed));
}

void SpriteExt::playAnimationEntry(const Animation& entry)
{
    // startAnimation only appends overlays, so the previous animation's are cleared first.
    m_layerImages.clear();
    CandidateList candidates;
    getAnimationCandidates(entry.animationName, candidates);
    removeEmptyCandidates(candidates);
    startAnimation(entry, candidates);
}

void SpriteExt::replayCurrentAnimation()
{
    playAnimationEntry(m_currentAnimationEntry);
}

// Example: "idle_f_hat" gives "hat", whose candidate is erased so the next pass can resolve
// "idle_f"; a name without "_" is compared whole.
bool SpriteExt::takeLayerCandidate(CandidateList& candidates, const utf8string& name)
{
    const std::string& bytes = name.str();
    const size_t underscore = bytes.rfind('_');
    const std::string last = underscore == std::string::npos ? bytes : bytes.substr(underscore + 1);
    for (auto it = candidates.items.begin(); it != candidates.items.end(); ++it) {
        if (it->name.str() == last) {
            candidates.items.erase(it);
            return true;
        }
    }
    return false;
}

// The entry may be the sprite's own current entry: it is read only where the copy into the current
// entry leaves it unchanged.
void SpriteExt::startAnimation(const Animation& entry, CandidateList candidates)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // Repeats only after an overlay part was taken away, one candidate fewer each pass, so it
    // ends.
    for (;;) {
        // Read before anything changes so the resort moves the sprite by the real floor change.
        const float floorBefore = getWorldFloor();
        if (getBaseAnimation().empty()) {
            setImage(std::shared_ptr<Image>());
            return;
        }
        utf8string name;
        // The entry becomes current even though the image stays, so a later change of traits
        // replays it.
        if (!resolveAnimation(candidates, name, true, true)) {
            m_currentAnimationEntry = entry;
            return;
        }
        const utf8string section = calcSection();
        // A combination that exists only as an overlay: the shorter combination is shown with the
        // overlay drawn over it, so the start begins again without the overlay's part.
        if (Level* level = Level::getLevelPtr()) {
            const utf8string overlay = level->getLayerResource(name);
            // If no candidate matches the overlay's part, the combination itself is shown.
            if (!overlay.empty() && takeLayerCandidate(candidates, name)) {
                if (std::shared_ptr<Image> image = resources ? resources->getImage(withSection(overlay, section)) : nullptr)
                    m_layerImages.push_back(std::move(image));
                // A missing overlay image is skipped, but its part still goes.
                continue;
            }
        }
        // -1 asks getAnimationFrameTime; a result of zero or less falls back to the default. When
        // that is also zero or less and the entry cycles, the start is dropped, leaving the image
        // and the current entry as they were.
        int32_t frameTime = entry.frameTime;
        if (frameTime == -1)
            frameTime = getAnimationFrameTime(entry.animationName);
        if (frameTime <= 0) {
            frameTime = m_defaultAnimationEntry.frameTime;
            if (frameTime <= 0 && entry.cycles != 0)
                return;
        }
        // Read before setImage, which may change the frame count.
        const int32_t previousFrame = getFrame();
        m_currentAnimationEntry = entry;
        m_currentAnimationEntry.frameTime = frameTime;
        m_animationFull = name;
        setImage(resources ? resources->getImage(withSection(name, section)) : std::shared_ptr<Image>());
        m_frameElapsed = 0;
        int32_t startFrame = 0;
        // Example: frame 7 kept across a switch to a 5-frame image becomes 4; a reversed start
        // begins at the last frame.
        if (m_retainFrame)
            startFrame = previousFrame > 0 ? std::min(previousFrame, lastFrame()) : 0;
        else if (entry.reversed)
            startFrame = lastFrame();
        setFrame(startFrame);
        // Order matters: pivot and position come first, then the floor resort, measured against
        // floorBefore, and only then the shadow, the overhead and attached sprites, which follow
        // the new placement.
        updatePivot(0);
        applyPosition();
        calcSpriteObstructs();
        resortByFloor(getWorldFloor() - floorBefore);
        createShadow();
        updateOverhead();
        updateAttachedSprites();
        if (Level* level = Level::getLevelPtr()) {
            // Decided by the level on the first start of an entry, then carried in the current
            // entry.
            if (m_currentAnimationEntry.playDuringStory == Animation::UNDECIDED)
                m_currentAnimationEntry.playDuringStory = level->shouldPlayAnimationInStory(m_currentAnimationEntry)
                                                              ? Animation::IN_STORY
                                                              : Animation::NOT_IN_STORY;
            // The hold delays the first frame step by this many milliseconds.
            m_cycleHold = level->getAnimationHoldDuration(m_currentAnimationEntry);
        }
        return;
    }
}

int32_t SpriteExt::lastFrame() const
{
    // An image with no frames also gives 0.
    return getImage() ? std::max(getImage()->getFrameCount() - 1, 0) : 0;
}

void SpriteExt::setFrame(int32_t frame)
{
    // Unchanged, negative or out-of-range frames are ignored, so the shadow only follows real
    // changes.
    if (frame == getFrame() || frame < 0 || (getImage() && frame >= getImage()->getFrameCount()))
        return;
    Sprite::setFrame(frame);
    // The shadow wraps by its own count: frame 5 on a 4-frame shadow shows 1.
    if (m_shadow)
        m_shadow->setFrame(frame % m_shadow->getFrameCount());
}

void SpriteExt::setImage(const std::shared_ptr<Image>& image)
{
    // The bottom edge, and with it the world floor, moves only with the frame size.
    const std::shared_ptr<Image>& old = getImage();
    // Only the first frames' sizes are compared.
    const std::shared_ptr<ImageFrame> oldFrame = old ? old->getFirstFrame() : nullptr;
    const std::shared_ptr<ImageFrame> newFrame = image ? image->getFirstFrame() : nullptr;
    if (old && image && oldFrame && newFrame && oldFrame->width == newFrame->width &&
        oldFrame->height == newFrame->height) {
        Sprite::setImage(image);
        return;
    }
    const float before = getWorldFloor();
    Sprite::setImage(image);
    const float after = getWorldFloor();
    if (after != before)
        resortByFloor(after - before);
}

void SpriteExt::stepAnimation(int32_t ms)
{
    Level* level = Level::getLevelPtr();
    Animation& current = m_currentAnimationEntry;
    // During a running story only IN_STORY entries advance; undecided ones wait too.
    if (current.playDuringStory != Animation::IN_STORY && level && level->isStoryRunning())
        return;
    // Zero cycles means finished or static; negative cycles loop without end.
    if (current.cycles == 0)
        return;
    if (m_cycleHold > 0) {
        // Saturating keeps a huge ms from wrapping; the ms that outlast the hold are not used for
        // frames in this tick.
        m_cycleHold = saturateToInt(static_cast<int64_t>(m_cycleHold) - ms);
        return;
    }
    m_frameElapsed = saturateToInt(static_cast<int64_t>(m_frameElapsed) + ms);
    // Several frames may pass in one tick. Example: frameTime 100, elapsed 30 plus ms 250 gives
    // 280, so two steps with 80 left.
    while (current.frameTime > 0 && m_frameElapsed >= current.frameTime) {
        m_frameElapsed -= current.frameTime;
        // The cycle sound belongs to the start frame as it shows, before the step leaves it.
        const int32_t startFrame = current.reversed ? lastFrame() : 0;
        if (level && getFrame() == startFrame) {
            const utf8string sound = level->getAnimationSound(current);
            if (!sound.empty())
                playSample(sound, 1.0f, 0.0f, 1.0f);
        }
        const int32_t next = getFrame() + (current.reversed ? -1 : 1);
        const int32_t count = getFrameCount();
        // Wraps both ways. Example: reversed at frame 0 of 4 gives next -1, shown as (-1 % 4 + 4)
        // % 4 = 3.
        setFrame(((next % count) + count) % count);
        // A next frame in range means the cycle goes on.
        if (next >= 0 && next < count)
            continue;
        // A wrap ends one cycle: a positive count goes down and finishes at zero, while a negative
        // one keeps looping with its hold.
        if (current.cycles > 0 && --current.cycles == 0) {
            finishCycleAnimation();
            return;
        }
        // The hold stops stepping from the next tick on.
        m_cycleHold = level ? level->getAnimationHoldDuration(current) : 0;
    }
}

void SpriteExt::finishCycleAnimation()
{
    Animation& current = m_currentAnimationEntry;
    // An endless animation with several frames is not finished; a single-frame or imageless one
    // is.
    if (current.cycles < 0 && getImage() && getFrameCount() > 1)
        return;
    // Zero cycles stops stepAnimation for this entry.
    current.cycles = 0;
    switch (current.whenFinished) {
    case Animation::REWIND:
        setFrame(current.reversed ? lastFrame() : 0);
        break;
    case Animation::DEFAULT:
        // Same name as the default: no restart, and the frame stays where it ended.
        if (current.animationName != m_defaultAnimationEntry.animationName)
            playAnimationEntry(m_defaultAnimationEntry);
        break;
    case Animation::STAY:
        // STAY holds the end of the cycle: the last frame going forward, frame 0 reversed.
        setFrame(current.reversed ? 0 : lastFrame());
        break;
    default:
        break;
    }
}

void SpriteExt::matchFrameTimeTo(int32_t duration)
{
    if (getImage() && getImage()->getFrameCount() <= 0)
        return;
    // Frames times remaining cycles, at least one cycle. Example: 1200 ms, 4 frames, 3 cycles give
    // 100 ms; division rounds down.
    const int64_t steps = static_cast<int64_t>(getFrameCount()) * std::max(m_currentAnimationEntry.cycles, 1);
    m_currentAnimationEntry.frameTime = static_cast<int32_t>(duration / steps);
}

void SpriteExt::setAllowAutoHorizontalFlip(bool allow)
{
    if (allow == m_allowAutoHorizontalFlip)
        return;
    m_allowAutoHorizontalFlip = allow;
    // Playing again evaluates the flip under the new setting.
    replayCurrentAnimation();
}

