#pragma once
// A dialog shown as a book: it opens from its cover with a page flip drawn from four frames, turns
// its pages with the prev and next buttons or a sideways drag, and closes again with the flip (the
// back button, or turning back from the first page). What a page holds is the derived book's: it
// builds the page's content node when the page is reached, and the book fades it in and, on the
// next turn, out. A scrapbooks scene that opened the book zooms back once the book has gone.
//
// The layout must hold a sprite "book" (the closed or open book) and three buttons "prev", "next"
// and "back"; a layout without one of them is logged and the book takes itself away when shown.
// A node "title" is optional: it shows while the book lies open and hides on the cover and during
// the flip.

#include "game/dialogs/CorDialog.h"
#include "game/shell/iScrapBookDialog.h"

#include <memory>

namespace NX2 {
class Button;
class Image;
class Modifier;
class Sprite;
} // namespace NX2

class PageBookDialog : public CorDialog, public iScrapBookDialog {
public:
    static constexpr const char* FLIP_SOUND = "flip_photo_album_page:sound";
    // A drag turns a page when it goes further sideways than this and less far up or down than
    // SWIPE_MAX_DY.
    static constexpr float SWIPE_MIN_DX = 350.0f;
    static constexpr float SWIPE_MAX_DY = 100.0f;
    static constexpr int PAGE_FADE_IN_MS = 1000;
    static constexpr int HIGHLIGHT_FADE_MS = 200;

    enum class Flip { Opening, Closing };

    ~PageBookDialog() override;

    // The dialog's keys, then the book and its three buttons found below the dialog.
    void setup(const NX2::LuaVar& description) override;
    // Binds the buttons, hides prev, makes the next button's highlight, then the book's own show
    // step. No show sound, darkening or fade unless the dialog's flags ask for the first two.
    void onShown() final;
    // Leaves the current scene; a scrapbooks scene that opened the book zooms back.
    void removeFromScene() override;

    // The book's own drag and hover handling; the script's mouse hooks are not called.
    bool onMouseMoved(NX2::MouseMessageData* mouse) override;
    bool onMouseLeftDown(NX2::MouseMessageData* mouse) override;
    bool onMouseLeftUp(NX2::MouseMessageData* mouse) override;

    // Turns to the page (clamped to 0 .. last page) with the animation hung on chain; answers the
    // chain's new end. The page shown already only loses the next button's highlight.
    std::shared_ptr<NX2::Modifier> goToPage(int page, std::shared_ptr<NX2::Modifier> chain);
    void prevPage();
    void nextPage();
    // The closing flip from whatever page is shown; the book leaves afterwards when a scrapbooks
    // scene opened it. The page number stays.
    void onBack();
    // The flip between cover and open book; answers the step that gives input back at its end.
    std::shared_ptr<NX2::Modifier> animateBook(Flip direction, std::shared_ptr<NX2::Modifier> chain);
    void removeNextHighlight();

    int getCurrentPage() const { return m_currentPage; }
    int getLastPage() const { return m_lastPage; }
    const NX2::utf8string& getSection() const { return m_section; }
    NX2::Sprite* getPageContent() const { return m_pageContent.get(); }
    NX2::Sprite* getBook() const { return m_book.get(); }
    NX2::Button* getPrevButton() const { return m_prevButton.get(); }
    NX2::Button* getNextButton() const { return m_nextButton.get(); }
    NX2::Button* getBackButton() const { return m_backButton.get(); }
    // Null before the book was shown and once the highlight has gone.
    NX2::Sprite* getNextHighlight() const { return m_nextHighlight.get(); }

protected:
    // section names the book's pictures "background_1:<section>" .. "background_5:<section>".
    PageBookDialog(const char* section, int lastPage);

    // Builds the content of the current page into a new node, places it and hands it to
    // setPageContent; steps that must follow the turn may hang on chain (its end stays where it is).
    virtual void buildPage(std::shared_ptr<NX2::Modifier>& chain) = 0;
    // Runs at the end of onShown.
    virtual void showStep() {}

    void setLastPage(int lastPage) { m_lastPage = lastPage; }
    void setPageContent(const NX2::SmartPtr<NX2::Sprite>& content) { m_pageContent = content; }
    // Links the node into the book's parent right after the book: above it, below the buttons.
    void placeAfterBook(NX2::Sprite* content);
    // A vertical drag on the cover opens the book.
    void setOpensOnVerticalRelease(bool opens) { m_opensOnVerticalRelease = opens; }
    std::shared_ptr<NX2::Image> bookImage(int number) const;

private:
    std::shared_ptr<NX2::Modifier> dismissPage(std::shared_ptr<NX2::Modifier> chain);
    std::shared_ptr<NX2::Modifier> fadePrevButton(const std::shared_ptr<NX2::Modifier>& chain);
    void updateTurnButtons();
    bool hasLayout() const;

    NX2::utf8string m_section;
    int m_lastPage = 0;
    int m_currentPage = 0;
    bool m_opensOnVerticalRelease = false;
    float m_pressX = 0.0f;
    float m_pressY = 0.0f;
    NX2::SmartPtr<NX2::Sprite> m_pageContent;
    NX2::SmartPtr<NX2::Sprite> m_book;
    NX2::SmartPtr<NX2::Button> m_prevButton;
    NX2::SmartPtr<NX2::Button> m_nextButton;
    NX2::SmartPtr<NX2::Button> m_backButton;
    NX2::SmartPtr<NX2::Sprite> m_nextHighlight;
    NX2::SmartPtr<NX2::GameNode> m_title;
};
