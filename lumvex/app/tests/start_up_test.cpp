// The program's start and end in its own process: the ProjectPicker at start, the LoadingWindow it
// owns, the main window, a library's window beside it, and the end of the event loop with exit code 0
// when the user closes the main window.
#include "lumvex/app/start_up.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/app/earlier_reports.h"
#include "lumvex/app/loading_window.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/app/tests/one_click_disk.h"
#include "lumvex/editor/design_file.h"
#include "platform/bmp.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/material_preview.h"

using namespace lumvex;
namespace fs = common::fs;

namespace {

using platform::testing::shownWindow;

// Closes the project picker of a start and the hidden main window made for it.
void closeStartWindows(ProjectPicker* picker) {
    QPointer<MainWindow> mainWindow;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(w)) mainWindow = window;
    delete mainWindow.data();
    delete picker;
}

// Notes the owner of every LoadingWindow as it shows.
struct LoadingOwners : QObject {
    std::vector<QWidget*> owners;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* loading = qobject_cast<LoadingWindow*>(object))
                owners.push_back(loading->parentWidget());
        return false;
    }
};

TEST(StartUp, WritesAKilledProgramLeftAreFinishedOrUndone) {
    const std::string run = fs::temporaryFileName();
    fs::deleteFile(run);
    const std::string category = run + "/门窗数据/A/外窗";
    const std::string reports = run + "/工程文件";
    ASSERT_TRUE(fs::createFolderPath(category + "/DATA/"));
    ASSERT_TRUE(fs::createFolderPath(reports + "/"));
    const std::string ini = run + "/szwj.ini";
    const std::string settings = "[mlsz]\r\ndata=" + run + "/门窗数据\r\nbgml=" + reports + "\r\n";
    ASSERT_TRUE(fs::writeWholeFile(ini, settings));
    ASSERT_TRUE(fs::writeFilesTogether({{category + "/C1", "design 1"}, {category + "/DATA/C1", "data 1"}}));
    ASSERT_TRUE(fs::writeWholeFile(reports + "/工程总报表.xls", "good report"));
    // The user's own files whose names extend those of others: nothing removes them for that.
    const std::vector<std::string> userFiles{category + "/C1.old5", category + "/C1.tmp12",
                                             category + "/DATA/C1.tmp3", reports + "/工程总报表.xls.old1"};
    for (const std::string& path : userFiles) ASSERT_TRUE(fs::writeWholeFile(path, "the user's"));
    // Each write is killed at its step in a process of its own.
    auto killedAt = [](fs::StagedStep at, auto write) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            fs::setStagedFaultPoint([at](fs::StagedStep step, size_t index) {
                if (step == at && index == 0) ::kill(::getpid(), SIGKILL);
                return 0;
            });
            write();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status);
    };
    // Between the renames of a pair, committed; a settings file committed, not yet renamed; a report
    // written but not committed.
    ASSERT_TRUE(killedAt(fs::StagedStep::Renamed, [&] {
        fs::writeFilesTogether({{category + "/C1", "design 2"}, {category + "/DATA/C1", "data 2"}});
    }));
    ASSERT_TRUE(
        killedAt(fs::StagedStep::Rename, [&] { fs::writeWholeFileAtomic(ini, settings + "xxmc=B\r\n"); }));
    ASSERT_TRUE(killedAt(fs::StagedStep::Record, [&] {
        fs::StagedWrite report({reports + "/工程总报表.xls"});
        report.write(0, "blank template");
        report.commit();
    }));

    finishInterruptedWrites(run);
    auto content = [](const std::string& path) {
        std::string bytes;
        return fs::readWholeFile(path, bytes) ? bytes : std::string("-");
    };
    EXPECT_EQ(content(category + "/C1"), "design 2");
    EXPECT_EQ(content(category + "/DATA/C1"), "data 2");
    EXPECT_EQ(content(ini), settings + "xxmc=B\r\n");
    EXPECT_EQ(content(reports + "/工程总报表.xls"), "good report");
    for (const std::string& folder : {run, category, reports})
        EXPECT_EQ(fs::listFolders(folder + "/.lumvex-staging"), std::vector<std::string>{}) << folder;
    EXPECT_EQ(fs::listFiles(reports), (std::vector<std::string>{"工程总报表.xls", "工程总报表.xls.old1"}));
    for (const std::string& path : userFiles) EXPECT_EQ(content(path), "the user's") << path;
    fs::deleteFolder(run);
}

