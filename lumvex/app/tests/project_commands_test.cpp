// The project and category commands of the main window: the tree's selection, creating, copying
// and deleting, with names refused for their own reason.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/tests/project_browser_fixture.h"
#include "lumvex/model/design_state.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"

using namespace lumvex;
using namespace lumvex::testing_browser;
using platform::testing::saveShot;

namespace {

TEST_F(ProjectBrowserTest, TreeSelectionAndFolderCommands) {
    design("A/外窗", "C1", 1500, 1200, 2);
    design("B/外窗", "C2", 1260.9, 1450, 1);
    MainWindow window(run);
    window.loadProjects({{"A", {"外窗"}}, {"B", {"外窗"}}}, nullptr);
    QTreeWidget& tree = window.tree();

    tree.setCurrentItem(find(tree, "B", "外窗"));
    EXPECT_EQ(text(window.windowTitle()), "Tarsel铝合金门窗设计软件 V1.5.0 版 - B - 外窗");
    EXPECT_EQ(common::iniRead(ini(), "gcmc", "data"), "B→外窗");
    EXPECT_EQ(designState.designFolder, data + "/B/外窗/");
    EXPECT_EQ(designState.dataFolder, data + "/B/外窗/DATA/");
    EXPECT_EQ(window.findCategoryList(), window.categoryLists()[1].view);
    EXPECT_EQ(window.categoryLists()[1].view->rowCount(), 1);

    // The count line after a selection.
    window.categoryLists()[1].view->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(text(window.statusMessage()), "当前分类门窗总数量:1 个, 当前选中的有:1 个");

    // Copying gives both files and a row; the copy of a design whose data file is gone adds nothing.
    window.categoryLists()[1].view->setCurrentItem(window.categoryLists()[1].view->topLevelItem(0));
    window.copyDesign();
    EXPECT_TRUE(fs::isFile(data + "/B/外窗/C2(副本)"));
    EXPECT_TRUE(fs::isFile(data + "/B/外窗/DATA/C2(副本)"));
    EXPECT_EQ(window.categoryLists()[1].view->rowCount(), 2);
    fs::deleteFile(data + "/B/外窗/DATA/C2");
    window.categoryLists()[1].view->setCurrentItem(window.categoryLists()[1].view->topLevelItem(0));
    window.categoryLists()[1].view->topLevelItem(0)->setSelected(true);
    window.copyDesign();
    EXPECT_EQ(window.categoryLists()[1].view->rowCount(), 2);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
    dialogs.boxes.clear();

    tree.setCurrentItem(find(tree, "A"));
    EXPECT_EQ(text(window.windowTitle()), "Tarsel铝合金门窗设计软件 V1.5.0 版 - A");
    EXPECT_EQ(common::iniRead(ini(), "gcmc", "data"), "A");
    EXPECT_TRUE(designState.designFolder.empty());

    // Category names: taken, refused, accepted (X exists in B: allowed in A).
    ASSERT_TRUE(fs::createFolderPath(data + "/B/X/"));
    // 東 and 億 carry the byte of "|" as their second byte and are no "|".
    // clang-format off
    struct Name {
        const char* name;
        bool created;
        const char* message;  // of a refusal; null: any
    } names[] = {
        {"外窗", false, "门窗类别名称不能重复!"}, {"", false, "名称不能为空!"},
        {" ", false, "名称不能只有空格!"}, {"x ", false, "名称的开头和末尾不能有空格!"},
        {"\xA1\xA1x", false, "名称的开头和末尾不能有空格!"}, {" ..", false, "名称的开头和末尾不能有空格!"},
        {".", false, "名称不能为“.”或“..”!"}, {"..", false, "名称不能为“.”或“..”!"},
        {"a|b", false, "名称中不能含有字符\"|\"!"}, {"東|", false, "名称中不能含有字符\"|\"!"},
        {"東方", true, nullptr}, {"億乗", true, nullptr}, {"X", true, nullptr},
    };
    const std::string tooLong(250, 'a');  // a name the disk takes, but not with the files made from it
    std::vector<Name> table(std::begin(names), std::end(names));
    table.push_back({tooLong.c_str(), false, "名称太长!在磁盘上最多150个字节(一个汉字占3个字节)。"});
    // clang-format on
    for (const Name& n : table) {
        SCOPED_TRACE(n.name);
        dialogs.boxes.clear();
        dialogs.inputAnswers.push_back(n.name);
        const size_t before = window.categoryLists().size();
        const std::vector<std::string> folders = fs::listFolders(data + "/A");
        window.createCategory();
        if (!n.created) {
            EXPECT_EQ(fs::listFolders(data + "/A"), folders);  // nothing made
        }
        const bool refused = !n.created;
        if (n.created) {
            EXPECT_TRUE(fs::isFolder(data + "/A/" + n.name + "/DATA"));
            EXPECT_NE(find(tree, "A", n.name), nullptr);
        }
        EXPECT_EQ(window.categoryLists().size(), before + (refused ? 0 : 1));
        ASSERT_EQ(dialogs.boxes.size(), refused ? 1u : 0u);
        if (refused) {
            if (n.message) {
                EXPECT_EQ(dialogs.boxes[0].text, n.message);
            }
            EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
            EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);
        }
    }
    EXPECT_TRUE(fs::isFolder(data + "/A/X/DATA"));
    EXPECT_FALSE(fs::exists(data + "/A/a|b"));
    EXPECT_EQ(window.categoryLists().back().tag(), "A|X");
    EXPECT_EQ(dialogs.inputs.back().title, "新建门窗类别");
    EXPECT_EQ(dialogs.inputs.back().initialText, "请输入门窗类别");

