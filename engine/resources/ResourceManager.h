#pragma once
// Named resources, loaded on first use; a listener of the engine's messages.

#include "engine/app/MessageSender.h"

namespace NX2 {

class ResourceManager : public iMessageListener {
public:
    void onMessage(const Message& /*message*/) override {}
};

} // namespace NX2
