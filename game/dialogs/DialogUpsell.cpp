/*
 * Fills each page of the more-games book on demand. The book calls buildPage for its current page,
 * which turns the page number into an id and builds one empty sprite holding a picture with its
 * logo, a centred wrapped text and a play button. It then hands that sprite to the book as the
 * page content. showStep moves to page 1 only when the book was opened from another scene and an
 * animation group could be made; otherwise the book stays on its cover. The play button reaches
 * the book through a weak reference, so a late click finds nothing.
 */
#include "game/dialogs/DialogUpsell.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/DataManager.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/shell/CorApp.h"

using namespace NX2;

namespace {

// Where a page's parts stand in the page's space (the logo in the picture's).
const PointF kPicture(195.38f, 227.38f);
const PointF kLogo(881.11f, -42.67f);
const PointF kText(1485.98f, 809.44f);
const PointF kPlay(1279.11f, 974.05f);
// The float nearest to 15/13.
constexpr float kTextScale = 1.1538461f;

// Null without an application; the label below then gets no font rather than failing.
ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

} // namespace

DialogUpsell::DialogUpsell() : PageBookDialog(SECTION, LAST_PAGE)
{
    setLuaClass("DialogUpsell");
}

void DialogUpsell::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogUpsell", "CorDialog", &CorDialog::registerClass, nullptr);
}

utf8string DialogUpsell::pageId(int page)
{
    // The offset applies to any page given: page 1 gives "c6", page 0 would give "c5".
    return "c" + NX2::toString(page + 5);
}

void DialogUpsell::showStep()
{
    // The group has an empty name; without it, or without an opener scene, no page turn is
    // chained.
    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(utf8string());
    if (getOpenerScene() && group)
        goToPage(1, group);
}

void DialogUpsell::buildPage(std::shared_ptr<Modifier>& /*chain*/)
{
    // The id names the picture, the logo, the text key and both nodes below.
    const utf8string id = pageId(getCurrentPage());
    SmartPtr<Sprite> content(new Sprite(nullptr, 0.0f, 0.0f));
    // Bound while still empty: the play button below keeps its own handler rather than becoming a
    // command of the dialog.
    addComponent(SmartPtr<GameNode>(content.get()), true);

    SmartPtr<Sprite> picture(new Sprite(imageOf(id + ":upsell"), kPicture.x, kPicture.y));
    picture->setName(id);
    content->addChild(picture.get());
    SmartPtr<Sprite> logo(new Sprite(imageOf(id + "_logo:upsell"), kLogo.x, kLogo.y));
    picture->addChild(logo.get());

    ResourceManager* res = resources();
    SmartPtr<Label> text(new Label(kText.x, kText.y, 0.0f, 0.0f, WRAP_AUTO, res ? res->getFont(FONT) : nullptr));
    text->setAnchorType(AnchorPoint::CENTER);
    // Layer 0 gets a colour built from its own current alpha and zeros; layer 1 is hidden by alpha
    // 0.
    text->setLayerColor(Color(text->getLayerAlpha(0), 0.0f, 0.0f, 0.0f), 0);
    text->setLayerAlpha(0.0f, 1);
    text->setAlign(Label::ALIGN_CENTER);
    text->setWrapStyle(WRAP_WORD);
    text->setMaxWidth(TEXT_MAX_WIDTH);
    text->setTextScale(kTextScale);
    Application* app = Application::getInstance();
    DataManager* data = app ? app->getDataManager() : nullptr;
    text->setText(data ? data->getText("UPSELL_" + id) : utf8string());
    content->addChild(text.get());

    SmartPtr<Button> play(new Button(imageOf(PLAY_IMAGE), kPlay.x, kPlay.y));
    play->setName(id);
    // A button may outlive its book in a script's hands.
    const WeakRef<GameNode> self = getWeakRef();
    // The handler locks the weak reference and casts before calling, so a click after the book is
    // destroyed does nothing.
    play->getCallback() = makeLuaFunction(play->getLuaTable().getState(), [self]() {
        const SmartPtr<GameNode> alive = self.lock();
        if (auto* book = dynamic_cast<DialogUpsell*>(alive.get()))
            book->onPlay();
    });
    content->addChild(play.get());

    // Handing over the content last means the page appears with all its parts in place.
    setPageContent(content);
}

void DialogUpsell::onPlay()
{
    // Runs only under CorApp; the page id of the current page is passed, so each game's button
    // opens its own address.
    if (auto* app = dynamic_cast<CorApp*>(Application::getInstance()))
        app->openWebLink("upsellURL", "up", pageId(getCurrentPage()));
}
