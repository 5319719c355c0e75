#pragma once
// The generic level: the root node of one playable scene, made once per shift from the level
// description. At most one level is current; the constructor of a level makes it the current one
// after tearing the previous one down, and all game code reaches the current level and its parts
// through the static accessors. The level holds its parts (ten layers, the walk grid, the view, the
// areas, the animation root) and the level-wide state (story and pause counts, the score, music
// settings, the resource index).

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/scene/NodeCast.h"
#include "engine/scene/RefCount.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/iInputListener.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Animation.h"
#include "game/objects/ClampedCounter.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace NX2 {
class Button;
class LuaTableRef;
class Modifier;
class ModifierBlink;
class ModifierGroup;
} // namespace NX2

class Area;
class Character;
class Counter;
class Customer;
class Desk;
class Event;
class Grid;
class GridLock;
class Hints;
class Layer;
class Object;
class Path;
class PathFinderAStar;
class QueuePosition;
class Player;
class SpriteExt;
class Station;
class Table;
class Target;
class TaskSystem;
class TriggerSystem;
class View;

class Level : public NX2::Sprite, public NX2::iInputListener {
public:
    using LevelFactory = NX2::NodeFactoryOf<Level>;

    Level();
    ~Level() override;

    // Declares "Sprite" first when missing, then "Level" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // ---- loading
    // Clears the previous level's globals, reruns the remembered scripts, runs the level script
    // and gathers the level's and its room's animation descriptions into "animationsList".
    static void loadDescriptions(const NX2::utf8string& levelFile);
    // The generic part of the level's description: show keyword, node and sprite keys, the input
    // hooks, the layout id, the view's centre and the hints node.
    void setup(const NX2::LuaVar& description) override;

    bool isInputListener() const override { return true; }

    // ---- the level's own operations, in the order subclasses know them
    // Called by destroy while the level is torn down.
    virtual void onDestroy() {}
    virtual void removeAreas();
    virtual void addAreas(const NX2::LuaVar& descriptions);
    virtual NX2::SmartPtr<Area> createArea(const NX2::LuaVar& description);
    virtual void removeLayers();
    // Layers 0 .. count - 1, each tagged with its index and appended as the level's last child.
    virtual void createLayers(int32_t count);
    virtual NX2::SmartPtr<Layer> createLayer();
    virtual void setGameLayer(const NX2::SmartPtr<Layer>& layer);
    virtual void setGridLayer(const NX2::SmartPtr<Layer>& layer);
    virtual void setGuiLayer(const NX2::SmartPtr<Layer>& layer);
    virtual void setShopLayer(const NX2::SmartPtr<Layer>& layer);
    virtual void setChoiceLayer(const NX2::SmartPtr<Layer>& layer);
    virtual void setGuiMenuLayer(const NX2::SmartPtr<Layer>& layer);
    virtual void setSystemLayer(const NX2::SmartPtr<Layer>& layer);
    virtual void setBalloonLayer(const NX2::SmartPtr<Layer>& layer);
    virtual void setTopLayer(const NX2::SmartPtr<Layer>& layer);
    virtual void setFadeLayer(const NX2::SmartPtr<Layer>& layer);
    virtual void removeGrid();
    virtual NX2::SmartPtr<Grid> createGrid(const NX2::LuaVar& description);
    virtual NX2::SmartPtr<View> createView();
    virtual bool isDragging() const { return static_cast<bool>(m_draggedObject); }
    virtual bool reservedTrue() const { return true; }
    virtual bool isPlaying() const { return m_storyCount < 1; }
    virtual bool needsToAddLevelTime() const { return isPlaying(); }
    virtual void addWalkDistance(float) {}
    virtual bool isInputEnabled() const { return !isSuspended(); }
    virtual bool isShiftRunning() const { return true; }
    // Raises the story count and refreshes the mouse-over at the cursor.
    virtual void startStory(bool, bool);
    // Lowers the story count, never below 0.
    virtual void endStory(bool);
    virtual float getTimeProgress() const { return 1.0f; }
    virtual float getShownTimeProgress() const { return getTimeProgress(); }
    virtual bool isStoryRunning() const { return m_storyCount > 0; }
    virtual NX2::utf8string getAnimationSound(const Animation&) const { return NX2::utf8string(); }
    virtual int32_t getAnimationHoldDuration(const Animation&) const { return 0; }
    virtual bool shouldPlayAnimationInStory(const Animation&) const { return true; }
    // The alpha of overhead sprites while a story runs.
    virtual float getClockStoryFade() const { return 1.0f; }
    virtual bool isInProgress() const { return true; }
    // When the level has a grid and a grid layer, the grid becomes the layer's last child.
    virtual void attachGrid();
    // Replaces the level's task system by a new one, also the script global "taskSystem".
    virtual NX2::SmartPtr<TaskSystem> createTaskSystem();

