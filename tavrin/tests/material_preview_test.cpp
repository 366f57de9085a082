// The DataFilePreview driven offscreen: caption, columns, numbered rows and number texts.
#include "tavrin/material_preview.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <filesystem>

#include "common/dialog_stub.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/design_data.h"
#include "tavrin/progress_window.h"
#include "tavrin/tests/fixtures.h"

using namespace tavrin;
using tavrin::testing::makeDesign;
using tavrin::testing::ScratchFolder;

namespace {

// Reads one cell of a top-level row as UTF-8 text; the row must exist, because topLevelItem's
// result is dereferenced without a check.
std::string cell(QTreeWidget* list, int row, int column) {
    return platform::fromQString(list->topLevelItem(row)->text(column));
}

// Gathers every column's header title in order, so a whole header row is compared in one
// assertion.
std::vector<std::string> titles(QTreeWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->columnCount(); ++i)
        out.push_back(platform::fromQString(list->headerItem()->text(i)));
    return out;
}

}  // namespace

// openMaterialPreview shows the window and materialPreviewWindow returns it, so later calls reach
// the same object; makeDesign gives 12 profile, 4 glass and 7 accessory lines.
TEST(MaterialPreview, ShowsTheThreeListsOfOneDesign) {
    platform::testing::testApplication();
    ScratchFolder scratch;
    LoadedDesign d = makeDesign("C1", 12, 4, 7);
    // Values with many decimals show how each list formats numbers: the profile length is kept in
    // full while accessory quantities are rounded.
    d.profileLines[0].cutLength = 1234.5678;
    d.accessoryLines[0].quantity = 2.25;
    d.accessoryLines[1].quantity = 3.14159;
    std::string path = scratch.write(d);

    openMaterialPreview(path);
    DataFilePreview* w = materialPreviewWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->size(), QSize(1008, 533));
    EXPECT_EQ(platform::fromQString(w->windowTitle()), "当前列表材料预览  -  C1");

    EXPECT_EQ(titles(w->profileList()), (std::vector<std::string>{"序号", "材料名称", "材料代号", "材料长度",
                                                                  "数  量", "切割方式", "表面处理"}));
    EXPECT_EQ(w->profileList()->columnWidth(5), 70);
    EXPECT_EQ(titles(w->glassList()), (std::vector<std::string>{"序号", "玻璃名称", "玻璃宽度(mm)",
                                                                "玻璃高度(mm)", "数量(块)", "玻璃种类"}));
    EXPECT_EQ(w->glassList()->columnWidth(1), 140);
    EXPECT_EQ(titles(w->accessoryList()),
              (std::vector<std::string>{"序号", "名称", "规格", "技术要求", "数量", "单位", "备注"}));
    EXPECT_EQ(w->accessoryList()->columnWidth(0), 50);
    // The glass list is reached through its parent group box, whose geometry and title are checked
    // as a layout position.
    auto* group = qobject_cast<QGroupBox*>(w->glassList()->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->geometry(), QRect(504, 280, 488, 216));
    EXPECT_EQ(platform::fromQString(group->title()), "玻璃列表");

    // ASSERT rather than EXPECT, because cell() on a missing row would dereference a null item.
    ASSERT_EQ(w->profileList()->topLevelItemCount(), 12);
    ASSERT_EQ(w->glassList()->topLevelItemCount(), 4);
    ASSERT_EQ(w->accessoryList()->topLevelItemCount(), 7);
    EXPECT_EQ(cell(w->profileList(), 0, 0), "1");
    EXPECT_EQ(cell(w->profileList(), 11, 0), "12");
    // 1234.5678 shows unrounded, while 2.25 becomes 2.3 and 3.14159 becomes 3.1 in the accessory
    // quantity column.
    EXPECT_EQ(cell(w->profileList(), 0, 3), "1234.5678");  // in full
    EXPECT_EQ(cell(w->profileList(), 1, 3), "1002.125");
    EXPECT_EQ(cell(w->profileList(), 0, 5), "45°/90°");
    EXPECT_EQ(cell(w->profileList(), 0, 6), "银白");
    EXPECT_EQ(cell(w->glassList(), 3, 0), "4");
    EXPECT_EQ(cell(w->glassList(), 0, 2), "601.25");
    EXPECT_EQ(cell(w->glassList(), 0, 5), "扇玻璃");
    EXPECT_EQ(cell(w->accessoryList(), 0, 4), "2.3");  // to 1 decimal
    EXPECT_EQ(cell(w->accessoryList(), 1, 4), "3.1");
    EXPECT_EQ(cell(w->accessoryList(), 6, 0), "7");
    EXPECT_EQ(cell(w->accessoryList(), 6, 6), "备注7");
    // A screenshot is saved only when LUMVEX_SCREENSHOT_DIR names a folder.
    if (const char* shot = std::getenv("LUMVEX_SCREENSHOT_DIR"))
        w->grab().save(QString(shot) + "/data_file_preview.png");

    // A design without glass, shown in the same window: the lists are refilled.
    openMaterialPreview(scratch.write(makeDesign("TLC-2", 2, 0, 1)));
    // w is still the same window pointer, so the new title and counts show the lists were cleared
    // before refilling, not appended to; zero glass lines leave the glass list empty.
    EXPECT_EQ(platform::fromQString(w->windowTitle()), "当前列表材料预览  -  TLC-2");
    EXPECT_EQ(w->glassList()->topLevelItemCount(), 0);
    EXPECT_EQ(w->profileList()->topLevelItemCount(), 2);
    EXPECT_EQ(cell(w->accessoryList(), 0, 0), "1");
}

