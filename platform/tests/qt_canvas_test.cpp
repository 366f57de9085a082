// Tests of the Qt canvas and grid: colours, pens, text placement and picture bytes.
#include "platform/qt_canvas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>

#include "platform/bmp.h"
#include "platform/qt_grid.h"
#include "platform/testing/qt_test_app.h"

using namespace platform;

namespace {
// Every test calls this first, because the widgets and the text drawing below need the one test
// application to exist.
QApplication& app() { return platform::testing::testApplication(); }
// The alpha byte is masked off, so a pixel compares as 0xRRGGBB.
uint32_t rgb(const QImageCanvas& c, int x, int y) { return c.image().pixel(x, y) & 0xFFFFFF; }
}  // namespace

// The canvas starts white, as the rows on either side of the line show; a pen width of 0 draws
// exactly the one pixel row at y = 10.
TEST(QImageCanvas, ColoursAreBgrValuesAndLinesAreOnePixel) {
    app();
    QImageCanvas canvas(40, 40);
    canvas.setPenColour(0xFF0000);  // blue in 0x00BBGGRR
    canvas.setPenWidth(0);
    canvas.line(5, 10, 30, 10);
    EXPECT_EQ(rgb(canvas, 15, 10), 0x0000FFu);
    EXPECT_EQ(rgb(canvas, 15, 9), 0xFFFFFFu);
    EXPECT_EQ(rgb(canvas, 15, 11), 0xFFFFFFu);
    canvas.setPenColour(0x0000FF);  // red
    canvas.setBrushStyle(kBrushSolid);
    canvas.setFillColour(0x00FF00);  // green fill
    canvas.polygon({10, 20, 30, 20, 30, 35, 10, 35});
    EXPECT_EQ(rgb(canvas, 20, 28), 0x00FF00u);
    // The point (10, 28) lies on the polygon's left edge, so it takes the red pen, read back as
    // 0xFF0000, while (20, 28) inside takes the green fill.
    EXPECT_EQ(rgb(canvas, 10, 28), 0xFF0000u);
}

TEST(QImageCanvas, TextIsAnchoredTopLeftAndPictureIsBmp) {
    app();
    QImageCanvas canvas(120, 60);
    canvas.setTextColour(0);
    canvas.setFontSize(12);
    canvas.text(20, 20, "转折线");
    // inkAbove also counts ink left of x = 20, so the text must start at its anchor's top-left
    // corner and grow down and to the right.
    bool inkAbove = false, inkBelow = false;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            if (rgb(canvas, x, y) != 0xFFFFFFu) {
                if (y < 20 || x < 20) inkAbove = true;
                if (y >= 20) inkBelow = true;
            }
    EXPECT_FALSE(inkAbove);
    EXPECT_TRUE(inkBelow);
    // pictureBytes gives the whole canvas as a BMP file of the same 120 x 60 size.
    auto decoded = decodeBmp(canvas.pictureBytes());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 120);
    EXPECT_EQ(decoded->height, 60);
}

// The table's first row holds data rather than serving as a header: text set in row 0 reads back,
// and after one append and one delete a single row remains.
TEST(QtGrid, RowZeroIsARealRow) {
    app();
    QTableWidget table(1, 2);
    QtGrid grid(&table);
    grid.setCellText(0, 0, "名称");
    grid.appendRow();
    grid.setCellText(1, 1, "1250.5");
    grid.setRangeColour(1, 0, 1, 0, 16711680);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cellText(0, 0), "名称");
    EXPECT_EQ(grid.cellText(1, 1), "1250.5");
    EXPECT_EQ(grid.cellColour(1, 0), 16711680u);
    grid.deleteRow(1);
    EXPECT_EQ(grid.rowCount(), 1);
}
