// Attachment lists and links kept in agreement by the editor windows, checked through the material
// calculation of the main program on the same scratch database.
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include "common/fs.h"
#include "common/material_data_file.h"
#include "lumvex/editor/design_writer.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/profile_database.h"
#include "lumvex/model/design_state.h"
#include "pelmor/attachments.h"
#include "pelmor/material_window.h"
#include "pelmor_fixture.h"
#include "platform/qt_dialogs.h"

namespace pelmor::testing {
namespace {

using platform::fromQString;

class AttachmentLinks : public PelmorTest {
  protected:
    void SetUp() override {
        PelmorTest::SetUp();
        std::filesystem::copy_file(std::string(std::getenv("LUMVEX_RUN_DIR")) + "/szwj.ini",
                                   folder + "/szwj.ini");
        lumvex::resetDesignState();
    }
    void TearDown() override {
        lumvex::resetDesignState();
        lumvex::profileLines.clear();
        lumvex::glassLines.clear();
        PelmorTest::TearDown();
    }

    // The row with this code in the list, scrolled into view.
    static QRect rowRect(QTreeWidget* list, const char* code) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            if (fromQString(item->text(1)) != code) continue;
            list->scrollToItem(item);
            return list->visualItemRect(item);
        }
        ADD_FAILURE() << "no row " << code;
        return {};
    }

    // A 恒达50平开窗 window frame of 1260.9 x 1500 placed the way the drawing editor places it: its
    // profile and attached IDs looked up in the database; then the calculation. The codes of the
    // lines, in order.
    std::vector<std::string> calculateFrame() {
        lumvex::resetDesignState();
        lumvex::designState.designZoom = 7.0;
        lumvex::designState.casementWindowSystem = "恒达50平开窗";
        lumvex::ProfileDatabase database(folder);
        lumvex::ProfilePiece piece;
        std::string ids;
        EXPECT_TRUE(
            database.findProfileForKind(lumvex::kCasementWindowFrame, piece, {0, 0}, std::nullopt, ids));
        EXPECT_EQ(piece.code, "HD50-01");
        lumvex::DesignBuilder builder;
        builder.setProfile(lumvex::kCasementWindowFrame, piece, ids);
        builder.addFrame(lumvex::kCasementWindowFrame, {100, 100}, {1360.9, 1600});
        lumvex::MaterialCalculator(folder).calculateMaterials();
        std::vector<std::string> codes;
        for (const lumvex::MaterialLine& line : lumvex::profileLines) codes.push_back(line.code);
        return codes;
    }
};

// 窗框扣条 HD50-02 is attached to 窗框 HD50-01. Made a 拼接条 in its material window, it leaves
// HD50-01's list: a frame of HD50-01 brings no HD50-02 any more, and deleting HD50-01 keeps it.
TEST_F(AttachmentLinks, AProfileThatIsNoLongerAttachedLeavesEveryList) {
    using Codes = std::vector<std::string>;
    EXPECT_EQ(calculateFrame(), (Codes{"HD50-01", "HD50-01", "HD50-01", "HD50-01", "HD50-02", "HD50-02",
                                       "HD50-02", "HD50-02"}));

    MaterialEditor editor(folder);
    editor.show();
    QTreeWidget* list = editor.materialList();
    QPoint row = rowRect(list, "HD50-02").center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
    ASSERT_EQ(editor.materialWindows().size(), 1);
    MaterialWindow* window = editor.materialWindows()[0];
    ASSERT_EQ(window->part(), "依附型材");
    window->partBox()->setFocus();
    QTest::keyClick(window->partBox(), Qt::Key_Up);
    ASSERT_EQ(window->part(), "拼接条");
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(stub.boxes.empty());

    std::vector<Material> all = materials();
    EXPECT_EQ(materialById(all, 2)->part, "拼接条");
    EXPECT_EQ(materialById(all, 2)->ids, "");
    EXPECT_EQ(materialById(all, 1)->ids, "");
    // No list anywhere names it any more.
    for (const Material& m : all) {
        if (m.part != "依附型材") {
            EXPECT_FALSE(common::idListContains(m.ids, 2)) << m.code;
        }
    }

    EXPECT_EQ(calculateFrame(), (Codes{"HD50-01", "HD50-01", "HD50-01", "HD50-01"}));

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect(list, "HD50-01").center());
    editor.deleteMaterialAction()->trigger();
    all = materials();
    EXPECT_EQ(materialById(all, 1), nullptr);
    ASSERT_NE(materialById(all, 2), nullptr);
    EXPECT_EQ(materialById(all, 2)->code, "HD50-02");
}

