// Tests: the main window over the category A/外窗, shown and active, with its one design selected by a
// click in the category list, as a user selects it.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "lumvex/app/main_window.h"
#include "platform/testing/qt_test_app.h"

namespace lumvex::testing {

inline ::testing::AssertionResult showWithTheOneDesignSelected(MainWindow& window) {
    window.loadProjects({{"A", {"外窗"}}}, nullptr);
    window.tree().setCurrentItem(window.tree().topLevelItem(0)->child(0));
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, platform::testing::kWindowWaitMs))
        return ::testing::AssertionFailure() << "the main window did not become active";
    window.tabs().setCurrentIndex(0);
    QtDesignList* list = window.findCategoryList();
    if (list == nullptr || list->rowCount() != 1)
        return ::testing::AssertionFailure() << "the category list does not show the one design";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());
    return ::testing::AssertionSuccess();
}

}  // namespace lumvex::testing
