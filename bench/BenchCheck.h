#pragma once
// What every benchmark program shares, engine or not: the figures a benchmark is held to, printed
// with their limits as they are checked, rounds of paired timings whose spread is reported beside
// their figure, and a main whose exit status says whether every benchmark held: a missed limit or a
// premise that did not hold (SkipWithError, anywhere) exits non-zero.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <time.h>

namespace NX2Bench {

// The processor time this thread has used, in seconds: steadier than wall time on a shared machine.
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The middle value (the upper one of an even count); the order of values changes. 0 for none.
inline double median(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The q-th quartile of the values (2: the median, the upper one of an even count); 0 for none.
inline double quartile(std::vector<double> values, int q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<size_t>(q) / 4)];
}

// Rounds of a measured case against its base, each round timing the two back to back so that a
// busy machine slows both alike; the figure is the median of the rounds' ratios. While the spread
// of those ratios (upper quartile less lower) is wider than the effect measured (how far the median
// stands from 1), more rounds run, up to the cap; the spread is reported with the figure.
class Ratios {
public:
    Ratios() = default;
    // round() answers one round's ratio, or a negative value when what it measured did not happen
    // (the rounds stop there and ok() answers false).
    Ratios(int rounds, int maxRounds, const std::function<double()>& round)
    {
        for (int r = 0; r < maxRounds; ++r) {
            const double ratio = round();
            if (!(ratio >= 0.0)) {
                m_ok = false;
                return;
            }
            m_values.push_back(ratio);
            if (r + 1 >= rounds && spread() <= std::fabs(median() - 1.0))
                break;
        }
    }
    // Ratios measured elsewhere (a round that measures more than one pair), as they stand.
    explicit Ratios(std::vector<double> values) : m_values(std::move(values)) {}
    bool ok() const { return m_ok && !m_values.empty(); }
    double median() const { return quartile(m_values, 2); }
    double lower() const { return quartile(m_values, 1); }
    double upper() const { return quartile(m_values, 3); }
    double spread() const { return upper() - lower(); }
    int rounds() const { return static_cast<int>(m_values.size()); }
    // Wider than the effect (after the rounds, even at the cap): the figure cannot tell the effect
    // from the noise.
    bool wide() const { return spread() > std::fabs(median() - 1.0); }
    void report(benchmark::State& state, const std::string& name) const
    {
        state.counters[name] = median();
        state.counters[name + "_spread"] = spread();
        state.counters[name + "_rounds"] = rounds();
    }

private:
    std::vector<double> m_values;
    bool m_ok = true;
};

// One case's rounds, for cases that cannot take turns with their base (one level current at a time):
// the figure is the median, the spread the quartiles' distance over the median.
class Times {
public:
    void add(double time) { m_values.push_back(time); }
    template <typename Round>
    void run(int rounds, Round round)
    {
        for (int r = 0; r < rounds; ++r)
            add(round());
    }
    double median() const { return quartile(m_values, 2); }
    double relativeSpread() const
    {
        const double middle = median();
        return middle > 0.0 ? (quartile(m_values, 3) - quartile(m_values, 1)) / middle : 0.0;
    }
    int rounds() const { return static_cast<int>(m_values.size()); }

private:
    std::vector<double> m_values;
};

// Whether the ratio of two cases measured apart is lost in their spreads.
inline bool widerThanEffect(const Times& base, const Times& measured)
{
    const double ratio = base.median() > 0.0 ? measured.median() / base.median() : 0.0;
    return (base.relativeSpread() + measured.relativeSpread()) * ratio > std::fabs(ratio - 1.0);
}

// Paired rounds of a base and a measured case (the base first): each side's times and the ratios.
struct Pairs {
    std::vector<double> base, measured;
    Ratios ratios;
    double baseMedian() const { return quartile(base, 2); }
    double measuredMedian() const { return quartile(measured, 2); }
};

// Rounds as Ratios runs them; a side that answers a negative time (what it measured did not
// happen) stops them.
inline Pairs timePairs(int rounds, int maxRounds, const std::function<double()>& base,
                       const std::function<double()>& measured)
{
    Pairs pairs;
    pairs.ratios = Ratios(rounds, maxRounds, [&] {
        const double b = base();
        const double m = measured();
        if (!(b > 0.0) || !(m >= 0.0))
            return -1.0;
        pairs.base.push_back(b);
        pairs.measured.push_back(m);
        return m / b;
    });
    return pairs;
}

// The figures a benchmark is held to. Each check prints its figure and its limit, met or missed;
// when the checks end (finish, or the end of the scope) a missed limit or a failed premise marks
// the benchmark failed, naming every one, and the program's exit status says so.
class Limits {
public:
    Limits(benchmark::State& state, std::string bench) : m_state(state), m_bench(std::move(bench)) {}
    ~Limits() { finish(); }
    Limits(const Limits&) = delete;
    Limits& operator=(const Limits&) = delete;

