#include "engine/app/MessageBox.h"

#include "engine/app/Log.h"

namespace NX2 {

namespace {

MessageBoxHook& messageBoxHook()
{
    static MessageBoxHook hook;
    return hook;
}

} // namespace

int showMessageBox(const utf8string& text, const utf8string& caption, int kind)
{
    if (const MessageBoxHook& hook = messageBoxHook())
        return hook(text, caption, kind);
    // No box can be shown without a hook yet: log it and answer the first button.
    log(caption + ": " + text + "\n", "MessageBox");
    return (kind == 2 || kind == 3) ? 3 : kind == 4 ? 5 : 1;
}

void setMessageBoxHook(MessageBoxHook hook)
{
    messageBoxHook() = std::move(hook);
}

} // namespace NX2
