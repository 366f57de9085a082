// The ProjectPicker, the first-run copy and the loader, on a temporary run directory with its own
// data folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/app/loading_window.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/app/tests/project_browser_fixture.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/editor/editor_window.h"
#include "lumvex/model/design_state.h"
#include "platform/bmp.h"
#include "platform/qt_grid.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"

using namespace lumvex;
namespace fs = common::fs;
using platform::testing::saveShot;

using namespace lumvex::testing_browser;

namespace {

TEST_F(ProjectBrowserTest, TickRules) {
    design("A/外窗", "C1", 1500, 1200, 2);
    design("A/内门", "M1", 900, 2100, 1);
    design("B/外窗", "C2", 1260.9, 1450, 1);
    ASSERT_TRUE(fs::createFolderPath(data + "/空工程/"));
    ASSERT_TRUE(fs::writeWholeFile(data + "/A/stray.txt", "not a category"));
    ProjectPicker picker(run, nullptr, nullptr);
    QTreeWidget& tree = picker.tree();
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    ASSERT_EQ(find(tree, "A")->childCount(), 2);  // the stray file is not listed
    EXPECT_EQ(picker.size(), QSize(382, 420));
    EXPECT_EQ(text(picker.windowTitle()), "确定需要载入的数据....");
    EXPECT_TRUE(saveShot(picker, "project_picker"));
    EXPECT_TRUE(find(tree, "A")->isExpanded());

    struct Step {
        const char* project;
        const char* category;  // null: the project's own box
        Qt::CheckState state;
        std::vector<std::pair<const char*, const char*>> ticked;  // every ticked item afterwards
    } steps[] = {
        {"A", nullptr, Qt::Checked, {{"A", nullptr}, {"A", "内门"}, {"A", "外窗"}}},
        {"A", "外窗", Qt::Unchecked, {{"A", nullptr}, {"A", "内门"}}},
        {"A", "内门", Qt::Unchecked, {}},  // the last category unticks its project
        {"B", "外窗", Qt::Checked, {{"B", nullptr}, {"B", "外窗"}}},
        {"B", nullptr, Qt::Unchecked, {}},
        {"空工程", nullptr, Qt::Checked, {{"空工程", nullptr}}},  // no categories: only its own tick
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.project) + "/" + (s.category ? s.category : "-"));
        // The user's click: the box changes, then the tree's change signal runs the rule.
        find(tree, s.project, s.category)->setCheckState(0, s.state);
        std::vector<std::pair<std::string, std::string>> ticked, expected;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QTreeWidgetItem* p = tree.topLevelItem(i);
            if (p->checkState(0) == Qt::Checked) ticked.push_back({itemText(p), ""});
            for (int j = 0; j < p->childCount(); ++j)
                if (p->child(j)->checkState(0) == Qt::Checked)
                    ticked.push_back({itemText(p), itemText(p->child(j))});
        }
        for (auto& [p, c] : s.ticked) expected.push_back({p, c ? c : ""});
        std::sort(ticked.begin(), ticked.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ticked, expected);
    }
    // A ticked project without categories is never loaded.
    EXPECT_TRUE(collectSelections(tree).empty());
}

