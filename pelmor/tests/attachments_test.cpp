// Attachments: the AttachmentDialog in its two modes, detaching, the menu state and the
// AttachmentTable, on a small material table.
#include "pelmor/attachments.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "parts_fixture.h"
#include "platform/qt_text.h"

using pelmor::testing::gbk;

namespace pelmor {
namespace {

using common::FieldValue;

// Fixture that builds a six-record material file under the scratch run folder and leaves it
// closed, so each test, the `records()` helper and the code under test open and close it
// themselves.
class Attachments : public testing::ScratchRunDir {
  protected:
    void SetUp() override {
        ScratchRunDir::SetUp();
        path = folder + "/MCData/fixture.edb";
        ASSERT_TRUE(common::createDatabaseFile(path, common::materialRecordFields()));
        common::RecordDatabase& db = common::recordDatabase();
        ASSERT_TRUE(db.openDatabase(path));
        // record: system, name, code, part, A, category, side, ids, follows, custom, multiplier, id
        add(db, system, u8"窗框扣条", "KT-1", u8"依附型材", 12.0, 0, "2", true, 0.0, 1, 1);
        // CK-50's ID list `"11,1,"` names YX-1 (ID 11) and KT-1 (ID 1), which makes it the one
        // main profile with children. ZT-50 below starts with an empty list.
        add(db, system, u8"窗框", "CK-50", u8"窗框", 50.0, 0, "11,1,", false, 0.0, 0, 2);
        add(db, system, u8"中挺", "ZT-50", u8"中挺", 60.5, 3, "", false, 0.0, 0, 3);
        add(db, system, u8"压线", "YX-1", u8"依附型材", 20.4, 0, "2", false, -12.5, 2, 11);
        add(db, system, u8"辅助线", "", u8"辅助线", 0.0, 0, "", false, 0.0, 0, 5);
        // The auxiliary line and the CK-70 of another system are never offered: the dialog lists
        // only CK-50 and ZT-50.
        add(db, gbk(u8"其他系统"), u8"窗框", "CK-70", u8"窗框", 70.0, 0, "", false, 0.0, 0, 6);
        // Closing here means no test starts with the file already open in the shared
        // `recordDatabase()`.
        ASSERT_TRUE(db.closeAllDatabases());
    }
    void add(common::RecordDatabase& db, const std::string& sys, const char8_t* name, const char* code,
             const char8_t* part, double a, int32_t side, const char* ids, bool follows, double custom,
             int32_t multiplier, int64_t id) {
        // Every record gets the same three values in fields 6 to 8 and the fixture's category in
        // field 9, so only the arguments vary between materials.
        db.addRecord({FieldValue(sys), FieldValue(gbk(name)), FieldValue(code), FieldValue(gbk(part)),
                      FieldValue(a), FieldValue(6.0), FieldValue(0.9), FieldValue(gbk(u8"白色")),
                      FieldValue(category), FieldValue(side), FieldValue(ids), FieldValue(follows),
                      FieldValue(custom), FieldValue(multiplier), FieldValue(id)});
    }
    // Snapshot of every record, so a test can compare the whole file before and after a call. The
    // vectors hold 0-based indices, so index 10 is the ID list, 11 the follow flag, 12 the custom
    // length, 13 the multiplier and 14 the material ID.
    std::vector<std::vector<FieldValue>> records() {
        std::vector<std::vector<FieldValue>> all;
        common::RecordDatabase& db = common::recordDatabase();
        EXPECT_TRUE(db.openDatabase(path));
        // Record numbers and field numbers are 1-based in `RecordDatabase`.
        for (int32_t n = 1; n <= db.recordCount(); ++n) {
            db.goToRecord(n);
            std::vector<FieldValue> r;
            for (int f = 1; f <= 15; ++f) r.push_back(db.readField(f));
            all.push_back(r);
        }
        // Closed again so the next writer finds the file as it left it.
        db.closeAllDatabases();
        return all;
    }
    // Takes a 1-based record number. For example, `ids(3)` reads `records()[2][10]`, ZT-50's ID
    // list.
    std::string ids(int32_t record) { return records()[static_cast<size_t>(record - 1)][10].bytes; }
    // Sets both the current item and the selection directly, without a mouse event, for tests that
    // do not show the dialog.
    void selectRow(AttachmentDialog& dialog, int row) {
        QTreeWidgetItem* item = dialog.candidateList()->topLevelItem(row);
        dialog.candidateList()->setCurrentItem(item);
        item->setSelected(true);
    }

