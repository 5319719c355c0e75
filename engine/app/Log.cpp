#include "engine/app/Log.h"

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

} // namespace

void log(const utf8string& message, const utf8string& category)
{
    std::string line;
    if (!category.empty()) {
        line += category.str();
        line += "\n\t";
    }
    line += message.str();
    std::fwrite(line.data(), 1, line.size(), stderr);

    LogHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        hook = logHook();
    }
    if (hook)
        hook(message);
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
    std::lock_guard<std::mutex> lock(hookMutex());
    logHook() = std::move(hook);
}

} // namespace NX2
