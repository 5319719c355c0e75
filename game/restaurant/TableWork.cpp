// Work at a table: the entertainer entertains its group, a permitted worker cleans it, a worker
// carrying a reservation product reserves it, and the heroine serves its group. Which it is
// follows from who works and the table's state when the work starts.
#include "game/restaurant/Table.h"

#include "engine/script/LuaVar.h"
#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaState.h"
#include "game/objects/Character.h"
#include "game/orders/Tray.h"
#include "game/progress/Player.h"
#include "game/restaurant/Chair.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/StationaryCharacter.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/WorkTask.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

// Null when there is no level or the level is not a CorLevel; every branch that uses the
// entertainer, the cleaner or the trays checks for that.
CorLevel* corLevel()
{
    return dynamic_cast<CorLevel*>(Level::getLevelPtr());
}

Character* workerOf(const WorkTask* task)
{
    // A null task, or an actor that is not a Character, gives null.
    return task ? dynamic_cast<Character*>(task->getActor()) : nullptr;
}

// A number field of a script table as a whole count; the fallback when it holds no number.
int32_t countField(const LuaVar& table, const char* key, int32_t fallback)
{
    // A non-table, a missing key or a non-number gives the fallback. Example: {entertainCycles =
    // 3} gives 3, and no field gives the -1 the callers pass.
    const LuaVar value = table.isTable() ? table[key].toLuaVar() : LuaVar();
    // NaN holds no count either.
    return value.isNumber() && !std::isnan(value.toNumber()) ? numberToInt(value.toNumber()) : fallback;
}

// The tuning duration's whole milliseconds times the worker's factor, truncated.
int32_t workDuration(Table& table, const char* key, Character& worker, const char* multiplierKey)
{
    // Example: a tuning value of 1500.7 becomes a base of 1500, and a multiplier of 0.8 gives 1200
    // ms. Missing tuning gives 0, so the task gets no time.
    const int32_t base = numberToInt(table.calcValue(key, 0.0f));
    return numberToInt(static_cast<float>(base) * worker.calcValue(multiplierKey, 1.0f));
}

float screenWidth()
{
    Application* app = Application::getInstance();
    const GameWindow* window = app ? app->getGameWindow() : nullptr;
    // Falls back to 1024 units when there is no application, no window, or no positive width, so
    // the pan division never divides by zero.
    return window && window->getUnitWidth() > 0.0f ? window->getUnitWidth() : 1024.0f;
}

int32_t directionNamed(const LuaVar& value)
{
    if (value.isString()) {
        for (int32_t direction = Character::UP; direction <= Character::RIGHT; ++direction) {
            if (value.toString() == Character::DIRECTION_NAMES[direction])
                return direction;
        }
    }
    // An unknown name, or a value that is not a string, faces DOWN.
    return Character::DOWN;
}

} // namespace

bool Table::allowWork(Character* character)
{
    CorLevel* level = corLevel();
    // The entertainer is refused only at tables not used in gameplay; everyone else is decided by
    // the script.
    if (level && character && character == level->getEntertainer() && !usedInGameplay)
        return false;
    LuaState* state = LuaState::getMain();
    // With no main Lua state, or no table as the super class, the answer is no.
    if (!state || !state->getLuaState())
        return false;
    const LuaVar base = state->getClass("Table")["super"].toLuaVar();
    if (!base.isTable())
        return false;
    const LuaVar character_ = character ? character->getLuaObject() : LuaVar();
    // The super class's allowWork is called with the class table as self, not the table's own Lua
    // object.
    return base["allowWork"].call(base, character_).isTrue();
}