    std::string path;
    // The category and system are stored through `gbk` to match the bytes that `add` writes, so
    // lookups by system find the fixture's five materials.
    const std::string category = gbk(u8"平开窗系列");
    const std::string system = gbk(u8"恒达50平开窗");
};

// Mode 0 (`{category, system, 0, nullopt}`) only reports the choice through the callback.
TEST_F(Attachments, TheDialogOffersMainProfilesOnlyAndHandsTheChoiceToTheWindowThatAsked) {
    std::optional<PendingAttachment> chosen;
    AttachmentDialog dialog(
        {category, system, 0, std::nullopt}, path, [&](const PendingAttachment& p) { chosen = p; }, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(u8"依附型材设置"));
    EXPECT_EQ(dialog.size(), QSize(621, 371));
    // Only the two main profiles of this system are rows: attached profiles, the auxiliary line
    // and the other system's CK-70 are left out.
    ASSERT_EQ(dialog.candidateList()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.candidateList()->topLevelItem(0)->text(1), "CK-50");
    // ZT-50 was stored with side 3, which the list shows as 上. Column 4 shows its A value, 60.5.
    EXPECT_EQ(dialog.candidateList()->topLevelItem(1)->text(3), QString::fromUtf8(u8"上"));
    EXPECT_EQ(dialog.candidateList()->topLevelItem(1)->text(4), "60.5");
    // A fresh dialog starts with a multiplier of 1.
    EXPECT_EQ(dialog.multiplierEdit()->text(), "1");
    EXPECT_TRUE(dialog.lengthEdit()->toolTip().startsWith(QString::fromUtf8(u8"自定义长度说明:\n")));
    testing::grabWindow(dialog, "attachment_dialog");

    // No row: a message, nothing chosen.
    dialog.confirmAttachment();
    // Confirming with no row selected raises exactly one message box and never calls back.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, gbk(u8"你没有选择要依附的型材"));
    EXPECT_EQ(dialogs.boxes[0].title, gbk(u8"提示信息:"));
    EXPECT_FALSE(chosen);

    // Row 1 is ZT-50, which is record 3 with ID 3 in the fixture, so both numbers below come out
    // as 3.
    selectRow(dialog, 1);
    dialog.lengthEdit()->setText("-260.9");
    dialog.multiplierEdit()->setText("2");
    dialog.confirmAttachment();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->mainRecord, 3);
    EXPECT_EQ(chosen->mainMaterialId, 3);
    EXPECT_FALSE(chosen->followsParentLength);
    EXPECT_DOUBLE_EQ(chosen->customLength, -260.9);
    EXPECT_EQ(chosen->quantityMultiplier, 2);
    // Mode 0 writes nothing itself.
    EXPECT_EQ(ids(3), "");
}

// The custom length and the multiplier are taken as typed or refused naming their box, and the
// dialog stays open with nothing chosen.
TEST_F(Attachments, TypedLengthAndMultiplierAreNumbersOrRefused) {
    // When `refusedBox` is set, the case expects a refusal whose text starts with that box's label
    // followed by 必须是. Otherwise it expects `custom` and `times` to arrive in the callback.
    struct Case {
        const char* length;
        const char* multiplier;
        const char* refusedBox;  // nullptr: chosen
        double custom;
        int32_t times;
    };
    // clang-format off
    const Case cases[] = {
        {"-260.9", "2",   nullptr,     -260.9, 2},
        {"+15",    "3",   nullptr,     15,     3},
        {"",       " 12 ", nullptr,     0,      12},
        {"abc",    "2",   "自定义长度", 0,      0},
        {"1e2",    "2",   "自定义长度", 0,      0},
        {"15.5",   "2.5", "依附数量",   0,      0},
        {"15.5",   "",    "依附数量",   0,      0},
        {"15.5",   "x",   "依附数量",   0,      0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case gets a fresh dialog and a cleared box list, so a refusal from one case cannot
        // count for the next.
        SCOPED_TRACE(std::string(c.length) + "|" + c.multiplier);
        dialogs.boxes.clear();
        std::optional<PendingAttachment> chosen;
        AttachmentDialog dialog(
            {category, system, 0, std::nullopt}, path, [&](const PendingAttachment& p) { chosen = p; },
            nullptr);
        // Shown so that `visualItemRect` has a layout and the simulated clicks and keys reach real
        // widgets.
        dialog.show();
        QTreeWidget* list = dialog.candidateList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(1)).center());
        // Each edit is cleared by select-all and Delete before the text is typed. This makes an
        // empty string really leave the box empty.
        for (auto [box, text] :
             {std::pair{dialog.lengthEdit(), c.length}, {dialog.multiplierEdit(), c.multiplier}}) {
            QTest::mouseDClick(box, Qt::LeftButton);
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, platform::toQString(text));
        }
        // The first push button found is taken as the confirm button.
        QPushButton* ok = dialog.findChild<QPushButton*>();
        QTest::mouseClick(ok, Qt::LeftButton);
        if (c.refusedBox) {
            EXPECT_FALSE(chosen);
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            // `rfind(..., 0) == 0` checks that the message starts with the refused box's label, so
            // only that prefix is pinned.
            EXPECT_EQ(dialogs.boxes[0].text.rfind(std::string(c.refusedBox) + "必须是", 0), 0u)
                << dialogs.boxes[0].text;
            // A refusal leaves the dialog open for correction.
            EXPECT_TRUE(dialog.isVisible());
        } else {
            ASSERT_TRUE(chosen);
            EXPECT_TRUE(dialogs.boxes.empty());
            EXPECT_DOUBLE_EQ(chosen->customLength, c.custom);
            EXPECT_EQ(chosen->quantityMultiplier, c.times);
            EXPECT_EQ(chosen->mainRecord, 3);
        }
    }
}

