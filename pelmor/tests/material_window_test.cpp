// The MaterialWindow: creating and modifying materials, their checks, attached profiles and the
// write of the record with the editor's list kept in step.
#include "pelmor/material_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "pelmor/material_store.h"
#include "pelmor_fixture.h"

namespace pelmor::testing {
namespace {

using platform::fromQString;
using platform::toQString;

// The fixture sets up one test system and a second system with an empty name, plus five materials.
// A (901) is a main profile whose list holds 902. B (902) and C (903) are attached profiles
// carrying 901: B has its follow flag set and C does not, and C has custom length -3.5 and
// multiplier 2. 904 is an auxiliary line with an empty name and code, and 905 has a part that is
// not among the window's parts.
class MaterialWindowTest : public PelmorTest {
  protected:
    void SetUp() override {
        PelmorTest::SetUp();
        appendRecords("MLData.edb", {{"平开窗系列", "窗口测试"}, {"平开窗系列", ""}});
        appendMaterials({
            {"窗口测试", "框A", "A", "窗框", 50.8, 21, 0.95, "粉末", "平开窗系列", 2, "902,", false, 0, 0,
             901},
            {"窗口测试", "扣条B", "B", "依附型材", 12, 8, 0.1, "", "平开窗系列", 0, "901", true, 0, 1, 902},
            {"窗口测试", "扣条C", "C", "依附型材", 14, 8, 0.1, "", "平开窗系列", 3, "901", false, -3.5, 2,
             903},
            {"窗口测试", "", "", "辅助线", 0, 0, 0, "", "平开窗系列", 0, "", false, 0, 0, 904},
            {"窗口测试", "旧压线", "OLD", "旧部位", 18, 20, 0.25, "", "平开窗系列", 4, "", false, 0, 0, 905},
        });
        // The editor is created only after the records are appended and is then shown the test
        // system, so modify() and newWindow() work on these rows.
        editor = std::make_unique<MaterialEditor>(folder);
        selectSystem(*editor, "窗口测试");
    }
    void TearDown() override {
        // The editor is destroyed before the fixture's own teardown runs.
        editor.reset();
        PelmorTest::TearDown();
    }

    // Opens the row with this code for modification, as "修改材料(&X)" does.
    MaterialWindow* modify(const std::string& code) {
        // Looks the code up in column 1 of the material list. An unknown code gives nullptr
        // without triggering anything.
        std::vector<std::string> codes = column(editor->materialList(), 1);
        auto it = std::find(codes.begin(), codes.end(), code);
        if (it == codes.end()) return nullptr;
        selectRow(editor->materialList(), int(it - codes.begin()));
        editor->modifyMaterialAction()->trigger();
        // The window just opened is the last one the editor tracks. QList::value gives nullptr
        // instead of failing if none was opened.
        return editor->materialWindows().value(editor->materialWindows().size() - 1);
    }
    MaterialWindow* newWindow() {
        editor->newMaterialAction()->trigger();
        return editor->materialWindows().value(editor->materialWindows().size() - 1);
    }
    // Fills the six text fields. Section B, weight and surface default to empty text.
    static void fill(MaterialWindow* w, const char* name, const char* code, const char* a, const char* b = "",
                     const char* weight = "", const char* surface = "") {
        w->nameEdit()->setText(toQString(name));
        w->codeEdit()->setText(toQString(code));
        w->sectionAEdit()->setText(toQString(a));
        w->sectionBEdit()->setText(toQString(b));
        w->weightEdit()->setText(toQString(weight));
        w->surfaceEdit()->setText(toQString(surface));
    }

