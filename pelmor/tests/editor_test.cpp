// The MaterialEditor: opening, menus, profile systems, deleting materials and the MaterialPicker.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "pelmor/material_picker.h"
#include "pelmor/material_window.h"
#include "pelmor_fixture.h"

namespace pelmor::testing {
namespace {

using platform::fromQString;

std::vector<std::string> actionTexts(QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "-" : fromQString(a->text()));
    return out;
}

// A mouse click on the row's rectangle, away from its check box.
void clickRow(QTreeWidget* list, int row) {
    list->scrollToItem(list->topLevelItem(row));
    QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 150, rect.center().y()));
}
// A mouse click on the row's check box.
void tickRow(QTreeWidget* list, int row) {
    list->scrollToItem(list->topLevelItem(row));
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualRect(list->model()->index(row, 0));
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}
int rowOfCode(QTreeWidget* list, const char* code) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (fromQString(list->topLevelItem(i)->text(1)) == code) return i;
    return -1;
}
// Moves a combo box down by `steps` items with the keyboard.
void comboDown(QComboBox* box, int steps) {
    box->setFocus();
    for (int i = 0; i < steps; ++i) QTest::keyClick(box, Qt::Key_Down);
}

QList<MaterialPicker*> pickers(MaterialEditor& editor) {
    QList<MaterialPicker*> out;
    for (QObject* child : editor.children())
        if (auto* picker = dynamic_cast<MaterialPicker*>(child)) out << picker;
    return out;
}

TEST_F(PelmorTest, OpensOnFirstSystemWithItsMaterialsAndMenus) {
    MaterialEditor editor(folder);
    EXPECT_EQ(fromQString(editor.windowTitle()), "材料数据编辑窗口");
    EXPECT_EQ(editor.size(), QSize(997, 557));
    ASSERT_EQ(editor.categoryBox()->count(), 4);
    std::vector<std::string> categories;
    for (int i = 0; i < 4; ++i) categories.push_back(fromQString(editor.categoryBox()->itemText(i)));
    EXPECT_EQ(categories, (std::vector<std::string>{"平开窗系列", "平开门系列", "推拉窗系列", "推拉门系列"}));
    EXPECT_EQ(editor.currentCategory(), "平开窗系列");

    // Systems of the series in file order, each carrying its record number; the first selected.
    ASSERT_EQ(editor.systemList()->count(), 2);
    EXPECT_EQ(editor.currentSystem(), "恒达50平开窗");
    EXPECT_EQ(editor.systemList()->item(1)->data(Qt::UserRole).toInt(), 2);

    // Its materials in file order, eight columns, numbers by the number-to-text rule.
    std::vector<Material> all = materials();
    std::vector<int> expected;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].system == "恒达50平开窗" && all[i].category == "平开窗系列")
            expected.push_back(int(i) + 1);
    QTreeWidget* list = editor.materialList();
    ASSERT_EQ(list->topLevelItemCount(), int(expected.size()));
    ASSERT_GT(expected.size(), 3u);
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        EXPECT_EQ(rowRecordNumber(list->topLevelItem(r)), expected[size_t(r)]);
    QTreeWidgetItem* first = list->topLevelItem(0);
    std::vector<std::string> row;
    for (int c = 0; c < 8; ++c) row.push_back(fromQString(first->text(c)));
    EXPECT_EQ(row, (std::vector<std::string>{"窗框", "HD50-01", "窗框", "通用边框", "50", "21", "0.95",
                                             "白色粉末喷涂"}));
    std::vector<std::string> headers;
    for (int c = 0; c < 8; ++c) headers.push_back(fromQString(list->headerItem()->text(c)));
    EXPECT_EQ(headers, (std::vector<std::string>{"型材名称", "型材代号", "应用部位", "边位关联", "截面数据A",
                                                 "截面数据B", "米 重", "表面处理"}));
    std::vector<int> widths;
    for (int c = 0; c < 8; ++c) widths.push_back(list->columnWidth(c));
    EXPECT_EQ(widths, (std::vector<int>{80, 140, 100, 100, 80, 80, 80, 150}));

    // Menus in order with their separators; the attachment commands start disabled.
    std::vector<std::string> menus;
    for (QAction* a : editor.menuBar()->actions()) menus.push_back(fromQString(a->text()));
    EXPECT_EQ(menus,
              (std::vector<std::string>{"新建(&X)", "编辑(&B)", "依附设置(&F)", "查看(&K)", "依附说明(&H)"}));
    QList<QAction*> top = editor.menuBar()->actions();
    EXPECT_EQ(actionTexts(top[0]->menu()),
              (std::vector<std::string>{"新建系列(&J)", "删除系列(&S)", "-", "新建材料(&L)"}));
    EXPECT_EQ(actionTexts(top[1]->menu()),
              (std::vector<std::string>{"修改材料(&X)", "-", "删除材料(&S)", "删除全部材料(&U)", "-",
                                        "引用数据并修改(&Y)", "引用数据到当前系统(&X)", "-",
                                        "保存玻璃数据(&I)", "保存配件脚本(&B)"}));
    EXPECT_EQ(actionTexts(top[2]->menu()), (std::vector<std::string>{"再次依附(&Z)", "解除依附(&N)"}));
    EXPECT_EQ(actionTexts(top[3]->menu()), (std::vector<std::string>{"查看依附关系表(&C)"}));
    EXPECT_EQ(actionTexts(top[4]->menu()), (std::vector<std::string>{"说明帮助(&S)"}));
    EXPECT_FALSE(editor.reattachAction()->isEnabled());
    EXPECT_FALSE(editor.detachAction()->isEnabled());
    EXPECT_EQ(fromQString(editor.glassGroup()->title()), "玻璃数据编辑:");
    EXPECT_EQ(fromQString(editor.scriptGroup()->title()), "配件脚本编辑器:");
    EXPECT_TRUE(stub.boxes.empty());
    grab(&editor, "material_editor");

    // Another series: its systems, the first selected, its materials.
    selectCategory(editor, 2);
    EXPECT_EQ(editor.currentSystem(), "恒达88推拉窗");
    EXPECT_GT(editor.materialList()->topLevelItemCount(), 0);
    for (const std::string& part : column(editor.materialList(), 0)) EXPECT_FALSE(part.empty());
}