TEST_F(Attachments, FollowingTheMainProfileStoresNoCustomLength) {
    std::optional<PendingAttachment> chosen;
    AttachmentDialog dialog(
        {category, system, 0, std::nullopt}, path, [&](const PendingAttachment& p) { chosen = p; }, nullptr);
    dialog.lengthEdit()->setText("35.5");
    dialog.followBox()->click();
    EXPECT_FALSE(dialog.lengthEdit()->isEnabled());
    selectRow(dialog, 0);
    dialog.confirmAttachment();
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->followsParentLength);
    EXPECT_EQ(chosen->customLength, 0.0);
    dialog.followBox()->click();
    EXPECT_TRUE(dialog.lengthEdit()->isEnabled());
}

TEST_F(Attachments, ReattachingToASecondMainProfileKeepsTheFirstLink) {
    // Mode 1 re-attaches an existing attached profile, here record 1, KT-1 with ID 1, and writes
    // the link itself instead of handing it back.
    AttachmentDialog* dialog = openReattach(nullptr, path, category, system, 1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->request().mode, 1);
    selectRow(*dialog, 1);  // 中挺
    dialog->lengthEdit()->setText("15.5");
    dialog->multiplierEdit()->setText("3");
    dialog->confirmAttachment();
    auto after = records();
    // ZT-50's empty list gains `"1,"`: the ID followed by a comma.
    EXPECT_EQ(after[2][10].bytes, "1,");
    // CK-50 still lists ID 1, so KT-1 now hangs under two main profiles.
    EXPECT_EQ(after[1][10].bytes, "11,1,");
    EXPECT_EQ(after[0][10].bytes, "2");  // the attached profile's own field stays
    // The follow flag, custom length and multiplier on KT-1 take the dialog's values: not
    // following, 15.5 and 3.
    EXPECT_EQ(after[0][11].integer, 0);
    EXPECT_DOUBLE_EQ(after[0][12].real, 15.5);
    EXPECT_EQ(after[0][13].integer, 3);

    std::vector<AttachmentTableRow> rows = attachmentTableRows(path, category, system);
    // The three rows are YX-1 and KT-1 under CK-50, then the new KT-1 under ZT-50 with ZT-50's
    // side and KT-1's custom length as text.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].childCode, "KT-1");
    EXPECT_EQ(rows[1].parentCode, "CK-50");
    EXPECT_EQ(rows[2].childCode, "KT-1");
    EXPECT_EQ(rows[2].parentCode, "ZT-50");
    EXPECT_EQ(rows[2].parentSide, gbk(u8"上"));
    EXPECT_EQ(rows[2].childCustomLength, "15.5");
}

