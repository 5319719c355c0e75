/*
 * Keeps a process-wide list of live tables, exposes each table's fields and operations to Lua, and
 * handles chair and decoration linking, plate sprites and the click test. The constructor and
 * destructor add the table to that list and take it out, so liveTables holds only tables not yet
 * destroyed. onLevelInitialized must run once the level's stations and nodes exist, because it
 * fills m_chairs, which chair lookup, standing up, top parts, plates and the hit test all walk.
 * setPlateState drives the plates: it builds them through makePlates under m_platesNode or
 * discards them, and it notifies the level and the table's script of each change.
 */
#include "game/restaurant/Table.h"

#include "engine/script/LuaVar.h"
#include "engine/app/Application.h"
#include "engine/render/Matrix3x3.h"
#include "engine/resources/Image.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/AnchorPoint.h"
#include "game/level/Level.h"
#include "game/objects/Character.h"
#include "game/restaurant/Chair.h"
#include "game/restaurant/CorCharacter.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace NX2;

// The index of each name is its PlateState value, and both the Lua getter and the Lua setter rely
// on that order.
const char* const Table::PLATE_STATE_NAMES[4] = {"empty", "occupied", "busy", "dirty"};

namespace {

// Builds a fresh Lua table {x, y} in the object's Lua state. Scripts therefore receive a copy:
// writing its fields does not change the stored point, so the property setters are the only way to
// change it.
LuaVar pointTable(const LuaObject* object, const Point_t<float>& point)
{
    LuaVar table = object->getLuaTable().newTable();
    table["x"] = point.x;
    table["y"] = point.y;
    return table;
}

// The translation of the node's local-to-global matrix.
Point_t<float> globalOrigin(const GameNode* node)
{
    Matrix3x3 matrix;
    node->getLocalToGlobalMatrix(matrix, nullptr, true);
    return {matrix.m02, matrix.m12};
}

} // namespace

namespace {

// Every live table, so that groups looking for one each frame need not walk the whole floor.
NXVector<Table*>& tableRegistry()
{
    // A function-local static is built on first use, so it exists before any Table constructor
    // pushes into it, whatever the static initialisation order.
    static NXVector<Table*> tables;
    return tables;
}

} // namespace

// The entries are raw pointers, not references that own the tables; only the constructor and
// destructor keep the list current.
const NXVector<Table*>& Table::liveTables()
{
    return tableRegistry();
}

// m_platesNode is created here and made a child of the table, so plate sprites reparented under it
// in makePlates sit inside the table's tree.
Table::Table() : m_platesNode(new GameNode())
{
    tableRegistry().push_back(this);
    addChild(m_platesNode.get());
    setClickable(true);
    setIntroductionTextId("NEW_TABLE");
    setLuaClass("Table");
    // The default text id is written only when setLuaClass left a Lua table behind.
    if (luaTable.isTable())
        luaTable["shopBoughtTextId"] = LuaVar(luaTable.getState(), "NEW_STYLE");
}

Table::~Table()
{
    NXVector<Table*>& tables = tableRegistry();
    // Erase-remove drops every entry equal to this, so the list never keeps a pointer to a
    // destroyed table.
    tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
}

// ---- class ----------------------------------------------------------------------------------------

void Table::registerClass(LuaState* state)
{
    registerLuaClass(state, "Table", "Object", &Object::registerClass, &Table::exportToLua);
}

