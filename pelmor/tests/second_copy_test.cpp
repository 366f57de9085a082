// The MaterialEditor beside a second copy of the program on the same MCData: deletes, renames,
// modifications and the picker act on the material or system the user sees, or refuse.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "pelmor/material_picker.h"
#include "pelmor/material_window.h"
#include "pelmor/script_editor.h"
#include "pelmor_fixture.h"

namespace pelmor::testing {
namespace {

using platform::fromQString;

int rowOfCode(QTreeWidget* list, const char* code) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (fromQString(list->topLevelItem(i)->text(1)) == code) return i;
    return -1;
}
// A mouse click on the row showing this code, away from its check box.
void clickCode(QTreeWidget* list, const char* code) {
    int row = rowOfCode(list, code);
    ASSERT_GE(row, 0) << code;
    list->scrollToItem(list->topLevelItem(row));
    QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 150, rect.center().y()));
}
void clickSystem(MaterialEditor& editor, const char* name) {
    QListWidget* list = editor.systemList();
    for (int i = 0; i < list->count(); ++i) {
        if (fromQString(list->item(i)->text()) != name) continue;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
        return;
    }
    FAIL() << "no system " << name;
}
void type(QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    typeText(edit, text);
}
MaterialPicker* picker(MaterialEditor& editor) {
    for (QObject* child : editor.children())
        if (auto* p = dynamic_cast<MaterialPicker*>(child)) return p;
    return nullptr;
}
std::vector<std::string> codes(const std::vector<Material>& all) {
    std::vector<std::string> out;
    for (const Material& m : all) out.push_back(m.code);
    return out;
}
bool hasCode(const std::vector<Material>& all, const std::string& code) {
    std::vector<std::string> c = codes(all);
    return std::find(c.begin(), c.end(), code) != c.end();
}

// The second copy deletes 加强中挺 HD50-05, which stands before 形式中挺 in the file: the purge moves
// every later material up by one record.
TEST_F(PelmorTest, DeleteAfterAnotherCopyPurgedTakesTheMaterialShown) {
    MaterialEditor first(folder);
    first.show();
    MaterialEditor second(folder);
    second.show();
    ASSERT_EQ(first.currentSystem(), "恒达50平开窗");
    clickCode(first.materialList(), "HD50-06");  // 形式中挺, seen before the other copy deletes

    clickCode(second.materialList(), "HD50-05");
    second.deleteMaterialAction()->trigger();
    ASSERT_FALSE(hasCode(materials(), "HD50-05"));
    size_t before = materials().size();

    first.deleteMaterialAction()->trigger();
    std::vector<Material> after = materials();
    EXPECT_EQ(after.size(), before - 1);
    EXPECT_FALSE(hasCode(after, "HD50-06"));
    EXPECT_TRUE(hasCode(after, "HD50-07"));  // 内开扇
    EXPECT_TRUE(hasCode(after, "HD50-08"));  // its 扇角码
    EXPECT_TRUE(stub.boxes.empty());
    EXPECT_EQ(rowOfCode(first.materialList(), "HD50-06"), -1);

    // The material shown is itself gone: refused, named, and the list read again.
    clickCode(first.materialList(), "HD50-07");
    clickCode(second.materialList(), "HD50-07");
    second.deleteMaterialAction()->trigger();  // takes 扇角码 HD50-08 with it
    before = materials().size();
    first.deleteMaterialAction()->trigger();
    EXPECT_EQ(materials().size(), before);
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_NE(stub.boxes[0].text.find("内开扇 HD50-07"), std::string::npos);
    EXPECT_EQ(stub.boxes[0].style, common::kIconWarning);
    EXPECT_EQ(first.materialList()->topLevelItemCount(), second.materialList()->topLevelItemCount());
    EXPECT_EQ(rowOfCode(first.materialList(), "HD50-09"), rowOfCode(second.materialList(), "HD50-09"));

    // Modifying a row whose material is gone opens no window.
    stub.boxes.clear();
    clickCode(first.materialList(), "HD50-09");
    clickCode(second.materialList(), "HD50-09");
    second.deleteMaterialAction()->trigger();
    first.modifyMaterialAction()->trigger();
    EXPECT_TRUE(first.materialWindows().isEmpty());
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_NE(stub.boxes[0].text.find("外开扇 HD50-09"), std::string::npos);
}