// Record 4 (YX-1, ID 11) is re-attached to CK-50, whose list already holds 11, so no ID list
// changes.
TEST_F(Attachments, ReattachingWhereTheIdIsListedRewritesOnlyTheLinkValues) {
    auto before = records();
    AttachmentDialog* dialog = openReattach(nullptr, path, category, system, 4);
    ASSERT_NE(dialog, nullptr);
    selectRow(*dialog, 0);
    dialog->followBox()->click();
    dialog->multiplierEdit()->setText("4");
    dialog->confirmAttachment();
    auto after = records();
    for (size_t r = 0; r < before.size(); ++r)
        for (size_t f = 0; f < 15; ++f) {
            // Fields 12 to 14 of record 4 are the only ones allowed to differ. Every other field
            // of every record must match byte for byte.
            if (r == 3 && f >= 11 && f <= 13) continue;
            EXPECT_EQ(after[r][f], before[r][f]) << "record " << r + 1 << " field " << f + 1;
        }
    // Checking follow clears the custom length to 0.0 even though YX-1 had -12.5.
    EXPECT_EQ(after[3][11].integer, 1);
    EXPECT_EQ(after[3][12].real, 0.0);
    EXPECT_EQ(after[3][13].integer, 4);
}

// The dialog keeps the IDs it was opened with, not the record numbers. After record 1 is purged,
// every record moves up one, and the write must still land on ID 11 and on ZT-50.
TEST_F(Attachments, AReattachAfterAPurgeWritesTheRightRecord) {
    AttachmentDialog* dialog = openReattach(nullptr, path, category, system, 4);  // 压线, ID 11
    ASSERT_NE(dialog, nullptr);
    selectRow(*dialog, 1);  // 中挺, ID 3
    // Meanwhile the editor deletes the first material and purges: 压线 becomes record 3.
    common::RecordDatabase& db = common::recordDatabase();
    ASSERT_TRUE(db.openDatabase(path));
    db.goToRecord(1);
    db.deleteRecord();
    db.purgeDeleted();
    ASSERT_TRUE(db.closeAllDatabases());
    // Taken after the purge, so it holds five records with YX-1 at index 2.
    auto before = records();
    dialog->multiplierEdit()->setText("7");
    dialog->confirmAttachment();
    auto after = records();
    // The record at index 2 still has ID 11, which shows the write found YX-1 by ID after it
    // moved.
    EXPECT_EQ(after[2][14].integer, 11);
    EXPECT_EQ(after[2][13].integer, 7);
    EXPECT_EQ(after[1][10].bytes, "11,");  // 中挺, now record 2, lists it
    // ZT-50's own multiplier is untouched; only its ID list changed.
    EXPECT_EQ(after[1][13], before[1][13]);
    // CK-50 still lists ID 1 even though that material is gone. The reattach leaves other main
    // profiles' lists alone.
    EXPECT_EQ(after[0][10].bytes, "11,1,");
}