TEST_F(PelmorTest, ProfileSystemsAreCreatedAndRenamed) {
    MaterialEditor editor(folder);
    size_t before = systems().size();

    // A typed name, an empty name (valid), a cancelled box.
    stub.inputAnswers = {std::string("新系统 60"), std::string(), std::nullopt};
    editor.newSystemAction()->trigger();
    ASSERT_EQ(stub.inputs.size(), 1u);
    EXPECT_EQ(stub.inputs[0].title, "新建型材系统名称:");
    EXPECT_EQ(stub.inputs[0].initialText, "");
    EXPECT_EQ(editor.systemList()->count(), 3);
    EXPECT_EQ(editor.currentSystem(), "新系统 60");
    EXPECT_EQ(editor.materialList()->topLevelItemCount(), 0);
    editor.addProfileSystem();
    EXPECT_TRUE(editor.hasSystem());
    EXPECT_EQ(editor.currentSystem(), "");
    EXPECT_EQ(editor.systemList()->currentRow(), 3);
    editor.addProfileSystem();
    auto all = systems();
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all[before], (std::vector<std::string>{"平开窗系列", "新系统 60"}));
    EXPECT_EQ(all[before + 1], (std::vector<std::string>{"平开窗系列", ""}));

    // Renaming the first system: its materials follow; glass types and script keep the old name.
    auto glassBefore = texts("BLMDB.edb", {1, 2, 3});
    auto scriptBefore = texts("PJMDB.edb", {1, 2});
    size_t materialCount = 0;
    for (const Material& m : materials()) materialCount += m.system == "恒达50平开窗";
    selectSystem(editor, "恒达50平开窗");
    stub.inputs.clear();
    stub.inputAnswers = {std::string("恒达50平开窗(新)")};
    editor.renameProfileSystem();
    ASSERT_EQ(stub.inputs.size(), 1u);
    EXPECT_EQ(stub.inputs[0].title, "修改系列名称");
    EXPECT_EQ(stub.inputs[0].initialText, "恒达50平开窗");
    EXPECT_EQ(systems()[0], (std::vector<std::string>{"平开窗系列", "恒达50平开窗(新)"}));
    size_t renamed = 0, old = 0;
    for (const Material& m : materials()) {
        renamed += m.system == "恒达50平开窗(新)";
        old += m.system == "恒达50平开窗";
    }
    EXPECT_EQ(renamed, materialCount);
    EXPECT_EQ(old, 0u);
    EXPECT_EQ(texts("BLMDB.edb", {1, 2, 3}), glassBefore);
    EXPECT_EQ(texts("PJMDB.edb", {1, 2}), scriptBefore);
    EXPECT_EQ(editor.systemList()->currentRow(), 0);
    EXPECT_EQ(editor.currentSystem(), "恒达50平开窗(新)");
    EXPECT_EQ(editor.materialList()->topLevelItemCount(), int(materialCount));

    // Cancelling the rename changes nothing.
    stub.inputAnswers = {std::nullopt};
    editor.renameProfileSystem();
    EXPECT_EQ(systems()[0][1], "恒达50平开窗(新)");
}

