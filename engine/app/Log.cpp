#include "engine/app/Log.h"

#include "platform/os/Clock.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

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

// A script hook that fails every frame would write its traceback every frame: the same message
// is written the first few times, then held back and summed up in one line when another message
// comes or every few seconds.
constexpr int kRepeatsWritten = 3;
constexpr uint64_t kSummaryIntervalMs = 5000;

struct Repeats {
    std::mutex mutex;
    std::string last;
    // The first line of the message itself, after its category: what the summary names.
    std::string named;
    int seen = 0;
    int held = 0;
    uint64_t heldSince = 0;

    // Repeats still held when the program ends are summed up on the way out. Only the standard
    // error stream is written: the hook's listener may be gone by now.
    ~Repeats()
    {
        if (held > 0) {
            const std::string text = summary();
            std::fwrite(text.data(), 1, text.size(), stderr);
        }
    }

    // The message that was held back, with the count.
    std::string summary() const { return named + " \u2026 repeated " + std::to_string(held) + " times\n"; }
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

    std::string summary;
    {
        Repeats& r = repeats();
        std::lock_guard<std::mutex> lock(r.mutex);
        const uint64_t now = os::nowMs();
        if (line == r.last) {
            ++r.seen;
            if (r.seen > kRepeatsWritten) {
                if (r.held++ == 0)
                    r.heldSince = now;
                if (now - r.heldSince < kSummaryIntervalMs)
                    return;
                summary = r.summary();
                r.held = 0;
                line.clear();
            }
        } else {
            if (r.held > 0)
                summary = r.summary();
            r.last = line;
            r.named = (category.empty() ? std::string() : category.str() + ": ") + firstLine(message.str());
            r.seen = 1;
            r.held = 0;
        }
    }
    if (!summary.empty())
        write(summary, utf8string(summary));
    if (!line.empty())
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
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        logHook() = std::move(hook);
    }
    // A new listener hears a repeated message from its own first few times: what was written
    // before it listened does not count against it.
    Repeats& r = repeats();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.seen = 0;
}

} // namespace NX2