    std::unique_ptr<MaterialEditor> editor;
};

TEST_F(MaterialWindowTest, NewMaterialWindowOffersTheSeriesParts) {
    MaterialWindow* w = newWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(fromQString(w->windowTitle()), "新建材料");
    EXPECT_EQ(w->size(), QSize(327, 449));
    // The category and system boxes each offer only the editor's current entry.
    EXPECT_EQ(w->categoryBox()->count(), 1);
    EXPECT_EQ(w->category(), "平开窗系列");
    EXPECT_EQ(w->systemBox()->count(), 1);
    EXPECT_EQ(w->system(), "窗口测试");
    std::vector<std::string> parts;
    for (int i = 0; i < w->partBox()->count(); ++i) parts.push_back(fromQString(w->partBox()->itemText(i)));
    EXPECT_EQ(parts, (std::vector<std::string>{"窗框", "中挺", "加强中挺", "形式中挺", "内开扇", "外开扇",
                                               "固定压线", "扇压线", "固转向框", "扇转向框", "转角", "拼接条",
                                               "依附型材", "辅助线"}));
    EXPECT_EQ(w->part(), "窗框");
    std::vector<std::string> sides;
    for (int i = 0; i < w->sideBox()->count(); ++i) sides.push_back(fromQString(w->sideBox()->itemText(i)));
    // Side index 0 is the general frame entry and indexes 1 to 4 are the four sides. The index is
    // what a record stores as its side.
    EXPECT_EQ(sides, (std::vector<std::string>{"通用边框", "左", "右", "上", "下"}));
    EXPECT_EQ(w->sideBox()->currentIndex(), 0);
    EXPECT_EQ(w->pictureBox()->size(), QSize(112, 88));
    EXPECT_EQ(fromQString(w->pictureBox()->toolTip()), "双击显示大图片");
    EXPECT_TRUE(w->nameEdit()->text().isEmpty());
    grab(w, "material_window");

    // Without a selected system the window does not open.
    editor->systemList()->clear();
    // With the system list cleared, the request is refused with a message, and no second window
    // joins the one opened above.
    editor->newMaterial();
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text, "当前没有选择型材系统!");
    EXPECT_EQ(stub.boxes[0].title, "提示消息：");
    EXPECT_EQ(editor->materialWindows().size(), 1);
}

TEST_F(MaterialWindowTest, IncompleteMaterialsAreRefusedAuxiliaryLinesAreNot) {
    struct Case {
        const char *name, *code, *a, *part;
        const char* message;  // empty: written
    };
    const Case cases[] = {
        {"窗框", "", "50.8", "窗框", "数据填写不完整,请填写完整后再确定!"},
        {"", "K-1", "50.8", "中挺", "数据填写不完整,请填写完整后再确定!"},
        {"窗框", "K-1", "", "窗框", "数据填写不完整,请填写完整后再确定!"},
        {"", "", "", "辅助线", ""},
        {"窗框", "K-1", "260.9", "窗框", ""},
    };
    // Each case opens a fresh window and confirms through the button. A profile missing its code,
    // name or section A is refused, while an auxiliary line is written with all three empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        stub.boxes.clear();
        size_t before = materials().size();
        MaterialWindow* w = newWindow();
        fill(w, c.name, c.code, c.a);
        w->selectPart(c.part);
        w->confirmButton()->click();
        // A non-empty message marks a refused case.
        if (*c.message) {
            ASSERT_EQ(stub.boxes.size(), 1u);
            EXPECT_EQ(stub.boxes[0].text, c.message);
            EXPECT_EQ(stub.boxes[0].title, "提示消息：");
            EXPECT_EQ(materials().size(), before);
            // A refused window keeps what was typed.
            EXPECT_EQ(fromQString(w->codeEdit()->text()), c.code);
        } else {
            EXPECT_TRUE(stub.boxes.empty());
            std::vector<Material> after = materials();
            ASSERT_EQ(after.size(), before + 1);
            EXPECT_EQ(after.back().part, c.part);
            EXPECT_EQ(after.back().name, c.name);
            EXPECT_EQ(after.back().system, "窗口测试");
            EXPECT_EQ(after.back().category, "平开窗系列");
            // Section A is stored as the number its text parses to, 260.9 for the last case.
            EXPECT_DOUBLE_EQ(after.back().sectionA, common::textToDouble(c.a));
        }
        w->close();
    }

    // A system with an empty name cannot take a profile, only an auxiliary line.
    editor->systemList()->setCurrentRow(3);
    // Row 3 of the system list is the system with the empty name appended in SetUp; the assertion
    // guards that choice.
    ASSERT_EQ(editor->currentSystem(), "");
    stub.boxes.clear();
    MaterialWindow* w = newWindow();
    fill(w, "窗框", "K-1", "50");
    // Even with name, code and section A filled, a profile under a nameless system is refused with
    // the no-system message.
    w->confirmMaterialWindow();
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text, "当前没有选择型材系统!");
}