TEST_F(PelmorTest, DeletingASystemKeepsMaterialsAnEqualNamedSystemStillOwns) {
    appendRecords("MLData.edb", {{"推拉门系列", "双名系统"}, {"推拉门系列", "双名系统"}});
    appendMaterials(
        {{"双名系统", "边框", "SM-1", "推拉门框", 88.6, 30, 1.2, "", "推拉门系列", 0, "", false, 0, 0, 900}});
    MaterialEditor editor(folder);
    selectCategory(editor, 3);
    ASSERT_EQ(editor.systemList()->count(), 4);
    editor.systemList()->setCurrentRow(2);
    ASSERT_EQ(editor.materialList()->topLevelItemCount(), 1);

    // One of the two goes; the other still shows the material.
    editor.deleteSystemAction()->trigger();
    EXPECT_EQ(editor.systemList()->count(), 3);
    EXPECT_FALSE(editor.hasSystem());
    EXPECT_EQ(editor.materialList()->topLevelItemCount(), 0);
    EXPECT_NE(materialById(materials(), 900), nullptr);
    selectSystem(editor, "双名系统");
    EXPECT_EQ(editor.materialList()->topLevelItemCount(), 1);

    // The last one of that name takes its materials with it; other systems keep theirs.
    size_t before = materials().size();
    editor.deleteProfileSystem();
    EXPECT_EQ(materialById(materials(), 900), nullptr);
    EXPECT_EQ(materials().size(), before - 1);
    EXPECT_EQ(systems().size(), 8u);

    // With no system selected the item does nothing.
    editor.deleteProfileSystem();
    EXPECT_EQ(systems().size(), 8u);
}

// A system of its own: main A lists B and C, main D lists B, plain E.
class DeleteMaterialTest : public PelmorTest {
  protected:
    void SetUp() override {
        PelmorTest::SetUp();
        appendRecords("MLData.edb", {{"平开窗系列", "删除测试"}});
        appendMaterials({
            {"删除测试", "框A", "A", "窗框", 50.8, 21, 0.95, "", "平开窗系列", 0, "902,903,", false, 0, 0,
             901},
            {"删除测试", "扣条B", "B", "依附型材", 12, 8, 0.1, "", "平开窗系列", 0, "901", true, 0, 1, 902},
            {"删除测试", "扣条C", "C", "依附型材", 260.9, 8, 0.1, "", "平开窗系列", 0, "901", false, 260.9, 2,
             903},
            {"删除测试", "挺D", "D", "中挺", 60, 21, 1.05, "", "平开窗系列", 0, "902,", false, 0, 0, 904},
            {"删除测试", "压线E", "E", "固定压线", 18, 20, 0.25, "", "平开窗系列", 0, "", false, 0, 0, 905},
        });
    }
};

