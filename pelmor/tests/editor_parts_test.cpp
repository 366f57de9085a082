// The parts inside the material editor: glass grid and script editor following the selection and
// saved by the menu, the close request and the category switch; attachments from the material
// window and the menus; the relation table, help and part pictures.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>

#include "parts_fixture.h"
#include "pelmor/attachments.h"
#include "pelmor/editor_help_window.h"
#include "pelmor/glass_types.h"
#include "pelmor/material_window.h"
#include "pelmor/part_picture.h"
#include "pelmor/script_editor.h"

namespace pelmor::testing {
namespace {

using platform::toQString;

// Fixture that gives each test a freshly built MaterialEditor on the scratch folder; tests may
// replace it, as the series test does after editing MLData.edb.
class EditorParts : public ScratchRunDir {
  protected:
    // The base SetUp runs first, so the editor is built on the folder as the base fixture leaves
    // it.
    void SetUp() override {
        ScratchRunDir::SetUp();
        editor = std::make_unique<MaterialEditor>(folder);
    }
    void TearDown() override {
        // The editor and the windows and dialogs it owns are destroyed before the base fixture's
        // own teardown runs.
        editor.reset();
        ScratchRunDir::TearDown();
    }
    // Row 0 of this grid holds the headers and glass names sit in column 1, so the first stored
    // glass type is at (1, 1).
    platform::QtGrid& glass() { return editor->glassGrid_->grid(); }
    ScriptEditor& script() { return *editor->scriptEditor_; }
    // The row with this code in the editor's material list.
    void selectCode(const std::string& code) {
        // Column 1 of the material list holds the codes; the index of the code in that column is
        // the row to select.
        std::vector<std::string> codes = column(editor->materialList(), 1);
        auto it = std::find(codes.begin(), codes.end(), code);
        // An ASSERT inside a void helper returns only from the helper, so the calling test carries
        // on after the failure is recorded.
        ASSERT_NE(it, codes.end()) << code;
        selectRow(editor->materialList(), int(it - codes.begin()));
    }
    template <class T>
    T* lastChild(QObject* owner) {
        // Only direct children are searched, and the last one found is taken as the dialog or
        // window most recently opened on owner; nullptr when there is none.
        QList<T*> all = owner->findChildren<T*>(Qt::FindDirectChildrenOnly);
        return all.isEmpty() ? nullptr : all.back();
    }