    // Projects: taken, refused, created.
    dialogs.boxes.clear();
    const std::vector<std::string> projectsBefore = fs::listFolders(data);
    dialogs.inputAnswers = {std::string("A"),  std::string("C|D"),    std::string(""),
                            std::string(".."), std::string("x "),     std::string(" "),
                            tooLong,           std::string("新工程"), std::string("東方工程")};
    for (int i = 0; i < 9; ++i) window.createProject();
    ASSERT_EQ(dialogs.boxes.size(), 7u);
    EXPECT_EQ(dialogs.boxes[0].text, "工程名称不能重复!");
    EXPECT_EQ(dialogs.boxes[1].text, "名称中不能含有字符\"|\"!");
    EXPECT_EQ(dialogs.boxes[2].text, "名称不能为空!");
    EXPECT_EQ(dialogs.boxes[3].text, "名称不能为“.”或“..”!");
    EXPECT_EQ(dialogs.boxes[4].text, "名称的开头和末尾不能有空格!");
    EXPECT_EQ(dialogs.boxes[5].text, "名称不能只有空格!");
    EXPECT_EQ(dialogs.boxes[6].text, "名称太长!在磁盘上最多150个字节(一个汉字占3个字节)。");
    std::vector<std::string> projectsAfter = projectsBefore;
    projectsAfter.insert(projectsAfter.end(), {"新工程", "東方工程"});
    std::sort(projectsAfter.begin(), projectsAfter.end());
    EXPECT_EQ(fs::listFolders(data), projectsAfter);
    EXPECT_TRUE(fs::isFolder(data + "/新工程"));
    EXPECT_NE(find(tree, "新工程"), nullptr);
    EXPECT_TRUE(fs::isFolder(data + "/東方工程"));
    EXPECT_NE(find(tree, "東方工程"), nullptr);

    // Deleting A's category 外窗 leaves B's list and files alone.
    dialogs.boxes.clear();
    tree.setCurrentItem(find(tree, "A", "外窗"));
    dialogs.answers = {common::MessageAnswer::Cancel};
    window.deleteCategory();
    EXPECT_TRUE(fs::isFolder(data + "/A/外窗"));
    window.deleteCategory();
    EXPECT_FALSE(fs::exists(data + "/A/外窗"));
    EXPECT_TRUE(fs::isFile(data + "/B/外窗/C2"));
    ASSERT_EQ(window.categoryLists().size(), 4u);
    EXPECT_EQ(window.categoryLists()[0].tag(), "B|外窗");
    EXPECT_EQ(dialogs.boxes.back().title, "提示信息:");

