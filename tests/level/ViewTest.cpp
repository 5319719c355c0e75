// The view centres a level point in its viewport within the level's bounds and moves its layers.
#include "LevelFixture.h"

#include "game/level/View.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

using ViewTest = NX2::test::LevelTest;

// One case: the game layer's scale, the level bounds, the point to centre and the location
// expected on each moved layer.
struct Centring {
    float scale;
    Rectangle_t<float> bounds;
    Point_t<float> point;
    Point_t<float> expected;
};

} // namespace

TEST_F(ViewTest, CentringClampsToTheLevelBounds)
{
    const Rectangle_t<float> big{0, 0, 4096, 3072};
    const Rectangle_t<float> none{0, 0, 0, 0};
    // Viewport 2048 × 1536 at scale 1 with 4096 × 3072 bounds: point (2048, 1536) gives −(2048 −
    // 1024, 1536 − 768) = (−1024, −768). Point (0, 0) would give (1024, 768) and clamps to (0, 0).
    // Point (4096, 3072) clamps to −(4096 − 2048, 3072 − 1536).
    const Centring cases[] = {
        {1, big, {2048, 1536}, {-1024, -768}},
        {1, big, {0, 0}, {0, 0}},
        {1, big, {4096, 3072}, {-2048, -1536}},
        {2, {0, 0, 2048, 1536}, {1024, 768}, {-1024, -768}},
        // Bounds narrower than the viewport: the lower bound wins, unless the point lies far left or up.
        {1, none, {500, 300}, {2048, 1536}},
        {1, none, {-1025, -769}, {0, 0}},
    };
    SmartPtr<Level> level = makeLevelWithLayers();
    SmartPtr<View> view = level->createView();
    EXPECT_EQ(view->getLevel(), level.get());
    view->setViewport({0, 0, 2048, 1536});
    // Only these three layers are moved. The GUI layer is left out and must stay at the origin.
    for (int index : {Layer::GAME, Layer::GRID, Layer::BALLOON})
        view->addLayer(level->getLayers()[index].get());
    for (const Centring& c : cases) {
        // Only the game layer is scaled, yet all three moved layers are expected at the same
        // location.
        level->getLayers()[Layer::GAME]->setUniformScale(c.scale);
        level->setLevelBounds(c.bounds);
        view->centerOn(c.point.x, c.point.y);
        for (int index : {Layer::GAME, Layer::GRID, Layer::BALLOON})
            EXPECT_EQ(level->getLayers()[index]->getLocation(), c.expected) << c.point.x << ", " << c.point.y;
    }
    EXPECT_EQ(level->getLayers()[Layer::GUI]->getLocation(), (Point_t<float>{0, 0}));
}

TEST_F(ViewTest, LayersReplacedAndPurgedAreNoLongerMoved)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    SmartPtr<View> view = level->createView();
    view->setViewport({0, 0, 2048, 1536});
    level->setLevelBounds({0, 0, 4096, 3072});
    view->addLayer(level->getLayers()[Layer::GAME].get());
    // New layers replace those the view holds. After the frame, centring moves none of them.
    level->createLayers(Layer::COUNT);
    frame(0);
    view->centerOn(2048, 1536);
    for (const SmartPtr<Layer>& layer : level->getLayers())
        EXPECT_EQ(layer->getLocation(), (Point_t<float>{0, 0}));

    View empty;
    // A view built with no level or viewport must take a centring call without failing.
    empty.centerOn(1, 1);
}