TEST(StartUp, LoadingBelongsToThePickerAndClosingTheMainWindowEndsTheProgram) {
    QApplication& app = platform::testing::testApplication();
    common::DialogStub dialogs;
    const std::string run = fs::temporaryFileName();
    fs::deleteFile(run);
    const std::string data = run + "/门窗数据";
    DesignFileHeader h;
    h.picture = platform::encodeBmp(platform::RgbImage{2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}});
    h.code = "C1";
    h.width = 1260.9;
    h.height = 1450;
    h.quantity = 2;
    ASSERT_TRUE(fs::createFolderPath(data + "/A/外窗/DATA/"));
    ASSERT_TRUE(fs::writeWholeFile(data + "/A/外窗/C1", writeDesignFile(h, {}, {})));
    ASSERT_TRUE(common::iniWriteAll(
        run + "/szwj.ini",
        {{"Dyc", "data", "NO"}, {"mlsz", "data", data}, {"mlsz", "bgml", run + "/工程文件"}}));
    LoadingOwners loading;
    app.installEventFilter(&loading);

    startProgram(run);
    QPointer<ProjectPicker> picker = shownWindow<ProjectPicker>();
    ASSERT_FALSE(picker.isNull());
    const QWidget* pickerWindow = picker.data();
    QPointer<MainWindow> mainWindow;
    QPointer<QWidget> library;
    QTimer::singleShot(0, [&] {
        // The user ticks project A and presses "确 定".
        picker->tree().topLevelItem(0)->setCheckState(0, Qt::Checked);
        QPushButton* ok = picker->findChild<QPushButton*>();
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        mainWindow = shownWindow<MainWindow>();
        if (mainWindow.isNull()) return;
        // A library opens a window of its own beside the main window.
        tavrin::openMaterialPreview(data + "/A/外窗/DATA/C1");
        library = tavrin::materialPreviewWindow();
        EXPECT_TRUE(platform::testing::saveShot(*mainWindow, "start_up_main_window"));
        // The user closes the main window.
        mainWindow->close();
    });
    // A program that does not end after its main window closed gives another code.
    QTimer::singleShot(60000, [] { QApplication::exit(3); });
    EXPECT_EQ(app.exec(), 0);
    app.removeEventFilter(&loading);

    ASSERT_EQ(loading.owners.size(), 1u);
    EXPECT_EQ(loading.owners[0], pickerWindow);
    ASSERT_FALSE(library.isNull());
    EXPECT_FALSE(library->isVisible());
    EXPECT_TRUE(mainWindow.isNull());  // deleted on close
    EXPECT_TRUE(dialogs.boxes.empty());
    fs::deleteFolder(run);
}

// The material databases are checked at start: the damaged ones are named before the projects show.
TEST(StartUp, DamagedMaterialDatabasesAreNamedAtStart) {
    platform::testing::testApplication();
    common::DialogStub dialogs;
    const std::string run = fs::temporaryFileName();
    fs::deleteFile(run);
    ASSERT_TRUE(fs::createFolderPath(run + "/MCData/"));
    const std::string shipped = std::string(std::getenv("LUMVEX_RUN_DIR")) + "/MCData/";
    for (const char* name : {"MLData.edb", "MDB.edb", "BLMDB.edb", "PJMDB.edb"})
        ASSERT_TRUE(fs::copyFile(shipped + name, run + "/MCData/" + name)) << name;
    std::string bytes;
    ASSERT_TRUE(fs::readWholeFile(run + "/MCData/MDB.edb", bytes));
    ASSERT_TRUE(fs::writeWholeFile(run + "/MCData/MDB.edb", std::string(bytes.size(), '\0')));
    ASSERT_TRUE(fs::readWholeFile(run + "/MCData/MLData.edb", bytes));
    ASSERT_TRUE(fs::writeWholeFile(run + "/MCData/MLData.edb", bytes.substr(0, 1000)));

    startProgram(run);
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes[0].text, "以下材料数据文件已损坏,无法读取:\r\n" + run + "/MCData/MLData.edb\r\n" +
                                         run + "/MCData/MDB.edb\r\n材料计算需要这些文件,请用备份的文件替换!");
    EXPECT_EQ(dialogs.boxes[0].style, common::kIconError);
    QPointer<ProjectPicker> picker = shownWindow<ProjectPicker>();
    ASSERT_FALSE(picker.isNull());
    // The hidden main window made for the picker goes with it.
    closeStartWindows(picker.data());
    fs::deleteFolder(run);
}