TEST_F(DeleteMaterialTest, DeletesTheMaterialWithItsLinks) {
    struct Case {
        const char* row;                                     // code of the row deleted
        std::vector<int64_t> gone;                           // IDs deleted
        std::vector<std::pair<int64_t, std::string>> lists;  // lists of the main profiles that stay
    };
    const Case cases[] = {
        {"E", {905}, {{901, "902,903,"}, {904, "902,"}}},
        {"A", {901, 902, 903}, {{904, ""}}},  // the attached profiles go, and B leaves D's list
        {"B", {902}, {{901, "903,"}, {904, ""}}},
        {"C", {903}, {{901, "902,"}, {904, "902,"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        TearDown();
        SetUp();
        std::vector<Material> before = materials();
        MaterialEditor editor(folder);
        selectSystem(editor, "删除测试");
        std::vector<std::string> codes = column(editor.materialList(), 1);
        auto it = std::find(codes.begin(), codes.end(), c.row);
        ASSERT_NE(it, codes.end());
        selectRow(editor.materialList(), int(it - codes.begin()));
        editor.deleteMaterialAction()->trigger();

        std::vector<Material> after = materials();
        EXPECT_EQ(after.size(), before.size() - c.gone.size());
        for (int64_t id : c.gone) EXPECT_EQ(materialById(after, id), nullptr) << id;
        for (const auto& [id, list] : c.lists) {
            ASSERT_NE(materialById(after, id), nullptr) << id;
            EXPECT_EQ(materialById(after, id)->ids, list) << id;
        }
        // Every other material keeps its ID (records behind it were renumbered by the purge), and
        // the lists still find their attached profiles.
        for (const Material& m : before) {
            if (std::find(c.gone.begin(), c.gone.end(), m.id) == c.gone.end()) {
                EXPECT_NE(materialById(after, m.id), nullptr) << m.id;
            }
        }
        for (const Material& m : after) {
            if (m.part == "依附型材") continue;
            for (int64_t id : idListItems(m.ids)) EXPECT_NE(materialById(after, id), nullptr) << m.code;
        }
        EXPECT_EQ(editor.materialList()->topLevelItemCount(), int(5 - c.gone.size()));
        EXPECT_TRUE(stub.boxes.empty());
    }
}

TEST_F(DeleteMaterialTest, DeleteAllNeedsASystemAndTakesOnlyItsMaterials) {
    MaterialEditor editor(folder);
    size_t before = materials().size();
    selectSystem(editor, "删除测试");
    editor.deleteAllMaterialsAction()->trigger();
    EXPECT_EQ(materials().size(), before - 5);
    EXPECT_EQ(editor.materialList()->topLevelItemCount(), 0);
    EXPECT_TRUE(stub.boxes.empty());

    // Without a selected system: the message and nothing deleted.
    editor.systemList()->clear();
    editor.deleteAllMaterials();
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text, "请选择要全部删除的型材系统!");
    EXPECT_EQ(stub.boxes[0].title, "提示消息：");
    EXPECT_EQ(stub.boxes[0].style, common::kIconWarning);
    EXPECT_EQ(materials().size(), before - 5);
}

TEST_F(DeleteMaterialTest, PickerCopiesTickedMaterialsWithNewIds) {
    MaterialEditor editor(folder);
    selectSystem(editor, "铭泰55隔热平开窗");
    int shown = editor.materialList()->topLevelItemCount();
    editor.copyToSystemAction()->trigger();
    ASSERT_EQ(pickers(editor).size(), 1);
    MaterialPicker* picker = pickers(editor)[0];
    EXPECT_EQ(fromQString(picker->windowTitle()), "材料选择");
    EXPECT_TRUE(picker->selectAllButton()->isEnabled());
    EXPECT_EQ(fromQString(picker->systemBox()->currentText()), "恒达50平开窗");
    picker->systemBox()->setCurrentIndex(2);
    emit picker->systemBox()->activated(2);
    ASSERT_EQ(fromQString(picker->systemBox()->currentText()), "删除测试");
    QTreeWidget* list = picker->materialList();
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
    grab(picker, "material_picker");

    // The attached profile C: its link values stay, its main profile does not, a new ID.
    list->topLevelItem(2)->setCheckState(0, Qt::Checked);
    list->topLevelItem(4)->setCheckState(0, Qt::Checked);
    size_t before = materials().size();
    picker->confirmButton()->click();
    flushDeletes();
    std::vector<Material> after = materials();
    ASSERT_EQ(after.size(), before + 2);
    const Material& c = after[before];
    EXPECT_EQ(c.system, "铭泰55隔热平开窗");
    EXPECT_EQ(c.category, "平开窗系列");
    EXPECT_EQ(c.code, "C");
    EXPECT_EQ(c.part, "依附型材");
    EXPECT_DOUBLE_EQ(c.sectionA, 260.9);
    EXPECT_EQ(c.ids, "");
    EXPECT_FALSE(c.follows);
    EXPECT_DOUBLE_EQ(c.customLength, 260.9);
    EXPECT_EQ(c.multiplier, 2);
    EXPECT_EQ(c.id, int64_t(before + 1));
    EXPECT_EQ(after[before + 1].code, "E");
    EXPECT_EQ(after[before + 1].id, int64_t(before + 2));
    EXPECT_EQ(editor.materialList()->topLevelItemCount(), shown + 2);
    EXPECT_TRUE(pickers(editor).isEmpty());

    // Nothing ticked: nothing copied, the picker closes. "全 选" ticks every row.
    editor.openMaterialPicker(0);
    picker = pickers(editor).value(0);
    ASSERT_NE(picker, nullptr);
    picker->confirmPicker();
    flushDeletes();
    EXPECT_EQ(materials().size(), before + 2);
    EXPECT_TRUE(pickers(editor).isEmpty());
    editor.openMaterialPicker(0);
    picker = pickers(editor).value(0);
    picker->selectAllButton()->click();
    for (int i = 0; i < picker->materialList()->topLevelItemCount(); ++i)
        EXPECT_EQ(picker->materialList()->topLevelItem(i)->checkState(0), Qt::Checked);

    // Copy mode needs a system.
    picker->close();
    editor.systemList()->clear();
    editor.copyToSystemAction()->trigger();
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text, "请选择要引用到的型材系统!");
    EXPECT_EQ(stub.boxes[0].title, "提示信息:");
}

TEST_F(DeleteMaterialTest, PickerInReferenceModeFillsANewMaterialWindow) {
    MaterialEditor editor(folder);
    editor.referenceAndModifyAction()->trigger();
    MaterialPicker* picker = pickers(editor).value(0);
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->selectAllButton()->isEnabled());
    EXPECT_EQ(picker->materialList()->topLevelItem(0)->data(0, Qt::CheckStateRole), QVariant());

    // No row: the message; both windows stay open.
    picker->confirmPicker();
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text, "没有选择要引用的材料,请选择后再试!");
    EXPECT_EQ(stub.boxes[0].title, "提示信息:");
    EXPECT_TRUE(picker->isVisible());
    ASSERT_EQ(editor.materialWindows().size(), 1);
    editor.materialWindows()[0]->close();
    flushDeletes();

    // A row of another system: a new material of the editor's system, pre-filled.
    picker->systemBox()->setCurrentIndex(2);
    emit picker->systemBox()->activated(2);
    selectRow(picker->materialList(), 2);
    picker->confirmButton()->click();
    flushDeletes();
    ASSERT_EQ(editor.materialWindows().size(), 1);
    MaterialWindow* window = editor.materialWindows()[0];
    EXPECT_FALSE(window->isModification());
    EXPECT_EQ(window->system(), "恒达50平开窗");
    EXPECT_EQ(fromQString(window->codeEdit()->text()), "C");
    EXPECT_EQ(window->part(), "依附型材");
    EXPECT_EQ(fromQString(window->sectionAEdit()->text()), "260.9");
    EXPECT_EQ(fromQString(window->sideBox()->currentText()), "通用边框");
    EXPECT_TRUE(pickers(editor).isEmpty());
}