TEST_F(Attachments, DetachingRemovesTheIdFromEveryListAndTouchesNothingElse) {
    // Detaches KT-1 (ID 1, record 1).
    ASSERT_TRUE(detachProfile(path, {1, gbk(u8"窗框扣条"), "KT-1", std::pair(category, system), 1}));
    auto after = records();
    // KT-1's own ID-list field is cleared as well.
    EXPECT_EQ(after[0][10].bytes, "");
    // Removal works on whole IDs: in `"11,1,"` only the `"1,"` entry goes, and 11 stays.
    EXPECT_EQ(after[1][10].bytes, "11,");
    // Detaching deletes no record.
    EXPECT_EQ(after.size(), 6u);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Every refusal of re-attaching and detaching names the material it concerns; nothing is written.
TEST_F(Attachments, RefusedReattachAndDetachNameTheMaterial) {
    // `gone` has ID 11 and record 4 like YX-1, but carries code YX-9 where the file holds YX-1, so
    // the code treats it as changed.
    const ShownMaterial kt{1, gbk(u8"窗框扣条"), "KT-1", std::pair(category, system), 1};
    const ShownMaterial ck{2, gbk(u8"窗框"), "CK-50", std::pair(category, system), 2};
    const ShownMaterial gone{11, gbk(u8"压线"), "YX-9", std::pair(category, system), 4};  // another code now
    struct Case {
        const char* what;
        std::function<bool()> act;
        std::string said;
    };
    const Case cases[] = {
        {"a main profile detached", [&] { return detachProfile(path, ck); },
         gbk(u8"材料<窗框 CK-50>不是依附型材,没有解除依附!")},
        {"a changed attached profile detached", [&] { return detachProfile(path, gone); },
         gbk(u8"依附型材<压线 YX-9>已不存在或已被修改,没有解除依附!")},
        {"a changed attached profile re-attached",
         [&] { return reattachProfile(path, ck, gone, false, 0, 1); },
         gbk(u8"依附型材<压线 YX-9>已不存在或已被修改,依附关系没有保存!")},
        {"to a changed main profile", [&] { return reattachProfile(path, gone, kt, false, 0, 1); },
         gbk(u8"主型材<压线 YX-9>已不存在或已被修改,依附关系没有保存!")},
        {"both changed", [&] { return reattachProfile(path, gone, gone, false, 0, 1); },
         gbk(u8"依附型材<压线 YX-9>和主型材<压线 YX-9>已不存在或已被修改,依附关系没有保存!")},
    };
    // One snapshot serves all cases, because a refusal must not write anything.
    const auto before = records();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        // Each refusal returns false and raises one warning that names the material by name and
        // code as the caller passed them.
        EXPECT_FALSE(c.act());
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, c.said);
        EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);
        EXPECT_EQ(records(), before);
    }

    // The dialog's choice of a main profile another copy changed meanwhile names it too.
    dialogs.boxes.clear();
    std::optional<PendingAttachment> chosen;
    AttachmentDialog dialog(
        {category, system, 0, std::nullopt}, path, [&](const PendingAttachment& p) { chosen = p; }, nullptr);
    // The row is picked before the file changes underneath the open dialog.
    selectRow(dialog, 1);  // 中挺 ZT-50
    common::RecordDatabase& db = common::recordDatabase();
    ASSERT_TRUE(db.openDatabase(path));
    db.goToRecord(3);
    // Record 3's code becomes ZT-60, so the dialog's row no longer matches the file.
    db.writeField(common::material::kMaterialCode, std::string("ZT-60"));
    ASSERT_TRUE(db.closeAllDatabases());
    dialog.confirmAttachment();
    EXPECT_FALSE(chosen);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // The refusal names the profile as the dialog showed it, ZT-50, not as it now stands, and the
    // callback is not called.
    EXPECT_EQ(dialogs.boxes[0].text, gbk(u8"要依附的主型材<中挺 ZT-50>已不存在或已被修改,请重新选择!"));
}

