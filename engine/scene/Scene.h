#pragma once
// A full-screen node with its own dialogs, shown and hidden by the scene manager.

#include "engine/scene/GameNode.h"

namespace NX2 {

class Scene : public GameNode {
public:
    // Deactivates the scene and makes it invisible; nothing for a scene that is not shown.
    virtual void hide() {}
};

} // namespace NX2