TEST_F(PelmorTest, ClosingSavesOnlyWithASystemAndAlwaysClosesWithout) {
    // A database without any system: the editor opens empty and closes.
    common::RecordDatabase db;
    ASSERT_TRUE(db.openDatabase(path("MLData.edb")));
    for (int32_t n = 1; n <= db.recordCount(); ++n) {
        db.goToRecord(n);
        db.deleteRecord();
    }
    db.purgeDeleted();
    ASSERT_TRUE(db.closeAllDatabases());
    MaterialEditor editor(folder);
    editor.show();
    EXPECT_FALSE(editor.hasSystem());
    EXPECT_EQ(editor.materialList()->topLevelItemCount(), 0);
    EXPECT_TRUE(editor.close());
    EXPECT_TRUE(stub.boxes.empty());
}

TEST_F(PelmorTest, EditMenuPopsUpOnlyOverASelectedRow) {
    MaterialEditor editor(folder);
    editor.show();
    editor.materialList()->clearSelection();
    editor.showEditMenu(QPoint(10, 10));
    EXPECT_FALSE(editor.editMenu()->isVisible());
    selectRow(editor.materialList(), 1);
    editor.showEditMenu(editor.mapToGlobal(QPoint(300, 200)));
    EXPECT_TRUE(editor.editMenu()->isVisible());
    editor.editMenu()->close();
}