    // Deleting project A drops its lists wherever they stand.
    tree.setCurrentItem(find(tree, "A"));
    window.deleteProject();
    EXPECT_FALSE(fs::exists(data + "/A"));
    ASSERT_EQ(window.categoryLists().size(), 1u);
    EXPECT_EQ(window.categoryLists()[0].tag(), "B|外窗");
    EXPECT_EQ(find(tree, "A"), nullptr);
}

TEST_F(ProjectBrowserTest, CopyIsBothFilesOrNone) {
    design("B/外窗", "C2", 1260.9, 1450, 1);
    MainWindow window(run);
    window.loadProjects({{"B", {"外窗"}}}, nullptr);
    QTreeWidget& tree = window.tree();
    QTreeWidgetItem* category = find(tree, "B", "外窗");
    tree.scrollToItem(category);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(category).center());
    QtDesignList* list = window.findCategoryList();
    ASSERT_NE(list, nullptr);
    auto copyFirstRow = [&] {
        const QPoint row = list->visualItemRect(list->topLevelItem(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            platform::testing::findAction(menu->actions(), "复制门窗")->trigger();
            menu->close();
        });
        emit list->customContextMenuRequested(row);
    };
    // The disk fills up while the data file is written: neither file of the copy is there.
    fs::setStagedFaultPoint([](fs::StagedStep step, size_t index) {
        return step == fs::StagedStep::Write && index == 1 ? ENOSPC : 0;
    });
    copyFirstRow();
    fs::setStagedFaultPoint({});
    EXPECT_EQ(fs::listFiles(data + "/B/外窗"), std::vector<std::string>{"C2"});
    EXPECT_EQ(fs::listFiles(data + "/B/外窗/DATA"), std::vector<std::string>{"C2"});
    EXPECT_EQ(list->rowCount(), 1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "门窗C2复制失败:无法写入C2(副本)(磁盘已满)!");
    dialogs.boxes.clear();
    // With room, both files and a row.
    copyFirstRow();
    EXPECT_EQ(fs::listFiles(data + "/B/外窗"), (std::vector<std::string>{"C2", "C2(副本)"}));
    std::string copied;
    EXPECT_TRUE(fs::readWholeFile(data + "/B/外窗/DATA/C2(副本)", copied));
    EXPECT_EQ(copied, "material data");
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A save another copy of the program left between its two renames over the design (the disk
// mounted again since, so other device and file numbers): 复制门窗 finishes that save first, as a
// save does, and copies its whole pair, never the new design with the earlier data file.
TEST_F(ProjectBrowserTest, CopyOfADesignWithASaveLeftHalfDoneIsOneSavesPair) {
    design("B/外窗", "C2", 1260.9, 1450, 1);
    MainWindow window(run);
    window.loadProjects({{"B", {"外窗"}}}, nullptr);
    QTreeWidget& tree = window.tree();
    QTreeWidgetItem* category = find(tree, "B", "外窗");
    tree.scrollToItem(category);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(category).center());
    QtDesignList* list = window.findCategoryList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1);

    const std::string folder = data + "/B/外窗";
    std::string designBytes;
    ASSERT_TRUE(fs::readWholeFile(folder + "/C2", designBytes));
    fs::setStagedFaultPoint([](fs::StagedStep step, size_t index) {
        return step == fs::StagedStep::Renamed && index == 0 ? fs::kStagedStopHere : 0;
    });
    EXPECT_FALSE(fs::writeFilesTogether(
        {{folder + "/C2", designBytes}, {folder + "/DATA/C2", "data of the dead save"}}));
    fs::setStagedFaultPoint({});
    // What the set recorded of its targets, as another device number and file numbers show them.
    std::error_code ec;
    std::string set;
    for (const auto& entry :
         std::filesystem::directory_iterator(fs::toOsPath(folder + "/.lumvex-staging"), ec))
        if (entry.path().filename().string().rfind("set", 0) == 0) set = fs::fromOsPath(entry.path());
    ASSERT_FALSE(set.empty());
    std::string targets;
    ASSERT_TRUE(fs::readWholeFile(set + "/targets", targets));
    // Each line after the head holds identities "device:inode:length:time:type" (or "-") apart by
    // spaces: both numbers get a leading 9.
    std::string renumbered;
    std::istringstream lines(targets);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(':') != std::string::npos) {
            std::istringstream ids(line);
            std::string out;
            for (std::string id; ids >> id;) {
                if (id != "-") id = "9" + id.substr(0, id.find(':') + 1) + "9" + id.substr(id.find(':') + 1);
                out += (out.empty() ? "" : " ") + id;
            }
            line = out;
        }
        renumbered += line + "\n";
    }
    ASSERT_NE(renumbered, targets);
    ASSERT_TRUE(fs::writeWholeFile(set + "/targets", renumbered));

    const QPoint row = list->visualItemRect(list->topLevelItem(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        platform::testing::findAction(menu->actions(), "复制门窗")->trigger();
        menu->close();
    });
    emit list->customContextMenuRequested(row);
    EXPECT_TRUE(dialogs.boxes.empty());
    std::string copied;
    EXPECT_TRUE(fs::readWholeFile(folder + "/DATA/C2(副本)", copied));
    EXPECT_EQ(copied, "data of the dead save");
    EXPECT_TRUE(fs::readWholeFile(folder + "/DATA/C2", copied));
    EXPECT_EQ(copied, "data of the dead save");
    EXPECT_EQ(list->rowCount(), 2);
}