// Each material database file in the place of each other one the calculation reads (a backup
// restored under the wrong name) is named at start like a damaged one: four starts put every file in
// every other file's place, one in each place at a time.
TEST(StartUp, MaterialDatabasesOfAnotherLayoutAreNamedAtStart) {
    platform::testing::testApplication();
    const std::string shipped = std::string(std::getenv("LUMVEX_RUN_DIR")) + "/MCData/";
    const char* const names[] = {"MLData.edb", "MDB.edb", "BLMDB.edb", "PJMDB.edb", "TPMDB.edb"};
    for (int turn = 0; turn < 4; ++turn) {
        common::DialogStub dialogs;
        const std::string run = fs::temporaryFileName();
        fs::deleteFile(run);
        ASSERT_TRUE(fs::createFolderPath(run + "/MCData/"));
        std::string said = "以下材料数据文件已损坏,无法读取:";
        std::vector<std::pair<std::string, std::string>> placed;  // path, bytes
        for (int place = 0; place < 4; ++place) {
            const char* name = names[(place + turn + 1) % 5];
            std::string bytes;
            ASSERT_TRUE(fs::readWholeFile(shipped + name, bytes)) << name;
            const std::string path = run + "/MCData/" + names[place];
            ASSERT_TRUE(fs::writeWholeFile(path, bytes));
            placed.emplace_back(path, bytes);
            said += "\r\n" + path;
        }
        startProgram(run);
        ASSERT_FALSE(dialogs.boxes.empty()) << turn;
        EXPECT_EQ(dialogs.boxes[0].text, said + "\r\n材料计算需要这些文件,请用备份的文件替换!") << turn;
        for (const auto& [path, bytes] : placed) {
            std::string after;
            ASSERT_TRUE(fs::readWholeFile(path, after));
            EXPECT_EQ(after, bytes) << path;
        }
        QPointer<ProjectPicker> picker = shownWindow<ProjectPicker>();
        ASSERT_FALSE(picker.isNull());
        closeStartWindows(picker.data());
        fs::deleteFolder(run);
    }
}