// The picker stays open while materials are deleted in the editor: at "确  定" it finds the ticked
// materials again by their IDs, copies those that still exist and names those that do not.
TEST_F(PelmorTest, PickerCopiesTheTickedMaterialsAfterDeletionsAndNeverAnEmptyOne) {
    MaterialEditor editor(folder);
    editor.show();
    QTreeWidget* list = editor.materialList();

    // 拼接条 HD50-16 ticked, then HD50-05 (before it in the file) deleted in the editor.
    editor.copyToSystemAction()->trigger();
    MaterialPicker* picker = pickers(editor).value(0);
    ASSERT_NE(picker, nullptr);
    tickRow(picker->materialList(), rowOfCode(picker->materialList(), "HD50-16"));
    ASSERT_EQ(
        picker->materialList()->topLevelItem(rowOfCode(picker->materialList(), "HD50-16"))->checkState(0),
        Qt::Checked);
    clickRow(list, rowOfCode(list, "HD50-05"));
    editor.deleteMaterialAction()->trigger();
    ASSERT_EQ(rowOfCode(list, "HD50-05"), -1);
    size_t before = materials().size();
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    flushDeletes();
    std::vector<Material> after = materials();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().code, "HD50-16");
    EXPECT_EQ(after.back().name, "拼接条");
    EXPECT_EQ(after.back().system, "恒达50平开窗");
    EXPECT_TRUE(stub.boxes.empty());
    EXPECT_TRUE(pickers(editor).isEmpty());

    // The last material of 推拉门系列 ticked, and 铭泰120重型推拉门 emptied by 删除全部材料: nothing is
    // copied, the picker says which material is gone.
    comboDown(editor.categoryBox(), 3);
    ASSERT_EQ(editor.currentCategory(), "推拉门系列");
    QRect second = editor.systemList()->visualItemRect(editor.systemList()->item(1));
    QTest::mouseClick(editor.systemList()->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(editor.currentSystem(), "铭泰120重型推拉门");
    stub.boxes.clear();
    editor.copyToSystemAction()->trigger();
    picker = pickers(editor).value(0);
    ASSERT_NE(picker, nullptr);
    comboDown(picker->categoryBox(), 3);
    comboDown(picker->systemBox(), 1);
    ASSERT_EQ(fromQString(picker->systemBox()->currentText()), "铭泰120重型推拉门");
    int last = picker->materialList()->topLevelItemCount() - 1;
    ASSERT_GT(last, 0);
    std::string lastName = fromQString(picker->materialList()->topLevelItem(last)->text(0));
    std::string lastCode = fromQString(picker->materialList()->topLevelItem(last)->text(1));
    tickRow(picker->materialList(), last);
    tickRow(picker->materialList(), 0);
    editor.deleteAllMaterialsAction()->trigger();
    before = materials().size();
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(materials().size(), before);
    for (const Material& m : materials()) EXPECT_FALSE(m.name.empty() && m.code.empty() && m.part.empty());
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].title, "提示信息:");
    EXPECT_NE(stub.boxes[0].text.find(lastName + " " + lastCode), std::string::npos);
    EXPECT_NE(stub.boxes[0].text.find("已不在材料数据中"), std::string::npos);
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

