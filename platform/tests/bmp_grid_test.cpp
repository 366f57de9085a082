// Tests of the BMP files, the memory grid and the recording canvas.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/bmp.h"
#include "platform/canvas.h"
#include "platform/grid.h"

using namespace platform;

// A 3 x 2 picture: each row holds 3 pixels of 3 bytes, 9 bytes, which the four-byte row alignment
// pads to 12, so the file is the 54-byte header plus 2 x 12 = 78 bytes.
TEST(Bmp, EncodesBottomUpPaddedRowsWithZeroResolution) {
    RgbImage img{3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x010203, 0x040506, 0x070809}};
    std::string bytes = encodeBmp(img);
    const size_t rowBytes = 12;  // 9 bytes padded to 12
    ASSERT_EQ(bytes.size(), 54 + 2 * rowBytes);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Byte 28 of the BMP header is the bits per pixel: 24 means three bytes a pixel, with no
    // alpha.
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24);
    for (int i = 38; i < 46; ++i) EXPECT_EQ(bytes[i], 0) << i;  // resolution fields
    // First stored row is the bottom one: 0x010203 as B G R.
    EXPECT_EQ(static_cast<unsigned char>(bytes[54]), 0x03);
    EXPECT_EQ(static_cast<unsigned char>(bytes[55]), 0x02);
    EXPECT_EQ(static_cast<unsigned char>(bytes[56]), 0x01);
    // Decoding must undo the bottom-up order and give back the six pixel values in the order they
    // were given.
    auto back = decodeBmp(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, img.pixels);
}

TEST(Bmp, DamagedFilesAreRefused) {
    RgbImage img{2, 2, {1, 2, 3, 4}};
    std::string bytes = encodeBmp(img);
    // One byte short of the last padded row is refused, and so is a bare signature with no header
    // behind it.
    EXPECT_FALSE(decodeBmp(bytes.substr(0, bytes.size() - 1)));
    EXPECT_FALSE(decodeBmp("BM"));
    std::string huge = bytes;
    // Bytes 18 to 21 hold the width, little-endian; 0x7FFFFFFF pixels a row is far more than the
    // few pixel bytes that follow the header.
    huge[18] = '\xFF', huge[19] = '\xFF', huge[20] = '\xFF', huge[21] = '\x7F';
    EXPECT_FALSE(decodeBmp(huge));
    std::string lowest = bytes;  // a height of -2^31 has no top-down form
    lowest[22] = '\0', lowest[23] = '\0', lowest[24] = '\0', lowest[25] = '\x80';
    EXPECT_FALSE(decodeBmp(lowest));
}

// The grid starts with 2 columns and 1 row, since one append and one delete leave a row count of
// 1; a cell outside the grid reads as empty text.
TEST(MemoryGrid, RowsCellsAndColours) {
    MemoryGrid grid(2, 1);
    grid.appendRow();
    grid.setCellText(1, 0, "材料名称");
    grid.setRangeColour(1, 0, 1, 0, 16711680);
    EXPECT_EQ(grid.cellText(1, 0), "材料名称");
    EXPECT_EQ(grid.cellColour(1, 0), 16711680u);
    EXPECT_EQ(grid.cellText(5, 5), "");
    // Row 7 does not exist, so this delete leaves the rows alone; only the next one removes the
    // appended row.
    grid.deleteRow(7);
    grid.deleteRow(1);
    EXPECT_EQ(grid.rowCount(), 1);
}

// 7 columns by 3 rows; a range runs from a top-left to a bottom-right cell, and one reaching row
// 100 still marks the rows that exist.
TEST(MemoryGrid, KindsRangesAndUserEvents) {
    MemoryGrid g(7, 3);
    g.setColumnKind(5, ColumnKind::CheckBox);
    g.setColumnKind(2, ColumnKind::DropDown, {"是", "否"});
    EXPECT_EQ(g.columnItems(2), (std::vector<std::string>{"是", "否"}));
    g.setRangeReadOnly(0, 0, 100, 2, true);
    g.setRangeCentred(0, 0, 100, 6);
    EXPECT_TRUE(g.cellReadOnly(2, 2));
    EXPECT_FALSE(g.cellReadOnly(2, 3));
    EXPECT_TRUE(g.cellCentred(2, 6));
    g.setCellChecked(0, 5, true);  // header row: no box
    EXPECT_FALSE(g.cellChecked(0, 5));

    // Only changes made through the user methods reach the handler, and only when they take
    // effect: the read-only cell and the plain setCellText give no event, which leaves exactly
    // two.
    std::vector<std::pair<int, int>> events;
    g.setCellEventHandler([&](int r, int c) { events.emplace_back(r, c); });
    g.userSetChecked(1, 5, true);
    g.userSetText(1, 1, "改");  // read-only: nothing happens
    g.userSetText(1, 6, "95%");
    g.setCellText(2, 6, "90%");  // not a user's change
    EXPECT_TRUE(g.cellChecked(1, 5));
    EXPECT_EQ(g.cellText(1, 1), "");
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 5}, {1, 6}}));

    // A merged range is reported for any cell inside it; a cell in no merge gets a range of itself
    // alone.
    g.mergeRange(0, 0, 0, 2);
    EXPECT_EQ(g.mergedRangeAt(0, 2), (CellRange{0, 0, 0, 2}));
    EXPECT_EQ(g.mergedRangeAt(1, 2), (CellRange{1, 2, 1, 2}));
}

// Setting a colour records nothing on its own; each drawing entry carries a copy of the state in
// force when it was drawn, so the line keeps the pen colour and the number keeps the text colour.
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
