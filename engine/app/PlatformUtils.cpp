#include "engine/app/PlatformUtils.h"

#include "engine/app/Log.h"

#include <algorithm>

namespace NX2 {

namespace {

MessageBoxHook& messageBoxHook()
{
    static MessageBoxHook hook;
    return hook;
}

} // namespace

std::vector<int> messageBoxButtons(int kind)
{
    switch (kind) {
    case 1: return {MessageBoxOk, MessageBoxCancel};
    case 2: return {MessageBoxYes, MessageBoxNo};
    case 3: return {MessageBoxYes, MessageBoxNo, MessageBoxCancel};
    case 4: return {MessageBoxAbort, MessageBoxRetry, MessageBoxIgnore};
    default: return {MessageBoxOk};
    }
}

void setMessageBoxHook(MessageBoxHook hook)
{
    messageBoxHook() = std::move(hook);
}

int showMessageBox(const utf8string& text, const utf8string& caption, int kind)
{
    const MessageBoxRequest request{text, caption, kind, messageBoxButtons(kind)};
    int answer;
    if (const MessageBoxHook& hook = messageBoxHook()) {
        answer = hook(request);
    } else {
        log("Message box \"" + caption + "\" shown without a display: " + text + "\n");
        answer = request.buttons.front();
    }
    if (std::find(request.buttons.begin(), request.buttons.end(), answer) == request.buttons.end())
        return MessageBoxCancel;
    return answer;
}

} // namespace NX2
