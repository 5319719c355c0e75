// Path smoothing: straight runs, slanted jogs, rounded corners, and where the settings come from.
#include "game/objects/Path.h"

#include "scene/SceneScriptFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace NX2;

namespace {

using Points = std::vector<Point_t<float>>;

class PathSmoothTest : public NX2::test::SceneScriptTest {
protected:
    Points smooth(const Points& points, const char* owner = "nil")
    {
        Path path;
        for (const auto& point : points)
            path.push_back(point);
        path.smooth(run((std::string("return ") + owner).c_str()));
        return Points(path.begin(), path.end());
    }

    static void expectNear(const Points& actual, const Points& expected, float tolerance = 0.005f)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "point " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "point " << i;
        }
    }
};

} // namespace

TEST_F(PathSmoothTest, AStraightRunAndOneCornerBecomeAQuarterArc)
{
    expectNear(smooth({{0, 0}, {50, 0}, {100, 0}, {100, 100}}),
        {{0, 0}, {75, 0}, {84.57f, 1.90f}, {92.68f, 7.32f}, {98.10f, 15.43f}, {100, 25}, {100, 100}});
}

TEST_F(PathSmoothTest, ASmallJogIsSlantedAndALargerOneRounded)
{
    const Points slanted = smooth({{0, 0}, {100, 0}, {100, 8}, {200, 8}});
    ASSERT_EQ(slanted.size(), 2u);
    EXPECT_EQ(slanted[1], (Point_t<float>{200, 8}));

    // 12 units apart, both corners round with half the short leg.
    const Points rounded = smooth({{0, 0}, {100, 0}, {100, 12}, {200, 12}});
    ASSERT_EQ(rounded.size(), 2u + 2u * 5u);
    EXPECT_EQ(rounded[1], (Point_t<float>{94, 0}));
    EXPECT_NEAR(rounded[5].x, 100.0f, 1e-4f);
    EXPECT_NEAR(rounded[5].y, 6.0f, 1e-4f);
    EXPECT_NEAR(rounded[6].x, 100.0f, 1e-4f);
    EXPECT_NEAR(rounded[6].y, 6.0f, 1e-4f);
    EXPECT_NEAR(rounded[10].x, 106.0f, 1e-4f);
    EXPECT_NEAR(rounded[10].y, 12.0f, 1e-4f);
    EXPECT_EQ(rounded.back(), (Point_t<float>{200, 12}));
}

TEST_F(PathSmoothTest, ShortAndParallelPathsKeepTheirPoints)
{
    EXPECT_EQ(smooth({{0, 0}, {30, 70}}), (Points{{0, 0}, {30, 70}}));
    // Exactly parallel legs give no arc centre: the corner stays one point.
    EXPECT_EQ(smooth({{0, 0}, {100, 30}, {200, 60}}), (Points{{0, 0}, {100, 30}, {200, 60}}));
    // A slanted leg meeting an axis leg goes through the slope formulas.
    const Points mixed = smooth({{0, 0}, {100, 30}, {100, 130}});
    ASSERT_GT(mixed.size(), 3u);
    for (const auto& point : mixed) {
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
        EXPECT_LE(point.x, 100.0f + 1e-3f);
    }
}

TEST_F(PathSmoothTest, TheWalkersSettingsWinOverTheGlobalOnesOfTheRightType)
{
    const Points corner{{0, 0}, {100, 0}, {100, 100}};
    run("pathSettings = {doRounding = true, roundingRadius = 10}");
    EXPECT_EQ(smooth(corner, "{doRounding = false}"), corner);
    // A string counts as absent: the global radius applies.
    EXPECT_EQ(smooth(corner, "{roundingRadius = '5'}")[1], (Point_t<float>{90, 0}));
    EXPECT_EQ(smooth(corner, "{roundingRadius = 5}")[1], (Point_t<float>{95, 0}));
    // A false walker table is no walker table.
    EXPECT_EQ(smooth(corner, "false")[1], (Point_t<float>{90, 0}));
    run("pathSettings = {doRounding = 'no', anglePerArcPoint = math.pi / 2}");
    EXPECT_EQ(smooth(corner).size(), 4u);
    run("pathSettings = nil");
    EXPECT_EQ(smooth(corner, "{doSlanting = false, anglePerArcPoint = 1.6}").size(), 4u);
}

TEST_F(PathSmoothTest, SettingsOutOfRangeStillGiveAFiniteBoundedPath)
{
    for (const char* owner : {"{anglePerArcPoint = 0}", "{anglePerArcPoint = -1}", "{anglePerArcPoint = 0/0}",
             "{anglePerArcPoint = 1e-30}", "{roundingRadius = -4}", "{maxPointDelta = -1, maxAxisDelta = -1}"}) {
        // The repeated point survives the straight-run stage (its neighbours are off both axes).
        const Points result = smooth({{0, 0}, {40, 30}, {40, 30}, {80, 90}, {120, 90}}, owner);
        EXPECT_GE(result.size(), 2u) << owner;
        EXPECT_LE(result.size(), 2u + 3u * 65u) << owner;
        EXPECT_EQ(result.front(), (Point_t<float>{0, 0})) << owner;
        EXPECT_EQ(result.back(), (Point_t<float>{120, 90})) << owner;
        for (const auto& point : result)
            EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y)) << owner;
    }
    // A negative radius keeps the corner as it is.
    EXPECT_EQ(smooth({{0, 0}, {100, 0}, {100, 100}}, "{roundingRadius = -4}"), (Points{{0, 0}, {100, 0}, {100, 100}}));
}