// isOccupied, numChairs and group are computed from state and get no setter below; every other
// getter has a matching setter.
void Table::exportToLua(LuaVar& classTable)
{
    using T = Table;
    LuaBinder binder(classTable);
    binder.propertyGetter("entertainPosition", [](T* t) { return pointTable(t, t->entertainPosition); });
    binder.propertyGetter("sparklePosition", [](T* t) { return pointTable(t, t->sparklePosition); });
    binder.propertyGetter("mirelPos", [](T* t) { return pointTable(t, t->mirelPos); });
    binder.propertyGetter("usedInGameplay", [](T* t) { return t->usedInGameplay; });
    binder.propertyGetter("plateState", [](T* t) {
        // Any value outside 0..3 reads back as an empty string rather than indexing past the name
        // table.
        const bool known = t->plateState >= EMPTY && t->plateState <= DIRTY;
        return utf8string(known ? PLATE_STATE_NAMES[t->plateState] : "");
    });
    binder.propertyGetter("isOccupied", [](T* t) { return t->isOccupied(); });
    binder.propertyGetter("numChairs", [](T* t) { return t->getNumChairs(); });
    binder.propertyGetter("group", [](T* t) { return static_cast<LuaObject*>(t->getGroup()); });
    binder.propertyGetter("place", [](T* t) { return t->place; });
    binder.propertyGetter("skipThink", [](T* t) { return t->skipThink; });
    binder.propertyGetter("autoClean", [](T* t) { return t->autoClean; });
    binder.propertyGetter("noPlates", [](T* t) { return t->noPlates; });
    binder.propertyGetter("minGroupSize", [](T* t) { return t->minGroupSize; });
    binder.guard({"isOccupied", "numChairs", "group"});
    binder.propertySetter("entertainPosition", [](T* t, Point_t<float> p) { t->entertainPosition = p; });
    binder.propertySetter("sparklePosition", [](T* t, Point_t<float> p) { t->sparklePosition = p; });
    binder.propertySetter("mirelPos", [](T* t, Point_t<float> p) { t->mirelPos = p; });
    binder.propertySetter("usedInGameplay", [](T* t, bool value) { t->usedInGameplay = value; });
    // Non-string values and unknown names are ignored and leave the state as it was. A known name
    // goes through setPlateState, so plates, the overhead and the hooks follow. Example: "dirty"
    // matches at index 3 and calls setPlateState(3).
    binder.propertySetter("plateState", [](T* t, LuaVar value) {
        if (!value.isString())
            return;
        const utf8string name = value.toString();
        for (int32_t state = EMPTY; state <= DIRTY; ++state) {
            if (name == PLATE_STATE_NAMES[state]) {
                t->setPlateState(state);
                return;
            }
        }
    });
    binder.propertySetter("place", [](T* t, utf8string value) { t->place = value; });
    binder.propertySetter("skipThink", [](T* t, bool value) { t->skipThink = value; });
    binder.propertySetter("autoClean", [](T* t, bool value) { t->autoClean = value; });
    binder.propertySetter("noPlates", [](T* t, bool value) { t->noPlates = value; });
    binder.propertySetter("minGroupSize", [](T* t, int32_t value) { t->minGroupSize = value; });
    // A number that is zero or more is stored through numberToInt, and a negative number changes
    // nothing. A string is matched against the direction names from UP to RIGHT; an unmatched
    // string, or any other type, leaves the field unchanged.
    binder.propertySetter("cleanDirection", [](T* t, LuaVar value) {
        if (value.isNumber()) {
            if (value.toNumber() >= 0.0)
                t->cleanDirection = numberToInt(value.toNumber());
            return;
        }
        const utf8string name = value.isString() ? value.toString() : utf8string();
        for (int32_t direction = Character::UP; direction <= Character::RIGHT; ++direction) {
            if (name == Character::DIRECTION_NAMES[direction])
                t->cleanDirection = direction;
        }
    });
    binder.propertySetter("cleanAnimation", [](T* t, utf8string value) { t->cleanAnimation = value; });
    binder.method("cpp_onLevelInitialized", [](T* t) { t->onLevelInitialized(); });
    // getChair is private, but this lambda is defined inside a static member of Table and so may
    // call it.
    binder.method("getChair", [](T* t, LuaVar argument) { return static_cast<LuaObject*>(t->getChair(argument)); });
    binder.method("standUpCustomers", [](T* t) { t->standUpCustomers(); });
    binder.method("allowWork", [](T* t, Character* character) { return t->allowWork(character); });
}

// ---- chairs and decorations -------------------------------------------------------------------------

void Table::onLevelInitialized()
{
    // An obsolete table links nothing and leaves its chairs and decorations as they were.
    if (isObsolete())
        return;
    linkChairs();
    linkDecorations();
}