// A save left between its two renames whose record of what its targets were is damaged: nothing
// tells whether the design is that save's or a newer one. 复制门窗 copies no pair that may be halves of
// two saves: it says why and writes nothing; once the design is saved again it copies.
TEST_F(ProjectBrowserTest, CopyOfAPairASaveLeftUnsettledIsRefusedWithTheReason) {
    design("B/外窗", "C2", 1260.9, 1450, 1);
    MainWindow window(run);
    window.loadProjects({{"B", {"外窗"}}}, nullptr);
    QTreeWidget& tree = window.tree();
    QTreeWidgetItem* category = find(tree, "B", "外窗");
    tree.scrollToItem(category);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(category).center());
    QtDesignList* list = window.findCategoryList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1);

    const std::string folder = data + "/B/外窗";
    std::string designBytes, dataBytes;
    ASSERT_TRUE(fs::readWholeFile(folder + "/C2", designBytes));
    ASSERT_TRUE(fs::readWholeFile(folder + "/DATA/C2", dataBytes));
    fs::setStagedFaultPoint([](fs::StagedStep step, size_t index) {
        return step == fs::StagedStep::Renamed && index == 0 ? fs::kStagedStopHere : 0;
    });
    EXPECT_FALSE(
        fs::writeFilesTogether({{folder + "/C2", designBytes + " "}, {folder + "/DATA/C2", "new data"}}));
    fs::setStagedFaultPoint({});
    std::error_code ec;
    std::string set;
    for (const auto& entry :
         std::filesystem::directory_iterator(fs::toOsPath(folder + "/.lumvex-staging"), ec))
        if (entry.path().filename().string().rfind("set", 0) == 0) set = fs::fromOsPath(entry.path());
    ASSERT_FALSE(set.empty());
    ASSERT_TRUE(fs::writeWholeFile(set + "/targets", "lumvex staged targets\n1:2:3\n"));

    auto copyFirstRow = [&] {
        const QPoint row = list->visualItemRect(list->topLevelItem(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            platform::testing::findAction(menu->actions(), "复制门窗")->trigger();
            menu->close();
        });
        emit list->customContextMenuRequested(row);
    };
    copyFirstRow();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "门窗C2复制失败:它的上一次保存没有完成,不能判断它的两个文件是不是同一次保存的,"
              "请打开它核对后再保存一次!");
    EXPECT_EQ(fs::listFiles(folder), std::vector<std::string>{"C2"});
    EXPECT_EQ(fs::listFiles(folder + "/DATA"), std::vector<std::string>{"C2"});
    std::string now;
    EXPECT_TRUE(fs::readWholeFile(folder + "/C2", now));
    EXPECT_EQ(now, designBytes + " ");  // left as it was
    EXPECT_TRUE(fs::readWholeFile(folder + "/DATA/C2", now));
    EXPECT_EQ(now, dataBytes);
    EXPECT_EQ(list->rowCount(), 1);

    // Saved again, the pair is one save's and is copied.
    dialogs.boxes.clear();
    ASSERT_TRUE(fs::writeFilesTogether({{folder + "/C2", designBytes}, {folder + "/DATA/C2", dataBytes}}));
    copyFirstRow();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(fs::readWholeFile(folder + "/DATA/C2(副本)", now));
    EXPECT_EQ(now, dataBytes);
    EXPECT_EQ(list->rowCount(), 2);
}