    bool atMost(const std::string& name, double figure, double limit)
    {
        return judge(name, figure, "<=", limit, figure <= limit, {});
    }
    bool atLeast(const std::string& name, double figure, double limit)
    {
        return judge(name, figure, ">=", limit, figure >= limit, {});
    }
    // The median of paired rounds, with their spread.
    bool atMost(const std::string& name, const Ratios& ratios, double limit)
    {
        char spread[160];
        std::snprintf(spread, sizeof spread, " (quartiles %.3f-%.3f over %d rounds%s)", ratios.lower(),
                      ratios.upper(), ratios.rounds(),
                      ratios.wide() ? "; the spread is wider than the effect" : "");
        return judge(name, ratios.median(), "<=", limit, ratios.ok() && ratios.median() <= limit, spread);
    }
    // The ratio of two cases measured apart, with their spreads.
    bool atMost(const std::string& name, const Times& base, const Times& measured, double limit)
    {
        const double ratio = base.median() > 0.0 ? measured.median() / base.median() : 0.0;
        char spread[200];
        std::snprintf(spread, sizeof spread, " (medians of %d and %d rounds, spreads %.1f %% and %.1f %%%s)",
                      base.rounds(), measured.rounds(), base.relativeSpread() * 100.0,
                      measured.relativeSpread() * 100.0,
                      widerThanEffect(base, measured) ? "; the spread is wider than the effect" : "");
        return judge(name, ratio, "<=", limit, base.median() > 0.0 && ratio <= limit, spread);
    }
    // What must hold for the figures to mean what they say.
    bool premise(bool holds, const std::string& what)
    {
        if (!holds) {
            std::fprintf(stderr, "[%s] premise failed: %s\n", m_bench.c_str(), what.c_str());
            add(what);
        }
        return holds;
    }
    bool failed() const { return !m_failures.empty(); }

    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        if (!m_failures.empty())
            m_state.SkipWithError(m_failures.c_str());
    }

private:
    bool judge(const std::string& name, double figure, const char* relation, double limit, bool met,
               const std::string& detail)
    {
        std::fprintf(stderr, "[%s] %s = %.4g%s, limit %s %.4g: %s\n", m_bench.c_str(), name.c_str(), figure,
                     detail.c_str(), relation, limit, met ? "met" : "MISSED");
        if (!met) {
            char text[200];
            std::snprintf(text, sizeof text, "%s %.4g misses its limit %s %.4g", name.c_str(), figure, relation, limit);
            add(text);
        }
        return met;
    }
    void add(const std::string& what)
    {
        if (!m_failures.empty())
            m_failures += "; ";
        m_failures += what;
    }

    benchmark::State& m_state;
    std::string m_bench;
    std::string m_failures;
    bool m_finished = false;
};

// The machine's load averages (1, 5, 15 minutes), as the run saw them.
inline std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Passes every run on to the reporter the format asks for and keeps the ones that failed.
template <typename Base>
class FailureWatch : public Base {
public:
    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override
    {
        for (const benchmark::BenchmarkReporter::Run& run : runs)
            if (run.error_occurred)
                failures.push_back(run.benchmark_name() + ": " + run.error_message);
        Base::ReportRuns(runs);
    }
    std::vector<std::string> failures;
};

template <typename Reporter>
int runWatched()
{
    FailureWatch<Reporter> reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string& failure : reporter.failures)
        std::fprintf(stderr, "FAILED %s\n", failure.c_str());
    return reporter.failures.empty() ? 0 : 1;
}

// Runs the benchmarks in the environment as it stands; non-zero when one failed.
inline int runWatchedBenchmarks(int argc, char** argv)
{
    std::string format = "console";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0)
            format = argv[i] + 19;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::fprintf(stderr, "load average at the start: %s\n", loadAverage().c_str());
    const int status =
        format == "json" ? runWatched<benchmark::JSONReporter>() : runWatched<benchmark::ConsoleReporter>();
    std::fprintf(stderr, "load average at the end: %s\n", loadAverage().c_str());
    benchmark::Shutdown();
    return status;
}

// Runs the benchmarks headless, with user folders of the run's own; non-zero when one failed.
inline int runBenchmarks(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The program saves its settings and player list on shutdown: into a folder of this run's own.
    std::string home = (std::filesystem::temp_directory_path() / "nx2bench-XXXXXX").string();
    if (mkdtemp(home.data())) {
        for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME"})
            setenv(var, home.c_str(), 1);
    }
    const int status = runWatchedBenchmarks(argc, argv);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}

} // namespace NX2Bench

// The main of every benchmark program.
#define NX2_BENCHMARK_MAIN()                                                                                           \
    int main(int argc, char** argv) { return NX2Bench::runBenchmarks(argc, argv); }