// The editor open on a material database an earlier program wrote, changed by `seed` record by record
// (given each record's code), as the user opened it: on 铭泰55. `before` holds the records as seeded.
class EarlierDatabase : public AttachmentLinks {
  protected:
    void TearDown() override {
        editor.reset();
        builder.reset();
        AttachmentLinks::TearDown();
    }

    void openEditor(const std::function<void(common::RecordDatabase&, const std::string& code)>& seed) {
        common::RecordDatabase db;
        ASSERT_TRUE(db.openDatabase(path("MDB.edb")));
        for (int32_t n = 1; n <= db.recordCount(); ++n) {
            db.goToRecord(n);
            seed(db, db.readText(common::material::kMaterialCode));
        }
        ASSERT_TRUE(db.closeAllDatabases());
        before = materials();
        editor = std::make_unique<MaterialEditor>(folder);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get(), platform::testing::kWindowWaitMs));
        clickSystem("铭泰55隔热平开窗");
    }

    // The position of the material with this code in a list of them.
    static size_t at(const std::vector<Material>& all, const char* code) {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].code == code) return i;
        ADD_FAILURE() << "no material " << code;
        return all.size();
    }
    static std::vector<Material> without(std::vector<Material> all,
                                         std::initializer_list<const char*> codes) {
        for (const char* code : codes) all.erase(all.begin() + static_cast<std::ptrdiff_t>(at(all, code)));
        return all;
    }
    void clickSystem(const std::string& name) {
        QListWidget* systems = editor->systemList();
        for (int i = 0; i < systems->count(); ++i)
            if (fromQString(systems->item(i)->text()) == name)
                QTest::mouseClick(systems->viewport(), Qt::LeftButton, {},
                                  systems->visualItemRect(systems->item(i)).center());
        ASSERT_EQ(editor->currentSystem(), name);
    }
    static void clickRow(QTreeWidget* list, const char* code) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect(list, code).center());
    }
    // A menu item of the editor chosen as the user chooses it: a click on the menu bar, then on the item.
    void chooseFromMenu(const char* menu, const char* item) {
        QMenuBar* bar = editor->menuBar();
        QAction* top = nullptr;
        for (QAction* a : bar->actions())
            if (fromQString(a->text()) == menu) top = a;
        ASSERT_NE(top, nullptr) << menu;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu* popup = top->menu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, platform::testing::kWindowWaitMs));
        QAction* action = nullptr;
        for (QAction* a : popup->actions())
            if (fromQString(a->text()) == item) action = a;
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isEnabled()) << item;
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
    }

    // A window of the system, 1260.9 x 1500 with a mullion, placed the way the drawing editor places
    // it: profiles and attached IDs looked up in the database as it is now.
    void placeWindow(const std::string& system) {
        lumvex::resetDesignState();
        lumvex::profileLines.clear();
        lumvex::designState.designZoom = 7.0;
        lumvex::designState.casementWindowSystem = system;
        lumvex::ProfileDatabase database(folder);
        builder = std::make_unique<lumvex::DesignBuilder>();
        lumvex::ProfilePiece piece;
        std::string ids;
        EXPECT_TRUE(
            database.findProfileForKind(lumvex::kCasementWindowFrame, piece, {0, 0}, std::nullopt, ids));
        builder->setProfile(lumvex::kCasementWindowFrame, piece, ids);
        builder->addFrame(lumvex::kCasementWindowFrame, {100, 100}, {1360.9, 1600});
        piece = {};
        EXPECT_TRUE(database.findProfileForKind(lumvex::kBar, piece, {700, 800}, std::nullopt, ids));
        builder->setProfile(lumvex::kBar, piece, ids);
        EXPECT_NE(builder->addBar(lumvex::kBar, lumvex::kVertical, {700, 800}), 0);
    }
    // The window placed last, saved as the editor saves it with the database as it is now: the cut list
    // of its data file, one text a line ("code length xquantity surface").
    std::vector<std::string> saveCutList() {
        lumvex::profileLines.clear();
        lumvex::designState.designFolder = folder + "/P/C/";
        lumvex::designState.dataFolder = lumvex::designState.designFolder + "DATA/";
        EXPECT_TRUE(common::fs::createFolderPath(lumvex::designState.dataFolder));
        lumvex::designState.header.code = "C1";
        lumvex::designState.header.quantity = 1;
        platform::RecordingCanvas canvas;
        lumvex::ExpressionEvaluator evaluator;
        EXPECT_EQ(lumvex::DesignWriter(canvas, folder).saveDesign(builder->frameKeyCounter(), evaluator, "P"),
                  1);
        std::string bytes;
        EXPECT_TRUE(common::fs::readWholeFile(lumvex::designState.dataFolder + "C1", bytes));
        common::LoadedDesign saved;
        EXPECT_TRUE(common::readMaterialDataFile(bytes, saved));
        std::vector<std::string> cuts;
        for (const auto& line : saved.profileLines)
            cuts.push_back(line.code + " " + common::doubleToText(std::round(line.cutLength * 1000) / 1000) +
                           " x" + common::intToText(line.quantity) + " " + line.surface);
        return cuts;
    }
    std::vector<std::string> savedWindowCutList(const std::string& system) {
        placeWindow(system);
        return saveCutList();
    }

    // Opens the material on this row for modification with a double click, as the user does.
    MaterialWindow* openForModification(const char* code) {
        QTreeWidget* list = editor->materialList();
        clickRow(list, code);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowRect(list, code).center());
        if (editor->materialWindows().size() != 1) return nullptr;
        MaterialWindow* window = editor->materialWindows()[0];
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, platform::testing::kWindowWaitMs));
        return window;
    }

    std::vector<Material> before;
    std::unique_ptr<MaterialEditor> editor;
    std::unique_ptr<lumvex::DesignBuilder> builder;
};

