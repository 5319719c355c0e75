#pragma once
// Engine messages: an id and an optional shared payload. Receivers find the payload's
// kind with getData<T>(), which is empty when the payload is of another kind.

#include "engine/app/Interface.h"
#include "engine/app/KeyStroke.h"
#include "engine/app/utf8string.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {

// Ids of the messages the engine itself posts.
enum MessageId : uint32_t {
    MSG_MOUSE_MOVED = 1,
    MSG_MOUSE_LEFT_DOWN = 2,
    MSG_MOUSE_LEFT_UP = 3,
    MSG_MOUSE_MIDDLE_DOWN = 4,
    MSG_MOUSE_MIDDLE_UP = 5,
    MSG_MOUSE_RIGHT_DOWN = 6,
    MSG_MOUSE_RIGHT_UP = 7,
    MSG_MOUSE_WHEEL = 8,
    MSG_MOUSE_LEAVE = 9,
    MSG_TOUCH_BEGIN = 33,
    MSG_TOUCH_MOVE = 34,
    MSG_TOUCH_END = 35,
    MSG_SCALE = 36,
    MSG_KEY_DOWN = 0x102,
    MSG_KEY_UP = 0x104,
    MSG_CHAR = 0x105,
    MSG_FULLSCREEN_SWITCHED = 0x202,
    MSG_MINIMIZED = 0x205,
    MSG_ACTIVATED = 0x206,
    MSG_RESIZED = 0x207,
    MSG_SESSION_LOCKED = 0x208,
    MSG_SESSION_UNLOCKED = 0x209,
    MSG_SESSION_LOGON = 0x20a,
    MSG_SESSION_LOGOFF = 0x20b,
    MSG_CURSOR_CHANGED = 0x20c,
    MSG_CLOSE_REQUESTED = 0x402,
    MSG_DATA_RECEIVED = 0x403,
    MSG_COMMAND_LINE = 0x404,
    MSG_FILES_DROPPED = 0x501,
    MSG_PRINT_KEY = 0x601,
    MSG_FRAME_CLICKED = 0x602,
    MSG_VIDEO_ENDED = 0x701,
    MSG_FRAME_PRESENTED = 0x702,
    MSG_PLAYER_CHOSEN = 0x901,
};

template <class T>
class TemplateMessageData : public Interface {
public:
    TemplateMessageData() = default;
    explicit TemplateMessageData(T value) : value(std::move(value)) {}
    T value{};
};

class Message {
public:
    Message() = default;
    explicit Message(uint32_t id) : id(id) {}
    // Takes ownership of payload.
    Message(uint32_t id, Interface* payload) : id(id), payload(payload) {}
    Message(uint32_t id, std::shared_ptr<Interface> payload) : id(id), payload(std::move(payload)) {}
    virtual ~Message() = default;

    template <class T>
    std::shared_ptr<T> getData() const
    {
        return std::dynamic_pointer_cast<T>(payload);
    }
    std::shared_ptr<TemplateMessageData<bool>> getBoolData() const { return getData<TemplateMessageData<bool>>(); }

    uint32_t id = 0;
    std::shared_ptr<Interface> payload;
};

// Mouse buttons and modifier bits of MouseMessageData::buttons.
enum MouseButtonBits : uint32_t {
    MOUSE_LEFT = 1,
    MOUSE_RIGHT = 2,
    MOUSE_MIDDLE = 4,
    MOUSE_SHIFT = 8,
    MOUSE_CONTROL = 16,
};

// Positions are in game units.
class MouseMessageData : public Interface {
public:
    float x = 0.0f;
    float y = 0.0f;
    uint32_t buttons = 0;
    bool doubleClick = false;
    // 0 for input from the window, -1 for a move the input handler makes up.
    int32_t pointerIndex = 0;
};

// A wheel step carries x = 0, y = wheel delta / 120 (positive away from the user) and wheel = true.
class ScrollMessageData : public Interface {
public:
    float x = 0.0f;
    float y = 0.0f;
    bool wheel = false;
};

class KeyboardMessageData : public Interface, public KeyStroke {};

// The dropped files (UTF-8 full paths) and the drop point.
class DragDropMessageData : public TemplateMessageData<std::vector<utf8string>> {
public:
    float x = 0.0f;
    float y = 0.0f;
};

// A listener sets cancelled to veto the announced action.
class CancelMessage : public Interface {
public:
    bool cancelled = false;
};

// Payloads of the touch and scale messages, which the input handler dispatches and
// nothing on the desktop sends.
class TouchMessageData : public Interface {};
class ScaleMessageData : public Interface {};

} // namespace NX2
