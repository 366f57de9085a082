// Offscreen render of a small design (outlines, joint mark, dimension chains) on the Qt canvas:
// the expected colours at a few points, not a pixel-exact image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <vector>

#include "lumvex/geometry/dimension_chains.h"
#include "lumvex/geometry/joint_marks.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "platform/qt_canvas.h"
#include "platform/testing/qt_test_app.h"

namespace lumvex {
namespace {

QApplication& app() { return platform::testing::testApplication(); }

// The pixel as 0xRRGGBB.
uint32_t rgb(const platform::QImageCanvas& c, int x, int y) { return c.image().pixel(x, y) & 0xFFFFFF; }

// Pixels of a colour in a rectangle.
int countColour(const platform::QImageCanvas& c, int x1, int y1, int x2, int y2, uint32_t colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (rgb(c, x, y) == colour) ++n;
    return n;
}

// The same colours as 0xRRGGBB.
constexpr uint32_t kElementFill = 0x0088FF;  // 0xFF8800 on the canvas
constexpr uint32_t kSymbolFill = 0x9000FF;   // 16711824
constexpr uint32_t kMarkerBlue = 0x0000FF;   // 16711680
constexpr uint32_t kLabelGreen = 0x008000;   // 32768
constexpr uint32_t kDimension = 0x5830E0;    // 14692440
constexpr uint32_t kWhite = 0xFFFFFF;

TEST(DesignRender, OutlinesJointMarkAndChains) {
    app();
    resetDesignState();
    designState.cornerMarkLabel = "转折线";
    designState.spliceMarkLabel = "拼接线";
    // A frame 1500 x 1200 mm at zoom 1.0 with a mullion 600 mm from its left side, turned into a
    // corner post by a copy of it on top.
    DesignBuilder builder;
    builder.addFrame(kCasementWindowFrame, {40, 80}, {40 + 1500.0 / 7, 80 + 1200.0 / 7});
    const double mullionX = 40 + 600.0 / 7;
    ASSERT_NE(builder.addBar(kBar, kVertical, {mullionX, 150}), 0);
    DesignElement post = designState.designElements.back();
    post.kind = kCornerPost;
    designState.designElements.push_back(post);

    DimensionChains chains;
    DimensionChain horizontal, vertical;
    chains.buildDimensionChains(horizontal, vertical);

    platform::QImageCanvas canvas(400, 400);
    canvas.clear();
    canvas.setBrushStyle(platform::kBrushSolid);
    canvas.setPenWidth(0);
    JointMarks marks;
    for (const DesignElement& e : designState.designElements) {
        canvas.setFillColour(0xFF8800);
        canvas.polygon(std::vector<int>(e.screenPolygon.begin(), e.screenPolygon.end()));
        marks.drawJointMark(e, canvas);
    }
    std::vector<DimensionBox> boxes;
    chains.drawDimensionChains(boxes, horizontal, vertical, 0, canvas);
    ASSERT_TRUE(canvas.image().save(QString::fromUtf8(LUMVEX_RENDER_DIR "/design_render.png")));

    // Frame side and the glass area inside it.
    EXPECT_EQ(rgb(canvas, 42, 150), kElementFill);
    EXPECT_EQ(rgb(canvas, 80, 150), kWhite);
    // The corner post's centre line is black over the mullion.
    EXPECT_EQ(rgb(canvas, 125, 150), 0u);
    // Its mark: the T's stem in blue, the L filled, the label in green above.
    EXPECT_EQ(rgb(canvas, 125, 70), kMarkerBlue);
    EXPECT_EQ(rgb(canvas, 110, 60), kMarkerBlue);
    EXPECT_EQ(rgb(canvas, 130, 70), kSymbolFill);
    EXPECT_GT(countColour(canvas, 100, 40, 160, 62, kLabelGreen), 10);
    EXPECT_EQ(designState.jointMarkReach.y, 35);

    // Dimension lines 35 mm inside the chain lines (y 301.4 and x 304.3).
    EXPECT_EQ(rgb(canvas, 70, 296), kDimension);
    EXPECT_EQ(rgb(canvas, 299, 150), kDimension);
    EXPECT_EQ(rgb(canvas, 70, 297), kWhite);
    // Every text is drawn inside its estimated box.
    ASSERT_EQ(boxes.size(), 3u);
    for (const DimensionBox& b : boxes) {
        const CanvasQuad& t = b.textBox;
        EXPECT_GT(countColour(canvas, static_cast<int>(t.corner1.x), static_cast<int>(t.corner1.y),
                              static_cast<int>(t.corner4.x), static_cast<int>(t.corner4.y), kDimension),
                  10);
    }
    EXPECT_EQ(designState.designWidth, 1500);
    EXPECT_EQ(designState.designHeight, 1200);
    resetDesignState();
}

}  // namespace
}  // namespace lumvex