// A material database an earlier program wrote: its rule gave a new material the number of its
// record, so after a purge 铭泰55's 窗框扣条 MT55-02 got the ID 2, which 恒达50's 窗框扣条 HD50-02, an
// earlier record, holds too. 铭泰55's 窗框 MT55-01 lists it, and so does 恒达50's 窗框 HD50-01. Each
// list means the 窗框扣条 of its own system.
class RepeatedIds : public EarlierDatabase {
  protected:
    void SetUp() override {
        EarlierDatabase::SetUp();
        openEditor([](common::RecordDatabase& db, const std::string& code) {
            if (code == "MT55-02") db.writeField(common::material::kMaterialId, int64_t{2});
            if (code == "MT55-01") db.writeField(common::material::kAttachmentIds, std::string("2,"));
        });
        ASSERT_EQ(before[at(before, "HD50-01")].ids, "2,");
        ASSERT_EQ(before[at(before, "HD50-02")].id, 2);
        ASSERT_EQ(before[at(before, "MT55-02")].id, 2);
        ASSERT_LT(at(before, "HD50-02"), at(before, "MT55-02"));
    }
};

// Detaching 铭泰55's MT55-02 takes ID 2 off 铭泰55's lists only: 恒达50's 窗框 keeps its 窗框扣条.
TEST_F(RepeatedIds, DetachingLeavesAnotherSystemsListAsItWas) {
    clickRow(editor->materialList(), "MT55-02");
    chooseFromMenu("依附设置(&F)", "解除依附(&N)");
    std::vector<Material> expected = before;
    expected[at(expected, "MT55-02")].ids = "";
    expected[at(expected, "MT55-01")].ids = "";
    EXPECT_EQ(materials(), expected);
    EXPECT_TRUE(stub.boxes.empty());
    EXPECT_EQ(calculateFrame(), (std::vector<std::string>{"HD50-01", "HD50-01", "HD50-01", "HD50-01",
                                                          "HD50-02", "HD50-02", "HD50-02", "HD50-02"}));
}