void Table::linkChairs()
{
    // Linked afresh each time: scripts may call this again.
    for (const SmartPtr<Chair>& chair : m_chairs)
        chair->setTable(nullptr);
    // The back-links of the old chairs are cleared first, so a chair that is no longer found does
    // not keep pointing at this table.
    m_chairs.clear();
    const Level* level = Level::getLevelPtr();
    // k counts from 1 and stops at the first missing name, so a gap ends the list. Example: with
    // _chair1, _chair2 and _chair4, only two chairs are linked. With no level, the loop does not
    // run.
    for (int k = 1; level; ++k) {
        // A station of that name that is not a Chair yields null here, which also ends the search.
        auto* chair = dynamic_cast<Chair*>(level->findStation(getName() + "_chair" + std::to_string(k).c_str()));
        if (!chair)
            break;
        m_chairs.push_back(SmartPtr<Chair>(chair));
        chair->setTable(this);
    }
    // Sorts by world floor ascending and breaks ties by name. getChairByIndex matches by name, so
    // this order affects only the walks: standing up, plates, top parts and the hit test.
    std::stable_sort(m_chairs.begin(), m_chairs.end(), [](const SmartPtr<Chair>& a, const SmartPtr<Chair>& b) {
        const float floorA = a->getWorldFloor();
        const float floorB = b->getWorldFloor();
        if (floorA != floorB)
            return floorA < floorB;
        return a->getName().str() < b->getName().str();
    });
}

void Table::linkDecorations()
{
    Level* level = Level::getLevelPtr();
    // Decoration names come from the table's Lua fields, so nothing happens without a level or a
    // Lua table.
    if (!level || !luaTable.isTable())
        return;
    // The fields decoration1 to decoration9 are read independently. A missing or empty one is
    // skipped and later ones still count, unlike the gap rule for chairs.
    for (int n = 1; n <= 9; ++n) {
        const LuaVar name = luaTable[("decoration" + std::to_string(n)).c_str()].toLuaVar();
        if (!name.isString() || name.toString().empty())
            continue;
        // An obsolete node is found too: linking it here clears the mark.
        const utf8string wanted = name.toString();
        // findNode walks the level tree and stops at the first node whose name equals the wanted
        // text. The node is held in a SmartPtr while it is moved.
        const SmartPtr<GameNode> decoration(GameTree::findNode(level, [&wanted](GameNode* node) {
            return node->getName() == wanted ? GameTree::FIND_STOP : GameTree::FIND_CONTINUE;
        }));
        // The table can match its own decoration name, and it is never made its own child.
        if (!decoration || decoration.get() == this)
            continue;
        // Each coordinate from fresh matrices: setting x moves the node before y is measured.
        decoration->setX(globalOrigin(decoration.get()).x - globalOrigin(this).x);
        // Example: a decoration at global (300, 200) and a table at global (250, 120). x is set to
        // 50, the matrix is measured again, and y is set to 80, the offsets it keeps once it
        // becomes the table's child.
        decoration->setY(globalOrigin(decoration.get()).y - globalOrigin(this).y);
        // addChildFirst puts the decoration before the table's other children, so plates and top
        // parts added later come after it in the child list.
        GameTree::addChildFirst(this, decoration.get());
        decoration->setObsolete(false);
    }
}

Chair* Table::getChairByIndex(int32_t index) const
{
    // The match is by name, not by position in m_chairs: index 0 looks for "<table>_chair1". A
    // chair left out by the gap rule in linkChairs is never found here.
    const utf8string name = getName() + "_chair" + std::to_string(index + 1).c_str();
    for (const SmartPtr<Chair>& chair : m_chairs) {
        if (chair->getName() == name)
            return chair.get();
    }
    return nullptr;
}

Chair* Table::getChairOfOccupant(const GameNode* character) const
{
    if (!character)
        return nullptr;
    for (const SmartPtr<Chair>& chair : m_chairs) {
        // Only occupant 0 of each chair is compared, so a character in any other seat is not
        // found.
        if (chair->getOccupant(0) == character)
            return chair.get();
    }
    return nullptr;
}

