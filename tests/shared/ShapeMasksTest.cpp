#include <gtest/gtest.h>

#include "backends/shared/ShapeMasks.h"

namespace {

using shared::Mask;

TEST(ShapeMasks, DiscIsFullInsideEmptyOutsideAndSmoothAtItsEdge) {
    Mask m = shared::circleMask(20, 0);
    ASSERT_EQ(m.width, 40);
    ASSERT_EQ(m.height, 40);
    EXPECT_EQ(m.at(20, 20), 255);
    EXPECT_EQ(m.at(0, 0), 0);
    EXPECT_EQ(m.at(39, 39), 0);
    // Along the edge some pixels are partly covered: the edge is smoothed, not stepped.
    int partial = 0;
    for (std::uint8_t c : m.coverage) partial += c > 0 && c < 255;
    EXPECT_GT(partial, 40);
}

TEST(ShapeMasks, DiscIsSymmetricSoItsQuartersMakeMatchingCorners) {
    Mask m = shared::circleMask(13, 0);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            EXPECT_EQ(m.at(x, y), m.at(m.width - 1 - x, y));
            EXPECT_EQ(m.at(x, y), m.at(x, m.height - 1 - y));
        }
}

TEST(ShapeMasks, RingIsHollow) {
    Mask m = shared::circleMask(20, 4);
    EXPECT_EQ(m.at(20, 20), 0);
    EXPECT_EQ(m.at(20, 1), 255);  // inside the stroke, at the top
    EXPECT_EQ(m.at(0, 0), 0);
}

struct MarkCase {
    const char* shape;
    int centre;  // coverage expected at the box's centre: 255 full, 0 empty
};

class MarkMaskTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkMaskTest, FillsItsBoxAndLeavesTheCornersEmpty) {
    Mask m = shared::markMask(GetParam().shape, 64, 48);
    ASSERT_EQ(m.width, 64);
    ASSERT_EQ(m.height, 48);
    EXPECT_EQ(m.at(0, 0), 0);
    EXPECT_EQ(m.at(63, 47), 0);
    int covered = 0;
    for (std::uint8_t c : m.coverage) covered += c > 128;
    EXPECT_GT(covered, 100);
    if (GetParam().centre >= 0) {
        EXPECT_EQ(m.at(32, 24), GetParam().centre);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MarkMaskTest,
                         ::testing::Values(MarkCase{"dot", 255}, MarkCase{"ring", 0}, MarkCase{"tick", -1},
                                           MarkCase{"anything else is a tick", -1}),
                         [](const auto& info) {
                             std::string n = info.param.shape;
                             return n.find(' ') == std::string::npos ? n : std::string("unknown");
                         });

TEST(ShapeMasks, TickRunsDownThenUp) {
    Mask m = shared::markMask("tick", 100, 100);
    // Its low corner is covered, the square's centre top and its bottom left are not.
    EXPECT_GT(m.at(41, 75), 200);
    EXPECT_EQ(m.at(10, 90), 0);
    EXPECT_EQ(m.at(50, 10), 0);
}

}  // namespace