TEST_F(ProjectBrowserTest, ClosingLoadsTheTickedCategoriesOfBothProjects) {
    design("A/外窗", "C1", 1500, 1200, 2);
    design("A/外窗", "C3", 800, 600, 5);
    design("B/外窗", "C2", 1260.9, 1450, 1);
    ASSERT_TRUE(fs::writeWholeFile(data + "/B/外窗/readme.txt", "a stray file"));
    MainWindow window(run);
    std::vector<ProjectSelection> chosen;
    bool closed = false;
    {
        ProjectPicker picker(run, nullptr, [&](const std::vector<ProjectSelection>& s) {
            chosen = s;
            closed = true;
            window.loadProjects(s, nullptr);
        });
        picker.show();
        find(picker.tree(), "A")->setCheckState(0, Qt::Checked);
        find(picker.tree(), "B", "外窗")->setCheckState(0, Qt::Checked);
        picker.findChild<QPushButton*>()->click();
        EXPECT_EQ(text(picker.findChild<QPushButton*>()->text()), "确 定");
    }
    ASSERT_TRUE(closed);
    ASSERT_EQ(chosen.size(), 2u);
    auto& lists = window.categoryLists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].tag(), "A|外窗");
    EXPECT_EQ(lists[1].tag(), "B|外窗");
    EXPECT_EQ(window.loadFileCount(), 4);  // the stray file counts
    ASSERT_EQ(lists[0].view->rowCount(), 2);
    ASSERT_EQ(lists[1].view->rowCount(), 1);  // but adds no row
    EXPECT_EQ(lists[0].view->text(0, 2), "( 1500 × 1200 )  -  2 樘");
    EXPECT_EQ(lists[1].view->text(0, 2), "( 1260.9 × 1450 )  -  1 樘");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.tree().topLevelItemCount(), 2);
    EXPECT_TRUE(saveShot(window, "main_window"));

    // A reload with nothing ticked drops every list and empties the tree.
    window.loadProjects({}, nullptr);
    EXPECT_TRUE(window.categoryLists().empty());
    EXPECT_EQ(window.tree().topLevelItemCount(), 0);
}

TEST_F(ProjectBrowserTest, LoadingWindowTextsAndRows) {
    EXPECT_EQ(loadingText(1, 3), "正在载入工程数据.....33%");
    EXPECT_EQ(loadingText(3, 3), "正在载入工程数据.....100%");
    EXPECT_EQ(loadingText(4, 0), "正在载入工程数据.....100%");  // files added after the count
    EXPECT_EQ(designRowText(1500, 1200, 2), "( 1500 × 1200 )  -  2 樘");

    design("A/外窗", "C1", 1500, 1200, 2);
    ASSERT_TRUE(fs::writeWholeFile(data + "/A/外窗/short", std::string("\x10\0\0\0BM", 6)));
    QtDesignList view(std::string{});
    LoadingWindow loading({{data + "/A/外窗/", &view}}, 2, nullptr);
    EXPECT_EQ(loading.size(), QSize(720, 492));  // the splash picture's
    EXPECT_TRUE(saveShot(loading, "loading_window"));
    EXPECT_EQ(loading.exec(), QDialog::Accepted);
    EXPECT_EQ(view.rowCount(), 1);
    EXPECT_EQ(loading.progress().value(), 2);
    EXPECT_EQ(text(loading.label().text()), "正在载入工程数据.....100%");
    EXPECT_FALSE(view.topLevelItem(0)->data(0, Qt::DecorationRole).value<QImage>().isNull());

    // No category, or one that does not exist: the window still closes.
    LoadingWindow empty({{data + "/none/", &view}}, 0, nullptr);
    EXPECT_EQ(empty.exec(), QDialog::Accepted);
}

TEST_F(ProjectBrowserTest, LoadingWindowIgnoresEscapeAndCloseAndEndsByItself) {
    // Far more designs than rows may wait for the user-interface thread at once.
    constexpr int kDesigns = 300;
    for (int i = 1; i <= kDesigns; ++i)
        design("A/外窗", "C" + std::to_string(i), 1260.9 + i, 1450, 1 + i % 3);
    QtDesignList view(std::string{});
    LoadingWindow loading({{data + "/A/外窗/", &view}}, kDesigns, nullptr);
    bool pressed = false;
    bool shownAfterwards = false;
    // While it loads, the user presses Escape and the window manager asks it to close.
    QObject::connect(&loading.progress(), &QProgressBar::valueChanged, &loading, [&](int value) {
        if (value != 5) return;
        pressed = true;
        QTest::keyClick(&loading, Qt::Key_Escape);
        QCloseEvent close;
        QApplication::sendEvent(&loading, &close);
        loading.close();
        shownAfterwards = loading.isVisible();
    });
    EXPECT_EQ(loading.exec(), QDialog::Accepted);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(shownAfterwards);
    EXPECT_FALSE(loading.isVisible());
    ASSERT_EQ(view.rowCount(), kDesigns);
    EXPECT_EQ(view.text(kDesigns - 1, 1), "C99");  // in byte order
    EXPECT_EQ(view.text(kDesigns - 1, 2), "( 1359.9 × 1450 )  -  1 樘");
    EXPECT_EQ(text(loading.label().text()), "正在载入工程数据.....100%");
    // The program answers afterwards.
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, platform::testing::kWindowWaitMs));
}