// Deleting 铭泰55's 窗框 deletes 铭泰55's 窗框扣条 with it, never 恒达50's; everything else stays
// record by record.
TEST_F(RepeatedIds, DeletingAMainProfileDeletesItsOwnSystemsAttachedProfile) {
    clickRow(editor->materialList(), "MT55-01");
    chooseFromMenu("编辑(&B)", "删除材料(&S)");
    EXPECT_EQ(materials(), without(before, {"MT55-01", "MT55-02"}));
    EXPECT_TRUE(stub.boxes.empty());
    const std::vector<std::string> shown = column(editor->materialList(), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "MT55-02"), 0);
    EXPECT_EQ(shown.front(), "MT55-03");
}

// Deleting 铭泰55's 窗框扣条 takes it off 铭泰55's 窗框 only; 恒达50's 窗框 keeps its own.
TEST_F(RepeatedIds, DeletingAnAttachedProfileTakesItOffItsOwnSystemsLists) {
    clickRow(editor->materialList(), "MT55-02");
    chooseFromMenu("编辑(&B)", "删除材料(&S)");
    std::vector<Material> expected = without(before, {"MT55-02"});
    expected[at(expected, "MT55-01")].ids = "";
    EXPECT_EQ(materials(), expected);
    EXPECT_TRUE(stub.boxes.empty());
}

// A material of 恒达50 modified in its window while the editor has gone on to 铭泰55 leaves 铭泰55's
// list as it is: the row with the same ID there is another material.
TEST_F(RepeatedIds, AMaterialWrittenForAnotherSystemLeavesTheShownListAsItWas) {
    clickSystem("恒达50平开窗");
    clickRow(editor->materialList(), "HD50-02");
    chooseFromMenu("编辑(&B)", "修改材料(&X)");
    ASSERT_EQ(editor->materialWindows().size(), 1);
    MaterialWindow* window = editor->materialWindows()[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, platform::testing::kWindowWaitMs));
    clickSystem("铭泰55隔热平开窗");
    const std::vector<std::string> shown = column(editor->materialList(), 1);
    ASSERT_NE(std::find(shown.begin(), shown.end(), "MT55-02"), shown.end());

    QTest::mouseDClick(window->sectionAEdit(), Qt::LeftButton);
    typeText(window->sectionAEdit(), "13");
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(stub.boxes.empty());
    std::vector<Material> expected = before;
    expected[at(expected, "HD50-02")].sectionA = 13;
    EXPECT_EQ(materials(), expected);
    EXPECT_EQ(column(editor->materialList(), 1), shown);
}