Chair* Table::getChair(const LuaVar& argument) const
{
    if (argument.isNil())
        return getChairByIndex(0);
    if (argument.isNumber()) {
        // Chairs count from 1.
        const int32_t n = numberToInt(argument.toNumber());
        // Example: 2 calls getChairByIndex(1), which looks for "_chair2"; 0 and negative numbers
        // give null.
        return n >= 1 ? getChairByIndex(n - 1) : nullptr;
    }
    // Only the link of a live customer is looked at; any other address is never read through.
    if (argument.isLightUserdata())
        return getChairOfOccupant(dynamic_cast<Customer*>(LuaObject::fromLink(argument.getCppPointer())));
    return nullptr;
}

void Table::standUpCustomers()
{
    // Holds a reference to the table across the script calls below, which may drop other
    // references to it.
    const SmartPtr<Table> self(this);
    // Hooks may relink chairs: walk a copy.
    const NXVector<SmartPtr<Chair>> chairs = m_chairs;
    for (const SmartPtr<Chair>& chair : chairs) {
        // Only occupant 0 of each chair is handled, and it is held in a SmartPtr while its hook
        // runs.
        const SmartPtr<Character> sitter(chair->getOccupant(0));
        if (!sitter)
            continue;
        // CorCharacter occupants are handed to the chair's own standUp and skip the steps below.
        if (dynamic_cast<CorCharacter*>(sitter.get())) {
            chair->standUp();
            continue;
        }
        // Another kind of occupant was never seated: it only leaves the chair.
        const LuaVar table = sitter->getLuaObject();
        if (table.isTable())
            table["onLeaveStation"].call(table, static_cast<const LuaObject*>(chair.get()));
        // The character is moved before removeOccupant, so it is already at the chair's work
        // position when it leaves the chair.
        sitter->setLocation(chair->getWorkPos().x, chair->getWorkPos().y);
        chair->removeOccupant(sitter.get());
    }
}

void Table::attachTopParts()
{
    for (const SmartPtr<Chair>& chair : m_chairs) {
        // Every occupant index of every chair is visited, not only the first. Occupants that are
        // not CorCharacter, or that have no top part, are skipped.
        for (int32_t i = 0; i < chair->numOccupants(); ++i) {
            const auto* sitter = dynamic_cast<const CorCharacter*>(chair->getOccupant(i));
            if (CorCharacter* top = sitter ? sitter->getTopPart() : nullptr)
                addChild(top);
        }
    }
}

CustomerGroup* Table::getGroup() const
{
    // m_group is a weak reference, so peek answers null once the group is gone; isOccupied and the
    // Lua "group" getter both read through here.
    return m_group.peek();
}

void Table::setGroup(CustomerGroup* group)
{
    m_group.reset(group);
}

// ---- plates ---------------------------------------------------------------------------------------

utf8string Table::plateNameFor(Customer* customer) const
{
    // "plate" is the answer for a null customer, for no level, and for a hook answer that is not a
    // string.
    utf8string name = "plate";
    Level* level = Level::getLevelPtr();
    if (!customer || !level)
        return name;
    const LuaVar levelTable = level->getLuaTable();
    const CustomerGroup* group = customer->getGroup();
    // A customer without a group passes nil as the settings.
    const LuaVar settings = group ? group->productSettingsFor(customer) : LuaVar();
    // Called without a presence test: a missing function is reported and answers nil.
    const LuaVar answer = levelTable["getDirtyStateImage"].call(levelTable, customer->getLuaObject(), settings);
    if (answer.isString())
        name = answer.toString();
    return name;
}