TEST_F(ProjectBrowserTest, LoadingWindowDestroyedWhileTheLoaderWaitsForIt) {
    // The program ends while the window loads: the loader has filled its queue of rows and waits for
    // this thread, which destroys the window instead of taking them.
    for (int i = 1; i <= 100; ++i) design("A/外窗", "C" + std::to_string(i), 1500, 1200, 2);
    std::atomic<bool> destroyed{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !destroyed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!destroyed) {
            std::fprintf(stderr, "the loading window's end waits for its loader for good\n");
            std::_Exit(1);
        }
    });
    {
        QtDesignList view(std::string{});
        auto loading =
            std::make_unique<LoadingWindow>(std::vector<CategoryFolder>{{data + "/A/外窗/", &view}}, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        loading.reset();
        // Rows it queued and the window never took are gone with it.
        QCoreApplication::processEvents();
        EXPECT_LT(view.rowCount(), 100);
    }
    destroyed = true;
    watchdog.join();
}

TEST_F(ProjectBrowserTest, StrayLargeFilesCostOnlyTheirHead) {
    design("A/外窗", "C1", 1500, 1200, 2);
    const std::string folder = data + "/A/外窗/";
    const auto grow = [](const std::string& path) {
        std::error_code ec;
        std::filesystem::resize_file(fs::toOsPath(path), 300ull << 30, ec);  // sparse: takes no disk
        return !ec;
    };
    // A design followed by 300 GB of nothing: only its head is read, and it gives its row.
    ASSERT_TRUE(fs::writeWholeFile(folder + "C2", designBytes("C2", 1260.9, 1450, 3)));
    ASSERT_TRUE(grow(folder + "C2"));
    // 300 GB whose first value claims a picture of almost 2 GB, and a short damaged file: no rows.
    ASSERT_TRUE(fs::writeWholeFile(folder + "image.bin", std::string("\xF0\xFF\xFF\x7F", 4)));
    ASSERT_TRUE(grow(folder + "image.bin"));
    ASSERT_TRUE(fs::writeWholeFile(folder + "short", std::string("\x10\0\0\0BM", 6)));
    // 300 GB of zeros, as truncate -s makes them: its head reads as an empty design, as a small file of
    // zeros always did.
    ASSERT_TRUE(fs::writeWholeFile(folder + "zeros.img", ""));
    ASSERT_TRUE(grow(folder + "zeros.img"));
    // A design cut short inside its picture.
    const std::string cut = designBytes("C3", 1450.5, 1200, 1);
    ASSERT_TRUE(fs::writeWholeFile(folder + "C3", cut.substr(0, 20)));
    MainWindow window(run);
    window.loadProjects({{"A", {"外窗"}}}, nullptr);
    EXPECT_EQ(window.loadFileCount(), 6);
    QtDesignList& view = *window.categoryLists()[0].view;
    ASSERT_EQ(view.rowCount(), 3);
    // The files that gave no row are named in one message, once the window shows.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "以下文件不是可读的门窗文件,没有列出:\r\n" + folder + "C3\r\n" + folder +
                                         "image.bin\r\n" + folder + "short");
    EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
    EXPECT_EQ(view.text(0, 1), "C1");
    EXPECT_EQ(view.text(1, 1), "C2");
    EXPECT_EQ(view.text(1, 2), "( 1260.9 × 1450 )  -  3 樘");
    EXPECT_EQ(view.text(2, 1), "zeros.img");
    EXPECT_EQ(view.text(2, 2), "( 0 × 0 )  -  0 樘");

    // The user selects the category and the huge design's row: its head fills the design grid.
    window.resize(1024, 740);
    window.tree().setCurrentItem(window.tree().topLevelItem(0)->child(0));
    ASSERT_TRUE(view.isVisible());
    const QPoint row = view.visualItemRect(view.topLevelItem(1)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row);
    EXPECT_EQ(designState.header.quantity, 3);
    EXPECT_EQ(window.headerGrid().cellText(2, 1), "3");
    // Opening it is refused with a message instead of reading 300 GB.
    dialogs.boxes.clear();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, row);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "门窗文件已损坏,无法打开:" + folder + "C2\r\n文件太大。");
    EXPECT_EQ(window.tabs().currentIndex(), 0);
}

