// The largest reports a shop makes, each with a fresh office: the list of designs to the drawing
// table, and the one-click's reports (drawing table, the three production workbooks, and the profile
// requisition with its plan document). Prints per run the office's start (launch to first answer),
// the count and the slowest of its calls, the whole report's time, the processor time the office
// used and the longest time it went without any while a call or the start waited. Run by hand, as
// root to put the office into a cgroup (cpu for a cap, cpuacct to count its processor time):
//   build/bench/office_calls_bench [--cap PERCENT] [--designs N] [--lines P,G,A] [--runs list,one-click]
//                                  [--csv FILE]
// --cap 5 gives the office 5 % of one processor (cfs quota 5 ms per 100 ms); without it the office
// runs uncapped (its processor time still counted). --lines gives each design's profile, glass and
// accessory lines (16,4,9: the largest of the sample designs, with more glass); --csv adds one line
// per run to a file. A report that failed says so in the box it showed. As in the program, no clock
// ends the start or a call of an office that works.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/date_time.h"
#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/texts.h"
#include "platform/office/office.h"
#include "platform/testing/cpu_cap.h"
#include "platform/testing/qt_test_app.h"
#include "tavrin/drawing_table.h"
#include "tavrin/optimisation_window.h"
#include "tavrin/production_workbooks.h"
#include "tavrin/tests/fixtures.h"

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string runDir() {
    const char* d = std::getenv("LUMVEX_RUN_DIR");
    return d ? d : LUMVEX_BENCH_RUN_DIR;
}

const auto readFile = &platform::testing::readText;
const auto writeFile = &platform::testing::CpuCap::writeText;

// The office's cgroups: one of the cpu controller (its cap) and one of cpuacct (its processor
// time), joined by a script started in the office's place.
struct OfficeGroups {
    std::optional<platform::testing::CpuCap> cap;
    std::string acct, wrapper;
    bool counted = false;

    OfficeGroups(int capPercent, const std::string& folder) {
        const std::string name = "lumvex-office-bench-" + std::to_string(getpid());
        std::string joins;
        if (capPercent > 0) {
            cap.emplace(name, capPercent);
            if (!cap->unavailable.empty()) {
                std::fprintf(stderr, "%s\n", cap->unavailable.c_str());
                cap.reset();
                std::exit(2);
            }
            joins += "echo $$ > " + cap->folder + "/cgroup.procs || exit 1\n";
        }
        acct = "/sys/fs/cgroup/cpuacct/" + name;
        if (mkdir(acct.c_str(), 0755) == 0) {
            counted = true;
            joins += "echo $$ > " + acct + "/cgroup.procs || exit 1\n";
        } else {
            acct.clear();
            std::fprintf(stderr, "no cpuacct cgroup: the office's processor time is not counted\n");
        }
        if (joins.empty()) return;
        wrapper = folder + "/office";
        writeFile(wrapper, "#!/bin/sh\n" + joins + "exec \"$@\"\n");
        chmod(wrapper.c_str(), 0700);
        setenv("LUMVEX_OFFICE_START_WRAPPER", wrapper.c_str(), 1);
    }
    ~OfficeGroups() {
        if (acct.empty()) return;
        // What is left of the office goes back to the root group, so the group can go.
        std::istringstream left(readFile(acct + "/cgroup.procs"));
        for (std::string pid; left >> pid;) writeFile("/sys/fs/cgroup/cpuacct/cgroup.procs", pid);
        rmdir(acct.c_str());
    }
    // Processor time of the office so far, in seconds; -1 when not counted.
    double processorSeconds() const {
        if (!counted) return -1;
        return std::atof(readFile(acct + "/cpuacct.usage").c_str()) / 1e9;
    }
    // How many periods the cap held the office back so far.
    long throttledPeriods() const { return cap ? cap->throttledPeriods() : 0; }
};

// Samples the office's processor time a few times a second, as the office layer looks at it.
struct ProgressSampler {
    explicit ProgressSampler(const OfficeGroups& groups) : groups_(groups) {
        if (groups_.counted) thread_ = std::thread([this] { run(); });
    }
    ~ProgressSampler() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The longest time within [begin, end] during which the office gained no processor time.
    double longestStall(double begin, double end) {
        std::lock_guard<std::mutex> lock(mutex_);
        double last = begin, longest = 0, before = -1;
        for (const auto& [t, used] : samples_) {
            if (t < begin) {
                before = used;
                continue;
            }
            if (t > end) break;
            if (before >= 0 && used > before) {
                longest = std::max(longest, t - last);
                last = t;
            }
            before = used;
        }
        return std::max(longest, end - last);
    }