    // The task system's tick comes first, so scripted animations move before the objects' own tasks;
    // then the highlight blink, level time and the event. The objects and the trigger system tick
    // after that, as nodes below the level.
    void tick(int ms) override;
    // The tuning value as an int, truncated toward zero.
    virtual int32_t getDifficultyValueInt(const NX2::utf8string& key, int32_t defaultValue,
                                          const NX2::LuaObject* object);
    virtual int32_t getDifficultyValueInt(const NX2::utf8string& key, const NX2::LuaObject* object);

    // ---- parts
    // Each creation keeps its part and hooks it where it belongs; a part that replaces another
    // obsoletes a replaced node (grid, bars, GUI nodes) and only releases the rest.
    // Cancels the previous blink: objects read the new one's alpha, which starts again at 0.
    virtual std::shared_ptr<NX2::ModifierBlink> createHighlightBlink();
    // The node made from the description becomes the choice (shop) bar, the last child of its
    // layer, with its buttons bound to the current scene; nothing made leaves no bar.
    virtual void createChoiceBar(const NX2::LuaVar& description);
    virtual void createShopBar(const NX2::LuaVar& description);
    // The HUD, then the bar (tagged 1), each a sprite appended to the GUI layer.
    virtual void createGui(const NX2::LuaVar& hudDescription, const NX2::LuaVar& barDescription);
    // The level event made from the description (none unless it is an Event), also the script
    // global "event".
    virtual std::shared_ptr<Event> createEvent(const NX2::LuaVar& description);
    // The trigger system made from the description, owned by this level before it schedules its
    // list, and put under the system layer.
    virtual NX2::SmartPtr<TriggerSystem> createTriggerSystem(const NX2::LuaVar& description);
    // When the level has a trigger system and a system layer, the system becomes the layer's last child.
    virtual void attachTriggerSystem();
    // Level::add for every entry, in table order.
    virtual void addObjects(const NX2::LuaVar& descriptions);
    // Appends the sprite to the game layer (which places it by world floor) and places its
    // overhead; without a game layer nothing happens.
    virtual NX2::SmartPtr<SpriteExt> addToGameLayer(const NX2::SmartPtr<SpriteExt>& object);
    // One level object from a description: a named description picks one of its "objects" variants
    // by the show keywords and the player's upgrade record, else the description's own class is
    // made. Null when nothing was made, and without a game layer (nothing would hold the object).
    virtual NX2::SmartPtr<SpriteExt> add(const NX2::LuaVar& description);
    // Whether the room's "choiceDesc" entries name the group: its objects come from the choice display.
    bool isChoiceGroup(const NX2::utf8string& group) const;
    // object:onCreate() and object:onLink(), protected, results dropped.
    static void callOnCreate(Object* object);
    static void callOnLink(Object* object);
    // ---- clicks and level services
    bool onMouseLeftUp(NX2::MouseMessageData* message) override { return handleMouseUp(message); }
    // Refreshes the mouse-over; never consumes the press.
    bool onMouseRightDown(NX2::MouseMessageData* message) override;
    // Space and return during a story release far from every object: only the running tasks hear.
    bool onKeyDown(NX2::KeyboardMessageData* message) override;
    // Every running task is offered the click; then, unless one took it, the pressed (or hovered)
    // group's click through the event, the level and the group, the release hooks, the event's
    // release and icon; last the mouse-over is refreshed and the pressed group's highlight set.
    virtual bool handleMouseUp(NX2::MouseMessageData* message);
    // "nextLevel" and "finalAnimEnd" go to the current scene as commands from the level; the
    // answer is always false.
    virtual bool handleTrigger(const NX2::utf8string& name, const NX2::LuaVar& params);
    // Whether the level's finder walks from the one position to the other (rounded), blocked by
    // nothing; false within one cell.
    bool canWalkFromTo(const Target& from, const Target& to);
    // From the level table's "validPosition" when it is set; true without one.
    bool canWalkTo(const Target& to);
    NX2::GameNode* getChoiceBar() const { return m_choiceBar.get(); }
    NX2::GameNode* getShopBar() const { return m_shopBar.get(); }
    NX2::Sprite* getGuiHud() const { return m_guiHud.get(); }
    NX2::Sprite* getGuiBar() const { return m_guiBar.get(); }

