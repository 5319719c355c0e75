#pragma once
// Runs its contents side by side; what follows the group starts once all of them are finished.
// It also hands its client down to the modifiers inside and after it, and is the unit that
// scripts and game code name, find, pause and cancel.

#include "engine/modifiers/Modifier.h"

namespace NX2 {

class Scene;

class ModifierGroup : public Modifier {
public:
    explicit ModifierGroup(const utf8string& name = utf8string());
    ~ModifierGroup() override;

    int tickChildren(int ms, uint32_t stamp) override;
    bool isFinished() const override { return true; }
    bool hasContents() const override { return !m_contents.empty(); }
    bool isDone() const override { return m_contents.empty(); }
    void cancelForClient(GameNode* node) override;
    SmartPtr<GameNode> getInheritedClient() const override;
    // Into the contents: it starts at once, beside the others.
    std::shared_ptr<Modifier> add(const std::shared_ptr<Modifier>& modifier) override;
    std::shared_ptr<Modifier> findByName(const utf8string& name) const override;
    bool removeChild(Modifier* child) override;
    bool insertChildAfter(Modifier* anchor, const std::shared_ptr<Modifier>& modifier) override;

    // An unnamed group in the scene's modifier root.
    static std::shared_ptr<ModifierGroup> addToScene(Scene* scene);

    void removeContents() { m_contents.clear(); }
    const List& getContents() const { return m_contents; }
    // Null outside 0 .. count - 1.
    std::shared_ptr<Modifier> getContent(int index) const;

    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

private:
    List m_contents;
};

} // namespace NX2
