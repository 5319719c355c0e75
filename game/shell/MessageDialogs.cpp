/*
 * Sends message-dialog requests to a replaceable maker, by default the game's yes/no dialog class,
 * after turning away requests without a scene and deriving a missing header key.
 */
#include "game/shell/MessageDialogs.h"

#include "engine/widgets/Dialog.h"
#include "game/dialogs/DialogYesNo.h"

#include <utility>

namespace {

NX2::SmartPtr<NX2::Dialog> makeGameDialog(const MessageDialogRequest& request)
{
    const NX2::SmartPtr<DialogYesNo> made =
        request.message
            ? DialogYesNo::showMessage(request.name, request.textKey, request.headerKey, request.description, request.scene)
            : DialogYesNo::show(request.name, request.textKey, request.headerKey, request.description, request.scene);
    // The yes/no dialog is handed back as a plain Dialog pointer.
    return NX2::SmartPtr<NX2::Dialog>(made.get());
}

MessageDialogMaker& maker()
{
    // A function-local static that stays empty until setMessageDialogMaker is called; while it is
    // empty, makeGameDialog is used.
    static MessageDialogMaker current;
    return current;
}

} // namespace

NX2::SmartPtr<NX2::Dialog> makeMessageDialog(const MessageDialogRequest& request)
{
    if (!request.scene)
        return NX2::SmartPtr<NX2::Dialog>();
    MessageDialogRequest filled = request;
    if (filled.headerKey.empty())
        filled.headerKey = filled.textKey + "_HEADER";
    return maker() ? maker()(filled) : makeGameDialog(filled);
}

void setMessageDialogMaker(MessageDialogMaker newMaker)
{
    maker() = std::move(newMaker);
}
