// Tests whose program runs from startProgram in the test's process: its boxes answered and kept, the
// files it hands to the desktop recorded, a run directory of one category in a scratch folder, and
// the project opened from the picker into the main window as a user opens it.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/dialog_stub.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/app/tests/design_pair.h"
#include "platform/office/office.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/tests/fixtures.h"

namespace lumvex::testing {

struct ProgramRun {
    common::DialogStub dialogs;
    std::vector<std::string> shown;
    tavrin::testing::ScratchFolder scratch;
    OneCategoryRun made;
    bool ready = false;  // the run directory was made

    ProgramRun() {
        platform::office::setDesktopOpener([this](const std::string& path) {
            shown.push_back(path);
            return true;
        });
        ready = makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made);
    }
    ~ProgramRun() { platform::office::setDesktopOpener(nullptr); }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
};

// Ticks the first project in the picker and clicks its OK; the main window it opens, shown.
inline QPointer<MainWindow> openFirstProject(ProjectPicker& picker) {
    picker.tree().topLevelItem(0)->setCheckState(0, Qt::Checked);
    QPushButton* ok = picker.findChild<QPushButton*>();
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    QPointer<MainWindow> window = platform::testing::shownWindow<MainWindow>();
    if (!window.isNull() && !QTest::qWaitForWindowExposed(window, platform::testing::kWindowWaitMs))
        return nullptr;
    return window;
}

// Clicks the project's first category in the main window's tree, shows its list and clicks its first
// row, as the user picks them; the list, or nullptr when it shows no design.
inline QtDesignList* pickFirstDesign(MainWindow& window) {
    QTreeWidget& tree = window.tree();
    QTreeWidgetItem* category = tree.topLevelItem(0)->child(0);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(category).center());
    window.tabs().setCurrentIndex(0);
    QtDesignList* list = window.findCategoryList();
    if (list == nullptr || list->rowCount() == 0) return nullptr;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());
    return list;
}

}  // namespace lumvex::testing