    // Held by pointer so a test can build a new editor after changing the files, and TearDown can
    // end it at a chosen point.
    std::unique_ptr<MaterialEditor> editor;
};

TEST_F(EditorParts, GlassTypesAndScriptFollowTheSelectedSystem) {
    ASSERT_NE(editor->glassGrid_, nullptr);
    ASSERT_NE(editor->scriptEditor_, nullptr);
    EXPECT_EQ(editor->currentSystem(), "恒达50平开窗");
    EXPECT_EQ(glass().cellText(0, 1), "玻璃名称");
    EXPECT_EQ(glass().cellText(1, 1), "5+9A+5中空玻璃");
    EXPECT_EQ(glass().columnKind(2), platform::ColumnKind::DropDown);
    // rfind with position 0 matches only at the start, so this checks that the script begins with
    // this line.
    EXPECT_EQ(script().scriptText().rfind(utf8(u8"名称 执手"), 0), 0u);
    grab(editor.get(), "material_editor");

    selectSystem(*editor, "铭泰55隔热平开窗");
    EXPECT_EQ(glass().cellText(1, 1), "5+12A+5Low-E中空玻璃");
    EXPECT_EQ(glass().cellText(5, 1), "");
    // Edits are dropped by a change of system; the menu item stores them.
    glass().setCellText(5, 1, "8mm钢化玻璃");
    glass().setCellText(5, 2, "固定玻璃");
    glass().setCellText(5, 3, "是");
    editor->saveGlassAction()->trigger();
    // Switching away and back reloads the grid from the file, so the row showing again proves the
    // menu item stored it.
    selectSystem(*editor, "恒达50平开窗");
    selectSystem(*editor, "铭泰55隔热平开窗");
    EXPECT_EQ(glass().cellText(5, 1), "8mm钢化玻璃");
    EXPECT_EQ(glass().cellText(5, 3), "是");
    EXPECT_TRUE(stub.boxes.empty());
}

TEST_F(EditorParts, ARefusedScriptKeepsTheEditorOpenUntilItIsMended) {
    editor->show();
    // The second line ends at 数量 with no value, which the check reports as line <2>.
    script().setText(QString::fromUtf8(u8"名称 铰链\r\n名称 执手 数量"));
    // Asked whether to close without the script, the user stays to mend it.
    stub.answers = {common::MessageAnswer::Ok, common::MessageAnswer::Cancel};
    editor->close();
    EXPECT_TRUE(editor->isVisible());
    ASSERT_EQ(stub.boxes.size(), 2u);
    EXPECT_EQ(stub.boxes[0].text, "检测到第<2>行代码不符合规范要求,请检查!");
    EXPECT_EQ(stub.boxes[1].text,
              "以下修改没有保存,关闭窗口将丢失这些修改:\r\n配件脚本\r\n是否不保存而关闭?");
    script().setText(QString::fromUtf8(u8"名称 铰链\r\n名称 执手 数量 2"));
    editor->saveScriptAction()->trigger();
    // Saving the mended script raises no further box, so the count stays at the two from the close
    // attempt.
    EXPECT_EQ(stub.boxes.size(), 2u);
    editor->close();
    EXPECT_FALSE(editor->isVisible());
    // Columns 2 and 3 of PJMDB.edb hold the system and its script; the stored script is the last
    // row.
    auto scripts = texts("PJMDB.edb", {2, 3});
    EXPECT_EQ(scripts.back()[0], "恒达50平开窗");
    EXPECT_EQ(scripts.back()[1], "名称 铰链\r\n名称 执手 数量 2");
}

TEST_F(EditorParts, ACategorySwitchStoresTheNewSystemsScriptAndGlassAgain) {
    auto scripts = texts("PJMDB.edb", {2, 3});
    selectCategory(*editor, 2);
    EXPECT_EQ(editor->currentSystem(), "恒达88推拉窗");
    auto after = texts("PJMDB.edb", {2, 3});
    // The row count is unchanged, so switching the category rewrites the existing rows rather than
    // adding new ones.
    ASSERT_EQ(after.size(), scripts.size());
    EXPECT_EQ(after.back()[0], "恒达88推拉窗");  // written back, now at the end of the file
    auto glassRows = texts("BLMDB.edb", {2});
    EXPECT_EQ(glassRows.back()[0], "恒达88推拉窗");
    EXPECT_TRUE(stub.boxes.empty());
}

TEST_F(EditorParts, ASeriesWithoutSystemsWarnsOnceForTheScriptAndOnceForTheGlass) {
    {
        // Removes every record named 推拉门系列 from MLData.edb and closes the file before the new
        // editor reads it.
        common::RecordDatabase db;
        ASSERT_TRUE(db.openDatabase(path("MLData.edb")));
        for (int32_t n = 1; n <= db.recordCount(); ++n) {
            db.goToRecord(n);
            if (db.readText(1) == "推拉门系列") db.deleteRecord();
        }
        db.purgeDeleted();
        ASSERT_TRUE(db.closeAllDatabases());
    }
    editor = std::make_unique<MaterialEditor>(folder);
    // Category 3 now has no system, so the script pane and the glass pane each warn once when
    // their edits are stored.
    selectCategory(*editor, 3);
    ASSERT_EQ(stub.boxes.size(), 2u);
    EXPECT_EQ(stub.boxes[0].text, "请选择要保存的型材系统!");
    EXPECT_EQ(stub.boxes[1].text, "请选择要保存的型材系统!");
}

TEST_F(EditorParts, TheMaterialWindowThatAskedGetsTheMainProfile) {
    editor->newMaterialAction()->trigger();
    // Two windows are opened so the test can show that the answer goes only to the window that
    // asked.
    editor->newMaterialAction()->trigger();
    QList<MaterialWindow*> windows = editor->materialWindows();
    ASSERT_EQ(windows.size(), 2);
    MaterialWindow* asking = windows[1];
    asking->selectPart("依附型材");
    asking->onPartSelected();
    auto* dialog = lastChild<AttachmentDialog>(asking);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Mode 0 is the request made from a material window; the menu reattach below uses mode 1.
    EXPECT_EQ(dialog->request().mode, 0);
    selectRow(dialog->candidateList(), 1);  // 中挺, ID 3
    // The multiplier is read from this edit as an integer; here 2.
    dialog->multiplierEdit()->setText("2");
    dialog->confirmAttachment();
    ASSERT_TRUE(asking->pendingAttachment());
    EXPECT_EQ(asking->pendingAttachment()->mainMaterialId, 3);
    EXPECT_EQ(asking->pendingAttachment()->quantityMultiplier, 2);
    EXPECT_FALSE(windows[0]->pendingAttachment());

    // The link is written with the new attached profile.
    asking->nameEdit()->setText("中挺压条");
    asking->codeEdit()->setText("HD50-99");
    asking->sectionAEdit()->setText("260.9");
    asking->confirmButton()->click();
    auto all = materials();
    // The new profile records its main profile's ID 3 and the multiplier 2.
    EXPECT_EQ(all.back().ids, "3");
    EXPECT_EQ(all.back().multiplier, 2);
    // The main profile's list is comma-terminated; its existing link 4 stays first and the new ID
    // is appended, e.g. "4,165," for ID 165.
    EXPECT_EQ(materialById(all, 3)->ids, "4," + std::to_string(all.back().id) + ",");
}

TEST_F(EditorParts, AReattachThenANewPlainMaterialLinksNothingNew) {
    selectCode("HD50-02");  // 窗框扣条, attached to 窗框 (ID 1)
    EXPECT_TRUE(editor->reattachAction()->isEnabled());
    EXPECT_TRUE(editor->detachAction()->isEnabled());
    editor->reattachAction()->trigger();
    auto* dialog = lastChild<AttachmentDialog>(editor.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->request().mode, 1);
    // Unlike the window's dialog, this one is non-modal, so the editor stays usable while it is
    // open.
    EXPECT_FALSE(dialog->isModal());
    selectRow(dialog->candidateList(), 1);  // 中挺, ID 3
    dialog->confirmAttachment();
    auto linked = materials();
    // ID 2 is appended after the existing link 4 on 中挺.
    EXPECT_EQ(materialById(linked, 3)->ids, "4,2,");
    EXPECT_EQ(materialById(linked, 1)->ids, "2,");

    editor->newMaterialAction()->trigger();
    MaterialWindow* window = editor->materialWindows().back();
    window->nameEdit()->setText("窗框");
    window->codeEdit()->setText("HD50-98");
    window->sectionAEdit()->setText("50");
    window->confirmButton()->click();
    // The new material takes no link from the reattach just done: its list is empty and no older
    // row's list changed.
    auto after = materials();
    ASSERT_EQ(after.size(), linked.size() + 1);
    EXPECT_EQ(after.back().ids, "");
    for (size_t i = 0; i < linked.size(); ++i) EXPECT_EQ(after[i].ids, linked[i].ids);

    // A main profile's row leaves the items as they are no more allowed.
    selectCode("HD50-01");
    // HD50-01 is a main profile, so reattach is disabled for its row.
    EXPECT_FALSE(editor->reattachAction()->isEnabled());
}

TEST_F(EditorParts, DetachingFromTheMenu) {
    selectCode("HD50-04");  // 中挺扣条, ID 4 on 中挺 (ID 3)
    editor->detachAction()->trigger();
    auto all = materials();
    // Detaching clears both sides of the link between 4 and 3, while the link of 1 to 2 is left as
    // it was.
    EXPECT_EQ(materialById(all, 4)->ids, "");
    EXPECT_EQ(materialById(all, 3)->ids, "");
    EXPECT_EQ(materialById(all, 1)->ids, "2,");
    EXPECT_TRUE(stub.boxes.empty());
}

TEST_F(EditorParts, RelationTableAndHelpOpenFromTheMenus) {
    editor->relationTableAction()->trigger();
    auto* table = lastChild<AttachmentTable>(editor.get());
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->isModal());
    // Row 2 is the first data row: column 1 holds the main profile's code, column 4 the attached
    // one's, column 6 the check for following the parent's length.
    EXPECT_EQ(table->grid().cellText(2, 1), "HD50-01");
    EXPECT_EQ(table->grid().cellText(2, 4), "HD50-02");
    EXPECT_TRUE(table->grid().cellChecked(2, 6));
    grab(table, "attachment_table_shipped");