// A save of an early version of the program whose second rename failed and which died putting the
// design back; another program has replaced the design since. Nothing tells the newer design from
// that save's: the start leaves both files as they are and names them; the other category's half
// done save is finished as always.
TEST(StartUp, ASaveThatCannotBeSettledIsNamedAndLeftAsItIs) {
    platform::testing::testApplication();
    common::DialogStub dialogs;
    const std::string run = fs::temporaryFileName();
    fs::deleteFile(run);
    const std::string left = run + "/门窗数据/A/外窗", other = run + "/门窗数据/A/内门";
    for (const std::string& category : {left, other}) {
        ASSERT_TRUE(fs::createFolderPath(category + "/DATA/"));
        ASSERT_TRUE(fs::writeFilesTogether(
            {{category + "/C1", "design 260.9"}, {category + "/DATA/C1", "data 260.9"}}));
        const bool failing = category == left;
        fs::setStagedFaultPoint([failing](fs::StagedStep step, size_t index) {
            if (failing && step == fs::StagedStep::Rename && index == 1) return EIO;
            return step == (failing ? fs::StagedStep::PutBack : fs::StagedStep::Renamed) && index == 0
                       ? fs::kStagedStopHere
                       : 0;
        });
        EXPECT_FALSE(fs::writeFilesTogether(
            {{category + "/C1", "design 300.5"}, {category + "/DATA/C1", "data 300.5"}}));
        fs::setStagedFaultPoint({});
    }
    // What an early version left: no record of what the targets were or held.
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(fs::toOsPath(left + "/.lumvex-staging"), ec)) {
        if (entry.path().filename().string().rfind("set", 0) != 0) continue;
        ASSERT_TRUE(fs::deleteFile(fs::fromOsPath(entry.path() / "targets")));
        ASSERT_TRUE(fs::deleteFile(fs::fromOsPath(entry.path() / "contents")));
    }
    ASSERT_TRUE(fs::writeWholeFile(left + "/C1~", "design 410.2"));
    ASSERT_EQ(::rename(fs::toOsPath(left + "/C1~").c_str(), fs::toOsPath(left + "/C1").c_str()), 0);
    ASSERT_TRUE(common::iniWriteAll(
        run + "/szwj.ini",
        {{"Dyc", "data", "NO"}, {"mlsz", "data", run + "/门窗数据"}, {"mlsz", "bgml", run + "/工程文件"}}));

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        dialogs.boxes.clear();
        startProgram(run);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text,
                  "以下文件的上一次保存没有完成,不能判断其中哪些内容是新的,程序没有改动它们:\r\n" + left +
                      "/C1\r\n" + left +
                      "/DATA/C1\r\n请打开这些门窗核对后再保存一次。没有完成的保存留在所在文件夹的隐藏文件夹"
                      ".lumvex-staging中。");
        EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);
        QPointer<ProjectPicker> picker = shownWindow<ProjectPicker>();
        ASSERT_FALSE(picker.isNull());
        closeStartWindows(picker.data());
        std::string bytes;
        EXPECT_TRUE(fs::readWholeFile(left + "/C1", bytes));
        EXPECT_EQ(bytes, "design 410.2");  // the newer design, never the earlier one over it
        EXPECT_TRUE(fs::readWholeFile(left + "/DATA/C1", bytes));
        EXPECT_EQ(bytes, "data 260.9");
        EXPECT_TRUE(fs::readWholeFile(other + "/DATA/C1", bytes));
        EXPECT_EQ(bytes, "data 300.5");  // finished
    }
    fs::deleteFolder(run);
}

// A copy of the program stopped (a suspended workstation) while it holds a lock of one category's
// staging folder: the start waits for it a bounded time, goes on without that folder's recovery,
// says so naming the folder, and still settles the other folders.
TEST(StartUp, AStoppedCopyHoldingALockHoldsUpNoStart) {
    platform::testing::testApplication();
    common::DialogStub dialogs;
    const std::string run = fs::temporaryFileName();
    fs::deleteFile(run);
    const std::string held = run + "/门窗数据/A/外窗", other = run + "/门窗数据/A/内门";
    for (const std::string& category : {held, other}) {
        ASSERT_TRUE(fs::createFolderPath(category + "/DATA/"));
        ASSERT_TRUE(
            fs::writeFilesTogether({{category + "/C1", "design 1"}, {category + "/DATA/C1", "data 1"}}));
        // A save killed between its renames.
        fs::setStagedFaultPoint([](fs::StagedStep step, size_t index) {
            return step == fs::StagedStep::Renamed && index == 0 ? fs::kStagedStopHere : 0;
        });
        EXPECT_FALSE(
            fs::writeFilesTogether({{category + "/C1", "design 2"}, {category + "/DATA/C1", "data 2"}}));
        fs::setStagedFaultPoint({});
    }
    ASSERT_TRUE(common::iniWriteAll(
        run + "/szwj.ini",
        {{"Dyc", "data", "NO"}, {"mlsz", "data", run + "/门窗数据"}, {"mlsz", "bgml", run + "/工程文件"}}));
    for (const char* lock : {"create.lock", "commit.lock"}) {
        SCOPED_TRACE(lock);
        dialogs.boxes.clear();
        const pid_t stopped = ::fork();
        if (stopped == 0) {
            const int fd =
                ::open(fs::toOsPath(held + "/.lumvex-staging/" + lock).c_str(), O_RDWR | O_CREAT, 0666);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            ::raise(SIGSTOP);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(stopped, &status, WUNTRACED);
        ASSERT_TRUE(WIFSTOPPED(status));

        startProgram(run);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text,
                  "本程序的另一个副本正在以下文件夹中保存文件,这些文件夹中没有完成的保存这次没有整理:\r\n" +
                      held + "\r\n请等它保存完,或者关闭它以后重新启动本程序。");
        EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);
        QPointer<ProjectPicker> picker = shownWindow<ProjectPicker>();
        ASSERT_FALSE(picker.isNull());
        closeStartWindows(picker.data());
        std::string design;
        EXPECT_TRUE(fs::readWholeFile(held + "/C1", design));
        EXPECT_EQ(design, "design 2");  // left to a later start
        EXPECT_TRUE(fs::readWholeFile(other + "/DATA/C1", design));
        EXPECT_EQ(design, "data 2");  // finished
        ::kill(stopped, SIGKILL);
        ::waitpid(stopped, nullptr, 0);
    }
    // Once that copy is gone the next start settles the folder too.
    dialogs.boxes.clear();
    startProgram(run);
    EXPECT_TRUE(dialogs.boxes.empty());
    std::string dataFile;
    EXPECT_TRUE(fs::readWholeFile(held + "/DATA/C1", dataFile));
    EXPECT_EQ(dataFile, "data 2");
    QPointer<ProjectPicker> picker = shownWindow<ProjectPicker>();
    ASSERT_FALSE(picker.isNull());
    closeStartWindows(picker.data());
    fs::deleteFolder(run);
}