// Systems are found by their own key, category and name, when renamed or deleted.
TEST_F(PelmorTest, SystemRenameAndDeleteAfterAnotherCopyChangedTheList) {
    MaterialEditor first(folder);
    first.show();
    MaterialEditor second(folder);
    second.show();
    clickSystem(first, "铭泰55隔热平开窗");
    ASSERT_EQ(first.currentSystemRecord(), 2);
    clickSystem(second, "恒达50平开窗");
    second.deleteSystemAction()->trigger();  // the record before it: 铭泰55 is now record 1
    ASSERT_EQ(systems().front()[1], "铭泰55隔热平开窗");

    stub.inputAnswers.push_back(std::string("铭泰55新名"));
    QListWidget* list = first.systemList();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    std::vector<std::vector<std::string>> after = systems();
    EXPECT_EQ(after[0], (std::vector<std::string>{"平开窗系列", "铭泰55新名"}));
    EXPECT_EQ(after[1], (std::vector<std::string>{"平开门系列", "恒达70平开门"}));
    EXPECT_TRUE(stub.boxes.empty());

    // The shown system deleted by the other copy: the first copy's delete touches nothing else.
    clickSystem(first, "铭泰55新名");
    second.categoryBox()->setFocus();  // the series chosen again reads the list again
    QTest::keyClick(second.categoryBox(), Qt::Key_Down);
    QTest::keyClick(second.categoryBox(), Qt::Key_Up);
    clickSystem(second, "铭泰55新名");
    size_t count = systems().size();
    second.deleteSystemAction()->trigger();
    ASSERT_EQ(systems().size(), count - 1);
    first.deleteSystemAction()->trigger();
    EXPECT_EQ(systems().size(), count - 1);
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_NE(stub.boxes[0].text.find("铭泰55新名"), std::string::npos);
    EXPECT_EQ(first.systemList()->count(), 0);  // 平开窗系列 has no system left
}

// A new material takes the freed ID of the last one deleted: neither the picker nor a modification
// window opened before takes it for the material they showed.
class ReusedIdTest : public PelmorTest {
  protected:
    void SetUp() override {
        PelmorTest::SetUp();
        ASSERT_EQ(materials().size(), 164u);
        appendMaterials({{"恒达50平开窗", "末料", "END-1", "中挺", 60.5, 21, 1.05, "", "平开窗系列", 0, "",
                          false, 0, 0, 165}});
    }
    // Deletes END-1 in the editor and creates 新料 NEW-1 through its material window.
    void replaceLast(MaterialEditor& editor) {
        clickCode(editor.materialList(), "END-1");
        editor.deleteMaterialAction()->trigger();
        editor.newMaterialAction()->trigger();
        MaterialWindow* window = editor.materialWindows().value(editor.materialWindows().size() - 1);
        ASSERT_NE(window, nullptr);
        type(window->nameEdit(), "新料");
        type(window->codeEdit(), "NEW-1");
        type(window->sectionAEdit(), "260.9");
        QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
        window->close();
        flushDeletes();
        const Material* made = materialById(materials(), 165);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->code, "NEW-1");
    }
};

TEST_F(ReusedIdTest, PickerSkipsARowWhoseIdNowNamesAnotherMaterial) {
    MaterialEditor editor(folder);
    editor.show();
    editor.copyToSystemAction()->trigger();
    MaterialPicker* p = picker(editor);
    ASSERT_NE(p, nullptr);
    QTreeWidget* list = p->materialList();
    int end = rowOfCode(list, "END-1");
    ASSERT_GE(end, 0);
    list->topLevelItem(end)->setCheckState(0, Qt::Checked);
    list->topLevelItem(rowOfCode(list, "HD50-16"))->setCheckState(0, Qt::Checked);
    replaceLast(editor);
    stub.boxes.clear();

    size_t before = materials().size();
    QTest::mouseClick(p->confirmButton(), Qt::LeftButton);
    flushDeletes();
    std::vector<Material> after = materials();
    ASSERT_EQ(after.size(), before + 1);  // 拼接条 HD50-16 only
    EXPECT_EQ(after.back().code, "HD50-16");
    int newOnes = 0;
    for (const Material& m : after) newOnes += m.code == "NEW-1";
    EXPECT_EQ(newOnes, 1);
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_NE(stub.boxes[0].text.find("末料 END-1"), std::string::npos);

    // Reference mode: the changed row is named, nothing is filled in.
    stub.boxes.clear();
    appendMaterials({{"恒达50平开窗", "末料二", "END-2", "中挺", 60.5, 21, 1.05, "", "平开窗系列", 0, "",
                      false, 0, 0, 167}});
    editor.fillMaterialList();
    editor.referenceAndModifyAction()->trigger();
    p = picker(editor);
    ASSERT_NE(p, nullptr);
    clickCode(p->materialList(), "END-2");
    common::RecordDatabase db;  // another copy renames the material
    ASSERT_TRUE(db.openDatabase(path("MDB.edb")));
    db.goToRecord(db.recordCount());
    db.writeField(common::material::kMaterialCode, std::string("OTHER"));
    ASSERT_TRUE(db.closeAllDatabases());
    QTest::mouseClick(p->confirmButton(), Qt::LeftButton);
    flushDeletes();
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_NE(stub.boxes[0].text.find("末料二 END-2"), std::string::npos);
    ASSERT_EQ(editor.materialWindows().size(), 1);
    EXPECT_TRUE(editor.materialWindows()[0]->codeEdit()->text().isEmpty());
}

