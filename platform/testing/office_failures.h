// Test helpers for the office's failures as the user meets them: the process's own office ended at
// a chosen moment, and the check that a message says its cause in words.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/office/office.h"
#include "platform/testing/process_group.h"
#include "platform/testing/qt_test_app.h"

namespace platform::testing {

// The soffice processes of this program (their command lines carry our process id); a process
// that has ended (a zombie) has no command line and is not counted.
inline std::set<int> ownOfficeProcesses() {
    return processesNaming("lumvex_office_" + std::to_string(getpid()) + "_");
}

// Kills this program's office as a crash would, and returns once none of its processes runs any
// more; false when they were still there after the wait.
inline bool killOwnOffice() {
    for (int pid : ownOfficeProcesses()) ::kill(pid, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowWaitMs);
    while (!ownOfficeProcesses().empty()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Ends this program's office as it crashes, once: the nth time (from 1) a document of the office
// reaches the step (its open, save or close), just before the office is asked.
class OfficeLostAt {
  public:
    explicit OfficeLostAt(office::DocumentStep at, int nth = 1) : left_(nth) {
        office::setDocumentStepHook([this, at](office::DocumentStep step, const std::string&) {
            if (step != at || left_ == 0 || --left_ > 0) return;
            killed_ = killOwnOffice();
        });
    }
    ~OfficeLostAt() { office::setDocumentStepHook({}); }
    OfficeLostAt(const OfficeLostAt&) = delete;
    OfficeLostAt& operator=(const OfficeLostAt&) = delete;
    // Whether the step was reached and the office ended there.
    bool reached() const { return left_ == 0 && killed_; }

  private:
    int left_;
    bool killed_ = false;
};

// Empty when a failure message says its cause in words; else what it shows that it must not: a
// staging stand-in, a lock file, an errno number or the office's own (English) text. The user's own
// paths in it (reports, templates) are taken out before the check; "Excel" is a word of ours.
inline std::string notSaidInWords(std::string text, const std::vector<std::string>& userPaths) {
    if (text.find(".lumvex-staging") != std::string::npos) return "names a stand-in";
    if (text.find(".~lock") != std::string::npos || text.find(".lock") != std::string::npos)
        return "names a lock file";
    if (text.find("错误号") != std::string::npos) return "gives an errno number";
    for (const std::string& path : userPaths)
        for (size_t at = text.find(path); at != std::string::npos; at = text.find(path))
            text.erase(at, path.size());
    for (size_t at = text.find("Excel"); at != std::string::npos; at = text.find("Excel")) text.erase(at, 5);
    size_t letters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x81) {  // a GBK character: its second byte may look like a letter
            ++i;
            letters = 0;
            continue;
        }
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        letters = letter ? letters + 1 : 0;
        if (letters >= 3) return "holds text that is not ours: " + text;
    }
    return {};
}

}  // namespace platform::testing
