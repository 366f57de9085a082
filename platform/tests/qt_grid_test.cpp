// Tests of the Qt grid: column kinds, widths, read-only, centred and merged ranges and the cell event,
// driven as a user drives it (offscreen).
#include "platform/qt_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <utility>
#include <vector>

#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"

using namespace platform;

namespace {

struct GridFixture {
    QApplication& app = platform::testing::testApplication();  // before any widget
    QTableWidget table;
    QtGrid grid{&table};
    std::vector<std::pair<int, int>> events;

    GridFixture() {
        grid.setColumnCount(4);
        for (int i = 0; i < 3; ++i) grid.appendRow();
        grid.setCellText(0, 1, "定尺优化");
        grid.setColumnKind(1, ColumnKind::CheckBox);
        grid.setColumnKind(2, ColumnKind::DropDown, {"扇玻璃", "固定玻璃"});
        grid.setCellEventHandler([this](int r, int c) { events.emplace_back(r, c); });
        table.resize(400, 200);
        table.show();
        (void)QTest::qWaitForWindowExposed(&table, platform::testing::kWindowWaitMs);
    }
    void pressSpaceOn(int row, int column) {
        table.setCurrentCell(row, column);
        QTest::keyClick(&table, Qt::Key_Space);
    }
};

}  // namespace

TEST(QtGrid, ColumnKindsWidthsReadOnlyCentringAndMerges) {
    GridFixture f;
    QtGrid& g = f.grid;
    g.appendRow();  // a row added after the kind was set gets its box too
    EXPECT_EQ(g.columnKind(1), ColumnKind::CheckBox);
    EXPECT_EQ(g.columnKind(3), ColumnKind::Text);
    EXPECT_TRUE(f.table.item(3, 1) && f.table.item(3, 1)->flags().testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(f.table.item(0, 1)->data(Qt::CheckStateRole).isValid()) << "the header cell keeps its text";
    EXPECT_EQ(g.cellText(0, 1), "定尺优化");

    g.setCellChecked(2, 1, true);
    g.setCellChecked(2, 3, true);  // not a check-box column: ignored
    EXPECT_TRUE(g.cellChecked(2, 1));
    EXPECT_FALSE(g.cellChecked(1, 1));
    EXPECT_FALSE(g.cellChecked(2, 3));

    g.setColumnWidth(0, 50);
    EXPECT_EQ(g.columnWidth(0), 50);

    g.setRangeReadOnly(0, 0, 100, 0, true);  // past the last row: the rows there are
    EXPECT_EQ(g.rowCount(), 4);
    EXPECT_TRUE(g.cellReadOnly(3, 0));
    EXPECT_FALSE(f.table.item(3, 0)->flags().testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(g.cellReadOnly(3, 3));
    g.setRangeReadOnly(1, 0, 1, 0, false);
    EXPECT_TRUE(f.table.item(1, 0)->flags().testFlag(Qt::ItemIsEditable));

    g.setRangeCentred(0, 0, 100, 3);
    EXPECT_TRUE(g.cellCentred(3, 3));
    EXPECT_EQ(f.table.item(3, 3)->textAlignment(), Qt::AlignCenter);

    g.mergeRange(0, 0, 0, 2);
    g.mergeRange(1, 3, 3, 3);
    EXPECT_EQ(g.mergedRangeAt(0, 1), (CellRange{0, 0, 0, 2}));
    EXPECT_EQ(g.mergedRangeAt(2, 3), (CellRange{1, 3, 3, 3}));
    EXPECT_EQ(g.mergedRangeAt(1, 1), (CellRange{1, 1, 1, 1}));
    EXPECT_EQ(f.table.columnSpan(0, 0), 3);
    EXPECT_TRUE(f.events.empty()) << "changes made through the grid raise no cell event";
}

TEST(QtGrid, UserChangesRaiseTheCellEventWithRowAndColumn) {
    GridFixture f;
    QtGrid& g = f.grid;
    // The handler writes another cell: that write raises no event of its own.
    f.grid.setCellEventHandler([&](int r, int c) {
        f.events.emplace_back(r, c);
        g.setCellText(r, 3, g.cellChecked(r, 1) ? "90%" : "");
    });

    f.pressSpaceOn(2, 1);
    EXPECT_TRUE(g.cellChecked(2, 1));
    EXPECT_EQ(g.cellText(2, 3), "90%");
    f.pressSpaceOn(2, 1);
    EXPECT_FALSE(g.cellChecked(2, 1));
    EXPECT_EQ(g.cellText(2, 3), "");
    EXPECT_EQ(f.events, (std::vector<std::pair<int, int>>{{2, 1}, {2, 1}}));

    f.events.clear();
    g.setRangeReadOnly(1, 1, 1, 1, true);
    f.pressSpaceOn(1, 1);
    EXPECT_FALSE(g.cellChecked(1, 1)) << "a read-only box cannot be ticked";
    EXPECT_TRUE(f.events.empty());

    // A typed text.
    f.table.setCurrentCell(1, 0);
    f.table.editItem(f.table.item(1, 0) ? f.table.item(1, 0) : (g.setCellText(1, 0, ""), f.table.item(1, 0)));
    auto* line = f.table.findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    QTest::keyClicks(line, "260.9");
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits a typed text through a queued call
    EXPECT_EQ(g.cellText(1, 0), "260.9");
    ASSERT_FALSE(f.events.empty());
    EXPECT_EQ(f.events.back(), std::make_pair(1, 0));

    // An item chosen from a drop-down becomes the cell's text.
    f.events.clear();
    g.setCellText(2, 2, "扇玻璃");
    f.table.setCurrentCell(2, 2);
    f.table.editItem(f.table.item(2, 2));
    auto* combo = f.table.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), toQString("扇玻璃"));
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(g.cellText(2, 2), "固定玻璃");
    EXPECT_EQ(f.events, (std::vector<std::pair<int, int>>{{2, 2}}));
}
