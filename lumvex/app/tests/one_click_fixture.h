// Tests: the one-click against the real libtavrin.so in a run directory of its own: the five shipped
// templates in MCData, szwj.ini naming the data and report folders, and a category (A/外窗) of one
// design, C1, selected in its list.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fs.h"
#include "common/ini.h"
#include "common/material_data_file.h"
#include "lumvex/app/report_commands.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/model/design_state.h"
#include "platform/testing/qt_test_app.h"

namespace lumvex::testing {

class OneClickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        char dir[] = "/tmp/lumvex-one-click-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        run = root + "/run";
        reports = root + "/reports";
        ASSERT_TRUE(common::fs::createFolderPath(run + "/MCData/"));
        ASSERT_TRUE(common::fs::createFolderPath(reports + "/"));
        const std::string shipped = std::getenv("LUMVEX_RUN_DIR");
        for (const char* name : {"MCB.xls", "PJLL.xls", "BLLL.xls", "BZTK.xls", "XCLL.xls"})
            std::filesystem::copy_file(shipped + "/MCData/" + name, run + "/MCData/" + name);
        common::iniWriteAll(run + "/szwj.ini", {{"mlsz", "data", root + "/data"},
                                                {"mlsz", "bgml", reports},
                                                {"yhsz", "ylc", "6000"},
                                                {"yhsz", "jf", "4.5"}});
        context.runDirectory = run;
        // A category of one design: its DesignFile and its MaterialDataFile in DATA.
        const std::string data = root + "/data/A/外窗/DATA/";
        ASSERT_TRUE(common::fs::createFolderPath(data));
        DesignFileHeader h;
        h.code = "C1";
        h.width = 1500;
        h.height = 1260.9;
        h.quantity = 1;
        ASSERT_TRUE(common::fs::writeWholeFile(data + "../C1", writeDesignFile(h, {}, {})));
        common::LoadedDesign d;
        d.profileLines.push_back({"窗框", "HD50-01", 1450.5, 2, 45.0f, 45.0f, "白色"});
        d.code = "C1";
        d.width = 1500;
        d.height = 1260.9;
        d.quantity = 1;
        ASSERT_TRUE(common::fs::writeWholeFile(data + "C1", common::writeMaterialDataFile(d)));
        context.listDataFolder = data;
        context.currentParent = "A";
        context.currentItem = "外窗";
        context.categoryList = std::vector<ListRow>{{"C1", true}};
        resetDesignState();
    }
    void TearDown() override { std::filesystem::remove_all(common::fs::toOsPath(root)); }

    std::string root, run, reports;
    OutputContext context;
};

// An earlier run's one-click folder `folder` with its six reports, each holding "earlier <its name>":
// their names as the folder lists them (by byte order).
inline std::vector<std::string> writeEarlierOneClickFolder(const std::string& folder) {
    std::vector<std::string> earlier = {"A-外窗(加工工艺单).xls", "A-外窗(门窗表).xls",
                                        "A-外窗(配件领料单).xls", "A-外窗(玻璃采购单).xls",
                                        "A-外窗(型材领料单).xls", "A-外窗(优化下料单).doc"};
    std::sort(earlier.begin(), earlier.end());
    EXPECT_TRUE(common::fs::createFolderPath(folder + "/"));
    for (const std::string& name : earlier)
        EXPECT_TRUE(common::fs::writeWholeFile(folder + "/" + name, "earlier " + name));
    return earlier;
}

// The reports the one-click writes for the fixture's design into `folder`, in its order.
inline std::vector<std::string> oneClickReports(const std::string& folder) {
    std::vector<std::string> paths;
    for (const char* suffix : {"(加工工艺单).xls", "(门窗表).xls", "(配件领料单).xls", "(玻璃采购单).xls"})
        paths.push_back(folder + "/A-外窗" + suffix);
    return paths;
}

// What the box of a report that met a failed start or a lost office before the one-click had written
// any report says after its cause: none of the reports was written, and the folder was kept as it was
// (`hadEarlier`) or not made.
inline std::string noneWrittenText(const std::string& folder, bool hadEarlier) {
    std::string text = "\r\n以下报表都没有写入:";
    for (const std::string& path : oneClickReports(folder)) text += "\r\n" + path;
    return text +
           (hadEarlier ? "\r\n一键建立的报表没有完成,原来的工艺单文件夹保持不变:"
                       : "\r\n一键建立的报表没有完成,工艺单文件夹没有建立:") +
           folder;
}

}  // namespace lumvex::testing