TEST_F(ProjectBrowserTest, DoubleClickOnAProjectCreatesACategoryAndLeavesItOpen) {
    design("A/外窗", "C1", 1500, 1200, 2);
    ASSERT_TRUE(fs::createFolderPath(data + "/B/"));
    MainWindow window(run);
    window.loadProjects({{"A", {"外窗"}}}, nullptr);
    QTreeWidget& tree = window.tree();
    addTreeItem(tree, nullptr, "B");  // a project without categories, folded
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::kWindowWaitMs));
    // Each project double-clicked as it stands: A unfolded with a category, B folded without one.
    for (const char* project : {"A", "B"}) {
        SCOPED_TRACE(project);
        QTreeWidgetItem* item = find(tree, project);
        ASSERT_NE(item, nullptr);
        const bool wasExpanded = item->isExpanded();
        dialogs.inputAnswers.push_back("東方");
        doubleClick(tree.viewport(), tree.visualItemRect(item).center());
        ASSERT_EQ(dialogs.inputs.size(), std::string(project) == "A" ? 1u : 2u);
        EXPECT_EQ(dialogs.inputs.back().title, "新建门窗类别");
        QTreeWidgetItem* created = find(tree, project, "東方");
        ASSERT_NE(created, nullptr);
        EXPECT_TRUE(item->isExpanded()) << "was expanded: " << wasExpanded;
        EXPECT_FALSE(tree.visualItemRect(created).isEmpty());  // the new category is in sight
        EXPECT_TRUE(fs::isFolder(data + "/" + project + "/東方/DATA"));
        EXPECT_EQ(window.categoryLists().back().tag(), std::string(project) + "|東方");
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(saveShot(window, "main_window_category_created"));
}

TEST_F(ProjectBrowserTest, DeletingTheShownCategoryLeavesAnEmptyListTab) {
    design("A/外窗", "C1", 1500, 1200, 2);
    design("B/外窗", "C2", 1260.9, 1450, 1);
    MainWindow window(run);
    window.loadProjects({{"A", {"外窗"}}, {"B", {"外窗"}}}, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::kWindowWaitMs));
    QTreeWidget& tree = window.tree();
    auto click = [&](QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
    };
    QtDesignList* listB = window.categoryLists()[1].view;

    // A's only category is shown and deleted from the tree's pop-up (answered OK).
    click(find(tree, "A", "外窗"));
    ASSERT_EQ(window.tabs().currentIndex(), 0);
    ASSERT_TRUE(window.categoryLists()[0].view->isVisible());
    window.deleteCategory();
    ASSERT_EQ(window.categoryLists().size(), 1u);
    EXPECT_EQ(window.tabs().currentIndex(), 0);
    EXPECT_FALSE(listB->isVisible());  // never another category's list
    EXPECT_TRUE(window.templateList().isVisible());
    EXPECT_EQ(window.templateList().rowCount(), 0);
    EXPECT_TRUE(saveShot(window, "main_window_category_deleted"));

    // B's category chosen in the tree: its list, and a double click on its row opens the design.
    click(find(tree, "B", "外窗"));
    ASSERT_TRUE(listB->isVisible());
    ASSERT_EQ(listB->rowCount(), 1);
    const QRect row = listB->visualItemRect(listB->topLevelItem(0)).intersected(listB->viewport()->rect());
    ASSERT_FALSE(row.isEmpty());
    doubleClick(listB->viewport(), row.center());
    EXPECT_EQ(window.tabs().currentIndex(), 1);
    EXPECT_EQ(designState.header.code, "C2");
    EXPECT_FALSE(window.headerGridLocked());

    // Deleting the project of the shown list leaves the empty list tab as well.
    window.tabs().setCurrentIndex(0);
    click(find(tree, "B"));
    window.deleteProject();
    EXPECT_TRUE(window.categoryLists().empty());
    EXPECT_TRUE(window.templateList().isVisible());
}