    editor->helpAction()->trigger();
    auto* help = lastChild<EditorHelpWindow>(editor.get());
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
}

// At the editor's size the glass grid shows its four columns and ten rows whole, without scrolling,
// and every text of the shipped glass types, the headers and the drop-down items fits its column.
TEST_F(EditorParts, TheGlassGridShowsEveryColumnAndRowAtTheEditorsSize) {
    editor->show();
    // Events are processed so the layout and column widths are settled before sizes are measured.
    QApplication::processEvents();
    ASSERT_EQ(editor->size(), QSize(997, 557));
    QTableWidget* view = editor->glassGrid_;
    for (const char* system : {"恒达50平开窗", "铭泰55隔热平开窗"}) {
        SCOPED_TRACE(system);
        QListWidget* list = editor->systemList();
        for (int i = 0; i < list->count(); ++i)
            if (platform::fromQString(list->item(i)->text()) == system)
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(i)).center());
        QApplication::processEvents();
        ASSERT_EQ(view->rowCount(), 10);
        ASSERT_EQ(view->columnCount(), 4);
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(view->verticalScrollBar()->isVisible());
        // The right edge of column 3 and the bottom edge of row 9 must lie inside the viewport, so
        // nothing is cut off.
        EXPECT_LE(view->columnViewportPosition(3) + view->columnWidth(3), view->viewport()->width());
        EXPECT_LE(view->rowViewportPosition(9) + view->rowHeight(9), view->viewport()->height());
        EXPECT_EQ(view->columnWidth(0), 40);
        QFontMetrics metrics(view->font());
        for (int c = 0; c < 4; ++c) {
            std::vector<QString> texts;
            for (int r = 0; r < 10; ++r)
                if (QTableWidgetItem* item = view->item(r, c)) texts.push_back(item->text());
            // The drop-down item may not appear in any cell of the system, so it is checked
            // against column 2 as well.
            if (c == 2) texts.push_back(toQString("固定玻璃"));
            for (const QString& text : texts)
                EXPECT_LE(metrics.horizontalAdvance(text) + 6, view->columnWidth(c)) << c;
        }
        EXPECT_EQ(glass().cellText(4, 3), "是");
    }
    grab(editor.get(), "material_editor_glass_grid");
}

