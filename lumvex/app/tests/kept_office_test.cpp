// A one-click whose office, kept from an earlier command, no longer answers (label office): the real
// libtavrin.so and office, the program alone in a folder of its own. Before the one-click the kept
// office is made to spin (busy, never answering), to stop, to stall (alive, using no processor time) or
// to die. Given up by the user from the progress window, the one-click ends at once in the words of a
// give-up, in one box, starts no office, keeps no report of its own and leaves the earlier folder byte
// for byte and no office running; not given up, the office is replaced and every report is written.
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/texts.h"
#include "lumvex/app/earlier_reports.h"
#include "lumvex/app/report_commands.h"
#include "lumvex/app/tests/one_click_fixture.h"
#include "platform/office/office.h"
#include "platform/office/window_events.h"
#include "platform/progress_shown.h"
#include "platform/testing/office_failures.h"
#include "platform/testing/process_group.h"
#include "platform/testing/qt_widgets.h"

namespace lumvex {
namespace {

namespace stdfs = std::filesystem;

using platform::testing::groupState;
using platform::testing::readPid;

// What became of the kept office before the one-click.
enum class Kept {
    Spins,   // its own processes stopped, another of its group busy: it never answers, yet works
    Stops,   // its whole group stopped
    Stalls,  // its own processes stopped, another of its group alive but using no processor time
    Died,    // its whole group killed
};

struct Case {
    const char* name;
    Kept kept;
    // How the user closes the progress window once it says the office does not answer; none: the
    // user waits.
    enum Way { None, Escape, CloseBox } giveUp;
};

const Case kCases[] = {
    {"SpinsGivenUp", Kept::Spins, Case::Escape}, {"StopsGivenUp", Kept::Stops, Case::CloseBox},
    {"StopsReplaced", Kept::Stops, Case::None},  {"StallsReplaced", Kept::Stalls, Case::None},
    {"DiedReplaced", Kept::Died, Case::None},
};

// The seconds before the progress window says that the office does not answer (the layer's seam for
// tests; the whole minute is tried on a desktop by office_give_up_desktop_tests).
constexpr int kNoticeSeconds = 2;
// What ends the one-click's wait on the kept office when nothing else does: its group, still there
// this long after the one-click began, is killed (far beyond the give-up and the progress rule's half
// minute, even on a busy machine).
constexpr double kGuardSeconds = 150;

double secondsSince(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The shown progress window that says its office does not answer; null when none does.
QWidget* unansweredProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property(platform::kProgressWindowProperty).toBool() &&
            w->property(platform::kOfficeUnansweredProperty).isValid())
            return w;
    return nullptr;
}

// The close from the desktop as the window system hands it to the window: a spontaneous close event.
void closeFromTheDesktop(QWidget& window) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::sendEvent(window.windowHandle(), &close);
}

// The first sheet of a workbook as CSV (comma, double quotes, formulas as values), read back through
// the process's office, in GBK.
std::string firstSheetCsv(const std::string& xls, const std::string& scratch) {
    const std::string folder = scratch + "/csv";
    stdfs::remove_all(folder);
    stdfs::create_directories(folder);
    platform::office::sharedOffice().convertFile(xls, folder + "/out.csv", "Text - txt - csv (StarCalc)",
                                                 "44,34,76,1,,0,false,true,false,false,false,1");
    std::string utf8;
    for (const auto& entry : stdfs::directory_iterator(folder))
        platform::testing::readText(entry.path().string()).swap(utf8);
    return common::utf8ToGbk(utf8).value_or("(not UTF-8)");
}