    // ---- tuning values
    // The base from the object's "values", its own field, or the level's "values" (else the
    // default), times the multipliers and plus the adders of the object's and the level's tables;
    // each entry is turned into a number by the level's script method getDifficultyValue.
    float getDifficultyValue(const NX2::utf8string& key, float defaultValue, const NX2::LuaObject* object);
    // A key, or {key, default, object}.
    static float calcValue(Level* level, const NX2::LuaVar& argument);
    static int32_t calcValueI(Level* level, const NX2::LuaVar& argument);

    // ---- the current level
    static Level* getLevelPtr();
    static Grid* getCurrentGrid();
    static TaskSystem* getCurrentTaskSystem();
    // The current level's animation root whatever the name; without a level a new group of that
    // name in the current scene, a fresh one on every call.
    static std::shared_ptr<NX2::ModifierGroup> getAnimationRoot(const NX2::utf8string& name);
    // Tears the referenced level down: its hook, the obsolete mark, and it stops being current.
    // The variable keeps its own reference unless it is the current-level global itself.
    static void destroy(NX2::SmartPtr<Level>& ref);

    // ---- resources
    // Whether the section lists the name; a resource named base + "=layer" is listed as base.
    bool hasResource(const NX2::utf8string& name, const NX2::utf8string& section);
    // Whether some name the section lists begins with the prefix.
    bool hasResourcePrefix(const NX2::utf8string& prefix, const NX2::utf8string& section) const;
    void buildResourceIndex();
    // The full "=layer" name for a base name, empty when there is none.
    NX2::utf8string getLayerResource(const NX2::utf8string& baseName) const;

    // ---- parts and state
    const NX2::NXVector<NX2::SmartPtr<Layer>>& getLayers() const { return m_layers; }
    const NX2::NXVector<NX2::SmartPtr<Area>>& getAreas() const { return m_areas; }
    Layer* getGameLayer() const { return m_gameLayer.get(); }
    Layer* getGridLayer() const { return m_gridLayer.get(); }
    Layer* getGuiLayer() const { return m_guiLayer.get(); }
    Layer* getShopLayer() const { return m_shopLayer.get(); }
    Layer* getChoiceLayer() const { return m_choiceLayer.get(); }
    Layer* getGuiMenuLayer() const { return m_guiMenuLayer.get(); }
    Layer* getSystemLayer() const { return m_systemLayer.get(); }
    Layer* getBalloonLayer() const { return m_balloonLayer.get(); }
    Layer* getTopLayer() const { return m_topLayer.get(); }
    Layer* getFadeLayer() const { return m_fadeLayer.get(); }
    Grid* getGrid() const { return m_grid.get(); }
    TaskSystem* getTaskSystem() const { return m_taskSystem.get(); }
    View* getView() const { return m_view.get(); }
    Hints* getHints() const { return m_hints.get(); }
    const NX2::NXVector<NX2::utf8string>& getShowKeywords() const { return m_showKeywords; }
    const std::shared_ptr<NX2::ModifierGroup>& getOwnAnimationRoot() const { return m_animationRoot; }
    // The level's extent for the view's clamping.
    const NX2::Rectangle_t<float>& getLevelBounds() const { return m_bounds; }
    void setLevelBounds(const NX2::Rectangle_t<float>& bounds) { m_bounds = bounds; }
    ClampedCounter& getScore() { return m_score; }
    int32_t getStoryCount() const { return m_storyCount; }
    int32_t getGridPathTurningPenalty() const { return m_gridPathTuringPenalty; }
    void setGridPathTurningPenalty(int32_t penalty) { m_gridPathTuringPenalty = penalty; }
    // The blink whose alpha selected objects show; none until the level makes one.
    const std::shared_ptr<NX2::ModifierBlink>& getHighlightBlink() const { return m_highlightBlink; }
    void setHighlightBlink(const std::shared_ptr<NX2::ModifierBlink>& blink) { m_highlightBlink = blink; }
    // The level's hero while it lives; null otherwise.
    Character* getHero() const;
    // Also the script global "hero"; the hero's "walkSpeed" becomes the level's "heroWalkSpeed".
    void setHero(Character* hero);
    static Character* getCurrentHero();
    // The claims the level's grid made on its own marked cells; kept while the grid lasts.
    const NX2::NXVector<GridLock>& getObstructPoints() const { return m_obstructPoints; }

