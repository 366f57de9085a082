// Tests of the design list operations: rows of a category list, opening, checking, saving and
// deleting designs, the category lists of projects and the header of a saved design.
#include "lumvex/editor/design_list.h"

#include <gtest/gtest.h>

#include "common/fs.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/editor/tests/editor_test_support.h"
#include "platform/bmp.h"

namespace lumvex::testing_support {
namespace {

// Each test gets a fresh temporary root holding the category folder 示例工程/平开窗 and its DATA
// subfolder. The list is a MemoryDesignList named "project|category", and it starts with no rows.
class DesignListTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        root = common::fs::temporaryFileName();
        // The temporary name is freed with deleteFile so that createFolderPath below can make it
        // as a folder; TearDown removes the whole tree through it.
        common::fs::deleteFile(root);
        designState.designFolder = root + "/示例工程/平开窗/";
        designState.dataFolder = designState.designFolder + "DATA/";
        // An ASSERT in SetUp ends the test before its body runs, so no test works without both
        // folders.
        ASSERT_TRUE(common::fs::createFolderPath(designState.dataFolder));
    }
    void TearDown() override {
        common::fs::deleteFolder(root);
        EditorTest::TearDown();
    }

    // A DesignFile (and a MaterialDataFile stand-in) in the category; the elements are a casement
    // window frame with one bar.
    DesignFile saveFixture(const std::string& fileName, double width, double height, int32_t quantity,
                           const std::string& code = "") {
        // The builder adds its elements to the shared designState, so the state is reset first;
        // otherwise elements from an earlier fixture or test would be written into this file too.
        resetDesignState();
        designState.designZoom = 7.0;
        DesignBuilder b;
        b.addFrame(kCasementWindowFrame, {100, 100}, {1600, 1300});
        b.addBar(kBar, kVertical, {850.5, 700});
        DesignFile f;
        // A 1 x 1 picture of one colour keeps the file small; the rows test compares a row's
        // picture bytes with exactly these bytes.
        f.header.picture = platform::encodeBmp(platform::RgbImage{1, 1, {0x336699}});
        // The code defaults to the file name; passing a different code lets the load and header
        // tests see that the editor shows the file name, not the stored code.
        f.header.code = code.empty() ? fileName : code;
        f.header.width = width;
        f.header.height = height;
        f.header.quantity = quantity;
        f.header.sillHeight = 860;
        f.header.floor = 3;
        f.header.note = "南立面";
        f.header.zoom = 7.0;
        f.elements = designState.designElements;
        // The four system names and the builder's frame key counter go into the tail; the load
        // test expects "PD" in casementDoorSystem and this counter in the editor afterwards.
        f.tail = {"PW", "PD", "TW", "TD", b.frameKeyCounter()};
        const std::string folder = root + "/示例工程/平开窗/";
        EXPECT_TRUE(
            common::fs::writeWholeFile(folder + fileName, writeDesignFile(f.header, f.elements, f.tail)));
        // The DATA file with the same name is the second file of each design; deleting a design
        // must remove it as well.
        EXPECT_TRUE(common::fs::writeWholeFile(folder + "DATA/" + fileName, "data"));
        // The state is reset again so nothing drawn is left behind; only the two folders are
        // restored, and they are the same ones SetUp made.
        resetDesignState();
        designState.designFolder = folder;
        designState.dataFolder = folder + "DATA/";
        return f;
    }
    // Paths follow the current designState folders, which end in a slash, so the name is simply
    // appended.
    std::string designPath(const std::string& name) const { return designState.designFolder + name; }
    std::string dataPath(const std::string& name) const { return designState.dataFolder + name; }

    std::string root;
    MemoryDesignList list{"示例工程|平开窗"};
};

