#include "game/shell/MessageDialogs.h"

#include "engine/widgets/Dialog.h"

#include <utility>

namespace {

// The game's own maker: its yes/no dialog class is not part of the game yet.
NX2::SmartPtr<NX2::Dialog> makeGameDialog(const MessageDialogRequest&)
{
    return NX2::SmartPtr<NX2::Dialog>();
}

MessageDialogMaker& maker()
{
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