TEST_F(ReusedIdTest, ModificationWindowRefusesWhenItsIdNowNamesAnotherMaterial) {
    MaterialEditor first(folder);
    first.show();
    MaterialEditor second(folder);
    second.show();
    clickCode(first.materialList(), "END-1");
    first.modifyMaterialAction()->trigger();
    ASSERT_EQ(first.materialWindows().size(), 1);
    MaterialWindow* window = first.materialWindows()[0];
    ASSERT_EQ(fromQString(window->codeEdit()->text()), "END-1");
    replaceLast(second);
    stub.boxes.clear();

    type(window->weightEdit(), "1.25");
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
    const Material* made = materialById(materials(), 165);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->code, "NEW-1");
    EXPECT_EQ(made->name, "新料");
    EXPECT_DOUBLE_EQ(made->weight, 0);
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_NE(stub.boxes[0].text.find("末料 END-1"), std::string::npos);
    EXPECT_FALSE(hasCode(materials(), "END-1"));
}

// Files written under the ID rule repeat IDs: a material created after a purge takes the number of
// its record, which an older material may hold. Each row acts on the record it shows, found among
// all records with its ID by name and code and system, also after the other copy purged the file.
TEST_F(PelmorTest, MaterialsWithARepeatedIdAreDeletedAndModifiedLikeAnyOther) {
    // HD50-03 中挺 and HD50-01 窗框 of 恒达50平开窗 hold the IDs 3 and 1.
    ASSERT_EQ(materialById(materials(), 3)->code, "HD50-03");
    appendMaterials(
        {{"恒达50平开窗", "重复料", "DUP-3", "中挺", 60.5, 21, 1.05, "", "平开窗系列", 0, "", false, 0, 0, 3},
         {"恒达50平开窗", "重复料二", "DUP-3B", "中挺", 260.9, 21, 1.05, "", "平开窗系列", 0, "", false, 0, 0,
          3},
         {"铭泰55隔热平开窗", "窗框", "HD50-01", "窗框", 50, 21, 0.95, "", "平开窗系列", 0, "", false, 0, 0,
          1}});
    MaterialEditor first(folder);
    first.show();
    MaterialEditor second(folder);
    second.show();

    // Modified: the window opens with the row's values and writes its record only.
    clickCode(first.materialList(), "DUP-3B");
    first.modifyMaterialAction()->trigger();
    ASSERT_EQ(first.materialWindows().size(), 1);
    MaterialWindow* window = first.materialWindows()[0];
    EXPECT_EQ(fromQString(window->sectionAEdit()->text()), "260.9");
    clickCode(second.materialList(), "HD50-05");  // the other copy purges a record before them
    second.deleteMaterialAction()->trigger();
    type(window->weightEdit(), "1.25");
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
    flushDeletes();
    EXPECT_TRUE(stub.boxes.empty());
    std::vector<Material> after = materials();
    int withId3 = 0;
    for (const Material& m : after) {
        if (m.id != 3) continue;
        ++withId3;
        EXPECT_DOUBLE_EQ(m.weight, m.code == "DUP-3B" ? 1.25 : 1.05) << m.code;
    }
    EXPECT_EQ(withId3, 3);

    // Deleted: the row's record goes, the earlier ones with its ID stay.
    first.fillMaterialList();
    clickCode(first.materialList(), "DUP-3");
    first.deleteMaterialAction()->trigger();
    EXPECT_TRUE(stub.boxes.empty());
    after = materials();
    EXPECT_FALSE(hasCode(after, "DUP-3"));
    EXPECT_TRUE(hasCode(after, "HD50-03"));
    EXPECT_TRUE(hasCode(after, "DUP-3B"));
    EXPECT_EQ(rowOfCode(first.materialList(), "DUP-3"), -1);

    // The same ID, name and code in another system: the system tells them apart, also once the
    // other copy's purge has moved the record.
    clickSystem(first, "铭泰55隔热平开窗");
    clickCode(first.materialList(), "HD50-01");
    clickCode(second.materialList(), "HD50-06");
    second.deleteMaterialAction()->trigger();
    const size_t before = materials().size();
    first.deleteMaterialAction()->trigger();
    after = materials();
    ASSERT_EQ(after.size(), before - 1);
    ASSERT_NE(materialById(after, 1), nullptr);
    EXPECT_EQ(materialById(after, 1)->system, "恒达50平开窗");
    for (const Material& m : after) EXPECT_FALSE(m.system == "铭泰55隔热平开窗" && m.code == "HD50-01");
    EXPECT_TRUE(stub.boxes.empty());

    // A row whose record the other copy changed is still refused, named.
    clickSystem(first, "恒达50平开窗");
    clickCode(first.materialList(), "DUP-3B");
    clickCode(second.materialList(), "DUP-3B");
    second.modifyMaterialAction()->trigger();
    MaterialWindow* other = second.materialWindows().value(0);
    ASSERT_NE(other, nullptr);
    type(other->codeEdit(), "DUP-3C");
    QTest::mouseClick(other->confirmButton(), Qt::LeftButton);
    flushDeletes();
    ASSERT_TRUE(hasCode(materials(), "DUP-3C"));
    const size_t count = materials().size();
    first.deleteMaterialAction()->trigger();
    EXPECT_EQ(materials().size(), count);
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text,
              "材料<重复料二 DUP-3B>已不在材料数据中或已被修改,操作没有进行!\r\n列表已重新读取,请重新选择。");
}