TEST_F(MaterialWindowTest, NewMaterialWindowStaysOpenAndEachConfirmAddsARecord) {
    MaterialWindow* w = newWindow();
    fill(w, "中挺", "K-2", "260.9", "21.5", "1.05", "氟碳");
    w->selectPart("中挺");
    // Side index 3 is 上. It is stored as side 3 and shown as 上 in the list's column 3.
    w->sideBox()->setCurrentIndex(3);
    int rows = editor->materialList()->topLevelItemCount();
    size_t before = materials().size();
    w->confirmMaterialWindow();
    w->confirmMaterialWindow();
    // A new-material window stays open with its texts after confirming, so each confirm writes
    // another record from the same values.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(fromQString(w->nameEdit()->text()), "中挺");
    std::vector<Material> after = materials();
    ASSERT_EQ(after.size(), before + 2);
    EXPECT_NE(after[before].id, after[before + 1].id);
    // The first new record's ID equals its 1-based place among the material records; the second
    // gets a different ID.
    EXPECT_EQ(after[before].id, int64_t(before + 1));
    const Material& m = after[before + 1];
    EXPECT_EQ(m.code, "K-2");
    EXPECT_DOUBLE_EQ(m.sectionB, 21.5);
    EXPECT_DOUBLE_EQ(m.weight, 1.05);
    EXPECT_EQ(m.surface, "氟碳");
    EXPECT_EQ(m.side, 3);
    // No attachment was pending, so the new record's list is empty.
    EXPECT_EQ(m.ids, "");
    // The editor's list gained both rows, each carrying its record number.
    QTreeWidget* list = editor->materialList();
    ASSERT_EQ(list->topLevelItemCount(), rows + 2);
    // The second new row is numbered before + 2, the second new record's 1-based place.
    EXPECT_EQ(rowRecordNumber(list->topLevelItem(rows + 1)), int(before + 2));
    EXPECT_EQ(fromQString(list->topLevelItem(rows + 1)->text(3)), "上");
    EXPECT_EQ(fromQString(list->topLevelItem(rows + 1)->text(4)), "260.9");

    // Written while the editor shows another system: no row is added there.
    selectSystem(*editor, "恒达50平开窗");
    // With another system shown, the window still writes under its own system, and the list for
    // the shown system gains no row.
    rows = editor->materialList()->topLevelItemCount();
    w->confirmMaterialWindow();
    EXPECT_EQ(editor->materialList()->topLevelItemCount(), rows);
    EXPECT_EQ(materials().back().system, "窗口测试");
}

TEST_F(MaterialWindowTest, ModificationRewritesItsOwnRecordAndCloses) {
    MaterialWindow* w = modify("A");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(fromQString(w->windowTitle()), "修改材料");
    EXPECT_EQ(fromQString(w->nameEdit()->text()), "框A");
    EXPECT_EQ(fromQString(w->sectionAEdit()->text()), "50.8");
    // Stored side 2 selects index 2 of the side box.
    EXPECT_EQ(w->sideBox()->currentIndex(), 2);
    EXPECT_EQ(w->targetMaterialId(), 901);
    // A is a main profile, so no attachment is pending for it.
    EXPECT_FALSE(w->pendingAttachment());
    w->nameEdit()->setText(toQString("框A2"));
    w->weightEdit()->setText(toQString("1.25"));
    size_t before = materials().size();
    // The window goes away after a modification is confirmed. The QPointer turns null once it is
    // destroyed, so the check never touches a dangling pointer.
    QPointer<MaterialWindow> guard(w);
    w->confirmMaterialWindow();
    QApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
    std::vector<Material> after = materials();
    // Modification rewrites the record in place: the count stays the same and so does ID 901.
    ASSERT_EQ(after.size(), before);
    const Material* a = materialById(after, 901);
    EXPECT_EQ(a->name, "框A2");
    EXPECT_DOUBLE_EQ(a->weight, 1.25);
    EXPECT_EQ(a->ids, "902,");  // its list is kept
    EXPECT_EQ(a->side, 2);
    // Row 0 of the list is A's row, and it shows the new name.
    EXPECT_EQ(fromQString(editor->materialList()->topLevelItem(0)->text(0)), "框A2");
}

TEST_F(MaterialWindowTest, ModifiedAttachedProfileKeepsItsLink) {
    // B is on A's list, C is not (any more): C's ID is appended once, B's list entry stays single.
    for (const char* code : {"B", "C", "C"}) {
        SCOPED_TRACE(code);
        MaterialWindow* w = modify(code);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->pendingAttachment());
        // The main ID comes from the attached profile's own list, "901" for both B and C.
        EXPECT_EQ(w->pendingAttachment()->mainMaterialId, 901);
        w->confirmMaterialWindow();
    }
    std::vector<Material> after = materials();
    EXPECT_EQ(materialById(after, 901)->ids, "902,903,");
    const Material* c = materialById(after, 903);
    // C's list, follow flag, custom length, multiplier and side are all written back unchanged.
    EXPECT_EQ(c->ids, "901");
    EXPECT_FALSE(c->follows);
    EXPECT_DOUBLE_EQ(c->customLength, -3.5);
    EXPECT_EQ(c->multiplier, 2);
    EXPECT_EQ(c->side, 3);
    EXPECT_TRUE(materialById(after, 902)->follows);
}