void Table::makePlates()
{
    const Level* level = Level::getLevelPtr();
    ResourceManager* resources = Application::getInstance() ? Application::getInstance()->getResourceManager() : nullptr;
    const utf8string section = level ? level->getDefaultSection() : utf8string();
    // Copied before the walk, because plateNameFor calls into Lua, and scripts can relink chairs.
    const NXVector<SmartPtr<Chair>> chairs = m_chairs;
    for (const SmartPtr<Chair>& chair : chairs) {
        // Chairs with no occupant get no plate, so the number of plates equals the number of
        // chairs occupied when the plates are made.
        if (chair->numOccupants() < 1)
            continue;
        const utf8string name = plateNameFor(dynamic_cast<Customer*>(chair->getOccupant(0)));
        // An empty name from the level's hook means that guest gets no plate.
        if (name.empty())
            continue;
        // The key is the name plus "_right" and the level's default section, so "plate" becomes
        // "plate_right:<section>". Without a resource manager the sprite gets no image.
        const std::shared_ptr<Image> image = resources ? resources->getImage(name + "_right:" + section) : nullptr;
        SmartPtr<Sprite> plate(new Sprite(image, chair->getPlatePosition().x, chair->getPlatePosition().y));
        m_plates.push_back(plate);
        plate->setAnchorType(AnchorPoint::CENTER);
        // The plate is added to the chair at the chair's plate position and then moved under the
        // table's plates node.
        chair->addChild(plate.get());
        GameTree::reparent(m_platesNode.get(), plate.get(), false);
    }
}

void Table::setPlateState(int32_t state)
{
    // Keeps the table referenced while the level trigger and script hooks below run.
    const SmartPtr<Table> self(this);
    // autoClean turns a dirty request into empty, so the dirty branch, the trigger and the
    // exclamation never happen.
    if (autoClean && state == DIRTY)
        state = EMPTY;
    // plateState still holds the old state here, so leaving dirty removes the exclamation that was
    // shown when dirty was entered.
    if (plateState == DIRTY && state != DIRTY)
        removeOverhead(true);
    // noPlates hides plates in every state. Empty and occupied mark all plates obsolete and forget
    // them, so the next busy or dirty state builds fresh ones for the chairs occupied at that
    // moment.
    if (noPlates || state == EMPTY || state == OCCUPIED) {
        for (const SmartPtr<Sprite>& plate : m_plates)
            plate->setObsolete(true);
        m_plates.clear();
    } else {
        // Plates are made only when none exist, so busy followed by dirty reuses the busy plates.
        if (m_plates.empty())
            makePlates();
        const Level* level = Level::getLevelPtr();
        for (const SmartPtr<Sprite>& plate : m_plates) {
            if (state == DIRTY) {
                // A plate with no image, or with fewer than two frames, cannot show a dirty frame,
                // so it takes the generic "plate_right" picture of the level's section. Without a
                // level it keeps its picture.
                if ((!plate->getImage() || plate->getImage()->getFrameCount() < 2) && level) {
                    ResourceManager* resources = Application::getInstance()->getResourceManager();
                    plate->setImage(resources->getImage("plate_right:" + level->getDefaultSection()));
                }
                // Frame 1 is the dirty picture and frame 0 the clean one.
                plate->setFrame(1);
            } else {
                plate->setFrame(0);
            }
        }
    }
    if (state == DIRTY) {
        if (Level* level = Level::getLevelPtr()) {
            const LuaVar levelTable = level->getLuaTable();
            levelTable["fireTrigger"].call(levelTable, "tableDirty", static_cast<const LuaObject*>(this));
        }
        createOverheadFromName("exclamation", this, utf8string(), POP_IF_NEW);
        // When dirtyPosition is truthy it is read as a point and moves the exclamation there.
        if (luaTable.isTable() && luaTable["dirtyPosition"].isTrue()) {
            const Point_t<float> at = luabind::point(luaTable["dirtyPosition"].toLuaVar());
            setOverheadPositionX(at.x);
            setOverheadPositionY(at.y);
        }
    }
    // The state is stored only after the plates and overhead are updated, so the leave-dirty check
    // above saw the old state and onTableStateChanged sees the new one.
    plateState = state;
    if (luaTable.isTable())
        luaTable["onTableStateChanged"].call(luaTable);
}

// ---- hit test -------------------------------------------------------------------------------------

bool Table::def_isInside(float x, float y) const
{
    for (const SmartPtr<Chair>& chair : m_chairs) {
        // A chair forwards the click only when it has exactly one occupant. Chairs with none, or
        // with two or more, are passed over, and the sprite's own test decides.
        if (chair->numOccupants() == 1 && chair->getOccupant(0)->isInside(x, y))
            return true;
    }
    return SpriteExt::def_isInside(x, y);
}