// A menu item chosen as the user chooses it: a click on the menu bar, then on the item.
void chooseFromMenu(QMainWindow& window, const char* menu, const char* item) {
    QMenuBar* bar = window.menuBar();
    QAction* top = platform::testing::findAction(bar->actions(), menu);
    ASSERT_NE(top, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* popup = top->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, platform::testing::kWindowWaitMs));
    QAction* action = platform::testing::findAction(popup->actions(), item);
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
}

// Deleting the shown category or project never opens its neighbour: the tree has no current item,
// the list tab shows the empty list, and the caption and [gcmc] stay as the user left them.
TEST_F(ProjectBrowserTest, DeletingTheShownCategoryOrProjectNeverOpensItsNeighbour) {
    design("A/外窗", "C1", 1500, 1200, 2);
    design("A/内门", "M1", 900, 2100, 1);
    design("B/外窗", "C2", 1260.9, 1450, 1);
    MainWindow window(run);
    window.loadProjects({{"A", {"外窗", "内门"}}, {"B", {"外窗"}}}, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::kWindowWaitMs));
    QTreeWidget& tree = window.tree();
    auto click = [&](QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
    };
    auto anyListShown = [&] {
        for (const auto& c : window.categoryLists())
            if (c.view->isVisible()) return true;
        return false;
    };

    click(find(tree, "A", "外窗"));
    ASSERT_EQ(text(window.windowTitle()), "Tarsel铝合金门窗设计软件 V1.5.0 版 - A - 外窗");
    chooseFromMenu(window, "文件(&F)", "删除门窗类别(&L)");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "此分类门窗数据将彻底清除!是否继续删除?");
    EXPECT_FALSE(fs::exists(data + "/A/外窗"));
    EXPECT_TRUE(fs::isFile(data + "/A/内门/M1"));
    EXPECT_EQ(tree.currentItem(), nullptr);
    EXPECT_TRUE(tree.selectedItems().isEmpty());
    EXPECT_TRUE(window.templateList().isVisible());
    EXPECT_FALSE(anyListShown());
    EXPECT_EQ(text(window.windowTitle()), "Tarsel铝合金门窗设计软件 V1.5.0 版 - A - 外窗");
    EXPECT_EQ(common::iniRead(ini(), "gcmc", "data"), "A→外窗");
    EXPECT_EQ(designState.designFolder, data + "/A/外窗/");  // until the user picks another item
    EXPECT_TRUE(saveShot(window, "main_window_category_with_sibling_deleted"));

    // A project with a neighbour, deleted from the same menu.
    click(find(tree, "B"));
    ASSERT_EQ(common::iniRead(ini(), "gcmc", "data"), "B");
    dialogs.boxes.clear();
    chooseFromMenu(window, "文件(&F)", "删除门窗工程(&S)");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_FALSE(fs::exists(data + "/B"));
    EXPECT_EQ(tree.currentItem(), nullptr);
    EXPECT_TRUE(window.templateList().isVisible());
    EXPECT_FALSE(anyListShown());
    EXPECT_EQ(text(window.windowTitle()), "Tarsel铝合金门窗设计软件 V1.5.0 版 - B");
    EXPECT_EQ(common::iniRead(ini(), "gcmc", "data"), "B");

    // The remaining category opens when the user picks it.
    click(find(tree, "A", "内门"));
    EXPECT_EQ(common::iniRead(ini(), "gcmc", "data"), "A→内门");
    EXPECT_TRUE(anyListShown());
}
}  // namespace
