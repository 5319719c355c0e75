#pragma once
// The shelf of three books on one large background: clicking a book zooms the background into it
// and opens the book's dialog; when the dialog has gone the background zooms back out and the
// books take clicks again. While a book is open the shelf's own "close" hides: the book carries its
// own way back. A badge on the love-moment album counts the love moments found and not
// yet viewed; the first visit greets it with sparkles, and each newly found one is celebrated.

#include "engine/scene/RefCount.h"
#include "game/shell/CorScene.h"

namespace NX2 {
class Button;
class Label;
class Sprite;
} // namespace NX2

class SceneScrapBooks : public CorScene {
public:
    using SceneScrapBooksFactory = NX2::NodeFactoryOf<SceneScrapBooks>;

    static constexpr int ZOOM_MS = 1000;
    static constexpr int ZOOM_CURVE = 1;
    static constexpr float SPARKLE_SCALE = 2.0f;
    static constexpr int CELEBRATION_DELAY_MS = 1000;

    SceneScrapBooks();
    ~SceneScrapBooks() override;

    // Declares "CorScene" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);

    void tick(int ms) override;
    void onShow() override;

    void onScrapBookClicked();
    void onLoveBookClicked();
    void onCastClicked();
    void openUpsell();
    void openLoveMoments();
    void openFamilyTree();
    // Zooms the background back to its own size; the books take clicks again at the end.
    void animateBack();
    void onBackFinished();
    void onCloseClicked();

    NX2::Sprite* getBackground() const { return m_background.get(); }
    NX2::Sprite* getBadge() const { return m_loveMomentsLeftSprite.get(); }
    NX2::Label* getBadgeLabel() const { return m_loveMomentsLeftLabel.get(); }

private:
    using Member = void (SceneScrapBooks::*)();
    // The node's script "onClick" calls the member on this scene while it lives; a missing node is
    // skipped.
    NX2::GameNode* bindButton(const char* name, Member member);
    // Zooms into the book's point and opens its dialog at the end.
    void openBook(const char* pivotKey, const char* scaleKey, Member open);
    void openBookDialog(const char* dialogName);
    void setBooksEnabled(bool enabled);
    // The shelf's "close" shows while no book is open; it stays enabled throughout.
    void setCloseShown(bool shown);

    NX2::SmartPtr<NX2::Button> m_loveBook;
    NX2::SmartPtr<NX2::Sprite> m_loveMomentsLeftSprite;
    NX2::SmartPtr<NX2::Label> m_loveMomentsLeftLabel;
    NX2::SmartPtr<NX2::Sprite> m_background;
};