    // ---- walks
    // One walk request over the level's grid with the turn penalty as it is now. Every walk check
    // and walk of the level runs on the same finder, whose tables outlive the request.
    bool findPath(const Target& from, const Target& to, Path& path, uint32_t flags);
    PathFinderAStar& getPathFinder();

    // ---- node searches
    // Visits the nodes below root (never root itself) depth first, a parent before its children,
    // siblings in child order, leaving out every obsolete node together with its subtree. The first
    // node the visitor answers true for ends the walk and is the result. The walk takes no
    // references: the tree must not change while it runs.
    template <typename Visit>
    static NX2::GameNode* walkBelow(NX2::GameNode* root, Visit&& visit)
    {
        for (NX2::GameNode* child = root ? root->getFirstChild() : nullptr; child; child = child->getSibling()) {
            if (child->isObsolete())
                continue;
            if (visit(child))
                return child;
            if (NX2::GameNode* found = walkBelow(child, visit))
                return found;
        }
        return nullptr;
    }
    // The first node of class T (or derived from it) with this name below the game layer. A node
    // of that name but of another class is looked through, not taken.
    template <typename T>
    T* findInGameLayer(const NX2::utf8string& name) const
    {
        T* found = nullptr;
        walkBelow(gameLayerNode(), [&](NX2::GameNode* node) {
            if (node->getName() == name)
                found = dynamic_cast<T*>(node);
            return found != nullptr;
        });
        return found;
    }
    // Appends every node of class T below the node that the test accepts, in walk order; the
    // answer is the list's size afterwards.
    template <typename T, typename Accept>
    static int32_t collectBelow(NX2::GameNode* node, NX2::NXVector<T*>& list, Accept&& accept)
    {
        walkBelow(node, [&](NX2::GameNode* candidate) {
            if (T* match = NX2::nodeCast<T>(candidate); match && accept(*match))
                list.push_back(match);
            return false;
        });
        return list.size();
    }

    SpriteExt* findSpriteExt(const NX2::utf8string& name) const;
    Object* findObject(const NX2::utf8string& name) const;
    static int32_t collectObjects(NX2::GameNode* node, NX2::NXVector<Object*>& list);
    // Empties the list first.
    int32_t collectGameLayerObjects(NX2::NXVector<Object*>& list) const;
    static int32_t collectSprites(NX2::GameNode* node, NX2::NXVector<SpriteExt*>& list);
    // Visible and marked by the upgrade choice display.
    static int32_t collectMarkedSprites(NX2::GameNode* node, NX2::NXVector<SpriteExt*>& list);
    static int32_t collectSpritesWithDisplayMode(NX2::GameNode* node, NX2::NXVector<SpriteExt*>& list);
    static int32_t collectSpritesByTag(NX2::GameNode* node, NX2::NXVector<NX2::Sprite*>& list, int32_t tag);
    // The sprites whose own table holds the group's name as "upgradeGroup".
    static int32_t collectUpgradeGroupSprites(NX2::GameNode* node, NX2::NXVector<SpriteExt*>& list,
                                              const NX2::utf8string& group);
    // Empties the list first.
    int32_t collectGameLayerUpgradeGroup(NX2::NXVector<SpriteExt*>& list, const NX2::utf8string& group) const;