// showDesignRow with 0 appends a row, and with 1 refreshes the row that carries the name. Column 1
// holds the code and column 2 "( width × height )  -  quantity樘". Whole numbers print without a
// decimal part, e.g. 1500, while 1260.9 keeps its one decimal.
TEST_F(DesignListTest, RowsShowCodeSizeLineAndThumbnailAndReplaceInPlace) {
    const DesignFile a = saveFixture("C1", 1500, 1200, 2);
    saveFixture("C2", 1260.9, 980.5, 1);
    saveFixture("C3", 900, 2100, 12);
    editor.showDesignRow(list, "C1", 0);
    editor.showDesignRow(list, "C2", 0);
    editor.showDesignRow(list, "C3", 0);
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.text(0, 1), "C1");
    EXPECT_EQ(list.text(0, 2), "( 1500 × 1200 )  -  2樘");
    EXPECT_EQ(list.text(1, 2), "( 1260.9 × 980.5 )  -  1樘");
    EXPECT_EQ(list.rows[0].picture, a.header.picture);
    EXPECT_EQ(editor.findDesignRow(list, "C1"), 0);
    EXPECT_EQ(editor.findDesignRow(list, "C3"), 2);
    // A name that no row carries gives kNoRow rather than an index.
    EXPECT_EQ(editor.findDesignRow(list, "C9"), DrawingEditor::kNoRow);

    // Saved again with other sizes: the row is refreshed where it stands.
    saveFixture("C2", 1800, 1500, 4);
    // With 1 the C2 row at index 1 is rewritten with the new sizes, and the row count stays 3.
    editor.showDesignRow(list, "C2", 1);
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.text(1, 1), "C2");
    EXPECT_EQ(list.text(1, 2), "( 1800 × 1500 )  -  4樘");
    // Replacing a name that no row carries adds its row and leaves the first row alone.
    saveFixture("C4", 600, 600, 1);
    editor.showDesignRow(list, "C4", 1);
    ASSERT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.text(0, 1), "C1");
    EXPECT_EQ(list.text(3, 1), "C4");
    // A file that cannot be read gives zero sizes and no picture.
    editor.showDesignRow(list, "gone", 0);
    EXPECT_EQ(list.text(4, 2), "( 0 × 0 )  -  0樘");
    EXPECT_TRUE(list.rows[4].picture.empty());
}

TEST_F(DesignListTest, CheckBeforeSaveRefusalsAndTheOverwritePath) {
    // Seven is a value checkBeforeSave never writes, so each check shows which of the two outputs
    // a refusal set.
    int32_t categoryOk = 7, hasDrawing = 7;
    const std::string folder = designState.designFolder;
    designState.designFolder.clear();
    // An empty category folder sets only categoryOk to 0 and leaves hasDrawing at 7; each refusal
    // shows one message box.
    EXPECT_FALSE(editor.checkBeforeSave(categoryOk, hasDrawing));
    EXPECT_EQ(categoryOk, 0);
    EXPECT_EQ(hasDrawing, 7);
    designState.designFolder = folder;
    categoryOk = 7;
    // With the folder back but nothing drawn, only hasDrawing becomes 0, and categoryOk keeps the
    // 7 it was given.
    EXPECT_FALSE(editor.checkBeforeSave(categoryOk, hasDrawing));
    EXPECT_EQ(categoryOk, 7);
    EXPECT_EQ(hasDrawing, 0);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "当前没有选择保存到那个类别");
    EXPECT_EQ(dialogs.boxes[1].text, "目前没有可保存的门窗数据,请绘制完成后再保存!");
    EXPECT_EQ(dialogs.boxes[1].title, "绘图消息：");

    // A new code: false with both values 1; saved, its row shown; saved again: true, the row refreshed.
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1600, 1300});
    followBuilder();
    designState.header.code = "C7";
    designState.header.quantity = 2;
    editor.dimensions.buildDimensionChains(editor.horizontalChain, editor.verticalChain);
    editor.drawDesign();  // the drawn chains give the design its size
    // False here does not mean a refusal: both outputs are 1, and false says no design of this
    // code exists yet to overwrite.
    EXPECT_FALSE(editor.checkBeforeSave(categoryOk, hasDrawing));
    EXPECT_EQ(categoryOk, 1);
    EXPECT_EQ(hasDrawing, 1);
    // A return of 1 means both the design file and its DATA file were written, as the isFile check
    // on the DATA path confirms.
    ASSERT_EQ(editor.saveCurrentDesign("示例工程"), 1);
    editor.showDesignRow(list, "C7", 0);
    EXPECT_TRUE(common::fs::isFile(dataPath("C7")));
    EXPECT_EQ(list.text(0, 2), "( 1500 × 1200 )  -  2樘");

    designState.header.quantity = 5;
    // Now that C7 exists, true signals that the save overwrites it.
    EXPECT_TRUE(editor.checkBeforeSave(categoryOk, hasDrawing));
    ASSERT_EQ(editor.saveCurrentDesign("示例工程"), 1);
    // Replace mode keeps the single C7 row and shows the new quantity, 5.
    editor.showDesignRow(list, "C7", 1);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.text(0, 2), "( 1500 × 1200 )  -  5樘");
}

