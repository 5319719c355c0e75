#include "engine/app/Log.h"

#include "platform/os/Clock.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace NX2 {

namespace {

std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}

LogHook& logHook()
{
    static LogHook hook;
    return hook;
}

// A script hook that fails every frame would write its traceback every frame, and hooks failing in
// turn would do so with each of their messages: every message is counted on its own, written the
// first few times, then held back and summed up in one line when a message is written again or
// every few seconds. A message that has not come for that long starts afresh.
constexpr int kRepeatsWritten = 3;
constexpr uint64_t kSummaryIntervalMs = 5000;
// Messages counted at once; the one seen longest ago makes room for a new one.
constexpr size_t kMessagesCounted = 32;

struct Counted {
    std::string line;
    // The first line of the message itself, after its category: what the summary names.
    std::string named;
    int seen = 0;
    int held = 0;
    uint64_t heldSince = 0;
    uint64_t lastSeen = 0;

    // The message that was held back, with the count.
    std::string summary() const { return named + " \u2026 repeated " + std::to_string(held) + " times\n"; }
};

struct Repeats {
    std::mutex mutex;
    std::vector<Counted> messages;

    // Repeats still held when the program ends are summed up on the way out. Only the standard
    // error stream is written: the hook's listener may be gone by now.
    ~Repeats()
    {
        for (const Counted& counted : messages)
            if (counted.held > 0) {
                const std::string text = counted.summary();
                std::fwrite(text.data(), 1, text.size(), stderr);
            }
    }

    Counted& find(const std::string& line, const std::string& named, std::vector<std::string>& summaries)
    {
        for (Counted& counted : messages)
            if (counted.line == line)
                return counted;
        if (messages.size() < kMessagesCounted) {
            messages.emplace_back();
        } else {
            auto oldest = std::min_element(messages.begin(), messages.end(),
                                           [](const Counted& a, const Counted& b) { return a.lastSeen < b.lastSeen; });
            if (oldest->held > 0)
                summaries.push_back(oldest->summary());
            std::rotate(oldest, oldest + 1, messages.end());
            messages.back() = Counted();
        }
        messages.back().line = line;
        messages.back().named = named;
        return messages.back();
    }
};

Repeats& repeats()
{
    static Repeats r;
    return r;
}

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

void write(const std::string& line, const utf8string& message)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    LogHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        hook = logHook();
    }
    if (hook)
        hook(message);
}

} // namespace

void log(const utf8string& message, const utf8string& category)
{
    std::string line;
    if (!category.empty()) {
        line += category.str();
        line += "\n\t";
    }
    line += message.str();

    std::vector<std::string> summaries;
    bool written = true;
    {
        Repeats& r = repeats();
        std::lock_guard<std::mutex> lock(r.mutex);
        const uint64_t now = os::nowMs();
        Counted& counted =
            r.find(line, (category.empty() ? std::string() : category.str() + ": ") + firstLine(message.str()), summaries);
        if (counted.seen > 0 && now - counted.lastSeen >= kSummaryIntervalMs)
            counted.seen = 0;
        counted.lastSeen = now;
        if (++counted.seen > kRepeatsWritten) {
            written = false;
            if (counted.held++ == 0)
                counted.heldSince = now;
        }
        // A line written comes after the summaries of what was held before it.
        for (Counted& other : r.messages)
            if (other.held > 0 && (written || now - other.heldSince >= kSummaryIntervalMs)) {
                summaries.push_back(other.summary());
                other.held = 0;
            }
    }
    for (const std::string& summary : summaries)
        write(summary, utf8string(summary));
    if (written)
        write(line, message);
}

void logf(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    log(utf8string(buffer));
}

void setLogHook(LogHook hook)
{
    // A new listener hears a repeated message from its own first few times: what was written
    // before it listened does not count against it, and what was held back is summed up to the
    // listener that heard the first few.
    std::vector<std::string> summaries;
    {
        Repeats& r = repeats();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (Counted& counted : r.messages) {
            if (counted.held > 0)
                summaries.push_back(counted.summary());
            counted.seen = 0;
            counted.held = 0;
        }
    }
    for (const std::string& summary : summaries)
        write(summary, utf8string(summary));
    std::lock_guard<std::mutex> lock(hookMutex());
    logHook() = std::move(hook);
}

} // namespace NX2