// Until `done`, or ten seconds at most.
template <typename F>
void waitUntil(F done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

class KeptOfficeTest : public testing::OneClickTest, public ::testing::WithParamInterface<Case> {};

TEST_P(KeptOfficeTest, TheOneClickEndsInWordsOfAGiveUpOrReplacesTheOffice) {
    const Case& c = GetParam();
    setenv("LUMVEX_OFFICE_UNANSWERED_SECONDS", common::intToText(kNoticeSeconds).c_str(), 1);
    // The one-click folder of an earlier run, with its six reports.
    const std::string folder = reports + "/A-外窗(工艺单)";
    const std::vector<std::string> earlier = lumvex::testing::writeEarlierOneClickFolder(folder);

    // The office kept from an earlier command, started through a script of the test (a seam of the
    // office layer) that notes its process group and, once told, spins or stalls in its place.
    const std::string scratch = common::fs::toOsPath(root).string();
    const std::string groupFile = scratch + "/kept-group", trigger = scratch + "/hang-now";
    const std::string keptScript = scratch + "/kept-office", laterScript = scratch + "/later-office";
    const std::string starts = scratch + "/starts";
    std::string kept = "#!/bin/sh\necho $$ > '" + groupFile + "'\n";
    if (c.kept == Kept::Spins)
        kept += platform::testing::officeSpinsOnceTold(trigger);
    else if (c.kept == Kept::Stalls)
        kept += platform::testing::officeStallsOnceTold(trigger);
    else
        kept += "exec \"$@\"\n";
    ASSERT_TRUE(common::fs::writeWholeFile(keptScript, kept));
    // Every later start is counted.
    ASSERT_TRUE(
        common::fs::writeWholeFile(laterScript, "#!/bin/sh\necho start >> '" + starts + "'\nexec \"$@\"\n"));
    ::chmod(keptScript.c_str(), 0700);
    ::chmod(laterScript.c_str(), 0700);
    platform::office::Office& office = platform::office::sharedOffice();
    office.quit();
    setenv("LUMVEX_OFFICE_START_WRAPPER", keptScript.c_str(), 1);
    office.ensureRunning();
    ASSERT_TRUE(office.running());
    setenv("LUMVEX_OFFICE_START_WRAPPER", laterScript.c_str(), 1);
    const pid_t group = readPid(groupFile);
    ASSERT_GT(group, 0);
    switch (c.kept) {
        case Kept::Spins:
        case Kept::Stalls:
            ASSERT_TRUE(platform::testing::makeOfficeSpin(trigger, group).hungBusy(2));
            break;
        case Kept::Stops:
            ::killpg(group, SIGSTOP);
            waitUntil([&] { return groupState(group).allStopped(); });
            ASSERT_TRUE(groupState(group).allStopped());
            break;
        case Kept::Died:
            ::killpg(group, SIGKILL);
            waitUntil([&] { return groupState(group).live.empty(); });
            ASSERT_TRUE(groupState(group).live.empty());
            break;
    }
    const int failedBefore = platform::office::failedStartCount();
    const int lostBefore = platform::office::lostOfficeCount();

    // The user: closes the progress window once it says that the office does not answer (or waits).
    // A guard ends the kept office should the one-click wait on it without end.
    const auto begin = std::chrono::steady_clock::now();
    std::optional<double> saidAt, closedAt;
    bool guarded = false, keptGone = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (QWidget* progress = unansweredProgressWindow(); progress != nullptr && !saidAt) {
            saidAt = secondsSince(begin);
            if (c.giveUp == Case::Escape) QTest::keyClick(progress->windowHandle(), Qt::Key_Escape);
            if (c.giveUp == Case::CloseBox) closeFromTheDesktop(*progress);
            if (c.giveUp != Case::None) closedAt = secondsSince(begin);
        }
        if (!guarded && !keptGone && secondsSince(begin) > kGuardSeconds) {
            keptGone = groupState(group).live.empty();
            guarded = !keptGone;
            if (guarded) ::killpg(group, SIGKILL);
        }
    });
    user.start();
    common::DialogStub dialogs;                      // the program's own boxes
    platform::testing::BoxAnswerer library(c.name);  // the boxes of libtavrin.so
    const bool built = buildSelectedProductionReports(context);
    const double ended = secondsSince(begin);
    user.stop();
    library.stop();
    unsetenv("LUMVEX_OFFICE_START_WRAPPER");

    EXPECT_FALSE(guarded) << "the one-click waited on the kept office until the guard ended it";
    EXPECT_EQ(platform::office::failedStartCount(), failedBefore);
    for (const auto& box : dialogs.boxes) ADD_FAILURE() << "the program said: " << box.text;
    const std::vector<std::string> written = testing::oneClickReports(folder);
    if (c.giveUp != Case::None) {
        // At once, in one box: the words of a give-up, and what it leaves undone.
        EXPECT_FALSE(built);
        ASSERT_TRUE(closedAt) << "the progress window never said that the office does not answer";
        EXPECT_LT(ended - *closedAt, 30) << "the one-click went on after the progress window's close";
        EXPECT_GE(platform::office::givenUpSeconds(), kNoticeSeconds);
        ASSERT_EQ(library.texts.size(), 1u);
        EXPECT_EQ(library.texts[0], "报表没有完成:" + written[0] + "\r\n" +
                                        platform::office::givenUpText(platform::office::givenUpSeconds()) +
                                        testing::noneWrittenText(folder, true));
        EXPECT_EQ(library.texts[0].find("停止了响应"), std::string::npos) << "said as a stalled office";
        std::vector<std::string> userPaths = written;
        userPaths.push_back(folder);
        EXPECT_EQ(platform::testing::notSaidInWords(library.texts[0], userPaths), "");
        EXPECT_FALSE(common::fs::exists(starts)) << "an office was started after the give-up";
        // No report of this run kept: the earlier folder as it was, and beside it only the one-click's
        // own bookkeeping, with no record left.
        EXPECT_EQ(common::fs::listFiles(folder), earlier);
        for (const std::string& name : earlier) {
            std::string bytes;
            EXPECT_TRUE(common::fs::readWholeFile(folder + "/" + name, bytes));
            EXPECT_EQ(bytes, "earlier " + name) << name;
        }
        // No office left: neither the given-up one nor another.
        EXPECT_FALSE(office.running());
        waitUntil([] { return platform::testing::ownOfficeProcesses().empty(); });
        EXPECT_TRUE(platform::testing::ownOfficeProcesses().empty());
    } else {
        // Replaced by one new office, not counted as lost; every report written from this run's data.
        EXPECT_TRUE(built);
        for (const std::string& text : library.texts) ADD_FAILURE() << "libtavrin.so said: " << text;
        std::string started;
        EXPECT_TRUE(common::fs::readWholeFile(starts, started));
        EXPECT_EQ(started, "start\n");
        EXPECT_EQ(platform::office::lostOfficeCount(), lostBefore);
        EXPECT_TRUE(office.running());
        std::vector<std::string> names;
        for (const std::string& path : written) names.push_back(path.substr(folder.size() + 1));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(common::fs::listFiles(folder), names);
        const std::vector<std::vector<std::string>> contents = {
            {"C1", "窗框", "HD50-01", "1450.5"},
            {"A-外窗门窗表(NO.", "C1", "1500", "1260.9"},
            {"A-外窗配件领料单(NO."},
            {"A-外窗玻璃订单(NO."},
        };
        for (size_t i = 0; i < written.size(); ++i) {
            const std::string csv = firstSheetCsv(written[i], scratch);
            for (const std::string& text : contents[i])
                EXPECT_NE(csv.find(text), std::string::npos) << written[i] << " lacks " << text << ":\n"
                                                             << csv;
        }
    }
    EXPECT_EQ(common::fs::listFolders(reports),
              (std::vector<std::string>{kOneClickFolderName, "A-外窗(工艺单)"}));
    EXPECT_EQ(common::fs::listFiles(reports + "/" + kOneClickFolderName), std::vector<std::string>{"lock"});
    // The kept office is gone, whole.
    waitUntil([&] { return groupState(group).live.empty(); });
    EXPECT_TRUE(groupState(group).live.empty()) << "a process of the kept office's group lives on";

    office.quit();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();  // the optimisation window the one-click opens at its end
}

INSTANTIATE_TEST_SUITE_P(Kept, KeptOfficeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace lumvex
