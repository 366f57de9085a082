// MaterialPreview on the real widgets with the shipped material database.
#include "lumvex/app/material_preview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "lumvex/app/drawing_report.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/material_lines.h"
#include "lumvex/model/design_state.h"
#include "lumvex/model/element_kind.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"

namespace lumvex {
namespace {

QString q(const char* gbk) { return platform::toQString(gbk); }

// Each test starts and ends with resetDesignState, so no drawing, header or zoom leaks between
// tests.
class MaterialPreviewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        resetDesignState();
        // LUMVEX_RUN_DIR must name a folder holding the material database (MCData and szwj.ini, as
        // the last test copies); a fatal assertion here stops SetUp, so the test body never runs
        // without it.
        const char* dir = std::getenv("LUMVEX_RUN_DIR");
        ASSERT_NE(dir, nullptr);
        run = dir;
        designState.casementWindowSystem = "恒达50平开窗";
        ProfilePiece frame;
        frame.name = "窗框";
        frame.code = "HD50-01";
        frame.sectionA = 50;
        frame.sectionB = 21;
        frame.surface = "白色粉末喷涂";
        // The profile code, section sizes and surface set here reappear in the expected profile
        // rows, which is how the tests tie rows to this frame.
        builder.setProfile(kCasementWindowFrame, frame);
        designState.designZoom = 7;  // a canvas unit is a millimetre
    }
    void TearDown() override { resetDesignState(); }

    // Flattens each top-level item into its column texts so a whole row can be compared at once;
    // child items are not read.
    std::vector<QStringList> rows(QTreeWidget* list) {
        std::vector<QStringList> result;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < list->columnCount(); ++c) cells << list->topLevelItem(i)->text(c);
            result.push_back(cells);
        }
        return result;
    }

    std::string run;
    DesignBuilder builder;
};

// A 1200 by 1500 frame at quantity 3: each side piece is cut twice per window, so the count column
// reads 2 × 3 = 6.
TEST_F(MaterialPreviewTest, CountsForTheWholeQuantityHoweverOftenOpened) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});
    designState.header.quantity = 3;
    designState.header.code = "C7";
    // Building the preview twice checks that a second opening starts from the same state and does
    // not add to the counts of the first.
    for (int opening = 0; opening < 2; ++opening) {
        MaterialPreview preview(run);
        EXPECT_EQ(preview.windowTitle(), q("当前图形材料预览  -  C7"));
        EXPECT_EQ(preview.size(), QSize(1008, 533));
        auto profiles = rows(preview.lists().profiles);
        ASSERT_EQ(profiles.size(), 2u);
        EXPECT_EQ(profiles[1],
                  (QStringList{"2", q("窗框"), "HD50-01", "1200", "6", q("45°/45°"), q("白色粉末喷涂")}));
        // Row 0 is the other pair of frame pieces, also 2 per window times 3.
        EXPECT_EQ(profiles[0][4], "6");
        auto accessories = rows(preview.lists().accessories);
        // Accessory rows must be numbered from 1 without gaps and each must carry a nonzero
        // quantity.
        for (size_t i = 0; i < accessories.size(); ++i) {
            EXPECT_EQ(accessories[i][0], QString::number(i + 1));
            EXPECT_NE(accessories[i][4].toDouble(), 0.0);
        }
        // The screenshot is taken once, and only when LUMVEX_PNG_DIR is set; otherwise the joined
        // path is not used.
        if (opening == 0) {
            std::string png = common::fs::joinPath(
                std::getenv("LUMVEX_PNG_DIR") ? std::getenv("LUMVEX_PNG_DIR") : "", "material_preview.png");
            if (std::getenv("LUMVEX_PNG_DIR")) preview.grab().save(QString::fromStdString(png));
        }
    }
}

// Width 1334.56 − 100 = 1234.56, which the profile list rounds to one decimal, "1234.6".
TEST_F(MaterialPreviewTest, CutLengthsHaveOneDecimalAndAnEmptyDrawingEmptyLists) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1334.56, 1600});
    {
        MaterialPreview preview(run);
        bool found = false;
        for (const QStringList& row : rows(preview.lists().profiles)) found = found || row[3] == "1234.6";
        EXPECT_TRUE(found);
    }
    // After the reset there is no frame, so all three lists must be empty rather than holding
    // stale rows.
    resetDesignState();
    MaterialPreview empty(run);
    EXPECT_EQ(empty.lists().profiles->topLevelItemCount(), 0);
    EXPECT_EQ(empty.lists().glass->topLevelItemCount(), 0);
    EXPECT_EQ(empty.lists().accessories->topLevelItemCount(), 0);
}

