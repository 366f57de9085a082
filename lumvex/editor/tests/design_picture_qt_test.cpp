// The design picture on the Qt canvas: the 300 x 300 BMP the design files carry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <cstring>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "lumvex/editor/design_writer.h"
#include "lumvex/geometry/dimension_chains.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "platform/bmp.h"
#include "platform/qt_canvas.h"
#include "platform/testing/qt_test_app.h"

using namespace lumvex;

namespace {

uint32_t u32(const std::string& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

uint16_t u16(const std::string& b, size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

}  // namespace

TEST(DesignPictureQtTest, SavedPictureIsA300By300Bmp) {
    platform::testing::testApplication();
    common::DialogStub dialogs;
    resetDesignState();
    std::string root = common::fs::temporaryFileName();
    common::fs::deleteFile(root);
    designState.designFolder = root + "/工程/平开窗/";
    designState.dataFolder = designState.designFolder + "DATA/";
    ASSERT_TRUE(common::fs::createFolderPath(designState.dataFolder));

    // A window with a mullion and a sash, drawn at the editor's zoom 1.2.
    designState.designZoom = 1.2;
    designState.casementWindowSystem = "恒达50平开窗";
    designState.cornerMarkLabel = "转折线";
    DesignBuilder b;
    b.addFrame(kCasementWindowFrame, {60, 60}, {60 + 1480.5 / 7 * 1.2, 60 + 1500.0 / 7 * 1.2});
    b.addBar(kBar, kVertical, {60 + 600.0 / 7 * 1.2, 200});
    b.addSash(kInwardCasementSash, {100, 200}, 1, 1, 1);
    DimensionChains().buildDimensionChains(designState.horizontalChain, designState.verticalChain);

    platform::QImageCanvas canvas;
    DesignWriter writer(canvas, std::getenv("LUMVEX_RUN_DIR") ? std::getenv("LUMVEX_RUN_DIR") : ".");
    ExpressionEvaluator evaluator;
    ASSERT_EQ(writer.saveDesign(b.frameKeyCounter(), evaluator, "工程"), 1);
    std::string file;
    ASSERT_TRUE(common::fs::readWholeFile(designState.designFolder + "C1", file));

    // Value 1: the length 270,054 (E6 1E 04 00), then the BMP file.
    ASSERT_GT(file.size(), 270058u);
    EXPECT_EQ(file.substr(0, 6), std::string("\xE6\x1E\x04\x00"
                                             "BM",
                                             6));
    const std::string bmp = file.substr(4, 270054);
    EXPECT_EQ(u32(bmp, 2), 270054u);   // file size
    EXPECT_EQ(u32(bmp, 6), 0u);        // reserved
    EXPECT_EQ(u32(bmp, 10), 54u);      // pixel offset
    EXPECT_EQ(u32(bmp, 14), 40u);      // header size
    EXPECT_EQ(u32(bmp, 18), 300u);     // width
    EXPECT_EQ(u32(bmp, 22), 300u);     // height, rows bottom-up
    EXPECT_EQ(u16(bmp, 26), 1u);       // planes
    EXPECT_EQ(u16(bmp, 28), 24u);      // bits per pixel
    EXPECT_EQ(u32(bmp, 30), 0u);       // no compression
    EXPECT_EQ(u32(bmp, 34), 270000u);  // image size: 300 rows of 900 bytes
    EXPECT_EQ(u32(bmp, 38), 0u);       // resolutions, colours used and important colours
    EXPECT_EQ(u32(bmp, 42), 0u);
    EXPECT_EQ(u32(bmp, 46), 0u);
    EXPECT_EQ(u32(bmp, 50), 0u);

    // The picture shows the design in the element fill (0xFF8800 as 0x00BBGGRR) and the dimensions.
    const auto image = platform::decodeBmp(bmp);
    ASSERT_TRUE(image.has_value());
    size_t filled = 0, dimension = 0;
    for (uint32_t p : image->pixels) {
        filled += p == 0x0088FFu;
        dimension += p == 0x5830E0u;  // 0xE03058 as 0x00BBGGRR
    }
    EXPECT_GT(filled, 2000u);
    EXPECT_GT(dimension, 300u);
    EXPECT_EQ(designState.designZoom, 1.2);
    // LUMVEX_PICTURE_PNG=<file> keeps the picture for a look.
    if (const char* out = std::getenv("LUMVEX_PICTURE_PNG")) canvas.image().save(out);
    common::fs::deleteFolder(root);
    resetDesignState();
}
