#pragma once
// The game's question and message boxes, as the quit question and the scenes' createMessageDialog
// ask for them. The game's yes/no dialog class is their maker; where the description makes none,
// nothing is made and each caller takes its own way out.

#include "engine/app/utf8string.h"
#include "engine/scene/RefCount.h"

#include <functional>

namespace NX2 {
class Dialog;
class Scene;
} // namespace NX2

struct MessageDialogRequest {
    NX2::utf8string name;        // the dialog's node name, found again by it on the scene
    NX2::utf8string textKey;     // the message
    NX2::utf8string headerKey;   // empty: the text key followed by "_HEADER"
    NX2::utf8string description; // the entry of the script table "dialogs"
    NX2::Scene* scene = nullptr;
    bool message = false;        // one OK button in place of yes and no
};

using MessageDialogMaker = std::function<NX2::SmartPtr<NX2::Dialog>(const MessageDialogRequest&)>;

// Made on the scene and listed there, not opened; an open dialog of the same name goes first.
// Null when none can be made (no scene, no description, no dialog class).
NX2::SmartPtr<NX2::Dialog> makeMessageDialog(const MessageDialogRequest& request);

// Puts another maker in place (tests put a small dialog class there); an empty one brings back
// the game's own.
void setMessageDialogMaker(MessageDialogMaker maker);
