#pragma once
// Message boxes for fatal and user-facing messages. Headless runs and tests install a hook so
// nothing ever waits for a person.

#include "engine/app/utf8string.h"

#include <functional>

namespace NX2 {

// Answers: 1 OK, 2 Cancel, 3 Yes, 4 No, 5 Abort, 6 Retry, 7 Ignore.
using MessageBoxHook = std::function<int(const utf8string& text, const utf8string& caption, int kind)>;

// Kinds: 1 OK/Cancel, 2 Yes/No, 3 Yes/No/Cancel, 4 Abort/Retry/Ignore, any other OK only.
int showMessageBox(const utf8string& text, const utf8string& caption, int kind = 0);

void setMessageBoxHook(MessageBoxHook hook);

} // namespace NX2
