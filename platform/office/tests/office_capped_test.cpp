// An office held to a few percent of a processor (a cgroup's CPU quota, as on a slow machine or one
// busy with other work) through its start and a workbook: judged by its progress, with the office
// layer's own bounds, it is waited for and nothing fails. The office is put into the cgroup by a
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

using namespace platform::office;

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// A cgroup of the cpu controller that lets its processes use `percent` of one processor, removed
// with the object (what is left in it goes back to the root group first).
struct CpuCap {
    std::string folder;
    std::string unavailable;  // why no cap could be made; empty when it was

    CpuCap(const std::string& name, int percent) {
        const std::string root = "/sys/fs/cgroup/cpu";
        if (geteuid() != 0) {
            unavailable = "only root can make a cgroup to cap the office";
            return;
        }
        if (!std::filesystem::exists(root + "/cpu.cfs_quota_us")) {
            unavailable = "no cgroup v1 cpu controller at " + root;
            return;
        }
        const std::string made = root + "/" + name;
        if (mkdir(made.c_str(), 0700) != 0) {
            unavailable = "cannot make the cgroup " + made + ": " + std::strerror(errno);
            return;
        }
        folder = made;
        if (!writeText(folder + "/cpu.cfs_period_us", "100000") ||
            !writeText(folder + "/cpu.cfs_quota_us", std::to_string(percent * 1000)))
            unavailable = "cannot set the cgroup's CPU quota in " + folder;
    }
    ~CpuCap() {
        if (folder.empty()) return;
        for (int i = 0; i < 250; ++i) {
            std::istringstream left(readText(folder + "/cgroup.procs"));
            for (std::string pid; left >> pid;) writeText("/sys/fs/cgroup/cpu/cgroup.procs", pid);
            if (rmdir(folder.c_str()) == 0 || errno != EBUSY) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    CpuCap(const CpuCap&) = delete;
    CpuCap& operator=(const CpuCap&) = delete;

    std::vector<std::string> processes() const {
        std::vector<std::string> pids;
        std::istringstream in(readText(folder + "/cgroup.procs"));
        for (std::string pid; in >> pid;) pids.push_back(pid);
        return pids;
    }
    // How many of its periods the quota held the cgroup's processes back.
    long throttledPeriods() const {
        std::istringstream stat(readText(folder + "/cpu.stat"));
        for (std::string key; stat >> key;) {
            long value = 0;
            stat >> value;
            if (key == "nr_throttled") return value;
        }
        return 0;
    }
};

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