// Re-attached to 铭泰55's 中挺 with a length and quantity of its own, MT55-02 is what 铭泰55's
// window cuts for ID 2, in the relation table and in the saved design's cut list; 恒达50's window
// still cuts its own HD50-02.
TEST_F(RepeatedIds, AReattachedProfileIsCutForItsOwnSystem) {
    clickRow(editor->materialList(), "MT55-02");
    chooseFromMenu("依附设置(&F)", "再次依附(&Z)");
    QList<AttachmentDialog*> dialogs = editor->findChildren<AttachmentDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    AttachmentDialog* dialog = dialogs[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, platform::testing::kWindowWaitMs));
    clickRow(dialog->candidateList(), "MT55-03");
    ASSERT_FALSE(dialog->followBox()->isChecked());
    QTest::mouseClick(dialog->lengthEdit(), Qt::LeftButton);
    typeText(dialog->lengthEdit(), "-10");
    QTest::mouseDClick(dialog->multiplierEdit(), Qt::LeftButton);
    typeText(dialog->multiplierEdit(), "2");
    ASSERT_EQ(fromQString(dialog->multiplierEdit()->text()), "2");
    QPushButton* ok = nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (fromQString(b->text()) == "确  定") ok = b;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(stub.boxes.empty());

    std::vector<Material> expected = before;
    Material& attached = expected[at(expected, "MT55-02")];
    attached.follows = false;
    attached.customLength = -10;
    attached.multiplier = 2;
    expected[at(expected, "MT55-03")].ids = "21,2,";
    EXPECT_EQ(materials(), expected);

    chooseFromMenu("查看(&K)", "查看依附关系表(&C)");
    QList<AttachmentTable*> tables = editor->findChildren<AttachmentTable*>();
    ASSERT_EQ(tables.size(), 1);
    platform::QtGrid& table = tables[0]->grid();
    std::vector<std::pair<std::string, std::string>> links;  // main profile and attached profile
    std::string main;
    for (int r = 2; r < table.rowCount(); ++r) {
        if (!table.cellText(r, 1).empty()) main = table.cellText(r, 1);
        links.emplace_back(main, table.cellText(r, 4));
    }
    using Links = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(links, (Links{{"MT55-01", "MT55-02"},
                            {"MT55-03", "MT55-04"},
                            {"MT55-03", "MT55-02"},
                            {"MT55-07", "MT55-08"},
                            {"MT55-09", "MT55-10"}}));
    grab(tables[0], "attachment_table_repeated_id");

    // The saved 铭泰55 window cuts MT55-02 for ID 2 as just set (10 short of each frame side and of
    // the mullion, two a piece); the 恒达50 window still cuts its HD50-02 to the frame's lengths.
    using Cuts = std::vector<std::string>;
    EXPECT_EQ(savedWindowCutList("铭泰55隔热平开窗"),
              (Cuts{"MT55-01 1500 x2 氟碳喷涂深灰", "MT55-01 1260.9 x2 氟碳喷涂深灰",
                    "MT55-03 1385 x1 氟碳喷涂深灰", "MT55-02 1490 x4 氟碳喷涂深灰",
                    "MT55-02 1250.9 x4 氟碳喷涂深灰", "MT55-02 1375 x2 氟碳喷涂深灰",
                    "MT55-04 1385 x1 氟碳喷涂深灰"}));
    EXPECT_EQ(savedWindowCutList("恒达50平开窗"),
              (Cuts{"HD50-01 1500 x2 白色粉末喷涂", "HD50-01 1260.9 x2 白色粉末喷涂",
                    "HD50-03 1410 x1 白色粉末喷涂", "HD50-02 1500 x2 白色粉末喷涂",
                    "HD50-02 1260.9 x2 白色粉末喷涂", "HD50-04 1410 x1 白色粉末喷涂"}));
}

// The box a test's stub answered, shown once more through the real message-box service and grabbed,
// so that its text can be looked at as the user reads it.
void grabMessageBox(const common::DialogStub::Box& shown, const std::string& name) {
    platform::QtDialogs dialogs;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                if (const char* dir = std::getenv("PELMOR_GRAB_DIR"))
                    box->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    common::DialogService* stub = &common::dialogs();
    common::setDialogService(&dialogs);
    dialogs.messageBox(shown.text, shown.style, shown.title);
    common::setDialogService(stub);
}

// Links that name an ID only another system or series holds, as an earlier program could leave them:
// 铭泰55's 窗框扣条 MT55-02 names as its main profile the ID 1, which only 恒达50's 窗框 HD50-01
// holds, and 铭泰55's 窗框 MT55-01 lists besides its 窗框扣条 (19) the ID 40, which only the 形式中挺
// HD70-06 of the door system 恒达70平开门 holds.
class IdsOfAnotherSystem : public EarlierDatabase {
  protected:
    void SetUp() override {
        EarlierDatabase::SetUp();
        openEditor([](common::RecordDatabase& db, const std::string& code) {
            if (code == "MT55-02") db.writeField(common::material::kAttachmentIds, std::string("1"));
            if (code == "MT55-01") db.writeField(common::material::kAttachmentIds, std::string("19,40,"));
        });
        ASSERT_EQ(before[at(before, "HD50-01")].id, 1);
        ASSERT_EQ(before[at(before, "HD50-01")].ids, "2,");
        ASSERT_EQ(before[at(before, "HD70-06")].id, 40);
        ASSERT_EQ(before[at(before, "HD70-06")].category, "平开门系列");
    }
};

