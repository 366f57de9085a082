// Attachment lists and links kept in agreement by the editor windows, checked through the material
// calculation of the main program on the same scratch database.
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/profile_database.h"
#include "lumvex/model/design_state.h"
#include "pelmor/material_window.h"
#include "pelmor_fixture.h"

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

}  // namespace
}  // namespace pelmor::testing
