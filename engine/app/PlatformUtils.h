#pragma once
// The engine's access to the system. For now only message boxes, behind a hook so that tests
// and headless runs observe them instead of reaching the desktop.

#include "engine/app/utf8string.h"

#include <functional>
#include <vector>

namespace NX2 {

// Message boxes. Kinds: 1 OK/Cancel, 2 Yes/No, 3 Yes/No/Cancel, 4 Abort/Retry/Ignore, other OK.
enum MessageBoxAnswer : int {
    MessageBoxOk = 1, MessageBoxCancel = 2, MessageBoxYes = 3, MessageBoxNo = 4,
    MessageBoxAbort = 5, MessageBoxRetry = 6, MessageBoxIgnore = 7,
};
// The answers a kind offers, the default first.
std::vector<int> messageBoxButtons(int kind);

struct MessageBoxRequest {
    utf8string text;
    utf8string caption;
    int kind;
    std::vector<int> buttons; // messageBoxButtons(kind)
};
// A hook answers in place of the desktop's box.
using MessageBoxHook = std::function<int(const MessageBoxRequest& request)>;
void setMessageBoxHook(MessageBoxHook hook);

// Shows a box and returns the answer. An answer the kind does not offer counts as Cancel.
// Without a way to show one it logs the text and answers the kind's default.
int showMessageBox(const utf8string& text, const utf8string& caption, int kind);

} // namespace NX2
