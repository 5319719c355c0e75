#pragma once
// A message listener that keeps every message it receives, for tests of message senders.

#include "engine/app/MessageSender.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace NX2::test {

class MessageRecorder : public iMessageListener {
public:
    void onMessage(const Message& message) override
    {
        messages.push_back(message);
        if (onReceive)
            onReceive(message);
    }

    std::vector<Message> withId(uint32_t id) const
    {
        std::vector<Message> found;
        for (const Message& m : messages)
            if (m.id == id)
                found.push_back(m);
        return found;
    }

    std::vector<Message> messages;
    std::function<void(const Message&)> onReceive;
};

} // namespace NX2::test