  private:
    void run() {
        while (!stop_) {
            const double used = groups_.processorSeconds();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                samples_.emplace_back(now(), used);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    const OfficeGroups& groups_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<double, double>> samples_;
    std::thread thread_;
};

// Every box answered as the user would who does not want the folder opened: OK, and Cancel to a
// question.
struct Answers : common::DialogStub {
    common::MessageAnswer messageBox(const std::string& text, int style, const std::string& title) override {
        DialogStub::messageBox(text, style, title);
        return (style & common::kOkCancel) != 0 ? common::MessageAnswer::Cancel : common::MessageAnswer::Ok;
    }
};

// A project of n designs of the given numbers of lines, each with a picture as the editor saves it.
struct Project {
    Project(int n, int profiles, int glass, int accessories) {
        const std::string picture = tavrin::testing::smallPicture(300, 300);
        for (int i = 1; i <= n; ++i) {
            common::LoadedDesign d = tavrin::testing::makeDesign("C" + std::to_string(i), profiles, glass,
                                                                 accessories, 1200.5 + i, 1500.25, 1 + i % 3);
            d.picture = picture;
            list += scratch.write(d) + "|";
        }
    }
    tavrin::testing::ScratchFolder scratch;
    std::string list;
};

struct Call {
    double begin = 0, seconds = 0;
    std::string what;
};

// A call's words for the terminal: UTF-8, without the file it names.
std::string said(const Call& c) {
    std::string words = common::gbkToUtf8(c.what).value_or("?");
    return words.substr(0, words.find("\xEF\xBC\x9A"));  // "："
}

std::vector<Call> readCalls(const std::string& path) {
    std::vector<Call> calls;
    std::istringstream lines(readFile(path));
    for (std::string line; std::getline(lines, line);) {
        Call c;
        std::istringstream fields(line);
        std::string begin, seconds;
        std::getline(fields, begin, '\t');
        std::getline(fields, seconds, '\t');
        std::getline(fields, c.what);
        c.begin = std::atof(begin.c_str());
        c.seconds = std::atof(seconds.c_str());
        calls.push_back(c);
    }
    return calls;
}

// The optimiser of the requisition, from the run directory's library.
tavrin::YhcxFunction optimiser() {
    void* library = dlopen((runDir() + "/libsarbek.so").c_str(), RTLD_NOW);
    if (library == nullptr) return nullptr;
    return reinterpret_cast<tavrin::YhcxFunction>(dlsym(library, "yhcx"));
}

struct Result {
    std::string report;
    int designs = 0;
    double start = 0, startCpu = -1, startStall = 0;
    int calls = 0;
    double inCalls = 0;
    std::vector<Call> slowest;  // the three slowest
    double callStall = 0;
    double whole = 0, cpu = -1;
    long throttled = 0;
    int boxes = 0;
    std::string firstBox;
    std::vector<std::string> files;  // what the report wrote
};

}  // namespace

int main(int argc, char** argv) {
    int cap = 0, designs = 200, profiles = 16, glass = 4, accessories = 9;
    std::string runs = "list,one-click", csv;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cap")
            cap = std::atoi(argv[i + 1]);
        else if (option == "--designs")
            designs = std::atoi(argv[i + 1]);
        else if (option == "--runs")
            runs = argv[i + 1];
        else if (option == "--csv")
            csv = argv[i + 1];
        else if (option == "--lines")
            std::sscanf(argv[i + 1], "%d,%d,%d", &profiles, &glass, &accessories);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tavrin::testing::ScratchFolder work;
    const std::string times = work.path + "/calls.txt";
    setenv("LUMVEX_OFFICE_CALL_TIMES", times.c_str(), 1);
    platform::testing::testApplication();
    OfficeGroups groups(cap, work.path);
    ProgressSampler sampler(groups);
    Answers answers;
    Project project(designs, profiles, glass, accessories);
    const tavrin::YhcxFunction yhcx = optimiser();
    platform::office::Office& office = platform::office::sharedOffice();

    std::vector<Result> results;
    std::istringstream names(runs);
    for (std::string name; std::getline(names, name, ',');) {
        Result r;
        r.report = name;
        r.designs = designs;
        office.quit();  // a fresh office for each report, as at a program's first command
        const std::string out = work.path + "/out-" + std::to_string(results.size());
        common::fs::createFolder(out);
        std::fclose(std::fopen(times.c_str(), "w"));  // the seam's file opened once: emptied here
        answers.boxes.clear();
        const double cpuBefore = groups.processorSeconds();
        const long throttledBefore = groups.throttledPeriods();
        const double begin = now();
        try {
            office.ensureRunning();
        } catch (const platform::office::OfficeError& e) {
            std::fprintf(stderr, "%s: the start failed: %s\n", name.c_str(),
                         common::gbkToUtf8(e.what()).value_or("?").c_str());
        }
        const double started = now();
        r.start = office.startSeconds();
        r.startStall = sampler.longestStall(started - r.start, started);
        if (groups.counted) r.startCpu = groups.processorSeconds() - cpuBefore;
        if (name == "list") {
            tavrin::exportDrawingTable(project.list, runDir() + "/MCData/BZTK.xls", out, "T", 0);
        } else if (name == "one-click") {
            const std::string base = "P-C";
            tavrin::exportDrawingTable(project.list, runDir() + "/MCData/BZTK.xls", out,
                                       base + "(加工工艺单)", 0);
            tavrin::buildProductionWorkbooks(project.list, runDir() + "/MCData/MCB.xls", out, base, runDir(),
                                             common::now());
            tavrin::OptimisationSettingsWindow* window =
                tavrin::startProfileRequisition(project.list, "6000", "5", runDir() + "/MCData/XCLL.xls", out,
                                                base, runDir() + "/szwj.ini", yhcx);
            window->optimiseMaterialGroups();
            QApplication::processEvents();
        } else {
            std::fprintf(stderr, "unknown report %s\n", name.c_str());
            return 2;
        }
        r.whole = now() - begin;
        if (groups.counted) r.cpu = groups.processorSeconds() - cpuBefore;
        r.throttled = groups.throttledPeriods() - throttledBefore;
        for (const Call& c : readCalls(times)) {
            ++r.calls;
            r.inCalls += c.seconds;
            r.slowest.push_back(c);
            std::sort(r.slowest.begin(), r.slowest.end(),
                      [](const Call& a, const Call& b) { return a.seconds > b.seconds; });
            if (r.slowest.size() > 3) r.slowest.pop_back();
            // Only a call that waits long can look stalled to the office layer.
            if (c.seconds > 1)
                r.callStall = std::max(r.callStall, sampler.longestStall(c.begin, c.begin + c.seconds));
        }
        if (r.slowest.empty()) r.slowest.push_back({});
        for (const auto& file : std::filesystem::directory_iterator(out))
            if (file.is_regular_file()) r.files.push_back(file.path().filename().string());
        r.boxes = static_cast<int>(answers.boxes.size());
        for (const auto& box : answers.boxes)
            if ((box.style & common::kOkCancel) == 0) {  // the question to open the folder is expected
                r.firstBox = box.text;
                break;
            }
        std::printf(
            "%s of %d designs, cap %d%%: whole %.1f s, office cpu %.1f s, throttled %ld periods, %d "
            "boxes%s%s\n"
            "  start %.1f s (office cpu %.1f s, longest without cpu %.1f s)\n"
            "  %d calls, %.1f s in calls, longest without cpu in a call %.1f s; slowest:",
            name.c_str(), designs, cap, r.whole, r.cpu, r.throttled, r.boxes, r.firstBox.empty() ? "" : ": ",
            common::gbkToUtf8(r.firstBox).value_or("?").c_str(), r.start, r.startCpu, r.startStall, r.calls,
            r.inCalls, r.callStall);
        for (const Call& c : r.slowest) std::printf(" %.1f s %s;", c.seconds, said(c).c_str());
        std::printf("\n  written:");
        for (const std::string& file : r.files) std::printf(" %s", file.c_str());
        std::printf("\n");
        std::fflush(stdout);
        results.push_back(r);
    }
    office.quit();
    if (!csv.empty()) {
        std::FILE* f = std::fopen(csv.c_str(), "a");
        if (f != nullptr) {
            for (const Result& r : results)
                std::fprintf(f, "%s,%d,%d,%.1f,%.1f,%.1f,%d,%.1f,%s,%.1f,%.1f,%.1f,%ld,%d\n",
                             r.report.c_str(), r.designs, cap, r.start, r.startCpu, r.startStall, r.calls,
                             r.slowest.front().seconds, said(r.slowest.front()).c_str(), r.callStall, r.whole,
                             r.cpu, r.throttled, r.boxes);
            std::fclose(f);
        }
    }
    return 0;
}