// The relation table is a snapshot to read: a double click, typing, or a click on a check box
// changes no cell.
TEST_F(EditorParts, TheRelationTableTakesNoEdits) {
    editor->relationTableAction()->trigger();
    auto* table = lastChild<AttachmentTable>(editor.get());
    ASSERT_NE(table, nullptr);
    QTableWidget* view = table->grid().widget();
    QApplication::processEvents();
    ASSERT_GT(view->rowCount(), 2);
    auto texts = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < view->rowCount(); ++r)
            for (int c = 0; c < view->columnCount(); ++c)
                out.push_back(table->grid().cellText(r, c) + (table->grid().cellChecked(r, c) ? "+" : "-"));
        return out;
    };
    const std::vector<std::string> before = texts();
    // Columns 2 and 6 are left out of the text loop; column 6 is the check box, tried by click and
    // space below.
    for (int c : {0, 1, 3, 4, 5, 7, 8}) {
        SCOPED_TRACE(c);
        QPoint at = view->visualItemRect(view->item(2, c)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::keyClick(view, Qt::Key_F2);
        QTest::keyClicks(view, "7");
        // Had a cell editor opened, the typing would go there and Return would store it.
        for (QLineEdit* cellEditor : view->findChildren<QLineEdit*>()) {
            EXPECT_FALSE(cellEditor->isVisible());
            QTest::keyClicks(cellEditor, "99");
            QTest::keyClick(cellEditor, Qt::Key_Return);
        }
    }
    // The check box of "子材是否随父材长度", clicked and toggled with the space bar.
    QStyleOptionViewItem option;
    // The check indicator's rect is asked of the view's style with the same option features an
    // item with a check box uses, so the click lands on the box itself.
    option.initFrom(view->viewport());
    option.rect = view->visualItemRect(view->item(2, 6));
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    QTest::keyClick(view, Qt::Key_Space);
    // Every cell's text and check state must match the snapshot taken before all the clicks and
    // keys.
    EXPECT_EQ(texts(), before);
    EXPECT_TRUE(table->grid().cellChecked(2, 6));
    for (int r = 0; r < view->rowCount(); ++r)
        for (int c = 0; c < view->columnCount(); ++c)
            EXPECT_FALSE(view->item(r, c)->flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))
                << r << c;
}

TEST_F(EditorParts, ThePictureBoxShowsThePartAndADoubleClickShowsItLarge) {
    editor->newMaterialAction()->trigger();
    MaterialWindow* window = editor->materialWindows().back();
    std::string frame = window->pictureBox()->pictureBytes();
    // The picture bytes start with "BM", the Windows bitmap signature.
    ASSERT_EQ(frame.substr(0, 2), "BM");
    window->selectPart("中挺");
    window->onPartSelected();
    std::string bar = window->pictureBox()->pictureBytes();
    EXPECT_NE(bar, frame);
    window->selectPart("旧部位");  // no picture in the series
    window->onPartSelected();
    // A part with no picture keeps the previous picture rather than clearing the box.
    EXPECT_EQ(window->pictureBox()->pictureBytes(), bar);
    grab(window, "material_window_picture");

    // The double click is built by hand and sent straight to the picture box at its local point
    // (20, 20).
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(20, 20),
                      window->pictureBox()->mapToGlobal(QPointF(20, 20)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window->pictureBox(), &click);
    auto* popup = dynamic_cast<PartPictureWindow*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    // The popup is sized to the bitmap's own dimensions, read from the bytes of the picture it
    // shows.
    EXPECT_EQ(popup->size(), *bitmapSize(bar));
    popup->close();
}

}  // namespace
}  // namespace pelmor::testing
