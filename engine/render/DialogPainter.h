#pragma once
// Painters make a dialog's background image at whatever size the dialog has, from up to nine
// part images laid out as a 3 × 3 grid (corners placed once, edges repeated along the sides, a
// centre repeated or filled). Painting is done on the processor, through the pixel operations of
// the image frames, into a texture made for the dialog.
//
// The dialog drives its painter: it marks the painter dirty when attaching it, passes every size
// given to it through fitWidth / fitHeight when it enlarges automatically, and, before drawing,
// when the painter is dirty or its image no longer reports the dialog's size, takes a new image
// from createImage and calls paint on its first frame; a failed paint leaves the painter dirty,
// so the next draw tries again.

#include "engine/app/utf8string.h"
#include "engine/render/Color.h"
#include "engine/script/BaseObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {

class Image;
class ImageFrame;
class LuaState;
class LuaVar;

class AbstractPainter : public BaseObject {
public:
    // Places of the parts in the grid, row by row.
    enum Part : int32_t {
        TOP_LEFT = 0,
        TOP = 1,
        TOP_RIGHT = 2,
        LEFT = 3,
        CENTER = 4,
        RIGHT = 5,
        BOTTOM_LEFT = 6,
        BOTTOM = 7,
        BOTTOM_RIGHT = 8,
    };

    AbstractPainter() = default;
    ~AbstractPainter() override = default;
    AbstractPainter(const AbstractPainter&) = delete;
    AbstractPainter& operator=(const AbstractPainter&) = delete;

    // Declares "AbstractPainter" (no base). Painters are configured by their description only.
    static void registerClass(LuaState* state);

    // "section", "images" (a list of image names; a number becomes its text, other values an
    // empty place), "clearImageOnLock".
    virtual void setup(const LuaVar& description);
    virtual void layout() {}
    // Paints into the frame's texture; false leaves the painter dirty.
    virtual bool paint(ImageFrame* frame) = 0;
    // A one-frame image of ceil(width) × ceil(height) pixels from the application's renderer
    // (empty without one).
    virtual std::shared_ptr<Image> createImage(float width, float height);
    // The first frame of the image at that place; empty for an empty place or one outside the list.
    virtual std::shared_ptr<ImageFrame> getPartFrame(int32_t position);
    // The size a dialog takes for the size it is given.
    virtual float fitWidth(float width) = 0;
    virtual float fitHeight(float height) = 0;

    // Fetches the part images once ("name:section" through the resource manager).
    void loadImages();
    // Takes another resource section: the parts are fetched again, the image painted again.
    void setSection(const utf8string& section);

    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    bool isImagesLoaded() const { return m_imagesLoaded; }
    // A dialog that rewrites image names clears this (and sets dirty) before loadImages.
    void setImagesLoaded(bool loaded) { m_imagesLoaded = loaded; }
    const utf8string& getSection() const { return m_section; }
    std::vector<utf8string>& getImageNames() { return m_imageNames; }
    bool isClearImageOnLock() const { return m_clearImageOnLock; }

    // The part's size in the painted image: its "ow" × "oh" scaled by its pixel size over its
    // logical size, rounded up in single precision; 0 for an empty part or one whose "sw" / "sh" is 0.
    static int32_t tileWidth(const ImageFrame* part);
    static int32_t tileHeight(const ImageFrame* part);
    // The content's built-for size over the view's unit size (the larger of the two ratios), so
    // that images are painted at the resolution their parts were made for; 1 without a window.
    static float contentScale();

protected:
    bool m_dirty = true;
    bool m_imagesLoaded = false;
    utf8string m_section;
    std::vector<utf8string> m_imageNames;
    // Never shorter than m_imageNames once loaded; empty at places of empty names.
    std::vector<std::shared_ptr<ImageFrame>> m_imageFrames;
    bool m_clearImageOnLock = false;
};

// The engine's bordered-panel painter: the centre area tiled with the centre part (or filled
// with a colour), edges tiled along the sides, corners on top; sizes snap to whole edge tiles.
class DialogPainter : public AbstractPainter {
public:
    // Explicit insets of the centre area, in painted pixels.
    struct Bounds {
        int32_t offsetLeft = 0;
        int32_t offsetRight = 0;
        int32_t offsetTop = 0;
        int32_t offsetBottom = 0;
        // Each field by name, else by its place (1 to 4); a field found by neither stays 0.
        static Bounds read(const LuaVar& table);
    };

    DialogPainter() = default;
    ~DialogPainter() override = default;

    static void registerClass(LuaState* state);

    // The base keys, then "clearColor", "centerColor", "centerAlpha", "centerImages",
    // "useCopyToDrawBorder" and "bounds" (or "offsetLeft" ... "offsetBottom" on the description).
    void setup(const LuaVar& description) override;
    // Locks the frame's texture for writing, clears it when asked (or when parts blend), paints
    // it with paintFrame, unlocks it (which uploads it); dirty is cleared only when all of it worked.
    bool paint(ImageFrame* frame) override;
    // Painted at the content scale and fitted; the frame reports the requested (unscaled) size
    // rounded up, so the dialog sees its own size and the texture holds the full resolution.
    std::shared_ptr<Image> createImage(float width, float height) override;
    // Corners plus a whole number of edge tiles, never below the request.
    float fitWidth(float width) override;
    float fitHeight(float height) override;
    virtual void paintFrame(ImageFrame* frame);

    // Covers (x, y, w, h) of the frame with copies of the part's top-left tile; centred, the tiles
    // are laid out from the middle of the area. A tile outside the frame is skipped whole.
    void tileImage(ImageFrame* frame, const std::shared_ptr<ImageFrame>& part, int32_t x, int32_t y, int32_t w,
                   int32_t h, bool centred);

    const Color& getCenterColor() const { return m_centerColor; }
    const Color& getClearColor() const { return m_clearColor; }
    bool isCenterImages() const { return m_centerImages; }
    bool isUseCopyToDrawBorder() const { return m_useCopyToDrawBorder; }
    const Bounds* getBounds() const { return m_bounds.get(); }

protected:
    // Gives the image's first frame the view size (ceil(width) × ceil(height)) over its whole
    // painted rectangle.
    static void reportViewSize(const std::shared_ptr<Image>& image, float width, float height);
    // The four corners, each over an area of its own tile size: the last step of painting.
    void paintCorners(ImageFrame* frame, bool centred);

    Color m_centerColor;
    Color m_clearColor;
    bool m_centerImages = false;
    bool m_useCopyToDrawBorder = true;
    std::unique_ptr<Bounds> m_bounds;
};

} // namespace NX2
