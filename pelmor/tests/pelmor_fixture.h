// Test helpers of Pelmor: the application, a scratch run directory with copies of the shipped
// material database, and texts written in UTF-8 for the GBK system.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/dialog_stub.h"
#include "common/texts.h"
#include "platform/testing/qt_test_app.h"

namespace pelmor::testing {

// A UTF-8 literal as the system's GBK text.
inline std::string gbk(const char8_t* utf8) {
    return common::utf8ToGbk(reinterpret_cast<const char*>(utf8)).value();
}
inline std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Saves a picture of a window into the folder named by LUMVEX_SHOTS, when it is set.
inline void grabWindow(QWidget& window, const char* name) {
    if (const char* dir = std::getenv("LUMVEX_SHOTS"))
        window.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// A scratch run directory: MCData with the five shipped databases and Yybw.ini.
class ScratchRunDir : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        char dir[] = "/tmp/lumvex-pelmor-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        std::string run = std::getenv("LUMVEX_RUN_DIR") ? std::getenv("LUMVEX_RUN_DIR") : ".";
        std::filesystem::create_directory(folder + "/MCData");
        for (const char* name : {"MLData.edb", "MDB.edb", "BLMDB.edb", "PJMDB.edb", "TPMDB.edb"})
            std::filesystem::copy_file(run + "/MCData/" + name, mcdata(name));
        std::filesystem::copy_file(run + "/Yybw.ini", folder + "/Yybw.ini");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string mcdata(const std::string& name) const { return folder + "/MCData/" + name; }

    std::string folder;
    common::DialogStub dialogs;
};

}  // namespace pelmor::testing