// What a folder holds: each file's name (inside the folder) with its bytes, and each folder's name.
std::map<std::string, std::string> folderContents(const std::string& folder) {
    std::map<std::string, std::string> found;
    for (const std::string& name : fs::listFiles(folder)) {
        std::string bytes;
        found[name] = fs::readWholeFile(fs::joinPath(folder, name), bytes) ? bytes : "?";
    }
    for (const std::string& name : fs::listFolders(folder)) {
        found[name] = "folder";
        for (const auto& [inner, what] : folderContents(fs::joinPath(folder, name)))
            found[name + "/" + inner] = what;
    }
    return found;
}

// A one-click killed at each step of its folder swap, then the program's start: the earlier reports
// are back where they were (or the new set stays, where it was whole), nothing is left hidden and
// nothing is said; the same after the disk was mounted again. A record that cannot be read is said at
// the start, naming the hidden folder it may have left.
TEST(StartUp, WhatAKilledOneClickSetAsideIsBackAfterTheStart) {
    platform::testing::testApplication();
    common::DialogStub dialogs;
    const std::string run = fs::temporaryFileName();
    fs::deleteFile(run);
    const std::string reports = run + "/工程文件", folderName = "A-外窗(工艺单)";
    const std::string folder = reports + "/" + folderName;
    ASSERT_TRUE(fs::createFolderPath(run + "/门窗数据/"));
    ASSERT_TRUE(common::iniWriteAll(
        run + "/szwj.ini",
        {{"Dyc", "data", "NO"}, {"mlsz", "data", run + "/门窗数据"}, {"mlsz", "bgml", reports}}));
    const std::vector<std::string> expected = {"A-外窗(加工工艺单).xls", "A-外窗(门窗表).xls",
                                               "A-外窗(配件领料单).xls", "A-外窗(玻璃采购单).xls"};
    const std::map<std::string, std::string> earlier = {{"A-外窗(加工工艺单).xls", "earlier table 260.9"},
                                                        {"A-外窗(型材领料单).xls", "earlier requisition"},
                                                        {"图纸", "folder"},
                                                        {"图纸/C1.dxf", "earlier drawing"}};
    std::map<std::string, std::string> whole;
    for (const std::string& name : expected) whole[name] = "new " + name;
    auto remakeEarlier = [&] {
        fs::deleteFolder(reports);
        ASSERT_TRUE(fs::createFolderPath(folder + "/图纸/"));
        for (const auto& [name, bytes] : earlier)
            if (bytes != "folder") fs::writeWholeFile(folder + "/" + name, bytes);
    };
    // The one-click's folder swap in a process of its own, killed at the step; `all`: every export
    // writes its reports (else the workbooks are not written).
    auto killedAt = [&](EarlierStep stopAt, bool all) {
        const pid_t child = ::fork();
        if (child == 0) {
            setEarlierStepHook([stopAt](EarlierStep at) {
                if (at == stopAt) ::raise(SIGKILL);
            });
            EarlierReports swap;
            std::string cause;
            std::vector<std::string> notes;
            if (!swap.begin(reports, folderName, expected, cause, notes)) ::_exit(4);
            fs::writeWholeFile(folder + "/" + expected[0], "new " + expected[0]);
            swap.noteWritten();
            for (size_t i = 1; all && i < expected.size(); ++i)
                fs::writeWholeFile(folder + "/" + expected[i], "new " + expected[i]);
            swap.noteWritten();
            std::string failure;
            swap.finish(swap.whole(), failure);
            ::_exit(3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    };
    auto start = [&] {
        dialogs.boxes.clear();
        startProgram(run);
        QPointer<ProjectPicker> picker = shownWindow<ProjectPicker>();
        EXPECT_FALSE(picker.isNull());
        if (!picker.isNull()) closeStartWindows(picker.data());
    };
    // What the report folder holds besides the folder: only the one-click's bookkeeping, no record.
    auto leftBeside = [&] {
        std::vector<std::string> names = fs::listFolders(reports);
        for (const std::string& name : fs::listFiles(reports + "/" + kOneClickFolderName))
            names.push_back(std::string(kOneClickFolderName) + "/" + name);
        return names;
    };
    const std::vector<std::string> nothingLeft{kOneClickFolderName, folderName,
                                               std::string(kOneClickFolderName) + "/lock"};

    const struct {
        EarlierStep step;
        bool all;      // every report written
        bool newKept;  // the new set stays (else the earlier folder comes back)
    } cases[] = {
        {EarlierStep::Recorded, true, false},   {EarlierStep::AsideMade, true, false},
        {EarlierStep::MovedAside, true, false}, {EarlierStep::FolderMade, true, false},
        {EarlierStep::Started, true, false},    {EarlierStep::Noted, true, false},
        {EarlierStep::Written, true, true},     {EarlierStep::Dropped, true, true},
        {EarlierStep::Written, false, false},   {EarlierStep::Cleared, false, false},
        {EarlierStep::PutBack, false, false},
    };
    for (const bool remounted : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.step)) + (c.all ? " all" : " one") +
                         (remounted ? " mounted again" : ""));
            remakeEarlier();
            ASSERT_TRUE(killedAt(c.step, c.all)) << "the swap ran past the step";
            if (remounted) lumvex::testing::mountAgain(reports);
            start();
            EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
            EXPECT_EQ(folderContents(folder), c.newKept ? whole : earlier);
            EXPECT_EQ(leftBeside(), nothingLeft);
        }
    }

    // A record that cannot be read: the hidden folder stays, and the start names it.
    remakeEarlier();
    ASSERT_TRUE(killedAt(EarlierStep::MovedAside, true));
    std::string aside;
    for (const std::string& name : fs::listFolders(reports))
        if (name.rfind(".A-外窗(工艺单).earlier-", 0) == 0) aside = reports + "/" + name;
    ASSERT_FALSE(aside.empty());
    for (const std::string& name : fs::listFiles(reports + "/" + kOneClickFolderName)) {
        if (name.rfind("record", 0) == 0) {
            ASSERT_TRUE(fs::writeWholeFile(reports + "/" + kOneClickFolderName + "/" + name, "damaged"));
        }
    }
    start();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "一键建立报表的记录已损坏,原来的工艺单文件夹没有放回,原来的报表可能在以下隐藏的文件夹中:\r\n" +
                  aside);
    EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);
    EXPECT_EQ(folderContents(aside), earlier);
    fs::deleteFolder(run);
}

}  // namespace