TEST_F(MaterialWindowTest, AttachedProfileNeedsAMainProfile) {
    MaterialWindow* w = newWindow();
    fill(w, "扣条", "K-3", "12");
    w->selectPart("依附型材");
    size_t before = materials().size();
    // Each confirm below asks whether to choose again and takes one queued answer. With Cancel and
    // with Ok alike, nothing is written.
    stub.answers = {common::MessageAnswer::Cancel, common::MessageAnswer::Ok};
    w->confirmMaterialWindow();
    w->confirmMaterialWindow();
    ASSERT_EQ(stub.boxes.size(), 2u);
    EXPECT_EQ(stub.boxes[0].text, "您没有选择依附的型材,是否请重新选择!");
    EXPECT_EQ(stub.boxes[0].style, common::kOkCancel | common::kIconWarning);
    EXPECT_EQ(materials().size(), before);

    // With the main profile chosen: the link values on the record, its ID on the main profile's list.
    w->setPendingAttachment({1, 901, false, 260.9, 3});
    w->confirmMaterialWindow();
    std::vector<Material> after = materials();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().ids, "901");
    EXPECT_DOUBLE_EQ(after.back().customLength, 260.9);
    EXPECT_EQ(after.back().multiplier, 3);
    // The new ID is appended to A's list after 902, with each entry ending in a comma.
    EXPECT_EQ(materialById(after, 901)->ids, "902," + common::intToText(after.back().id) + ",");
    // The pending attachment is used up by the write.
    EXPECT_FALSE(w->pendingAttachment());
}

// Faults of a store shared by every window and of record numbers kept across purges.
TEST_F(MaterialWindowTest, EachWindowWritesItsOwnTargetFoundById) {
    // Two modification windows: the first one still writes its own material.
    MaterialWindow* first = modify("A");
    // Two modification windows are open at once, each with its own target ID.
    MaterialWindow* second = modify("OLD");
    ASSERT_NE(first, second);
    first->surfaceEdit()->setText(toQString("阳极氧化"));
    first->confirmMaterialWindow();
    std::vector<Material> after = materials();
    EXPECT_EQ(materialById(after, 901)->surface, "阳极氧化");
    // 905 is untouched even though its window was opened last.
    EXPECT_EQ(materialById(after, 905)->surface, "");

    // A purge moves the second window's record; it still writes that material and no other.
    selectRow(editor->materialList(), 0);
    editor->deleteMaterial();  // A and its attached B go
    second->codeEdit()->setText(toQString("NEW"));
    // Deleting A and B moves 905 to another record number. The window finds its target by ID, so
    // the write still lands on 905 and changes only the code.
    size_t before = materials().size();
    second->confirmMaterialWindow();
    after = materials();
    ASSERT_EQ(after.size(), before);
    EXPECT_EQ(materialById(after, 905)->code, "NEW");
    EXPECT_EQ(materialById(after, 905)->name, "旧压线");
    // The code NEW appears once, so no other record was written or overwritten.
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const Material& m) { return m.code == "NEW"; }),
              1);
    // Its row is the one rewritten, wherever it now stands.
    int record = 0;
    while (after[size_t(record)].id != 905) ++record;
    // The row is looked up by 905's current 1-based record number, found by scanning the records
    // for its ID.
    QTreeWidgetItem* row = findRowByRecord(editor->materialList(), record + 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(fromQString(row->text(1)), "NEW");
}

TEST_F(MaterialWindowTest, ModifiedMaterialWithEmptyNameIsModifiedNotReplaced) {
    MaterialWindow* w = modify("");
    ASSERT_NE(w, nullptr);
    // The empty name does not make this a new material: the window is a modification of 904.
    EXPECT_TRUE(w->isModification());
    EXPECT_EQ(fromQString(w->windowTitle()), "修改材料");
    EXPECT_EQ(w->part(), "辅助线");
    w->sectionAEdit()->setText(toQString("30.5"));
    size_t before = materials().size();
    w->confirmMaterialWindow();
    std::vector<Material> after = materials();
    // The count is unchanged, and 904 now holds section A 30.5 with its part kept.
    ASSERT_EQ(after.size(), before);
    EXPECT_EQ(materialById(after, 904)->part, "辅助线");
    EXPECT_DOUBLE_EQ(materialById(after, 904)->sectionA, 30.5);
}