TEST_F(MaterialPreviewTest, CommandOpensTavrinsPreviewOrTheModalWindow) {
    std::string log =
        (std::filesystem::temp_directory_path() / ("preview_" + std::to_string(::getpid()))).string();
    // The log is named by process id so concurrent runs do not share it; the launched command's
    // calls are read back from it.
    setenv("STANDIN_LOG", log.c_str(), 1);
    int modalsShown = 0;
    // The modal preview blocks in its own event loop, so this callback is queued beforehand and
    // closes it from inside that loop; without it the test would hang.
    auto closeModal = [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++modalsShown;
            modal->close();
        }
    };
    PreviewRequest request;
    request.dataFolder = "/p/外窗/DATA/";
    request.gridCode = "C7";
    request.listTabShown = true;
    request.rowSelected = true;
    onPreviewMaterialsSelected(request, run, nullptr);  // no category: nothing
    request.hasCategoryList = true;
    onPreviewMaterialsSelected(request, run, nullptr);  // Tavrin's preview
    std::string calls;
    common::fs::readWholeFile(log, calls);
    // One line per launch: the command name, a tab, then dataFolder with gridCode appended.
    EXPECT_EQ(calls, "YLSJ\t/p/外窗/DATA/C7\n");
    EXPECT_EQ(modalsShown, 0);

    // With no row selected the external preview is not launched, and the modal window opens
    // instead.
    request.rowSelected = false;
    QTimer::singleShot(0, closeModal);
    onPreviewMaterialsSelected(request, run, nullptr);
    EXPECT_EQ(modalsShown, 1);
    unsetenv("STANDIN_LOG");
    std::filesystem::remove(log);
}

// A damaged material database, or one of another file's layout, is named and nothing is calculated
// from it: the preview of the drawing and its drawing sheet show nothing rather than short lists.
TEST_F(MaterialPreviewTest, NothingIsCalculatedFromADamagedMaterialDatabase) {
    // Records each message box in boxes so its text can be checked.
    common::DialogStub dialogs;
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1260.9, 1450});
    designState.header.code = "C7";
    struct Case {
        const char* what;
        const char* file;
        std::function<std::string(const std::string& scratch, const std::string& bytes)> damaged;
    };
    const Case cases[] = {
        {"cut", "MLData.edb", [](const std::string&, const std::string& b) { return b.substr(0, 1000); }},
        {"MLData.edb restored in its place", "MDB.edb",
         [](const std::string& scratch, const std::string&) {
             std::string other;
             common::fs::readWholeFile(scratch + "/MCData/MLData.edb", other);
             return other;
         }},
    };
    // Each case works on a fresh copy of the run folder, so the damage of one case never reaches
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        const std::string scratch = common::fs::temporaryFileName();
        // The temporary name is freed so it can become a folder for copyFolder.
        common::fs::deleteFile(scratch);
        ASSERT_TRUE(common::fs::copyFolder(run + "/MCData", scratch + "/MCData"));
        ASSERT_TRUE(common::fs::copyFile(run + "/szwj.ini", scratch + "/szwj.ini"));
        const std::string path = scratch + "/MCData/" + c.file;
        std::string bytes;
        ASSERT_TRUE(common::fs::readWholeFile(path, bytes));
        // The damage function gets the scratch path so the second case can read the still intact
        // MLData.edb from the same copy.
        ASSERT_TRUE(common::fs::writeWholeFile(path, c.damaged(scratch, bytes)));
        const std::string said =
            "以下材料数据文件已损坏,无法读取:\r\n" + path + "\r\n材料计算需要这些文件,请用备份的文件替换!";

        int modalsShown = 0;
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++modalsShown;
                modal->close();
            }
        });
        PreviewRequest request;
        request.hasCategoryList = true;
        onPreviewMaterialsSelected(request, scratch, nullptr);
        // Flushes the queued callback before counting, so modalsShown 0 means no modal preview
        // opened, not that the timer never ran.
        QApplication::processEvents();
        EXPECT_EQ(modalsShown, 0);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, said);

        dialogs.boxes.clear();
        // profileLines is shared state; clearing it makes the empty check reflect only this
        // export.
        profileLines.clear();
        ExpressionEvaluator evaluator;
        exportDrawingToReport(scratch, "A", evaluator);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, said);
        EXPECT_TRUE(profileLines.empty());
        common::fs::deleteFolder(scratch);
    }
}

}  // namespace
}  // namespace lumvex