// Reference mode: the material is read again by its ID when "确  定" is clicked.
TEST_F(PelmorTest, PickerInReferenceModeTakesTheMaterialAsStoredNow) {
    MaterialEditor editor(folder);
    editor.show();
    QTreeWidget* list = editor.materialList();
    editor.referenceAndModifyAction()->trigger();
    MaterialPicker* picker = pickers(editor).value(0);
    ASSERT_NE(picker, nullptr);

    // HD50-16 chosen, HD50-05 deleted: the window is filled with HD50-16.
    clickRow(picker->materialList(), rowOfCode(picker->materialList(), "HD50-16"));
    clickRow(list, rowOfCode(list, "HD50-05"));
    editor.deleteMaterialAction()->trigger();
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    flushDeletes();
    ASSERT_EQ(editor.materialWindows().size(), 1);
    MaterialWindow* window = editor.materialWindows()[0];
    EXPECT_EQ(fromQString(window->codeEdit()->text()), "HD50-16");
    EXPECT_EQ(window->part(), "拼接条");
    EXPECT_EQ(fromQString(window->sectionAEdit()->text()), "25");
    EXPECT_TRUE(pickers(editor).isEmpty());
    window->close();
    flushDeletes();

    // The chosen material itself deleted: the message names it, nothing is filled in, the picker
    // stays open with the list as stored now.
    editor.referenceAndModifyAction()->trigger();
    picker = pickers(editor).value(0);
    int chosen = rowOfCode(picker->materialList(), "HD50-16");
    clickRow(picker->materialList(), chosen);
    clickRow(list, rowOfCode(list, "HD50-16"));
    editor.deleteMaterialAction()->trigger();
    ASSERT_EQ(rowOfCode(list, "HD50-16"), -1);
    int rows = picker->materialList()->topLevelItemCount();
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    flushDeletes();
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_NE(stub.boxes[0].text.find("拼接条 HD50-16"), std::string::npos);
    EXPECT_EQ(stub.boxes[0].title, "提示信息:");
    ASSERT_EQ(pickers(editor).size(), 1);
    EXPECT_EQ(picker->materialList()->topLevelItemCount(), rows - 1);
    EXPECT_EQ(rowOfCode(picker->materialList(), "HD50-16"), -1);
    ASSERT_EQ(editor.materialWindows().size(), 1);
    EXPECT_TRUE(editor.materialWindows()[0]->codeEdit()->text().isEmpty());
}

// A material of another series referenced into a window: the part box keeps to the window's own
// series; a part that series does not have is left for the user to choose.
TEST_F(PelmorTest, ReferencedMaterialOfAnotherSeriesBringsNoForeignPart) {
    MaterialEditor editor(folder);
    editor.show();
    std::vector<std::string> ownParts = applicationParts(editor.paths().partsIni(), "平开窗系列");
    ASSERT_EQ(ownParts.size(), 14u);
    auto reference = [&](const char* code) -> MaterialWindow* {
        editor.referenceAndModifyAction()->trigger();
        MaterialPicker* picker = pickers(editor).value(0);
        if (!picker) return nullptr;
        comboDown(picker->categoryBox(), 2);
        EXPECT_EQ(fromQString(picker->systemBox()->currentText()), "恒达88推拉窗");
        clickRow(picker->materialList(), rowOfCode(picker->materialList(), code));
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        flushDeletes();
        return editor.materialWindows().value(editor.materialWindows().size() - 1);
    };

    // 边封 HD88-01 is a "推拉窗框": no part is chosen and the box holds only the window's own parts.
    MaterialWindow* window = reference("HD88-01");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(fromQString(window->codeEdit()->text()), "HD88-01");
    EXPECT_EQ(window->part(), "");
    std::vector<std::string> offered;
    for (int i = 0; i < window->partBox()->count(); ++i)
        offered.push_back(fromQString(window->partBox()->itemText(i)));
    EXPECT_EQ(offered, ownParts);
    grab(window, "material_window_foreign_part");

    // Without a part it is not stored; once the user picks one it is.
    size_t before = materials().size();
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text, "数据填写不完整,请填写完整后再确定!");
    EXPECT_EQ(materials().size(), before);
    window->partBox()->setFocus();
    QTest::keyClick(window->partBox(), Qt::Key_Down);
    ASSERT_EQ(window->part(), "窗框");
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
    std::vector<Material> after = materials();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().code, "HD88-01");
    EXPECT_EQ(after.back().part, "窗框");
    EXPECT_EQ(after.back().system, "恒达50平开窗");
    EXPECT_EQ(after.back().category, "平开窗系列");
    window->close();
    flushDeletes();

    // 中挺 is a part of both series: it is taken over.
    window = reference("HD88-07");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->part(), "中挺");
    EXPECT_EQ(window->partBox()->count(), 14);
}

}  // namespace
}  // namespace pelmor::testing
