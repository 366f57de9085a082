// Tests of the BMP files, the memory grid and the recording canvas.
#include <gtest/gtest.h>

#include "platform/bmp.h"
#include "platform/canvas.h"
#include "platform/grid.h"

using namespace platform;

TEST(Bmp, EncodesBottomUpPaddedRowsWithZeroResolution) {
    RgbImage img{3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x010203, 0x040506, 0x070809}};
    std::string bytes = encodeBmp(img);
    const size_t rowBytes = 12;  // 9 bytes padded to 12
    ASSERT_EQ(bytes.size(), 54 + 2 * rowBytes);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24);
    for (int i = 38; i < 46; ++i) EXPECT_EQ(bytes[i], 0) << i;  // resolution fields
    // First stored row is the bottom one: 0x010203 as B G R.
    EXPECT_EQ(static_cast<unsigned char>(bytes[54]), 0x03);
    EXPECT_EQ(static_cast<unsigned char>(bytes[55]), 0x02);
    EXPECT_EQ(static_cast<unsigned char>(bytes[56]), 0x01);
    auto back = decodeBmp(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, img.pixels);
}

TEST(Bmp, DamagedFilesAreRefused) {
    RgbImage img{2, 2, {1, 2, 3, 4}};
    std::string bytes = encodeBmp(img);
    EXPECT_FALSE(decodeBmp(bytes.substr(0, bytes.size() - 1)));
    EXPECT_FALSE(decodeBmp("BM"));
    std::string huge = bytes;
    huge[18] = '\xFF', huge[19] = '\xFF', huge[20] = '\xFF', huge[21] = '\x7F';
    EXPECT_FALSE(decodeBmp(huge));
    std::string lowest = bytes;  // a height of -2^31 has no top-down form
    lowest[22] = '\0', lowest[23] = '\0', lowest[24] = '\0', lowest[25] = '\x80';
    EXPECT_FALSE(decodeBmp(lowest));
}

TEST(MemoryGrid, RowsCellsAndColours) {
    MemoryGrid grid(2, 1);
    grid.appendRow();
    grid.setCellText(1, 0, "材料名称");
    grid.setRangeColour(1, 0, 1, 0, 16711680);
    EXPECT_EQ(grid.cellText(1, 0), "材料名称");
    EXPECT_EQ(grid.cellColour(1, 0), 16711680u);
    EXPECT_EQ(grid.cellText(5, 5), "");
    grid.deleteRow(7);
    grid.deleteRow(1);
    EXPECT_EQ(grid.rowCount(), 1);
}

TEST(RecordingCanvas, RecordsOperationsWithTheirState) {
    RecordingCanvas canvas;
    canvas.setPenColour(0xFF0000);
    canvas.line(1, 2, 3, 4);
    canvas.setTextColour(32768);
    drawNumber(canvas, 5, 6, 1250.5);
    ASSERT_EQ(canvas.entries.size(), 2u);
    EXPECT_EQ(canvas.entries[0].coords, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(canvas.entries[0].state.penColour, 0xFF0000u);
    EXPECT_EQ(canvas.entries[1].text, "1250.5");
    EXPECT_EQ(canvas.entries[1].state.textColour, 32768u);
}
