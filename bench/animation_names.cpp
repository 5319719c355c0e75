// Choosing the resource name of a level sprite's animation. The first resolution of a request with
// 5, 7 and 9 candidates (a base look, the animation name and further traits, over a section with a
// realistic set of combinations) searches the ordered selections of the candidates; a combination
// that no resource name begins with is not extended, so 9 candidates must cost at most 20 times what
// 5 cost. A repeated request is answered from the sprite's cache. All figures come from one run,
// each the best of several rounds after an untimed one; the bench fails when a request resolves to
// no walk animation.
#include "BenchCheck.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Level.h"
#include "game/objects/SpriteExt.h"


#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NX2;
using Clock = std::chrono::steady_clock;

// The traits of a character, heaviest first after the base look and the requested animation.
const char* const TRAITS[] = {"happy", "tray", "f", "left", "big", "night", "wet"};
constexpr int MAX_CANDIDATES = 9;
constexpr int ROUNDS = 9;

// An application with just a script state, the class library, an object factory and a resource
// list in section "a" of the combinations an artist would draw: each animation alone and with one
// or two traits, in the order the search builds names.
class NameApp : public Application {
public:
    NameApp()
    {
        setInstance(this);
        m_objectFactory = std::make_shared<ObjectFactory>(getLuaState());
    }
    ~NameApp() override
    {
        m_resourceManager.reset();
        setInstance(nullptr);
    }

    bool start()
    {
        std::ifstream file((getExecutableFolder() + "/../data/engine/core.lua").str(), std::ios::binary);
        if (!file)
            return false;
        utf8string library{std::string(std::istreambuf_iterator<char>(file), {})};
        getLuaState()->runString(library);
        m_objectFactory->registerSharedFactory("Image", std::make_shared<SharedFactoryOf<ResourceImage>>());
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "nx2_bench_animation_names";
        std::filesystem::create_directories(folder);
        std::ofstream list(folder / "list.lua");
        list << "resourceList = {\n";
        const auto add = [&list](const std::string& name) {
            list << "{class = 'Image', id = '" << name << "', file = 'none.png', sections = 'a'},\n";
        };
        add("b");
        for (const char* animation : {"walk", "idle", "work", "sit"}) {
            const std::string base = std::string("b_") + animation;
            add(base);
            for (const char* first : TRAITS) {
                add(base + "_" + first);
                for (const char* second : TRAITS) {
                    if (std::string(first) != second)
                        add(base + "_" + first + "_" + second);
                }
            }
        }
        list << "}\n";
        list.close();
        addArchive("work", utf8string(folder.string()));
        m_resourceManager = std::make_shared<ResourceManager>(getLuaState(), m_objectFactory.get());
        m_resourceManager->addResourceFile("list.lua");
        m_resourceManager->readResourceList();
        return m_resourceManager->hasResource("b_walk_happy_tray:a");
    }

protected:
    utf8string getExecutableFolder() const override { return NX2::getExecutableFolder(); }
};

// The request "walk" on base b with count candidates, as a sprite gathers them.
CandidateList request(int count)
{
    CandidateList list;
    list.items.push_back({"b", SpriteExt::BASE_APPEARANCE_WORTH});
    list.items.push_back({"walk", SpriteExt::ANIMATION_NAME_WORTH});
    for (int i = 0; i + 2 < count; ++i)
        list.items.push_back({TRAITS[i], 0x2000u >> i});
    return list;
}

// Microseconds of the first resolution (a fresh sprite) and of a cache hit, the best of several rounds.
void measure(int count, double& first, double& hit, std::string& chosen)
{
    first = 1e9;
    hit = 1e9;
    const CandidateList list = request(count);
    for (int round = 0; round < ROUNDS; ++round) {
        SmartPtr<SpriteExt> sprite(new SpriteExt());
        bool exact = false;
        auto start = Clock::now();
        chosen = sprite->chooseAnimationName(list, "a", exact).str();
        first = std::min(first, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        start = Clock::now();
        benchmark::DoNotOptimize(sprite->chooseAnimationName(list, "a", exact));
        hit = std::min(hit, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
}

void BM_AnimationNameResolution(benchmark::State& state)
{
    NameApp app;
    if (!app.start()) {
        state.SkipWithError("no resource list (the class library was not found beside the build)");
        return;
    }
    SmartPtr<Level> level(new Level());
    double first[MAX_CANDIDATES + 1] = {};
    double hit[MAX_CANDIDATES + 1] = {};
    std::string chosen[MAX_CANDIDATES + 1];
    for (int count : {5, 7, 9})
        measure(count, first[count], hit[count], chosen[count]);
    for (auto _ : state) {
        for (int count : {5, 7, 9})
            measure(count, first[count], hit[count], chosen[count]);
    }
    for (int count : {5, 7, 9}) {
        if (chosen[count].rfind("b_walk", 0) != 0) {
            state.SkipWithError("a request resolved to no walk animation");
            Level::destroy(level);
            return;
        }
    }
    state.counters["rounds"] = ROUNDS;
    for (int count : {5, 7, 9}) {
        state.counters["us_first_" + std::to_string(count)] = first[count];
        state.counters["us_hit_" + std::to_string(count)] = hit[count];
    }
    const double ratio = first[9] / first[5];
    state.counters["ratio_9_to_5"] = ratio;
    NX2Bench::Limits(state, "animation_names").atMost("first_9_to_5", ratio, 20.0);
    state.SetLabel("9 candidates resolve to " + chosen[9]);
    Level::destroy(level);
}
BENCHMARK(BM_AnimationNameResolution)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

NX2_BENCHMARK_MAIN()
