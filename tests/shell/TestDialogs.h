#pragma once
// A small stand-in for the game's message dialog class: a dialog made from the request's
// description on its scene, named as asked (an open one of that name goes first), its no button
// hidden for a one-button message. Each request it serves is noted.

#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"
#include "game/shell/MessageDialogs.h"

#include <vector>

namespace NX2::test {

inline SmartPtr<Dialog> makeTestDialog(const MessageDialogRequest& request, std::vector<MessageDialogRequest>& served)
{
    if (const SmartPtr<Dialog> old = request.scene->findDialog(request.name))
        request.scene->removeDialog(old.get());
    SmartPtr<Dialog> dialog = request.scene->createDialog(request.description);
    if (!dialog)
        return dialog;
    dialog->setName(request.name);
    if (request.message)
        if (Button* no = dialog->findChild<Button>("BUTTON_NO"))
            no->setVisible(false);
    served.push_back(request);
    return dialog;
}

} // namespace NX2::test
