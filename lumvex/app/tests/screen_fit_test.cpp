// Every window that places itself, shown on the screen this test program runs on (registered at
// 1600 x 1000 and at 1366 x 768, offscreen and on a desktop with a window manager): its whole frame
// lies inside the screen's available area, and it keeps its own size wherever that fits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <memory>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "lumvex/app/loading_window.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/material_preview.h"
#include "lumvex/model/design_state.h"
#include "platform/office/window_events.h"
#include "platform/qt_progress_window.h"
#include "platform/qt_screen.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/material_preview.h"
#include "tavrin/optimisation_run.h"
#include "tavrin/optimisation_window.h"
#include "tavrin/plan_window.h"
#include "tavrin/tests/fixtures.h"

using namespace lumvex;
namespace fs = common::fs;

namespace {

TEST(ScreenFit, FitInsideMovesAndShrinksOnlyWhatIsOutside) {
    const QRect area(0, 0, 1366, 728);  // a screen of 1366 x 768 with a panel of 40 at the bottom
    const struct {
        QRect frame, fitted;
    } cases[] = {
        {{100, 50, 600, 400}, {100, 50, 600, 400}},      // inside: unchanged
        {{300, 450, 896, 706}, {300, 22, 896, 706}},     // lower edge off: moved up
        {{900, 100, 1008, 563}, {358, 100, 1008, 563}},  // right edge off: moved left
        {{-20, -30, 523, 513}, {0, 0, 523, 513}},        // above and left of the area
        {{50, 50, 1449, 838}, {0, 0, 1366, 728}},        // larger than the area: made as large as it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QTest::toString(c.frame));
        EXPECT_EQ(platform::fitInside(c.frame, area), c.fitted);
    }
}

bool onDesktop() { return QGuiApplication::platformName() == QStringLiteral("xcb"); }

// The rectangle the window takes on the screen, its frame included: on a desktop as the window
// manager drew it (asked of the X server by a program of its own), offscreen as Qt has it.
QRect frameOnScreen(const QWidget& window) {
    if (!onDesktop()) return window.frameGeometry();
    QProcess frame;
    frame.start(QString::fromLocal8Bit(std::getenv("LUMVEX_SOURCE_DIR")) + "/platform/testing/x11_frame.sh",
                {QString::number(window.winId())});
    if (!frame.waitForFinished(platform::testing::kWindowWaitMs) || frame.exitCode() != 0) return {};
    const QStringList numbers = QString::fromLatin1(frame.readAllStandardOutput()).split(' ');
    if (numbers.size() != 4) return {};
    return QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
}

// Saves the whole screen, window manager's frames included, as <name>.png into $LUMVEX_SHOT_DIR.
void saveScreenShot(const std::string& name) {
    const char* dir = std::getenv("LUMVEX_SHOT_DIR");
    if (dir == nullptr) return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromLocal8Bit((std::string(dir) + "/" + name + ".png").c_str()));
}

class ScreenFitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        resetDesignState();
        const std::string shipped = std::getenv("LUMVEX_RUN_DIR");
        run = scratch.path + "/run";
        ASSERT_TRUE(fs::createFolderPath(run + "/"));
        ASSERT_TRUE(fs::copyFolder(shipped + "/MCData", run + "/MCData"));
        ASSERT_TRUE(fs::copyFile(shipped + "/szwj.ini", run + "/szwj.ini"));
        design = scratch.write(tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2));
    }
    void TearDown() override { resetDesignState(); }

    // Shows the window as its command does and checks where it went. A window manager answers a
    // window's move in its own time: the frame is looked at until it is inside, a minute at most.
    void expectInside(QWidget& window, QSize ownSize) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::kWindowWaitMs))
            << window.metaObject()->className();
        const QRect area = window.screen()->availableGeometry();
        QRect frame;
        const bool inside = QTest::qWaitFor([&] { return area.contains(frame = frameOnScreen(window)); },
                                            platform::testing::kWindowWaitMs);
        EXPECT_TRUE(inside) << QTest::toString(frame) << " on " << QTest::toString(area);
        const QSize frameExtra = frame.size() - window.size();
        if (ownSize.width() + frameExtra.width() <= area.width() &&
            ownSize.height() + frameExtra.height() <= area.height()) {
            EXPECT_EQ(window.size(), ownSize);
        }
    }

    tavrin::testing::ScratchFolder scratch;
    std::string run, design;
    common::DialogStub dialogs;
};

TEST_F(ScreenFitTest, EveryWindowThatPlacesItselfIsInsideTheScreen) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const std::string shotSuffix = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    {
        MainWindow window(run);
        expectInside(window, QSize(1445, 808));
        EXPECT_TRUE(platform::testing::saveShot(window, ("screen_fit_main_window_" + shotSuffix).c_str()));
        if (onDesktop()) saveScreenShot("screen_fit_desktop_main_window_" + shotSuffix);
    }
    {
        // The loading window closes itself as soon as its loader has read everything, with nothing
        // to read at once: it is looked at as it is shown, before it had a chance to close. It has
        // no frame, so its place is all it was given.
        LoadingWindow loading({}, 0);
        const QSize ownSize = loading.size();
        loading.show();
        const QRect area = loading.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(loading.frameGeometry()))
            << QTest::toString(loading.frameGeometry()) << " on " << QTest::toString(area);
        EXPECT_EQ(loading.frameGeometry().size(), ownSize);
    }
    {
        MaterialPreview preview(run);
        expectInside(preview, QSize(1008, 533));
    }
    tavrin::openMaterialPreview(design);
    ASSERT_NE(tavrin::materialPreviewWindow(), nullptr);
    expectInside(*tavrin::materialPreviewWindow(), QSize(1008, 533));
    tavrin::materialPreviewWindow()->close();
    {
        tavrin::OptimisationSettingsWindow optimisation(std::make_unique<tavrin::OptimisationRun>());
        optimisation.setAttribute(Qt::WA_DeleteOnClose, false);
        expectInside(optimisation, QSize(523, 483));
    }
    {
        tavrin::CuttingPlanWindow plan({{"中梃", "ZT60", tavrin::testing::planOfEightLengths(), 0, 0, ""}},
                                       run + "/szwj.ini");
        plan.setAttribute(Qt::WA_DeleteOnClose, false);
        expectInside(plan, QSize(896, 676));
        EXPECT_TRUE(platform::testing::saveShot(plan, ("screen_fit_plan_window_" + shotSuffix).c_str()));
    }
    {
        platform::ProgressWindow progress;
        progress.showPainted(platform::office::letWindowsAnswer);
        expectInside(progress, QSize(390, 74));
    }
}

}  // namespace
