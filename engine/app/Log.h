#pragma once
// The engine log: lines go to the standard error stream (the debugger output of the desktop build)
// and, when set, to the log hook.

#include "engine/app/utf8string.h"

#include <functional>

namespace NX2 {

using LogHook = std::function<void(const utf8string& message)>;

// Writes message as given (callers end their lines with "\n"); a non-empty category
// comes first, then a line feed and a tab. The hook receives the message without the category.
void log(const utf8string& message, const utf8string& category = utf8string());

// printf-style into a 1024-byte buffer; a longer message is cut to fit.
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

void setLogHook(LogHook hook);

} // namespace NX2
