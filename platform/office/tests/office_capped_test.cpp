// An office held to a few percent of a processor (a cgroup's CPU quota, as on a slow machine or one
// busy with other work) through its start and a workbook: judged by its progress, in a program with
// windows (where no clock bounds a call or the start: the user gives up an office that never answers),
// it is waited for and nothing fails. The office is put into the cgroup by a
// script started in its place (a seam of the office layer for tests). Needs root and the cgroup v1
// cpu controller; skipped, saying why, without them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/texts.h"
#include "platform/office/office.h"
#include "platform/testing/cpu_cap.h"
#include "platform/testing/qt_test_app.h"

using namespace platform::office;

namespace {

using platform::testing::CpuCap;
using platform::testing::readText;
const auto writeText = CpuCap::writeText;

// A one-sheet workbook as flat ODF, which the office opens and saves as it is.
std::string writeWorkbook(const std::string& path) {
    writeText(path, R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="S1">
 <table:table-row><table:table-cell office:value-type="string"><text:p>code</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
)");
    return path;
}

// The office at 5 % of a processor starts in about a minute and writes the workbook in seconds more
// (about twenty times its time uncapped); a loaded machine adds little, as the cap holds it back
// more than the other work does.
constexpr int kCapPercent = 5;

// The office, capped, starts, opens a workbook, writes a block of cells and saves it: no step fails,
// no start is counted as failed and no office as lost, and the saved file holds what was written. The
// cap really held the office back, and its processes were in the cgroup.
TEST(OfficeCappedTest, AnOfficeAtAFewPercentOfAProcessorIsWaitedForThroughAStartAndADocument) {
    char dir[] = "/tmp/lumvex-office-capped-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string folder = dir;
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            unsetenv("LUMVEX_OFFICE_START_WRAPPER");
            std::filesystem::remove_all(folder);
        }
    } cleanup{folder};
    CpuCap cap("lumvex-office-capped-test-" + std::to_string(getpid()), kCapPercent);
    if (!cap.unavailable.empty()) GTEST_SKIP() << cap.unavailable;

    // The office joins the cgroup, then runs as it is.
    const std::string script = folder + "/office";
    ASSERT_TRUE(
        writeText(script, "#!/bin/sh\necho $$ > '" + cap.folder + "/cgroup.procs' || exit 1\nexec \"$@\"\n"));
    chmod(script.c_str(), 0700);
    setenv("LUMVEX_OFFICE_START_WRAPPER", script.c_str(), 1);
    unsetenv("LUMVEX_OFFICE_CALL_LIMIT");  // the bounds are the layer's own
    // The waits of a program with windows: the user's give-up, no bound.
    platform::testing::testApplication();

    const std::string path = writeWorkbook(folder + "/book.fods");
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 40; ++r)
        rows.push_back({"C" + std::to_string(r), "型材" + std::to_string(r), std::to_string(1000 + r) + ".5",
                        std::to_string(r % 7 + 1), "银白", "备注" + std::to_string(r)});
    const int failedBefore = failedStartCount(), lostBefore = lostOfficeCount();
    const auto begin = std::chrono::steady_clock::now();
    double startSeconds = 0;
    std::vector<std::string> inCap;
    {
        Office office;
        try {
            office.start();
            startSeconds = office.startSeconds();
            inCap = cap.processes();
            Workbook book = office.openWorkbook(path);
            book.sheet(1).setValues("A2", rows);
            book.save();
            book.close();
        } catch (const OfficeError& e) {
            ADD_FAILURE() << "the capped office failed: " << common::gbkToUtf8(e.what()).value_or(e.what());
        }
        office.quit();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("capped at %d %%: start %.1f s, start to end %.1f s, %ld periods held back\n", kCapPercent,
                startSeconds, seconds, cap.throttledPeriods());

    EXPECT_EQ(failedStartCount(), failedBefore);
    EXPECT_EQ(lostOfficeCount(), lostBefore);
    EXPECT_FALSE(inCap.empty()) << "the office's processes were not in the cgroup";
    EXPECT_GT(cap.throttledPeriods(), 0) << "the cap never held the office back";
    const std::string saved = readText(path);
    for (const char* text : {"型材40", "1040.5", "备注17"}) {
        const std::string written = common::gbkToUtf8(text).value_or("?");
        EXPECT_NE(saved.find(written), std::string::npos) << written << " is not in the saved workbook";
    }
}

}  // namespace