// The file is named "C1(副本)" while its header code is "C1"; after loading, the header code takes
// the file name.
TEST_F(DesignListTest, LoadTakesTheFileNameKeepsCombosWithoutTheSystemAndEmptiesHistories) {
    const DesignFile saved = saveFixture("C1(副本)", 1500, 1200, 2, "C1");
    editor.showDesignRow(list, "C1(副本)", 0);
    // Something drawn before, with history on both sides.
    builder.addFrame(kSlidingWindowFrame, {0, 0}, {500, 500});
    // An undo step moved to the redo side gives both histories content, so the load has something
    // to empty.
    designState.undoSteps.push_back(UndoStep{1, 0, {}, {}, {}});
    putOnRedoSide();

    // The casement window combo offers "PW" twice; the load selects index 2, the last equal item,
    // not the first at 0. The casement door combo does not offer "PD", so it stays at 0 while the
    // state still takes "PD". The sliding door combo is empty.
    MemoryComboBox casementWindow({"PW", "X", "PW"}, 1);
    MemoryComboBox casementDoor({"其他"}, 0);  // "PD" is not offered
    MemoryComboBox slidingWindow({"TW"}, 0);
    MemoryComboBox slidingDoor({}, 0);

    // No row is selected, so loadDesign returns false and loads nothing.
    EXPECT_FALSE(
        editor.loadDesign(list, casementWindow, casementDoor, slidingWindow, slidingDoor));  // none selected
    list.select({0});
    // Any selected element index is reset to 0 by a successful load.
    editor.selectedElement = 3;
    ASSERT_TRUE(editor.loadDesign(list, casementWindow, casementDoor, slidingWindow, slidingDoor));
    std::string bytes;
    ASSERT_TRUE(common::fs::readWholeFile(designPath("C1(副本)"), bytes));
    DesignFile inFile;
    ASSERT_TRUE(readDesignFile(bytes, inFile));
    // As in the file, up to what the material calculation after the load writes into the profiles.
    auto sameGeometry = [&] {
        if (designState.designElements.size() != inFile.elements.size()) return false;
        for (size_t i = 0; i < inFile.elements.size(); ++i) {
            const DesignElement& a = designState.designElements[i];
            const DesignElement& b = inFile.elements[i];
            if (!(a.outline == b.outline && a.centreLine == b.centreLine && a.kind == b.kind &&
                  a.frameKey == b.frameKey))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(sameGeometry());
    EXPECT_EQ(designState.designElements.size(), saved.elements.size());
    EXPECT_EQ(designState.header.code, "C1(副本)");
    EXPECT_EQ(designState.header.quantity, 2);
    EXPECT_EQ(designState.header.note, "南立面");
    EXPECT_EQ(designState.casementDoorSystem, "PD");
    EXPECT_EQ(editor.frameKeyCounter, saved.tail.frameKeyCounter);
    EXPECT_EQ(editor.selectedElement, 0);
    EXPECT_EQ(casementWindow.currentItem, 2);  // of equal items the last
    EXPECT_EQ(casementDoor.currentItem, 0);
    EXPECT_TRUE(designState.undoSteps.empty());
    EXPECT_TRUE(designState.redoSteps.empty());
    EXPECT_TRUE(designState.undoneElements.empty());
    EXPECT_FALSE(editor.horizontalChain.empty());
    EXPECT_GT(view.presentCount, 0);
    // Undo after the load has nothing to take away from the loaded design.
    editor.undo();
    EXPECT_TRUE(sameGeometry());
}

TEST_F(DesignListTest, DamagedOrMissingFilesLoadNothing) {
    saveFixture("C1", 1500, 1200, 2);
    // A negative element count: the file is refused as a whole.
    // An element count of -1: the count follows the zoom, a double 7.0.
    DesignFileHeader h;
    h.code = "BAD";
    h.zoom = 7.0;
    std::string bytes = writeDesignFile(h, {}, {});
    const double zoom = 7.0;
    // The element count is the 4 bytes after the zoom's 8 bytes, found by searching for the bytes
    // of 7.0. Writing four 0xFF bytes there makes it -1 as a signed 32-bit count.
    const size_t countAt = bytes.find(std::string(reinterpret_cast<const char*>(&zoom), 8)) + 8;
    ASSERT_LT(countAt + 4, bytes.size());
    bytes.replace(countAt, 4, std::string(4, '\xFF'));
    ASSERT_TRUE(common::fs::writeWholeFile(designPath("BAD"), bytes));
    // A frame drawn beforehand makes a refused load visible: the elements and header must stay
    // exactly as they were.
    builder.addFrame(kCasementWindowFrame, {0, 0}, {500, 500});
    const std::vector<DesignElement> before = designState.designElements;
    const DesignHeader headerBefore = designState.header;

    MemoryComboBox a, b, c, d;
    // The three rows are a damaged file, a name with no file, and an empty name.
    list.insertRow(0, "BAD", "", "");
    list.insertRow(1, "missing", "", "");
    list.insertRow(2, "", "", "");
    for (int row : {0, 1, 2}) {
        list.select({row});
        EXPECT_FALSE(editor.loadDesign(list, a, b, c, d)) << row;
        EXPECT_EQ(designState.designElements, before);
        EXPECT_EQ(designState.header.code, headerBefore.code);
        EXPECT_EQ(designState.header.quantity, headerBefore.quantity);
    }
    // The missing file and the empty name fail without a message; only the damaged file gets one,
    // and it names the file.
    ASSERT_EQ(dialogs.boxes.size(), 1u);  // only the damaged file is told
    EXPECT_NE(dialogs.boxes[0].text.find("BAD"), std::string::npos);
}

TEST_F(DesignListTest, DeletingThreeAdjacentRowsDeletesBothFilesOfEach) {
    for (const char* name : {"C1", "C2", "C3", "C4", "C5"}) {
        saveFixture(name, 1500, 1200, 1);
        editor.showDesignRow(list, name, 0);
    }
    // With no selection the call removes nothing, and all five rows stay.
    editor.deleteSelectedDesigns(list);  // nothing selected
    EXPECT_EQ(list.rowCount(), 5);
    // Rows 1 to 3 hold C2 to C4. Their rows, design files and DATA files all go, and C1 and C5
    // move to rows 0 and 1 with no message shown.
    list.select({1, 2, 3});
    editor.deleteSelectedDesigns(list);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.text(0, 1), "C1");
    EXPECT_EQ(list.text(1, 1), "C5");
    for (const char* name : {"C2", "C3", "C4"}) {
        EXPECT_FALSE(common::fs::exists(designPath(name))) << name;
        EXPECT_FALSE(common::fs::exists(dataPath(name))) << name;
    }
    EXPECT_TRUE(common::fs::isFile(designPath("C1")));
    EXPECT_TRUE(common::fs::isFile(dataPath("C5")));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DesignListTest, AnUndeletableDesignKeepsItsRowAndItsData) {
    for (const char* name : {"C1", "C2"}) {
        saveFixture(name, 1500, 1200, 1);
        editor.showDesignRow(list, name, 0);
    }
    // C1's DesignFile path is a folder with something in it: it cannot be deleted as a file.
    ASSERT_TRUE(common::fs::deleteFile(designPath("C1")));
    ASSERT_TRUE(common::fs::createFolderPath(designPath("C1") + "/x"));
    // Both rows are selected. The failure on C1 keeps its row and its DATA file, while C2 is
    // removed in full; one message box names the path that could not be deleted.
    list.select({0, 1});
    editor.deleteSelectedDesigns(list);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.text(0, 1), "C1");
    EXPECT_TRUE(common::fs::isFile(dataPath("C1")));
    EXPECT_FALSE(common::fs::exists(dataPath("C2")));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(designPath("C1")), std::string::npos);
}