// Modifying MT55-02 writes MT55-02 alone: 恒达50's HD50-01 does not list it, and a 恒达50 window
// saved afterwards cuts what it cut before.
TEST_F(IdsOfAnotherSystem, ModifyingAProfileLinkedByAnotherSystemsIdLeavesThatSystemAsItWas) {
    const std::vector<std::string> hengda = savedWindowCutList("恒达50平开窗");
    MaterialWindow* window = openForModification("MT55-02");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->part(), "依附型材");
    QTest::mouseDClick(window->sectionAEdit(), Qt::LeftButton);
    typeText(window->sectionAEdit(), "12.7");
    grab(window, "modify_profile_linked_by_another_systems_id");
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(stub.boxes.empty()) << stub.boxes.front().text;
    flushDeletes();
    EXPECT_TRUE(editor->materialWindows().empty());

    std::vector<Material> expected = before;
    expected[at(expected, "MT55-02")].sectionA = 12.7;
    EXPECT_EQ(materials(), expected);
    EXPECT_EQ(savedWindowCutList("恒达50平开窗"), hengda);
}

// Deleting 铭泰55's 窗框 deletes its own 窗框扣条 with it and leaves the door profile HD70-06: a window
// placed before the deletion and saved after it cuts HD70-06 as before.
TEST_F(IdsOfAnotherSystem, DeletingAMainProfileDeletesNoMaterialOfAnotherSeries) {
    placeWindow("铭泰55隔热平开窗");
    const std::vector<std::string> earlier = saveCutList();
    clickRow(editor->materialList(), "MT55-01");
    chooseFromMenu("编辑(&B)", "删除材料(&S)");
    EXPECT_TRUE(stub.boxes.empty()) << stub.boxes.front().text;
    EXPECT_EQ(materials(), without(before, {"MT55-01", "MT55-02"}));
    grab(editor.get(), "delete_main_profile_listing_another_series_id");

    // The calculation still reads ID 40 in 铭泰55's window as HD70-06 (with the door profile's own
    // multiplier, 0); only MT55-02 has gone. The IDs the design holds for it now name nothing.
    auto of = [](const std::vector<std::string>& cuts, const std::string& code) {
        std::vector<std::string> lines;
        for (const std::string& cut : cuts)
            if (cut.rfind(code + " ", 0) == 0) lines.push_back(cut);
        return lines;
    };
    ASSERT_EQ(of(earlier, "HD70-06"), std::vector<std::string>{"HD70-06 45 x0 白色粉末喷涂"});
    const std::vector<std::string> after = saveCutList();
    for (const char* code : {"MT55-01", "MT55-03", "MT55-04", "HD70-06"})
        EXPECT_EQ(of(after, code), of(earlier, code)) << code;
    EXPECT_TRUE(of(after, "MT55-02").empty());
}

// An ID that two materials of one system hold, as an earlier program could leave it: 铭泰55's 中挺扣条
// MT55-04 got the ID 19 of its 窗框扣条 MT55-02, and both 窗框 MT55-01 and 中挺 MT55-03 list 19.
class SharedAttachedId : public EarlierDatabase {
  protected:
    void SetUp() override {
        EarlierDatabase::SetUp();
        openEditor([](common::RecordDatabase& db, const std::string& code) {
            if (code == "MT55-04") db.writeField(common::material::kMaterialId, int64_t{19});
            if (code == "MT55-03") db.writeField(common::material::kAttachmentIds, std::string("19,"));
        });
        ASSERT_EQ(before[at(before, "MT55-01")].ids, "19,");
        ASSERT_EQ(before[at(before, "MT55-02")].id, 19);
    }
    // One box, naming both materials of ID 19 by name and code.
    void expectBoxNamingBoth(const std::string& grabName) {
        ASSERT_EQ(stub.boxes.size(), 1u);
        const std::string& text = stub.boxes[0].text;
        EXPECT_NE(text.find("铭泰55隔热平开窗"), std::string::npos) << text;
        EXPECT_NE(text.find("共用编号19"), std::string::npos) << text;
        EXPECT_NE(text.find("窗框扣条 MT55-02"), std::string::npos) << text;
        EXPECT_NE(text.find("中挺扣条 MT55-04"), std::string::npos) << text;
        EXPECT_EQ(stub.boxes[0].title, "提示消息：");
        grabMessageBox(stub.boxes[0], grabName);
    }
};