    // ---- pointer input and mouse-over
    // Both decline while the game layer is missing or hidden.
    bool onMouseMoved(NX2::MouseMessageData* message) override;
    bool onMouseLeftDown(NX2::MouseMessageData* message) override;
    // The first running task's object, else the hover search under the game layer; nothing while
    // input is disabled.
    virtual void updateMouseOver(float x, float y);
    // Moving within one group changes nothing, not even the stored object.
    void setMouseOverObject(const NX2::SmartPtr<Object>& object);
    using HoverPredicate = std::function<bool(SpriteExt&)>;
    // Pre-order from root over visible, live nodes: the accepted level sprite of the highest hover
    // priority, the last one visited among equals.
    static SpriteExt* findHoverObject(NX2::GameNode* root, const HoverPredicate& accept, SpriteExt* best);
    // The level table's hook (a description's function first, else the bound one) with the
    // object's table or nil; false for nil, false or a failed call.
    bool callMouseDownHook(Object* object);
    bool callMouseUpHook(Object* object);
    bool callClickHook(Object* object);
    virtual bool onMouseDown(Object*) { return false; }
    virtual bool onMouseUp(Object*) { return false; }
    virtual bool onClick(Object*) { return false; }
    virtual bool onObjectDrop(Object*, Object*) { return false; }
    virtual bool onMessageClick(const NX2::utf8string&, const NX2::utf8string&, Object*) { return false; }
    Object* getMouseOverObject() const { return m_mouseOverObject.get(); }
    Object* getPressedObject() const { return m_pressedObject.get(); }
    void setPressedObject(Object* object);
    Object* getDraggedObject() const { return m_draggedObject.get(); }

    // ---- selection, pause and script-side settings
    Object* getSelectedObject() const { return m_selectedObject.get(); }
    // No object is told.
    void setSelectedObject(Object* object);
    // Every member of the selected group is deselected, then the selection ends.
    void resetSelectedObject();
    // As resetSelectedObject, making the group clickable again before the selection ends.
    void cancelSelectedObject();
    // The level node, the sound channels and the animation root pause together.
    void incPaused();
    void decPaused();
    int32_t getPauseCount() const { return m_pauseCount; }
    // A text sets the mood; a table sets music, mood and quick fade from fields or positions.
    void setMusicAndMood(const NX2::LuaVar& value);
    // {volume, duration} by position or name: volume 0 and 1000 ms unless given.
    static void fadeMusic(const NX2::LuaVar& value);
    float getElapsedTimeFraction() const;
    // The text form of the level table's own "resourceSection".
    NX2::utf8string getDefaultSection() const;
    NX2::utf8string getIconSection() const;
    // A random set pixel of the mask's first frame as {x, y}, nil after 1000 misses.
    NX2::LuaVar getPointInMask(const NX2::utf8string& maskName) const;
    void addShowObjectKeyword(const NX2::utf8string& keyword) { m_showKeywords.push_back(keyword); }