TEST_F(MaterialWindowTest, StoredPartMissingFromTheListIsKept) {
    MaterialWindow* w = modify("OLD");
    ASSERT_NE(w, nullptr);
    // A part missing from the window's list still shows as the current part instead of the first
    // entry.
    EXPECT_EQ(w->part(), "旧部位");
    // Stored side 4 selects index 4, 下.
    EXPECT_EQ(w->sideBox()->currentIndex(), 4);
    w->confirmMaterialWindow();
    // Confirming writes the stored part back unchanged.
    EXPECT_EQ(materialById(materials(), 905)->part, "旧部位");
}

TEST_F(MaterialWindowTest, PendingAttachmentIsWrittenOnlyForAnAttachedProfile) {
    // A main profile given a pending attachment keeps its own list; the main profile is untouched.
    MaterialWindow* w = modify("A");
    // 905 is named as the main profile, yet both lists stay as they were after confirming.
    w->setPendingAttachment({5, 905, true, 0, 1});
    w->confirmMaterialWindow();
    std::vector<Material> after = materials();
    EXPECT_EQ(materialById(after, 901)->ids, "902,");
    EXPECT_EQ(materialById(after, 905)->ids, "");

    // An attached profile made a main profile: the ID of its old main profile is no list of its own.
    w = modify("C");
    ASSERT_TRUE(w->pendingAttachment());
    // C is switched to a main part after its pending attachment was set from its old list.
    w->selectPart("中挺");
    w->confirmMaterialWindow();
    EXPECT_EQ(materialById(materials(), 903)->ids, "");
}

TEST_F(MaterialWindowTest, FailedWritesSaySoAndKeepTheWindow) {
    // The target was deleted meanwhile.
    MaterialWindow* w = modify("OLD");
    std::vector<std::string> codes = column(editor->materialList(), 1);
    selectRow(editor->materialList(), int(std::find(codes.begin(), codes.end(), "OLD") - codes.begin()));
    // OLD's record is deleted while its window is still open.
    editor->deleteMaterial();
    size_t before = materials().size();
    w->confirmMaterialWindow();
    ASSERT_EQ(stub.boxes.size(), 1u);
    // The message names the target by its name and code.
    EXPECT_EQ(stub.boxes[0].text, "要修改的材料<旧压线 OLD>已不在材料数据中或已被修改,无法保存!");
    EXPECT_EQ(materials().size(), before);
    // The window stays open, so its texts are not lost.
    EXPECT_TRUE(w->isVisible());

    // The file cannot be opened: the message names it; the window keeps its texts.
    MaterialWindow* n = newWindow();
    fill(n, "窗框", "K-9", "50");
    // Moving the file away makes opening it fail.
    std::filesystem::rename(path("MDB.edb"), path("MDB.moved"));
    stub.boxes.clear();
    n->confirmMaterialWindow();
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_NE(stub.boxes[0].text.find(path("MDB.edb")), std::string::npos);
    EXPECT_EQ(stub.boxes[0].style, common::kIconError);
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(fromQString(n->codeEdit()->text()), "K-9");
    // The failed write did not create a new file at the old path.
    EXPECT_FALSE(std::filesystem::exists(path("MDB.edb")));
}

TEST_F(MaterialWindowTest, StoredValuesFillTheNextWindowOnly) {
    // The call returns 7, the last value passed. The values fill the next new window, which still
    // opens as a new material.
    EXPECT_EQ(storeMaterialToEdit({"型材", "X-1", "中挺", 260.9, 21, 1.5, "白", 0, 7}), 7);
    MaterialWindow* w = newWindow();
    EXPECT_FALSE(w->isModification());
    EXPECT_EQ(fromQString(w->windowTitle()), "新建材料");
    EXPECT_EQ(fromQString(w->codeEdit()->text()), "X-1");
    EXPECT_EQ(w->part(), "中挺");
    EXPECT_EQ(fromQString(w->sectionAEdit()->text()), "260.9");
    // The stored values are used once: the following window opens empty.
    MaterialWindow* next = newWindow();
    EXPECT_TRUE(next->codeEdit()->text().isEmpty());

    // Opened by a double click: modal, for the row's record.
    selectRow(editor->materialList(), 4);
    // Emitting the signal directly stands in for a double click on row 4, which is 905's row.
    emit editor->materialList()->itemDoubleClicked(editor->materialList()->topLevelItem(4), 0);
    MaterialWindow* modal = editor->materialWindows().value(editor->materialWindows().size() - 1);
    // The window opened this way modifies the row's material, 905.
    EXPECT_EQ(modal->targetMaterialId(), 905);
}

}  // namespace
}  // namespace pelmor::testing