bool Table::onWorkStart(WorkTask* task)
{
    const SmartPtr<Table> self(this);
    CorLevel* level = corLevel();
    Character* worker = workerOf(task);
    StationaryCharacter* entertainer = level ? level->getEntertainer() : nullptr;

    // The entertainer branch comes first, so it applies even to a dirty table; without a group it
    // defers to Object.
    if (entertainer && worker == entertainer) {
        const SmartPtr<CustomerGroup> group(getGroup());
        if (!group)
            return Object::onWorkStart(task);
        const int32_t time = workDuration(*this, "entertainDuration", *entertainer, "actorEntertainDurationMultiplier");
        const LuaVar own = entertainer->getLuaTable();
        // -1 when the entertainer's table sets no entertainCycles.
        const int32_t cycles = countField(own, "entertainCycles", -1);
        entertainer->setDirection(directionNamed(luaTable.isTable() ? luaTable["entertainDirection"].toLuaVar() : LuaVar()));
        utf8string animation = group->getEntertainAnimation();
        if (animation.empty()) {
            animation = "entertain";
            if (own.isTable())
                own.readString("workAnimation", animation);
        }
        entertainer->playAnimation(animation, cycles, -1, Animation::STAY, false);
        // The animation is stretched to the work time, and the task below lasts the same time.
        entertainer->matchFrameTimeTo(time);
        task->setDuration(time);
        group->setBeingEntertained(true);
        utf8string sound;
        if (own.isTable() && own.readString("entertainSoundId", sound) && !sound.empty()) {
            // Pan maps the table's screen x, clamped to 0..1 of the width, onto -0.85..0.85.
            // Example: x 256 on a 1024 screen gives 0.25 and a pan of -0.425.
            const float p = std::clamp(getScreenX() / screenWidth(), 0.0f, 1.0f);
            SpriteExt::playSample(sound, 1.0f, p * 0.85f * 2.0f - 0.85f, 1.0f);
        }
        // level is not null here, because the entertainer came from it.
        ++level->entertainerUsed;
        return true;
    }

    if (plateState == DIRTY) {
        const bool isHero = worker && worker == Level::getCurrentHero();
        utf8string helperType;
        if (worker && worker->getLuaTable().isTable())
            worker->getLuaTable().readString("helperType", helperType);
        // The hero may clean only when the level has no cleaner. The level's cleaner, or any
        // worker whose script helperType is "cleaner", may always clean. Anyone else is refused
        // and nothing starts.
        const bool mayClean = worker && ((isHero && level && !level->hasCleaner()) ||
                                         (level && worker == level->getCleaner()) || helperType == "cleaner");
        if (!mayClean)
            return false;
        if (Player* player = Level::getCurrentPlayer())
            player->setNeverShowHint("cleaner");
        worker->setDirection(cleanDirection);
        const int32_t time = workDuration(*this, "cleanDuration", *worker, "actorCleanDurationMultiplier");
        worker->playAnimation(cleanAnimation, countField(worker->getLuaTable(), "cleanCycles", -1), -1,
                              Animation::STAY, false);
        task->setDuration(time);
        loopSample("SOUND_CLEANING_LOOP:sound", 1.0f, 0.0f, 1.0f);
        // The exclamation goes as cleaning starts; the plate stays dirty until the work finishes.
        removeOverhead(true);
        if (level) {
            const LuaVar levelTable = level->getLuaTable();
            levelTable["fireTrigger"].call(levelTable, "cleanTableStart", static_cast<const LuaObject*>(this));
        }
        return true;
    }

    const bool seated = std::any_of(m_chairs.begin(), m_chairs.end(),
                                    [](const SmartPtr<Chair>& chair) { return chair->numOccupants() > 0; });
    // Reserving needs a CorLevel, no reservation yet, a table used in gameplay and no occupant on
    // any chair.
    if (level && !luaTable["hasReservation"].isTrue() && usedInGameplay && !seated) {
        const LuaVar levelTable = level->getLuaTable();
        const LuaVar isReservationProduct = levelTable["isReservationProduct"].toLuaVar();
        SmartPtr<Tray> reservingTray;
        SmartPtr<Sprite> reservation;
        // The last tray holding one wins, with its first such product.
        for (const SmartPtr<Tray>& tray : NXVector<SmartPtr<Tray>>(level->trays)) {
            for (const SmartPtr<Sprite>& product : NXVector<SmartPtr<Sprite>>(tray->getProducts())) {
                if (isReservationProduct.call(levelTable, product->getLuaTable()).isTrue()) {
                    reservingTray = tray;
                    reservation = product;
                    break;
                }
            }
        }
        if (reservation) {
            luaTable["makeReservationWith"].call(luaTable, static_cast<const LuaObject*>(reservingTray.get()),
                                                 reservation->getLuaTable());
            // A group still tied to the table goes back to looking out, and both sides drop the
            // link.
            if (const SmartPtr<CustomerGroup> group{getGroup()}) {
                group->setState(CustomerGroup::STATE_LOOKOUT);
                group->releaseTable();
                setGroup(nullptr);
            }
            return true;
        }
    }
    // Otherwise, work at a table with a group is a delivery: bonuses begin now, and the group
    // receives it in onWorkFinish.
    if (getGroup()) {
        if (level)
            level->beginDeliveryBonuses();
        return true;
    }
    return Object::onWorkStart(task);
}

void Table::onWorkFinish(WorkTask* task)
{
    const SmartPtr<Table> self(this);
    CorLevel* level = corLevel();
    const SmartPtr<Character> worker(workerOf(task));
    // Finishing mirrors the start: entertainer first, then cleaning, then delivery. The group's
    // flag is checked, so a group no longer being entertained is not finished twice.
    if (worker && level && worker.get() == level->getEntertainer()) {
        worker->playDefaultAnimation();
        const SmartPtr<CustomerGroup> group(getGroup());
        if (group && group->beingEntertained) {
            group->setBeingEntertained(false);
            group->finishBeingEntertained();
        }
        return;
    }
    if (plateState == DIRTY) {
        // Only the hero leaves the sparkle. Its offset is sparklePosition relative to the table's
        // position.
        if (worker && worker.get() == Level::getCurrentHero()) {
            Application* app = Application::getInstance();
            ResourceManager* resources = app ? app->getResourceManager() : nullptr;
            if (const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot("sparkle")) {
                root->add(makeModifierParticles(this, resources ? resources->getParticleLibrary("effects:particles") : nullptr,
                                                "sparkle_table", sparklePosition.x - getX(), sparklePosition.y - getY(),
                                                2.0f));
            }
        }
        if (worker)
            worker->playDefaultAnimation();
        // The state goes to empty, which also discards the plates and calls onTableStateChanged,
        // before the cleaning loop sound stops.
        setPlateState(EMPTY);
        stopLoopSample();
        return;
    }
    // Any other finish with a living group counts as a delivery to that group.
    if (const SmartPtr<CustomerGroup> group{getGroup()})
        group->receiveDelivery(task);
}

void Table::onWorkCancel(WorkTask*)
{
    // Only the cleaning sound stops. The plate state is left untouched, and the exclamation
    // removed at the start is not shown again.
    stopLoopSample();
}