// DialogStub collects message boxes instead of showing them, so the test can count them and read
// their text.
TEST(MaterialPreview, ADamagedOrMissingFileFillsNothing) {
    platform::testing::testApplication();
    ScratchFolder scratch;
    common::DialogStub stub;
    // A valid design fills the lists first, so the zero counts after the damaged file prove it
    // cleared them rather than leaving them untouched.
    openMaterialPreview(scratch.write(makeDesign("C1", 2, 2, 2)));
    std::string damaged = scratch.writeBytes("C9", tavrin::testing::oversizedCountFile());
    openMaterialPreview(damaged);
    DataFilePreview* w = materialPreviewWindow();
    EXPECT_EQ(w->profileList()->topLevelItemCount(), 0);
    EXPECT_EQ(w->glassList()->topLevelItemCount(), 0);
    EXPECT_EQ(w->accessoryList()->topLevelItemCount(), 0);
    // Exactly one box, and its text contains the damaged file's path.
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_NE(stub.boxes[0].text.find(damaged), std::string::npos);

    // 100 GB of nothing (sparse) in DATA: refused unread with a message naming it.
    std::string huge = scratch.writeBytes("C10", "");
    // resize_file stretches the empty file to 100 << 30 bytes; it is refused by size before
    // reading, adding a second box with the path and the reason.
    std::filesystem::resize_file(common::fs::toOsPath(huge), 100ull << 30);
    openMaterialPreview(huge);
    ASSERT_EQ(stub.boxes.size(), 2u);
    EXPECT_EQ(stub.boxes[1].text, "以下文件没有计入:\r\n" + huge + "  (文件太大,不是材料数据文件)");
    EXPECT_EQ(w->profileList()->topLevelItemCount(), 0);

    // A path that cannot be opened adds no box (the count stays 2), empties the lists and leaves
    // no design name after the title's separator.
    openMaterialPreview(scratch.path + "/DATA/none");  // cannot be opened: silently empty
    EXPECT_EQ(stub.boxes.size(), 2u);
    EXPECT_EQ(w->profileList()->topLevelItemCount(), 0);
    EXPECT_EQ(platform::fromQString(w->windowTitle()), "当前列表材料预览  -  ");
}

// ProgressWindow(true) is application-modal and the default constructor non-modal; each step text
// gets the whole percentage of value over maximum appended.
TEST(ProgressWindowTest, StepTextEndsInTheWholePercentage) {
    platform::testing::testApplication();
    ProgressWindow w(true);
    EXPECT_EQ(w.size(), QSize(390, 74));
    EXPECT_EQ(platform::fromQString(w.windowTitle()), "提取数据.........请稍候");
    EXPECT_EQ(platform::fromQString(w.label()->text()), "正在导出数据-");
    EXPECT_EQ(w.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(ProgressWindow().windowModality(), Qt::NonModal);
    w.setRange(1, 3);
    w.setStep("正在建立门窗表,请稍候.....", 2);
    // 2 out of a maximum of 3 is 66.67 percent, cut to the whole number 66.
    EXPECT_EQ(platform::fromQString(w.label()->text()), "正在建立门窗表,请稍候.....66%");
    EXPECT_EQ(w.bar()->value(), 2);
    // A maximum of 0 would divide by zero; the bar is left empty and the text ends in 0%.
    w.setRange(1, 0);  // no items: an empty bar and 0%
    w.setStep("正在建立配件报表,请稍候.....", 0);
    EXPECT_EQ(platform::fromQString(w.label()->text()), "正在建立配件报表,请稍候.....0%");
    w.setCaption("建立数据:");
    w.setRange(0, 7);
    w.setStep("正在导出数据-", 3);
    EXPECT_EQ(platform::fromQString(w.windowTitle()), "建立数据:");

    // The bar fills the window and the text lies over it, not above it.
    w.show();
    // The bar covers the whole client rectangle, the label lies inside it and is the topmost child
    // at the centre, and it is wide enough for its full text.
    EXPECT_EQ(w.bar()->geometry(), w.rect());
    EXPECT_TRUE(w.bar()->geometry().contains(w.label()->geometry()));
    EXPECT_EQ(w.childAt(w.rect().center()), w.label()) << "the label is on top";
    EXPECT_GE(w.label()->width(), w.label()->sizeHint().width()) << "the whole text is seen";
    EXPECT_TRUE(platform::testing::saveShot(w, "progress_window"));
}