// Deleting 窗框 MT55-01 deletes it alone and says which materials share the ID its list holds; a
// window placed before and saved after still cuts MT55-02 with its frame, not MT55-04.
TEST_F(SharedAttachedId, DeletingAMainProfileDeletesNeitherMaterialOfTheSharedId) {
    placeWindow("铭泰55隔热平开窗");
    const std::vector<std::string> earlier = saveCutList();
    clickRow(editor->materialList(), "MT55-01");
    chooseFromMenu("编辑(&B)", "删除材料(&S)");
    EXPECT_EQ(materials(), without(before, {"MT55-01"}));
    expectBoxNamingBoth("delete_main_profile_shared_id_box");
    EXPECT_NE(stub.boxes[0].text.find("窗框 MT55-01"), std::string::npos);
    EXPECT_EQ(saveCutList(), earlier);
}

// Deleting or detaching an attached profile of the shared ID acts on that profile alone: the lists,
// where 19 may mean either, stay as they were, and the user is told.
TEST_F(SharedAttachedId, DeletingOrDetachingAProfileOfTheSharedIdLeavesTheListsAndSaysSo) {
    clickRow(editor->materialList(), "MT55-04");
    chooseFromMenu("依附设置(&F)", "解除依附(&N)");
    std::vector<Material> expected = before;
    expected[at(expected, "MT55-04")].ids = "";
    EXPECT_EQ(materials(), expected);
    expectBoxNamingBoth("detach_shared_id_box");

    stub.boxes.clear();
    clickRow(editor->materialList(), "MT55-02");
    chooseFromMenu("编辑(&B)", "删除材料(&S)");
    EXPECT_EQ(materials(), without(expected, {"MT55-02"}));
    expectBoxNamingBoth("delete_attached_shared_id_box");
}

// Modifying MT55-04 writes MT55-04 and rewrites its own row: MT55-02's row, with the same ID, stays.
// MT55-03 already lists 19, so nothing else is written and nothing said.
TEST_F(SharedAttachedId, ModifyingAProfileOfTheSharedIdRewritesItsOwnRowOnly) {
    const std::vector<std::string> codes = column(editor->materialList(), 1);
    MaterialWindow* window = openForModification("MT55-04");
    ASSERT_NE(window, nullptr);
    QTest::mouseDClick(window->sectionAEdit(), Qt::LeftButton);
    typeText(window->sectionAEdit(), "12.7");
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(stub.boxes.empty());
    std::vector<Material> expected = before;
    expected[at(expected, "MT55-04")].sectionA = 12.7;
    EXPECT_EQ(materials(), expected);

    QTreeWidget* list = editor->materialList();
    EXPECT_EQ(column(list, 1), codes);
    const std::vector<std::string> sectionA = column(list, 4);
    EXPECT_EQ(sectionA[static_cast<size_t>(std::find(codes.begin(), codes.end(), "MT55-02") - codes.begin())],
              "12");
    EXPECT_EQ(sectionA[static_cast<size_t>(std::find(codes.begin(), codes.end(), "MT55-04") - codes.begin())],
              "12.7");
    grab(editor.get(), "modify_shared_id_rows");
}

