#pragma once
// The tutorial hint node of a level. The level makes one, keeps it as its child and publishes it
// as the Lua global "hints"; the hint rules live on it.

#include "engine/render/Geometry.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A hint bubble queued to open: what it is about, what it points at and how it shows.
struct PendingHintDialog {
    NX2::utf8string id;
    std::vector<NX2::WeakRef<NX2::GameNode>> subjects;
    NX2::WeakRef<NX2::GameNode> target;
    int32_t flags = 0;
    int32_t corner = 0;
    NX2::Point_t<float> position;
    NX2::WeakRef<NX2::GameNode> linkedNode;
};

class Hints : public NX2::GameNode {
public:
    using HintsFactory = NX2::NodeFactoryOf<Hints>;

    Hints();

    // Declares "GameNode" first when missing, then "Hints" on it.
    static void registerClass(NX2::LuaState* state);

    // Tells the hint script that the named sequence succeeded: its "successfulSequence", when it has one.
    void successfulSequence(const NX2::utf8string& name);

    // Queues the hint bubble of that id about the node, which it also points at; a second request
    // before it opens replaces the first. False when the current player is done with the hint.
    bool addHintDialog(const NX2::utf8string& id, NX2::GameNode* node, int32_t flags, int32_t corner,
                       NX2::Point_t<float> position = {}, NX2::GameNode* linkedNode = nullptr);
    // By id, until they open.
    const std::map<std::string, PendingHintDialog>& getPendingDialogs() const { return m_pendingDialogs; }

private:
    std::map<std::string, PendingHintDialog> m_pendingDialogs;
};