namespace pelmor::testing {
namespace {

// What is typed into a numeric field is stored only when the whole text is a number of the field's
// range; anything else is refused naming the field and its range, and nothing is written.
TEST_F(MaterialWindowTest, NumericFieldsRefuseWhatIsNotANumber) {
    // Types through key events rather than setText: it focuses the edit, selects all, deletes,
    // then types, so the edit's own input handling sees every key.
    auto typeInto = [](QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    };
    struct Case {
        const char *a, *b, *weight;
        const char* refused;  // the field named, or nullptr when stored
        double storedA, storedB, storedWeight;
    };
    // clang-format off
    const Case cases[] = {
        {"abc",    "8",     "1.2",   "截面数据A", 0, 0, 0},
        {"50.8",   "8mm",   "1.2",   "截面数据B", 0, 0, 0},
        {"50.8",   "8",     "abc",   "米重",      0, 0, 0},
        {"50.8",   "8",     "1.2.3", "米重",      0, 0, 0},
        {"50.8",   "8",     "0x10",  "米重",      0, 0, 0},
        {"50.8",   "8",     "-1",    "米重",      0, 0, 0},
        {"50.8",   "8",     "nan",   "米重",      0, 0, 0},
        {"1e999",  "8",     "1.2",   "截面数据A", 0, 0, 0},
        {"260.9",  "",      "",      nullptr,     260.9, 0, 0},
        {"２６０．９", " 8 ", "１.25", nullptr,     260.9, 8, 1.25},
    };
    // clang-format on
    int made = 0;
    // Refused inputs are letters, a unit suffix, two decimal points, hex, a negative weight, nan,
    // and 1e999, which overflows a double. Empty B and weight are stored as 0. Full-width digits
    // and surrounding spaces read as ordinary numbers: "２６０．９" gives 260.9, " 8 " gives 8 and
    // "１.25" gives 1.25.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "|" + c.b + "|" + c.weight);
        stub.boxes.clear();
        MaterialWindow* w = newWindow();
        ASSERT_NE(w, nullptr);
        // Each case gets its own code, NUM-1, NUM-2 and so on, so each stored record can be told
        // apart.
        std::string code = "NUM-" + std::to_string(++made);
        typeInto(w->nameEdit(), "中挺");
        typeInto(w->codeEdit(), code.c_str());
        typeInto(w->sectionAEdit(), c.a);
        typeInto(w->sectionBEdit(), c.b);
        typeInto(w->weightEdit(), c.weight);
        size_t before = materials().size();
        QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
        if (c.refused) {
            EXPECT_EQ(materials().size(), before);
            ASSERT_EQ(stub.boxes.size(), 1u);
            // rfind at position 0 only matches at the start, so this checks that the message
            // begins with the quoted field name and its must-be-a-number sentence. The range text
            // after 必须是 is left open.
            EXPECT_EQ(
                stub.boxes[0].text.rfind(
                    std::string("“") + c.refused + "”必须填写数字,请重新填写!\r\n" + c.refused + "必须是", 0),
                0u)
                << stub.boxes[0].text;
            EXPECT_EQ(stub.boxes[0].style, common::kIconWarning);
        } else {
            EXPECT_TRUE(stub.boxes.empty());
            std::vector<Material> after = materials();
            ASSERT_EQ(after.size(), before + 1);
            EXPECT_EQ(after.back().code, code);
            EXPECT_DOUBLE_EQ(after.back().sectionA, c.storedA);
            EXPECT_DOUBLE_EQ(after.back().sectionB, c.storedB);
            EXPECT_DOUBLE_EQ(after.back().weight, c.storedWeight);
        }
        w->close();
        // Deferred deletions are run after each close, so no window from a previous case is left
        // pending.
        flushDeletes();
    }
}

}  // namespace
}  // namespace pelmor::testing