// Re-attaching MT55-02 to 加强中挺 MT55-05 would put 19, which names MT55-04 too, into its list:
// nothing is written, neither the list nor MT55-02's link values, and the user is told.
TEST_F(SharedAttachedId, ReattachingAProfileOfTheSharedIdWritesNothing) {
    clickRow(editor->materialList(), "MT55-02");
    chooseFromMenu("依附设置(&F)", "再次依附(&Z)");
    QList<AttachmentDialog*> dialogs = editor->findChildren<AttachmentDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    AttachmentDialog* dialog = dialogs[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, platform::testing::kWindowWaitMs));
    clickRow(dialog->candidateList(), "MT55-05");
    QTest::mouseClick(dialog->lengthEdit(), Qt::LeftButton);
    typeText(dialog->lengthEdit(), "-10.5");
    QPushButton* ok = nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (fromQString(b->text()) == "确  定") ok = b;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(materials(), before);
    expectBoxNamingBoth("reattach_shared_id_box");
    EXPECT_NE(stub.boxes[0].text.find("依附关系没有保存"), std::string::npos);
}

// The link of 中挺扣条 MT55-04 names the ID 18, which 窗框 MT55-01 and 中挺 MT55-03 both hold; neither
// lists MT55-04 (MT55-03's list was emptied when it was detached).
class SharedMainId : public EarlierDatabase {
  protected:
    void SetUp() override {
        EarlierDatabase::SetUp();
        openEditor([](common::RecordDatabase& db, const std::string& code) {
            if (code == "MT55-03") {
                db.writeField(common::material::kMaterialId, int64_t{18});
                db.writeField(common::material::kAttachmentIds, std::string());
            }
            if (code == "MT55-04") db.writeField(common::material::kAttachmentIds, std::string("18"));
        });
        ASSERT_EQ(before[at(before, "MT55-01")].id, 18);
        ASSERT_EQ(before[at(before, "MT55-01")].ids, "19,");
    }
    // MT55-04 opened for modification, its section A typed over as 12.7 and confirmed.
    void modifyMt5504() {
        MaterialWindow* window = openForModification("MT55-04");
        ASSERT_NE(window, nullptr);
        QTest::mouseClick(window->sectionAEdit(), Qt::LeftButton);
        QTest::keyClick(window->sectionAEdit(), Qt::Key_A, Qt::ControlModifier);
        typeText(window->sectionAEdit(), "12.7");
        QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
        flushDeletes();
    }
};

// Modifying MT55-04 writes MT55-04 alone, joins neither main profile's list and names both; a window
// saved afterwards cuts what it cut before. Once one of them lists it (as the earlier program may
// have left it), there is nothing to write and nothing is said.
TEST_F(SharedMainId, ModifyingAProfileLinkedByASharedIdJoinsNoListAndSaysSo) {
    const std::vector<std::string> earlier = savedWindowCutList("铭泰55隔热平开窗");
    modifyMt5504();
    std::vector<Material> expected = before;
    expected[at(expected, "MT55-04")].sectionA = 12.7;
    EXPECT_EQ(materials(), expected);
    ASSERT_EQ(stub.boxes.size(), 1u);
    const std::string& text = stub.boxes[0].text;
    EXPECT_NE(text.find("共用编号18"), std::string::npos) << text;
    EXPECT_NE(text.find("窗框 MT55-01"), std::string::npos) << text;
    EXPECT_NE(text.find("中挺 MT55-03"), std::string::npos) << text;
    EXPECT_NE(text.find("中挺扣条 MT55-04"), std::string::npos) << text;
    grabMessageBox(stub.boxes[0], "modify_shared_main_id_box");
    EXPECT_EQ(savedWindowCutList("铭泰55隔热平开窗"), earlier);

    {
        common::RecordDatabase db;
        ASSERT_TRUE(db.openDatabase(path("MDB.edb")));
        db.goToRecord(static_cast<int32_t>(at(expected, "MT55-03")) + 1);
        db.writeField(common::material::kAttachmentIds, std::string("21,"));
        ASSERT_TRUE(db.closeAllDatabases());
    }
    expected[at(expected, "MT55-03")].ids = "21,";
    stub.boxes.clear();
    modifyMt5504();
    EXPECT_EQ(materials(), expected);
    EXPECT_TRUE(stub.boxes.empty()) << stub.boxes.front().text;
}

}  // namespace
}  // namespace pelmor::testing