TEST_F(ProjectBrowserTest, UnusableSettingsAreSaidOnceNamingFileAndSetting) {
    std::mt19937 random(31);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string file = ini();
    const std::string head = "设置文件" + file + "中的数据目录[mlsz] data=“";
    struct Case {
        const char* what;
        std::string settings;  // empty: no szwj.ini at all
        std::string message;   // empty: nothing is said
    } cases[] = {
        {"no szwj.ini", "", "找不到设置文件" + file + ",读不到数据目录的设置[mlsz] data!"},
        {"random bytes", noise, "设置文件" + file + "中没有数据目录的设置[mlsz] data,文件可能已损坏!"},
        {"no data key", "[mlsz]\r\nbgml=" + run + "\r\n",
         "设置文件" + file + "中没有数据目录的设置[mlsz] data,文件可能已损坏!"},
        {"relative folder", "[mlsz]\r\ndata=门窗数据\r\n",
         head + "门窗数据”不能使用:文件夹必须是以“/”开头的完整路径。"},
        {"the root", "[mlsz]\r\ndata=/\r\n", head + "/”不能使用:不能使用根文件夹“/”。"},
        {"a folder that is not there", "[mlsz]\r\ndata=" + data + "\r\n",
         head + data + "”不能使用:文件夹不存在。"},
        {"a usable folder", "[mlsz]\r\ndata=" + data + "\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::deleteFile(file);
        fs::deleteFolder(data);
        if (c.message.empty()) {
            ASSERT_TRUE(fs::createFolderPath(data + "/"));
        }
        if (!c.settings.empty()) {
            ASSERT_TRUE(fs::writeWholeFile(file, c.settings));
        }
        // At start: one warning before the empty tree.
        dialogs.boxes.clear();
        ProjectPicker picker(run, nullptr, nullptr);
        EXPECT_EQ(picker.tree().topLevelItemCount(), 0);
        ASSERT_EQ(dialogs.boxes.size(), c.message.empty() ? 0u : 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(dialogs.boxes[0].text, c.message);
            EXPECT_EQ(dialogs.boxes[0].title, "系统消息：");
            EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);
        }
        // Menu 文件 › 新建门窗工程: the same warning once, and nothing made.
        MainWindow window(run);
        QAction* create = nullptr;
        for (QAction* menu : window.menuBar()->actions())
            if (menu->menu() != nullptr)
                for (QAction* item : menu->menu()->actions())
                    if (text(item->text()) == "新建门窗工程(&N)") create = item;
        ASSERT_NE(create, nullptr);
        dialogs.boxes.clear();
        dialogs.inputAnswers = {std::string("新工程")};
        create->trigger();
        if (c.message.empty()) {
            EXPECT_TRUE(dialogs.boxes.empty());
            EXPECT_TRUE(fs::isFolder(data + "/新工程"));
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].text, c.message);
            EXPECT_EQ(dialogs.boxes[0].title, "系统消息：");
        }
    }
}

