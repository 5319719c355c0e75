// Characters' walk speeds where they stand: 200 characters in a level's game layer, half placed at
// stations and half waiting at queue spots of desks (spots at level objects), each station, object
// and desk with its own value multipliers and adders. Reading every character's walk speed must
// cost at most 1.5 times the same characters with neither station nor spot, measured in one run.
// One untimed round of each comes first; the bench fails when the stations and spots changed no
// speed.
#include "BenchCheck.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/scene/GameTree.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/objects/Character.h"
#include "game/objects/Desk.h"
#include "game/objects/Queue.h"
#include "game/restaurant/Station.h"


#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NX2;
using Clock = std::chrono::steady_clock;

constexpr int CHARACTERS = 200;
constexpr int STATIONS = 20;
constexpr int DESKS = 5;
constexpr int LINE_LENGTH = 20;
constexpr int REPEATS = 50;
constexpr int ROUNDS = 9;

class BenchApp : public Application {
public:
    BenchApp() { m_objectFactory = std::make_shared<ObjectFactory>(getLuaState()); }
};

LuaVar runLua(LuaState* state, const std::string& code)
{
    utf8string text(code);
    return state->runString(text);
}

// A current level whose game layer holds the stations, the desks with the objects their queue
// positions stand at, and the characters.
class Restaurant {
public:
    Restaurant()
    {
        Application::setInstance(&m_app);
        LuaState* state = m_app.getLuaState();
        std::ifstream file((getExecutableFolder() + "/../data/engine/core.lua").str(), std::ios::binary);
        utf8string library{std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())};
        state->runString(library);
        ObjectFactory* factory = m_app.getObjectFactory();
        factory->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        factory->registerFactory("Character", std::make_shared<Character::CharacterFactory>());
        factory->registerFactory("Station", std::make_shared<Station::StationFactory>());
        factory->registerFactory("Desk", std::make_shared<Desk::DeskFactory>());
        factory->registerSharedFactory("Queue", std::make_shared<Queue::QueueFactory>());
        factory->registerFactory("Level", std::make_shared<Level::LevelFactory>());

        m_tree = SmartPtr<GameTree>(new GameTree(state));
        m_level = SmartPtr<Level>(new Level());
        m_tree->addChild(m_level.get());
        m_level->createLayers(Layer::COUNT);
        m_level->setGameLayer(m_level->getLayers()[Layer::GAME]);
        // The level's table of values and the converter the game's level script gives.
        m_level->getLuaTable()["values"] = runLua(state, "return {walkSpeed = 600}");
        m_level->getLuaTable()["getDifficultyValue"] = runLua(state, "return function(self, value) return value end");

        for (int i = 0; i < STATIONS; ++i)
            m_stations.push_back(make<Station>("{class = 'Station', name = 'station" + std::to_string(i) +
                                               "', valueMultipliers = {walkSpeed = 1.5}, valueAdders = {walkSpeed = 20}}"));
        for (int d = 0; d < DESKS; ++d) {
            std::string positions;
            for (int i = 0; i < LINE_LENGTH; ++i) {
                const std::string name = "stool" + std::to_string(d) + "_" + std::to_string(i);
                m_stools.push_back(make<Object>("{class = 'Object', name = '" + name +
                                                "', valueMultipliers = {walkSpeed = 0.9}}"));
                positions += "'" + name + "', ";
            }
            SmartPtr<Desk> desk = make<Desk>("{class = 'Desk', valueAdders = {walkSpeed = -5}, "
                                             "queueDesc = {class = 'Queue', autoSort = false, positions = {{" +
                                             positions + "}}}}");
            desk->onLevelInitialized();
            m_desks.push_back(desk);
        }
        for (int i = 0; i < CHARACTERS; ++i)
            m_characters.push_back(make<Character>("{class = 'Character', name = 'c" + std::to_string(i) + "'}"));
    }

    ~Restaurant()
    {
        m_characters.clear();
        m_desks.clear();
        m_stools.clear();
        m_stations.clear();
        Level::destroy(m_level);
        m_level.reset();
        GameTree::purgeObsolete(m_tree.get());
        m_tree.reset();
        Application::setInstance(nullptr);
    }

    Restaurant(const Restaurant&) = delete;
    Restaurant& operator=(const Restaurant&) = delete;

    // Half the characters at stations, half at the desks' spots; or none anywhere.
    void place(bool placed)
    {
        for (int i = 0; i < CHARACTERS; ++i) {
            Character& c = *m_characters[i];
            c.onLeaveStation(nullptr);
            c.resetQueueSpot();
            if (!placed)
                continue;
            if (i % 2 == 0) {
                c.onEnterStation(m_stations[(i / 2) % STATIONS].get());
            } else {
                const int slot = i / 2;
                c.takeQueueSpot(m_desks[slot % DESKS]->getQueue()->getLines()[0][(slot / DESKS) % LINE_LENGTH]);
            }
        }
    }

    // Seconds for every character's walk speed, a few times over; the sum goes to the sink.
    double measure(float& sink)
    {
        const auto start = Clock::now();
        for (int repeat = 0; repeat < REPEATS; ++repeat) {
            for (const SmartPtr<Character>& c : m_characters)
                sink += c->calcWalkSpeed();
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    float speedOf(int index) { return m_characters[static_cast<size_t>(index)]->calcWalkSpeed(); }

private:
    template <typename T>
    SmartPtr<T> make(const std::string& description)
    {
        SmartPtr<T> made = SmartPtr<T>::dynamicCast(
            m_app.getObjectFactory()->create(runLua(m_app.getLuaState(), "return " + description)));
        m_level->getGameLayer()->addChild(made.get());
        return made;
    }

    BenchApp m_app;
    SmartPtr<GameTree> m_tree;
    SmartPtr<Level> m_level;
    std::vector<SmartPtr<Station>> m_stations;
    std::vector<SmartPtr<Object>> m_stools;
    std::vector<SmartPtr<Desk>> m_desks;
    std::vector<SmartPtr<Character>> m_characters;
};

void BM_WalkSpeedWithModifiers(benchmark::State& state)
{
    for (auto _ : state) {
        Restaurant restaurant;
        float sink = 0.0f;
        restaurant.place(false);
        const float plainSpeed = restaurant.speedOf(0);
        restaurant.measure(sink);
        restaurant.place(true);
        const float placedSpeed = restaurant.speedOf(0);
        restaurant.measure(sink);
        if (plainSpeed == placedSpeed) {
            state.SkipWithError("the station changed no walk speed");
            return;
        }
        const NX2Bench::Pairs pairs = NX2Bench::timePairs(
            ROUNDS, 3 * ROUNDS,
            [&] {
                restaurant.place(false);
                return restaurant.measure(sink);
            },
            [&] {
                restaurant.place(true);
                return restaurant.measure(sink);
            });
        benchmark::DoNotOptimize(sink);
        state.counters["speeds_per_round"] = REPEATS * CHARACTERS;
        state.counters["us_per_speed_plain"] = pairs.baseMedian() * 1e6 / (REPEATS * CHARACTERS);
        state.counters["us_per_speed_placed"] = pairs.measuredMedian() * 1e6 / (REPEATS * CHARACTERS);
        pairs.ratios.report(state, "ratio");
        NX2Bench::Limits(state, "characters").atMost("placed_to_plain", pairs.ratios, 1.5);
    }
}
BENCHMARK(BM_WalkSpeedWithModifiers)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
