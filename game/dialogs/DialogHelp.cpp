/*
 * Shows help as a swipe strip of pages. setup binds OK to close and sets the page limit; onShown
 * fades in, finds the strip, adds a page for each number from 1 to that limit whose header text
 * exists, then puts the strip's item holder and the strip under the dialog. addPage builds each
 * page from the help_item blueprint and fills its picture and labels by number.
 */
#include "game/dialogs/DialogHelp.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/script/DataManager.h"
#include "engine/widgets/Label.h"
#include "game/shell/SwipeSprite.h"

#include <string>

using namespace NX2;

namespace {

// Null when there is no application; onShown's loop then adds no pages.
DataManager* dataManager()
{
    Application* app = Application::getInstance();
    return app ? app->getDataManager() : nullptr;
}

// For example, numbered("HELP_HEADER_", 3) gives HELP_HEADER_3.
utf8string numbered(const char* prefix, int number)
{
    return utf8string(prefix + std::to_string(number));
}

} // namespace

DialogHelp::~DialogHelp()
{
    swipe.reset();
}

void DialogHelp::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogHelp", "CorDialog", &CorDialog::registerClass, nullptr);
}

void DialogHelp::setup(const LuaVar& description)
{
    CorDialog::setup(description);
    pageCount = PAGE_NUMBERS;
    bindButton("button_ok", &CorDialog::close);
}

void DialogHelp::onShown()
{
    CorDialog::onShown();
    fadeIn();
    swipe = SmartPtr<SwipeSprite>(findChild<SwipeSprite>("swipe"));
    if (!swipe) {
        log("Help: the layout has no strip \"swipe\"; no pages are shown\n");
        return;
    }
    DataManager* data = dataManager();
    // Numbers without a header text are skipped, so a gap does not stop the later pages.
    for (int n = 1; n <= pageCount && data; ++n) {
        if (!data->hasText(numbered("HELP_HEADER_", n)))
            continue;
        // A blueprint that makes no sprite fails alike for every number, so the loop stops at the
        // first failure.
        if (!addPage(n)) {
            log("Help: the blueprint \"help_item\" makes no sprite; no pages are shown\n");
            break;
        }
    }
    // The arrows and dots are the strip's children: drawn last, they stay above the pages.
    GameTree::addChild(this, swipe->getItemParent());
    GameTree::addChild(this, swipe.get());
}

bool DialogHelp::addPage(int number)
{
    DataManager* data = dataManager();
    // Called only from onShown's loop, which runs only with a data manager, so data is used
    // unchecked; a null cast result counts as failure.
    const SmartPtr<Sprite> page = SmartPtr<Sprite>::dynamicCast(data->createBlueprint("help_item"));
    if (!page)
        return false;
    const utf8string name = numbered("help", number);
    page->setName(name);
    swipe->addItem(SmartPtr<GameNode>(page.get()), true);

    if (Sprite* frame = page->findChild<Sprite>("help_frame")) {
        Application* app = Application::getInstance();
        ResourceManager* resources = app ? app->getResourceManager() : nullptr;
        // Page 2's picture is the image 2:help; without a resource manager the frame's image is
        // set to null.
        frame->setImage(resources ? resources->getImage(utf8string(std::to_string(number) + ":help")) : nullptr);
    } else {
        log("Help: page " + name + " has no picture \"help_frame\"\n");
    }
    // Each label takes the text keyed by its prefix plus the page number, so on page 4 help_text
    // shows HELP_TEXT_4.
    const std::pair<const char*, const char*> labels[] = {{"help_header", "HELP_HEADER_"}, {"help_text", "HELP_TEXT_"}};
    for (const auto& [node, key] : labels) {
        if (Label* label = page->findChild<Label>(node))
            label->setText(data->getText(numbered(key, number)));
        else
            log("Help: page " + name + " has no label \"" + node + "\"\n");
    }
    return true;
}