    // ---- upgrade choices, shop, upgrade values and unlock presentation (LevelUpgrades.cpp)
    // The list the script table holds for the room of the current player's episode ("choiceDesc",
    // "shopDesc"); nil without a player or a list.
    static NX2::LuaVar getRoomEntries(const char* tableName);
    // Whether a variant shows under the level's show keywords ("defaultShow", "showExceptions").
    bool isVariantShown(const NX2::LuaVar& variant) const;
    // The order value of an object's "choice" appearance: above every appearance it gives itself.
    static constexpr uint32_t CHOICE_APPEARANCE_WORTH = 1024;
    // A new object's onCreate, its place in the game layer, its onLink.
    void linkIntoGameLayer(const NX2::SmartPtr<SpriteExt>& object);
    // The level table's "onObjectCreated" with the object and its description, when it is set.
    void callObjectCreated(SpriteExt* object, const NX2::LuaVar& description);
    // The room's choices over the objects of their alternatives, each hidden until chosen: a
    // shining present for a choice of this shift, a locked one for the others, the pick of a choice
    // already made. True while a choice of this shift is still open.
    virtual bool showChoices(const NX2::LuaVar& descriptions);
    // One alternative's object in the game layer with its "choiceNode"; null when the variant is
    // hidden, makes no level sprite, or its condition's upgrade is not owned.
    NX2::SmartPtr<SpriteExt> addChoiceObject(const NX2::LuaVar& variant);
    NX2::SmartPtr<NX2::Button> createChoiceBox(const NX2::LuaVar& variant);
    // Shows the pick in place of the group's present and keeps it pending in the profile.
    virtual void selectChoice(const NX2::utf8string& group, const NX2::utf8string& selection,
                              const NX2::utf8string& characterId, bool byPlayer);
    // Once the picks are committed: only the chosen alternatives stay, as ordinary objects.
    virtual void applyChoices();
    // Presents and chosen alternatives call it with themselves; the game opens its choice dialog.
    virtual void openChoice(NX2::Button*) {}
    // The game shows the card of the node's choice.
    virtual void showChoiceItem(NX2::Button*) {}
    // Visible objects still marked as an open choice.
    int32_t countMarkedSprites() const;
    const NX2::NXVector<NX2::utf8string>& getOpenChoiceGroups() const { return m_openChoiceGroups; }
    // For every described object with a next upgrade on offer, a preview with a focus button and a
    // price label.
    virtual void showShopButtons(const NX2::LuaVar& descriptions);
    NX2::SmartPtr<SpriteExt> addShopPreview(const NX2::LuaVar& description);
    // From the group's first shop entry's "levelUnlock" on.
    static bool isUpgradeGroupUnlocked(const NX2::utf8string& group);
    // Of the group's first entry that sells the selection (any, when either is empty).
    static int32_t getUpgradePrice(const NX2::utf8string& group, const NX2::utf8string& selection);
    // The upgrade the line sells next; empty when it sells nothing more.
    static NX2::utf8string getNextUpgradeSelection(const NX2::utf8string& groupKey);
    // After a purchase: the group's previews become its objects, the objects they replace and the
    // price label go.
    virtual void showBoughtEffect(const NX2::utf8string& group, const NX2::utf8string& groupKey,
                                  const NX2::utf8string& selection);
    // Ends the shop display: previews and labels go (shown ones fading out when animated) and the
    // objects hidden behind previews come back.
    virtual void clearShopPreviews(bool animate);
    // Focus buttons call it with themselves; the game opens its shop dialog.
    virtual void openShopItem(NX2::Button*) {}
    // Merges the value changes of every owned upgrade of the room into the level's and its
    // objects' "valueMultipliers" and "valueAdders".
    void applyShopUpgrades();
    using UpgradeCombine = void (*)(NX2::LuaTableRef field, const NX2::LuaVar& value);
    void applyUpgradeValues(const NX2::utf8string& group, const NX2::LuaVar& shopEntry, const char* listName,
                            UpgradeCombine combine);
    void applyUpgradeValueToSprite(const NX2::utf8string& group, const NX2::utf8string& name, const char* listName,
                                   const NX2::LuaVar& id, const NX2::LuaVar& value, UpgradeCombine combine);
    static void multiplyUpgradeValue(NX2::LuaTableRef field, const NX2::LuaVar& value);
    static void addUpgradeValue(NX2::LuaTableRef field, const NX2::LuaVar& value);
    // Pops up the text over the position with its particles; the answer is a wait that starts with
    // it, after which the next presentation may follow. Nothing without a text: after comes back.
    std::shared_ptr<NX2::Modifier> showUnlockAnimation(const NX2::Point_t<float>& position,
                                                       const NX2::utf8string& key, int32_t unused, int32_t number,
                                                       const std::shared_ptr<NX2::Modifier>& after);

    // ---- stations, desks and characters (LevelStations.cpp)
    Station* findStation(const NX2::utf8string& name) const;
    Desk* findDesk(const NX2::utf8string& name) const;
    Character* findCharacter(const NX2::utf8string& name) const;
    static int32_t collectCharacters(NX2::GameNode* node, NX2::NXVector<Character*>& list);
    // The restaurant's customers, tables, counters and desks (counters too) below the node, each
    // walk as collectCharacters; the list is appended to.
    static int32_t collectCustomers(NX2::GameNode* node, NX2::NXVector<Customer*>& list);
    static int32_t collectTables(NX2::GameNode* node, NX2::NXVector<Table*>& list);
    static int32_t collectCounters(NX2::GameNode* node, NX2::NXVector<Counter*>& list);
    static int32_t collectDesks(NX2::GameNode* node, NX2::NXVector<Desk*>& list);
    // Empties the list first.
    int32_t collectGameLayerCharacters(NX2::NXVector<Character*>& list) const;
    // The first desk among the game layer's direct children (never deeper) whose queue holds the
    // position; a desk without a queue is passed over.
    Desk* findDeskQueuing(const QueuePosition* position) const;
    // ---- the running level: clock, story, music, score
    // The shift lasts "closeDelay" past the last trigger's due time, at least 1 ms.
    void calcLevelDuration();
    // Runs every scripted animation to its end, then records that the player skipped the story.
    virtual void skipStory();
    // Starts the music for the current music and mood unless it already plays: the first of the
    // room's and the mood's resources the "music" section holds, down to the plain music.
    void updateMusic();
    // Pausing fades the music out; resuming chooses it again.
    void pauseMusic(bool paused);
    // A floater's points: the score's target moves now, one pending step per point...
    void addScore(int32_t points);
    // ...and the shown score follows when the floater arrives.
    void addShownScore(int32_t delta);
    Event* getEvent() const { return m_event.get(); }
    const std::shared_ptr<Event>& getEventPtr() const { return m_event; }
    TriggerSystem* getTriggerSystem() const { return m_triggerSystem.get(); }
    // The application's current player as the game's player; null when there is none.
    static Player* getCurrentPlayer();

