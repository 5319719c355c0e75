#pragma once
// What the choice dialogs and the character introduction share: the content they fill in from a
// customer type (its picture, name, description and how it likes the heroine's child) and the
// room's list of choices. Every look-up only reads: a type or a room that the scripts lack gains
// no empty table, since characters are set up from the same tables.

#include "engine/app/utf8string.h"
#include "engine/script/LuaVar.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class GameNode;
class Image;
class Sprite;
} // namespace NX2

namespace ChoiceLook {

// The frame of the child-mood sprites for the type: 2 when its "lovesMirelFactor" in levelDesc's
// "characterTypes" is below 3 (a missing or non-number factor counts as 0), 1 at 3, 0 above.
int32_t childMoodFrame(const NX2::utf8string& characterId);
// The same frame on both sprites; a missing one is left out.
void showChildMood(NX2::Sprite* first, NX2::Sprite* second, const NX2::utf8string& characterId);

// The first choice of the current room's list in the order the level walks it whose
// "upgradeGroup" is group; nil without one.
NX2::LuaVar findChoice(const NX2::utf8string& group);
// The "characterId" of the choice's "choice1" (side 0) or "choice2" (side 1); empty without one.
NX2::utf8string characterIdOf(const NX2::LuaVar& choice, int side);

std::shared_ptr<NX2::Image> image(const NX2::utf8string& key);
// The node's own input and its children's on or off (off forgets its pressed and hover state);
// nothing for a node that takes no input.
void switchInput(NX2::GameNode* node, bool on);
// The customer type's own portrait, name and description keys.
inline NX2::utf8string portraitKey(const NX2::utf8string& characterId) { return characterId + ":choice"; }
inline NX2::utf8string nameKey(const NX2::utf8string& characterId) { return "TEXT_CUSTOMER_" + characterId; }
inline NX2::utf8string descriptionKey(const NX2::utf8string& characterId)
{
    return "TEXT_CUSTOMER_EXPLAIN_DESC_" + characterId;
}

// Names the layout nodes a dialog needed and did not find, in one content-error line.
class MissingNodes {
public:
    explicit MissingNodes(const char* dialog) : m_dialog(dialog) {}
    ~MissingNodes();
    MissingNodes(const MissingNodes&) = delete;
    MissingNodes& operator=(const MissingNodes&) = delete;

    template <typename T>
    T* need(T* node, const char* name)
    {
        if (!node)
            note(name);
        return node;
    }
    void note(const char* name);

private:
    const char* m_dialog;
    NX2::utf8string m_names;
};

} // namespace ChoiceLook
