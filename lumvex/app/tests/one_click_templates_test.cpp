// The one-click reports against the real libtavrin.so with a damaged template (label office): the
// program alone in a folder of its own, the libraries taken from the run directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "common/material_data_file.h"
#include "lumvex/app/earlier_reports.h"
#include "lumvex/app/report_commands.h"
#include "lumvex/app/tests/one_click_fixture.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/model/design_state.h"
#include "platform/office/office.h"
#include "platform/qt_text.h"
#include "platform/testing/office_failures.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "platform/testing/turn_holder.h"

namespace lumvex {
namespace {

namespace stdfs = std::filesystem;

using platform::testing::BoxAnswerer;

class OneClickTemplatesTest : public lumvex::testing::OneClickTest {};

// A damaged MCB.xls (cut at 2 KB, zeroed after 1 KB: it still begins as a workbook) ends the
// one-click before any report is replaced: Tavrin names the template and the cause, and the six
// earlier reports of the folder stay byte for byte.
TEST_F(OneClickTemplatesTest, ADamagedTemplateKeepsTheSixEarlierReports) {
    const std::string folder = reports + "/A-外窗(工艺单)";
    const std::vector<std::string> earlier = lumvex::testing::writeEarlierOneClickFolder(folder);
    const std::string templ = run + "/MCData/MCB.xls";
    std::string good;
    ASSERT_TRUE(common::fs::readWholeFile(templ, good));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut at 2 KB", good.substr(0, 2048)},
        {"zeroed after 1 KB", good.substr(0, 1024) + std::string(good.size() - 1024, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(common::fs::writeWholeFile(templ, c.bytes));
        common::DialogStub dialogs;  // the program's own boxes
        BoxAnswerer library;         // the boxes of libtavrin.so
        EXPECT_FALSE(buildSelectedProductionReports(context));
        library.timer.stop();
        ASSERT_EQ(library.texts.size(), 1u);
        EXPECT_EQ(library.texts[0].rfind("报表没有完成:" + folder +
                                             "/A-外窗(门窗表).xls\r\n报表模板已损坏(办公软件"
                                             "不能把它作为Excel工作簿打开),不能用来建立报表:" +
                                             templ,
                                         0),
                  0u)
            << library.texts[0];
        std::vector<std::string> userPaths = {templ};
        for (const std::string& name : earlier) userPaths.push_back(folder + "/" + name);
        EXPECT_EQ(platform::testing::notSaidInWords(library.texts[0], userPaths), "");
        // The program says the one-click was not done, naming the folder that stays.
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_NE(dialogs.boxes[0].text.find(folder), std::string::npos) << dialogs.boxes[0].text;
        EXPECT_EQ(common::fs::listFiles(folder), earlier);
        for (const std::string& name : earlier) {
            std::string bytes;
            EXPECT_TRUE(common::fs::readWholeFile(folder + "/" + name, bytes));
            EXPECT_EQ(bytes, "earlier " + name);
        }
        // Beside the earlier folder only the one-click's own bookkeeping, with no record left.
        EXPECT_EQ(common::fs::listFolders(reports),
                  (std::vector<std::string>{kOneClickFolderName, "A-外窗(工艺单)"}));
        EXPECT_EQ(common::fs::listFiles(reports + "/" + kOneClickFolderName),
                  std::vector<std::string>{"lock"});
    }
    ASSERT_TRUE(common::fs::writeWholeFile(templ, good));
}

// The one-click's folder as it was: its one earlier report "earlier", or none at all; and no office
// left running.
void expectFolderKeptOrNotMade(const std::string& folder, bool hadEarlier) {
    if (hadEarlier) {
        EXPECT_EQ(common::fs::listFiles(folder), std::vector<std::string>{"A-外窗(门窗表).xls"});
        std::string bytes;
        EXPECT_TRUE(common::fs::readWholeFile(folder + "/A-外窗(门窗表).xls", bytes));
        EXPECT_EQ(bytes, "earlier");
    } else {
        EXPECT_FALSE(common::fs::exists(folder)) << "the folder the box says was not made is there";
    }
    EXPECT_FALSE(platform::office::sharedOffice().running());
}

// After a one-click ended at its first report for its office: no word of the program's own (the
// report that met the office said it), and the folder as it was.
void expectFolderAsItWas(const common::DialogStub& dialogs, const std::string& folder, bool hadEarlier) {
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
    expectFolderKeptOrNotMade(folder, hadEarlier);
}

// An office that fails its start (it exits at once: a script in its place, a seam of the office layer
// for tests) ends the one-click at its first report: the failure is said once, by the report that met
// it, in words, with what it leaves undone (every report, the folder as it was); the office is not
// started again for the reports that follow; the earlier folder stays.
TEST_F(OneClickTemplatesTest, AFailedOfficeStartEndsTheOneClickWithOneMessage) {
    const std::string folder = reports + "/A-外窗(工艺单)";
    ASSERT_TRUE(common::fs::createFolderPath(folder + "/"));
    ASSERT_TRUE(common::fs::writeWholeFile(folder + "/A-外窗(门窗表).xls", "earlier"));
    const std::string script = root + "/office";
    ASSERT_TRUE(common::fs::writeWholeFile(script, "#!/bin/sh\nexit 3\n"));
    ::chmod(common::fs::toOsPath(script).c_str(), 0700);
    platform::office::sharedOffice().quit();
    setenv("LUMVEX_OFFICE_START_WRAPPER", common::fs::toOsPath(script).c_str(), 1);
    const int failedBefore = platform::office::failedStartCount();
    common::DialogStub dialogs;
    BoxAnswerer library;
    EXPECT_FALSE(buildSelectedProductionReports(context));
    library.timer.stop();
    unsetenv("LUMVEX_OFFICE_START_WRAPPER");
    EXPECT_EQ(platform::office::failedStartCount(), failedBefore + 1);
    ASSERT_EQ(library.texts.size(), 1u);
    EXPECT_EQ(library.texts[0], "报表没有完成:" + folder + "/A-外窗(加工工艺单).xls\r\n" +
                                    platform::office::StartProgress::failureText(
                                        platform::office::StartProgress::Verdict::Died) +
                                    lumvex::testing::noneWrittenText(folder, true));
    expectFolderAsItWas(dialogs, folder, true);
}

// An office lost during the one-click's first report (killed as its workbook is saved), with no
// earlier folder and with one, ends the one-click there: the loss is said once, by the report that met
// it, in words, with what it leaves undone: every report of the one-click not written, and the folder
// not made or kept as it was. No office is started again for the reports that follow; the folder is as
// the box says.
TEST_F(OneClickTemplatesTest, AnOfficeLostDuringTheFirstReportEndsTheOneClickWithOneMessage) {
    const std::string folder = reports + "/A-外窗(工艺单)";
    // Every start goes through a script that counts it (a seam of the office layer for tests).
    const std::string starts = common::fs::toOsPath(root + "/starts").string();
    const std::string group = common::fs::toOsPath(root + "/group").string();
    const std::string script = root + "/office";
    ASSERT_TRUE(common::fs::writeWholeFile(
        script, "#!/bin/sh\necho start >> '" + starts + "'\necho $$ > '" + group + "'\nexec \"$@\"\n"));
    ::chmod(common::fs::toOsPath(script).c_str(), 0700);
    for (const bool hadEarlier : {false, true}) {
        SCOPED_TRACE(hadEarlier ? "an earlier folder" : "no earlier folder");
        stdfs::remove_all(common::fs::toOsPath(folder));
        stdfs::remove(starts);
        if (hadEarlier) {
            ASSERT_TRUE(common::fs::createFolderPath(folder + "/"));
            ASSERT_TRUE(common::fs::writeWholeFile(folder + "/A-外窗(门窗表).xls", "earlier"));
        }
        platform::office::sharedOffice().quit();
        setenv("LUMVEX_OFFICE_START_WRAPPER", common::fs::toOsPath(script).c_str(), 1);
        platform::office::setDocumentStepHook([&](platform::office::DocumentStep step, const std::string&) {
            std::string text;
            if (step == platform::office::DocumentStep::Save &&
                common::fs::readWholeFile(root + "/group", text))
                ::killpg(std::atoi(text.c_str()), SIGKILL);
        });
        const int lostBefore = platform::office::lostOfficeCount();
        common::DialogStub dialogs;
        BoxAnswerer library;
        EXPECT_FALSE(buildSelectedProductionReports(context));
        library.timer.stop();
        platform::office::setDocumentStepHook({});
        unsetenv("LUMVEX_OFFICE_START_WRAPPER");
        EXPECT_GT(platform::office::lostOfficeCount(), lostBefore);
        // One start: none after the loss.
        std::string started;
        ASSERT_TRUE(common::fs::readWholeFile(root + "/starts", started));
        EXPECT_EQ(started, "start\n");
        ASSERT_EQ(library.texts.size(), 1u);
        EXPECT_EQ(library.texts[0], "报表没有完成:" + folder +
                                        "/A-外窗(加工工艺单).xls\r\n无法写入报表:办公软件意外退出" +
                                        lumvex::testing::noneWrittenText(folder, hadEarlier));
        expectFolderAsItWas(dialogs, folder, hadEarlier);
    }
}

// An office lost at the one-click's second document (as the door and window table's workbook is
// opened, after the drawing table was written into the new folder), with no earlier folder and with
// one: the report that met the loss says it once, naming the three workbooks it did not write and
// claiming no earlier file for them (the new folder has none); the program says where the folder
// stands and that the drawing table already written went with the new folder, which is replaced only
// whole. Every file a box says stays is there as it was.
TEST_F(OneClickTemplatesTest, AnOfficeLostAtTheSecondDocumentSaysWhatWasNotMadeAndWhatStays) {
    const std::string folder = reports + "/A-外窗(工艺单)";
    const std::string table = folder + "/A-外窗(加工工艺单).xls";
    for (const bool hadEarlier : {false, true}) {
        SCOPED_TRACE(hadEarlier ? "an earlier folder" : "no earlier folder");
        stdfs::remove_all(common::fs::toOsPath(folder));
        if (hadEarlier) {
            ASSERT_TRUE(common::fs::createFolderPath(folder + "/"));
            ASSERT_TRUE(common::fs::writeWholeFile(folder + "/A-外窗(门窗表).xls", "earlier"));
        }
        platform::office::sharedOffice().ensureRunning();
        common::DialogStub dialogs;
        BoxAnswerer library;
        {
            platform::testing::OfficeLostAt lost(platform::office::DocumentStep::Open, 2);
            EXPECT_FALSE(buildSelectedProductionReports(context));
            EXPECT_TRUE(lost.reached()) << "the office was not ended at the second document";
        }
        library.timer.stop();

        ASSERT_EQ(library.texts.size(), 1u);
        const std::string& said = library.texts[0];
        EXPECT_EQ(
            said.rfind("报表没有完成:" + folder + "/A-外窗(门窗表).xls\r\n无法写入报表:办公软件意外退出", 0),
            0u)
            << said;
        for (const char* name : {"(门窗表)", "(配件领料单)", "(玻璃采购单)"})
            EXPECT_NE(said.find(folder + "/A-外窗" + name + ".xls"), std::string::npos)
                << name << ": " << said;
        EXPECT_NE(said.find("以下报表都没有写入:"), std::string::npos) << said;
        EXPECT_EQ(said.find("原来的文件保持不变"), std::string::npos) << "claims earlier files: " << said;

        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text,
                  (hadEarlier ? "一键建立的报表没有完成,原来的工艺单文件夹保持不变:" + folder +
                                    "\r\n这次已经写入的以下报表没有保留:\r\n"
                              : "一键建立的报表没有完成,工艺单文件夹没有建立:" + folder +
                                    "\r\n已经写入的以下报表随文件夹一起删除了:\r\n") +
                      table);
        expectFolderKeptOrNotMade(folder, hadEarlier);
    }
}

// Another program of the user holds the turn of an office start while a report starts the office:
// stopped, it is not waited for; alive, it is waited for a few seconds, the progress window saying
// so. Either way the report is written, with no message.
TEST_F(OneClickTemplatesTest, AnotherProgramHoldingTheOfficesStartDoesNotFailTheReport) {
    platform::office::setDesktopOpener([](const std::string&) { return true; });
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "the holder is stopped" : "the holder lives");
        platform::office::sharedOffice().quit();  // the report starts it
        const pid_t holder = platform::testing::startTurnHolder(OFFICE_PROBE_PATH);
        ASSERT_GT(holder, 0);
        if (stopped) {
            kill(holder, SIGSTOP);
            waitpid(holder, nullptr, WUNTRACED);  // once it is stopped
        }
        // What the progress windows say, looked at as the windows answer during the start.
        std::vector<std::string> said;
        QTimer looker;
        looker.setInterval(10);
        QObject::connect(&looker, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == platform::toQString("提取数据.........请稍候"))
                    for (QLabel* label : w->findChildren<QLabel*>())
                        if (said.empty() || said.back() != platform::fromQString(label->text()))
                            said.push_back(platform::fromQString(label->text()));
        });
        looker.start();
        common::DialogStub dialogs;
        BoxAnswerer library;
        const std::string report = reports + "/外窗.xls";
        stdfs::remove(common::fs::toOsPath(report));
        exportSelectedToReport(context);
        looker.stop();
        library.timer.stop();
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        EXPECT_TRUE(library.texts.empty()) << library.texts[0];
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_TRUE(common::fs::isFile(report));
        EXPECT_TRUE(platform::office::sharedOffice().running());
        if (!stopped) {
            EXPECT_NE(std::find(said.begin(), said.end(), platform::office::OfficeStartTurn::kWaitingNote),
                      said.end())
                << "the progress window did not say that the start waited for another program";
        }
    }
    platform::office::setDesktopOpener(nullptr);
}

}  // namespace
}  // namespace lumvex
