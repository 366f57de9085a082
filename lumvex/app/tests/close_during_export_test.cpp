// The program's end when the user closes its main window while "工程目录选择到报表" runs with the
// real libtavrin.so and the office: the export's progress window is closed first (which lets the
// other windows take input again), then the main window. The program runs in a child process of the
// test, which then sees how it ended and whether an office of it is left.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/app/start_up.h"
#include "lumvex/app/tests/design_pair.h"
#include "lumvex/app/tests/program_run.h"
#include "lumvex/app/tests/program_side.h"
#include "platform/office/office.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/tests/fixtures.h"

using namespace lumvex;
namespace fs = common::fs;

namespace {

const char* const kChildMark = "LUMVEX_CLOSE_DURING_EXPORT_CHILD";

using platform::testing::shownWindow;

// Waits for the export's progress window (Tavrin's: found by its caption) to show, then, once the
// office writes the second design, closes it and then the main window as the user would.
struct CloserDuringExport : QObject {
    QPointer<MainWindow> mainWindow;
    QPointer<QWidget> progress;
    QTimer watch;
    bool closed = false;
    int barAtClose = 0;
    CloserDuringExport() {
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            if (progress.isNull() || closed) return;
            auto* bar = progress->findChild<QProgressBar*>();
            if (bar == nullptr || bar->value() < 2) return;
            closed = true;
            barAtClose = bar->value();
            watch.stop();
            progress->close();
            if (mainWindow) mainWindow->close();
        });
    }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && progress.isNull())
            if (auto* w = qobject_cast<QWidget*>(object);
                w != nullptr && w->isWindow() &&
                w->windowTitle() == platform::toQString("提取数据.........请稍候")) {
                progress = w;
                watch.start();
            }
        return false;
    }
};

// The program in this process: returns only when it has ended; the test's expectations are its own.
TEST(CloseDuringExport, ProgramSide) {
    if (std::getenv(kChildMark) == nullptr) GTEST_SKIP() << "run by MainWindowClosedDuringAnExport";
    QApplication& app = platform::testing::testApplication();
    lumvex::testing::ProgramRun program;
    ASSERT_TRUE(program.ready);
    const lumvex::testing::OneCategoryRun& made = program.made;
    const std::string &run = made.run, &data = made.data;
    ASSERT_TRUE(common::iniWrite(run + "/szwj.ini", "Dyc", "data", "NO"));
    // Enough designs that the export is still writing when the windows close.
    for (int i = 1; i <= 8; ++i) {
        const common::LoadedDesign design =
            tavrin::testing::makeDesign("C" + std::to_string(i), 3, 1, 2, 1260.9 + i, 1450, i);
        ASSERT_TRUE(lumvex::testing::writeDesignPair(data + "/A/外窗", design));
    }

    CloserDuringExport closer;
    app.installEventFilter(&closer);
    startProgram(run);
    QPointer<ProjectPicker> picker = shownWindow<ProjectPicker>();
    ASSERT_FALSE(picker.isNull());
    QTimer::singleShot(0, [&] {
        closer.mainWindow = lumvex::testing::openFirstProject(*picker);
        ASSERT_FALSE(closer.mainWindow.isNull());
        closer.mainWindow->tree().topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
        QAction* exportTicked =
            platform::testing::findAction(closer.mainWindow->menuBar()->actions(), "工程目录选择到报表");
        ASSERT_NE(exportTicked, nullptr);
        exportTicked->trigger();
    });
    // A program that does not end after its main window closed gives another code.
    QTimer::singleShot(120000, [] { QApplication::exit(3); });
    EXPECT_EQ(app.exec(), 0);
    app.removeEventFilter(&closer);

    EXPECT_TRUE(closer.closed) << "the export ended before the windows could be closed";
    EXPECT_LT(closer.barAtClose, 8);
    // Nothing is handed to the desktop after the close, and no box holds the program's end; the
    // export was given a few seconds to finish its workbook.
    EXPECT_TRUE(program.shown.empty());
    EXPECT_TRUE(program.dialogs.boxes.empty());
}

using lumvex::testing::officesOf;

TEST(CloseDuringExport, MainWindowClosedDuringAnExport) {
    if (std::getenv(kChildMark) != nullptr) GTEST_SKIP();
    const lumvex::testing::ChildEnd end =
        lumvex::testing::runProgramSide("CloseDuringExport.ProgramSide", {std::string(kChildMark) + "=1"});
    lumvex::testing::expectEndedWell(end);
}

}  // namespace