// The other copy deletes the system the first shows: a new material, a copy from the picker and the
// panes saved at closing are refused naming the system, and nothing is written under its name.
TEST_F(PelmorTest, NothingIsWrittenIntoASystemAnotherCopyDeleted) {
    MaterialEditor first(folder);
    first.show();
    MaterialEditor second(folder);
    second.show();
    clickSystem(first, "铭泰55隔热平开窗");
    clickSystem(second, "铭泰55隔热平开窗");
    second.deleteSystemAction()->trigger();
    for (const auto& s : systems()) ASSERT_NE(s[1], "铭泰55隔热平开窗");
    auto underIt = [this] {
        int n = 0;
        for (const Material& m : materials()) n += m.system == "铭泰55隔热平开窗";
        return n;
    };
    ASSERT_EQ(underIt(), 0);
    const std::string refusal = "型材系统<铭泰55隔热平开窗>已不在型材系统数据中,";
    const size_t count = materials().size();

    // The new-material window.
    first.newMaterialAction()->trigger();
    MaterialWindow* window = first.materialWindows().value(0);
    ASSERT_NE(window, nullptr);
    type(window->nameEdit(), "新料");
    type(window->codeEdit(), "NEW-1");
    type(window->sectionAEdit(), "260.9");
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text, refusal + "材料没有保存!");
    EXPECT_EQ(materials().size(), count);
    window->close();
    flushDeletes();

    // The picker's copy mode.
    stub.boxes.clear();
    first.copyToSystemAction()->trigger();
    MaterialPicker* p = picker(first);
    ASSERT_NE(p, nullptr);
    QTest::mouseClick(p->selectAllButton(), Qt::LeftButton);
    QTest::mouseClick(p->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text, refusal + "引用的材料没有保存!");
    EXPECT_EQ(materials().size(), count);
    p->close();
    flushDeletes();

    // The edited script at closing: refused, named, and the user may still close.
    stub.boxes.clear();
    const auto scripts = texts("PJMDB.edb", {1, 2, 3});
    first.scriptEditor_->setFocus();
    QTest::keyClicks(first.scriptEditor_, "X");
    stub.answers = {common::MessageAnswer::Ok, common::MessageAnswer::Ok};
    EXPECT_TRUE(first.close());
    ASSERT_EQ(stub.boxes.size(), 2u);
    EXPECT_EQ(stub.boxes[0].text, refusal + "配件脚本没有保存!");
    EXPECT_NE(stub.boxes[1].text.find("配件脚本"), std::string::npos);
    EXPECT_EQ(texts("PJMDB.edb", {1, 2, 3}), scripts);
    EXPECT_EQ(underIt(), 0);

    // A system of that name made later starts empty.
    stub.boxes.clear();
    stub.inputAnswers.push_back(std::string("铭泰55隔热平开窗"));
    second.newSystemAction()->trigger();
    EXPECT_EQ(second.currentSystem(), "铭泰55隔热平开窗");
    EXPECT_EQ(second.materialList()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace pelmor::testing