// Two lists share the category 平开窗, so a match needs both the project and the category. The list
// for 工程乙 lies after another project's list in categoryLists. An unknown project gives false.
TEST_F(DesignListTest, CategoryListsOfEqualCategoryNamesInTwoProjects) {
    MemoryDesignList first("工程甲|平开窗"), second("工程乙|平开窗"), other("工程甲|推拉窗");
    editor.categoryLists = {&first, &other, &second};
    DesignList* found = nullptr;
    ASSERT_TRUE(editor.findCategoryList(found, "工程乙", "平开窗"));
    EXPECT_EQ(found, &second);
    ASSERT_TRUE(editor.findCategoryList(found, "工程甲", "平开窗"));
    EXPECT_EQ(found, &first);
    EXPECT_FALSE(editor.findCategoryList(found, "工程丙", "平开窗"));
}

TEST_F(DesignListTest, HeaderOfTheSelectedDesignFillsTheGrid) {
    saveFixture("C1(副本)", 1260.9, 1200, 3, "C1");
    editor.showDesignRow(list, "C1(副本)", 0);
    platform::MemoryGrid info(2, 6);
    info.setCellText(1, 1, "keep");
    // With no row selected the grid is left as it was, including the "keep" text.
    editor.showDesignHeader(info, list);  // nothing selected
    EXPECT_EQ(info.cellText(1, 1), "keep");
    list.select({0});
    // Column 1 receives, in rows 1 to 5, the file name (not the stored code "C1"), the quantity,
    // the sill height, the floor and the note. The state also takes the file's width and sill
    // height.
    editor.showDesignHeader(info, list);
    EXPECT_EQ(info.cellText(1, 1), "C1(副本)");
    EXPECT_EQ(info.cellText(2, 1), "3");
    EXPECT_EQ(info.cellText(3, 1), "860");
    EXPECT_EQ(info.cellText(4, 1), "3");
    EXPECT_EQ(info.cellText(5, 1), "南立面");
    EXPECT_DOUBLE_EQ(designState.designWidth, 1260.9);
    EXPECT_EQ(designState.header.sillHeight, 860);
}

}  // namespace
}  // namespace lumvex::testing_support