    bool allowSkipButton = true;
    bool isGamePlayLevel = true;
    bool timerActive = true;
    float elapsedTime = 0.0f;
    int32_t levelDuration = 0;
    NX2::utf8string layoutId;
    NX2::utf8string music = "GAME";
    NX2::utf8string musicMood;
    bool quickFade = false;

private:
    NX2::GameNode* gameLayerNode() const;

    using NameSets = std::unordered_map<NX2::utf8string, std::unordered_set<NX2::utf8string>>;

    std::shared_ptr<NX2::ModifierGroup> m_animationRoot;
    std::shared_ptr<NX2::ModifierBlink> m_highlightBlink;
    NX2::WeakRef<Character> m_hero;
    NX2::NXVector<NX2::SmartPtr<Layer>> m_layers;
    NX2::NXVector<NX2::SmartPtr<Area>> m_areas;
    NX2::SmartPtr<Grid> m_grid;
    NX2::NXVector<GridLock> m_obstructPoints;
    std::unique_ptr<PathFinderAStar> m_pathFinder;
    NX2::SmartPtr<View> m_view;
    NX2::SmartPtr<NX2::GameNode> m_choiceBar;
    NX2::SmartPtr<NX2::GameNode> m_shopBar;
    NX2::SmartPtr<NX2::Sprite> m_guiHud;
    NX2::SmartPtr<NX2::Sprite> m_guiBar;
    NX2::SmartPtr<TaskSystem> m_taskSystem;
    std::shared_ptr<Event> m_event;
    NX2::SmartPtr<TriggerSystem> m_triggerSystem;
    NX2::SmartPtr<Hints> m_hints;
    NX2::Rectangle_t<float> m_bounds;
    ClampedCounter m_score;
    NX2::SmartPtr<Layer> m_gameLayer;
    NX2::SmartPtr<Layer> m_gridLayer;
    NX2::SmartPtr<Layer> m_guiLayer;
    NX2::SmartPtr<Layer> m_shopLayer;
    NX2::SmartPtr<Layer> m_choiceLayer;
    NX2::SmartPtr<Layer> m_guiMenuLayer;
    NX2::SmartPtr<Layer> m_systemLayer;
    NX2::SmartPtr<Layer> m_balloonLayer;
    NX2::SmartPtr<Layer> m_topLayer;
    NX2::SmartPtr<Layer> m_fadeLayer;
    NX2::NXVector<NX2::utf8string> m_showKeywords;
    int32_t m_storyCount = 0;
    int32_t m_gridPathTuringPenalty = 10;
    NameSets m_resourceIndex;
    NameSets m_resourceCache;
    // The listed names of each section in byte order, for prefix questions.
    std::unordered_map<NX2::utf8string, std::vector<std::string>> m_sortedResourceNames;
    std::unordered_map<NX2::utf8string, NX2::utf8string> m_layerResources;
    NX2::utf8string m_playingMusic;
    NX2::utf8string m_playingMood;
    NX2::NXVector<NX2::utf8string> m_openChoiceGroups;
    NX2::SmartPtr<Object> m_mouseOverObject;
    NX2::SmartPtr<Object> m_pressedObject;
    // Nothing in the game drags; it stays none and is what the enter and leave hooks are given.
    NX2::SmartPtr<Object> m_draggedObject;
    NX2::SmartPtr<Object> m_selectedObject;
    int32_t m_pauseCount = 0;
};

// Holds the current level while it is current; null otherwise.
extern NX2::SmartPtr<Level> gCurrentLevel;