// In these three calls, both actions are enabled for an attached-profile row, and also for a
// main-profile row when the third argument is false. They are disabled only for a main profile
// with the third argument true.
TEST_F(Attachments, MenusFollowTheSelectedRowsPart) {
    QAction reattach, detach;
    reattach.setEnabled(false);
    detach.setEnabled(false);
    updateAttachMenus(&reattach, &detach, true, gbk(u8"依附型材"));
    EXPECT_TRUE(reattach.isEnabled() && detach.isEnabled());
    updateAttachMenus(&reattach, &detach, false, gbk(u8"窗框"));
    EXPECT_TRUE(reattach.isEnabled() && detach.isEnabled());
    updateAttachMenus(&reattach, &detach, true, gbk(u8"窗框"));
    EXPECT_FALSE(reattach.isEnabled() || detach.isEnabled());
}

TEST_F(Attachments, TheTableListsEveryLinkOfTheSystem) {
    // No system selected means no table, only a prompt.
    EXPECT_EQ(showAttachmentTable(nullptr, path, category, std::nullopt), nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, gbk(u8"请选择要查看的型材系统!"));

    AttachmentTable* table = showAttachmentTable(nullptr, path, category, system);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->windowTitle(), QString::fromUtf8(u8"型材依附关系窗口"));
    platform::QtGrid& g = table->grid();
    // Two header rows, then one row per link. CK-50's two children give two rows, and ZT-50 and
    // the other system add none.
    ASSERT_EQ(g.rowCount(), 4);
    EXPECT_EQ(g.cellText(0, 0), gbk(u8"依附父类"));
    EXPECT_EQ(g.cellText(0, 3), gbk(u8"依附子类"));
    EXPECT_EQ(g.cellText(0, 5), gbk(u8"依附数据"));
    EXPECT_EQ(g.cellText(1, 6), gbk(u8"子材是否随父材长度"));
    EXPECT_EQ(g.cellText(1, 8), gbk(u8"子材依附数量"));
    // An empty entry marks a cell that is either checked separately or is not Latin text, so the
    // loop skips it.
    const char* row2[] = {"", "CK-50", "", "", "YX-1", "20.4", "", "-12.5", "2"};
    for (int c = 1; c < 9; ++c)
        if (*row2[c]) {
            EXPECT_EQ(g.cellText(2, c), row2[c]) << c;
        }
    EXPECT_EQ(g.cellText(2, 0), gbk(u8"窗框"));
    // Side 0 is shown as 通用边位.
    EXPECT_EQ(g.cellText(2, 2), gbk(u8"通用边位"));
    EXPECT_EQ(g.cellText(2, 3), gbk(u8"压线"));
    EXPECT_EQ(g.cellText(3, 4), "KT-1");
    // Column 6 is a checkbox column, so the follow flag is read as a checked state rather than
    // text: YX-1 does not follow, KT-1 does.
    EXPECT_FALSE(g.cellChecked(2, 6));
    EXPECT_TRUE(g.cellChecked(3, 6));
    EXPECT_EQ(g.columnKind(6), platform::ColumnKind::CheckBox);
    EXPECT_EQ(g.columnWidth(6), 120);
    // The three merged headers, and the main profile's name and code over its two rows.
    EXPECT_EQ(g.mergedRangeAt(0, 1), (platform::CellRange{0, 0, 0, 2}));
    EXPECT_EQ(g.mergedRangeAt(0, 4), (platform::CellRange{0, 3, 0, 4}));
    EXPECT_EQ(g.mergedRangeAt(0, 8), (platform::CellRange{0, 5, 0, 8}));
    EXPECT_EQ(g.mergedRangeAt(3, 0), (platform::CellRange{2, 0, 3, 0}));
    EXPECT_EQ(g.mergedRangeAt(3, 1), (platform::CellRange{2, 1, 3, 1}));
    // The side column is not merged: each child row keeps its own cell.
    EXPECT_EQ(g.mergedRangeAt(3, 2), (platform::CellRange{3, 2, 3, 2}));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 9; ++c) EXPECT_TRUE(g.cellCentred(r, c)) << r << "," << c;
    testing::grabWindow(*table, "attachment_table");
    // Opened with no parent, so the test deletes the table itself.
    delete table;
}

}  // namespace
}  // namespace pelmor