TEST_F(ProjectBrowserTest, FirstRun) {
    const std::string sample = run + "/Lumvex/Zdyh/示例工程/门窗数据/示例工程/外窗/C1";
    ASSERT_TRUE(fs::writeWholeFile(sample, designBytes("C1", 1500, 1200, 2)));
    struct Case {
        const char* flag;
        bool dataExists;
        std::string dataFolder;  // empty: the run's own
        bool copied;
        const char* flagAfter;
    } cases[] = {
        {"yes", false, "", true, "NO"},
        {"NO", false, "", false, "NO"},
        {"Yes", false, "", false, "Yes"},
        {"yes", true, "", false, "NO"},  // an existing folder is left untouched
        {"yes", false, "relative/门窗数据", false, "NO"},
        {"yes", false, "/", false, "NO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " " + c.dataFolder);
        fs::deleteFolder(data);
        fs::deleteFolder(run + "/工程文件");
        const std::string folder = c.dataFolder.empty() ? data : c.dataFolder;
        ASSERT_TRUE(common::iniWriteAll(ini(), {{"Dyc", "data", c.flag}, {"mlsz", "data", folder}}));
        if (c.dataExists) {
            ASSERT_TRUE(fs::createFolderPath(data + "/"));
        }
        ProjectPicker picker(run, nullptr, nullptr);
        EXPECT_EQ(fs::isFile(data + "/示例工程/外窗/C1"), c.copied);
        // The report folder is missing in every case, so a "yes" always fills it.
        EXPECT_EQ(fs::isFolder(run + "/工程文件"), std::string(c.flag) == "yes");
        EXPECT_EQ(common::iniRead(ini(), "Dyc", "data"), c.flagAfter);
        EXPECT_EQ(picker.tree().topLevelItemCount(), c.copied ? 1 : 0);
    }
    EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(ProjectBrowserTest, ReloadAsksAgainAndReplacesTheLists) {
    design("A/外窗", "C1", 1500, 1200, 2);
    design("B/内门", "M1", 900, 2100, 1);
    MainWindow window(run);
    window.loadProjects({{"A", {"外窗"}}}, nullptr);
    bool modal = false;
    // The user ticks B in the modal picker and presses "确 定".
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<ProjectPicker*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        modal = picker->isModal();
        find(picker->tree(), "B")->setCheckState(0, Qt::Checked);
        picker->findChild<QPushButton*>()->click();
    });
    window.reloadProjects();
    EXPECT_TRUE(modal);
    ASSERT_EQ(window.categoryLists().size(), 1u);
    EXPECT_EQ(window.categoryLists()[0].tag(), "B|内门");
    EXPECT_EQ(window.categoryLists()[0].view->rowCount(), 1);
    ASSERT_EQ(window.tree().topLevelItemCount(), 1);
    EXPECT_EQ(itemText(window.tree().topLevelItem(0)), "B");
}

TEST_F(ProjectBrowserTest, UnusableDataFolderListsAndDeletesNothing) {
    ASSERT_TRUE(common::iniWrite(ini(), "mlsz", "data", ""));
    ProjectPicker picker(run, nullptr, nullptr);
    EXPECT_EQ(picker.tree().topLevelItemCount(), 0);
    MainWindow window(run);
    window.fillProjectTree({{"tmp", {"x"}}});
    window.tree().setCurrentItem(window.tree().topLevelItem(0));
    window.deleteProject();
    EXPECT_TRUE(fs::isFolder("/tmp"));
}

TEST_F(ProjectBrowserTest, ShippedSampleProjectLoadsWithItsThumbnails) {
    const char* shipped = std::getenv("LUMVEX_RUN_DIR");
    ASSERT_NE(shipped, nullptr);
    ASSERT_TRUE(fs::copyFolder(std::string(shipped) + "/Lumvex/Zdyh/示例工程/门窗数据", data));
    MainWindow window(run);
    ProjectPicker picker(run, nullptr,
                         [&](const std::vector<ProjectSelection>& s) { window.loadProjects(s, nullptr); });
    ASSERT_EQ(picker.tree().topLevelItemCount(), 1);
    EXPECT_EQ(itemText(picker.tree().topLevelItem(0)), "示例工程");
    picker.tree().topLevelItem(0)->setCheckState(0, Qt::Checked);
    picker.accept();
    int rows = 0;
    for (const CategoryList& c : window.categoryLists()) {
        rows += c.view->rowCount();
        for (int i = 0; i < c.view->rowCount(); ++i) {
            const std::string code = c.view->text(i, 1);
            SCOPED_TRACE(code);
            // The saved 300 x 300 picture fills the 296 x 296 cell.
            const QImage thumbnail = c.view->topLevelItem(i)->data(0, Qt::DecorationRole).value<QImage>();
            EXPECT_EQ(thumbnail.size(), QSize(300, 300));
            EXPECT_EQ(thumbnail.deviceIndependentSize().toSize(), QSize(296, 296));
            EXPECT_TRUE(fs::isFile(data + "/示例工程/" + c.category + "/DATA/" + code));
        }
    }
    EXPECT_GE(window.categoryLists().size(), 2u);
    EXPECT_GE(rows, 4);
    window.resize(1024, 740);
    window.tree().setCurrentItem(window.tree().topLevelItem(0)->child(0));
    EXPECT_TRUE(saveShot(window, "main_window_samples"));
}

TEST_F(ProjectBrowserTest, ShippedSamplesOpenWholeAndCentredOnTheCanvas) {
    const char* shipped = std::getenv("LUMVEX_RUN_DIR");
    ASSERT_NE(shipped, nullptr);
    ASSERT_TRUE(fs::copyFolder(std::string(shipped) + "/Lumvex/Zdyh/示例工程/门窗数据", data));
    MainWindow window(run);  // at the size it first opens with
    window.loadProjects({{"示例工程", fs::listFolders(data + "/示例工程")}}, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::kWindowWaitMs));
    QTreeWidget& tree = window.tree();
    CanvasWidget* canvas = window.editorControls().canvasWidget();
    QTreeWidgetItem* project = tree.topLevelItem(0);
    ASSERT_NE(project, nullptr);
    int opened = 0;
    for (int c = 0; c < project->childCount(); ++c) {
        window.tabs().setCurrentIndex(0);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          tree.visualItemRect(project->child(c)).center());
        QtDesignList* list = window.findCategoryList();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->rowCount(); ++i) {
            SCOPED_TRACE(list->text(i, 1));
            window.tabs().setCurrentIndex(0);
            list->scrollToItem(list->topLevelItem(i));
            const QRect row =
                list->visualItemRect(list->topLevelItem(i)).intersected(list->viewport()->rect());
            ASSERT_FALSE(row.isEmpty());
            doubleClick(list->viewport(), row.center());
            ASSERT_EQ(window.tabs().currentIndex(), 1);
            ++opened;
            EXPECT_EQ(designState.designZoom, 1.0);  // the zoom of a design the user draws

            // The design lies around the middle of the canvas...
            double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
            for (const DesignElement& e : designState.designElements)
                for (const CanvasPoint& p :
                     {e.outline.corner1, e.outline.corner2, e.outline.corner3, e.outline.corner4}) {
                    left = std::min(left, p.x);
                    right = std::max(right, p.x);
                    top = std::min(top, p.y);
                    bottom = std::max(bottom, p.y);
                }
            EXPECT_NEAR((left + right) / 2, canvas->width() / 2.0, canvas->width() * 0.1);
            EXPECT_NEAR((top + bottom) / 2, canvas->height() / 2.0, canvas->height() * 0.1);
            // ...and the whole drawing, dimensions included, is shown: nothing reaches the edges.
            const QImage shown = canvas->shownImage();
            ASSERT_EQ(shown.size(), canvas->size());
            // (The one point at the origin is a symbol's unused segment, (0, 0) to (0, 0).)
            const QRgb background = shown.pixel(shown.width() - 1, shown.height() - 1);
            bool drawn = false;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    if (shown.pixel(x, y) == background || (x == 0 && y == 0)) continue;
                    drawn = true;
                    const bool edge = x == 0 || y == 0 || x == shown.width() - 1 || y == shown.height() - 1;
                    ASSERT_FALSE(edge) << "drawn at " << x << ", " << y;
                }
            EXPECT_TRUE(drawn);
        }
    }
    EXPECT_GE(opened, 4);
    EXPECT_TRUE(saveShot(window, "main_window_sample_opened"));
}

}  // namespace
