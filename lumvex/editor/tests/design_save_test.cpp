// Tests of saving a design: both files from one state, the golden bytes of the DesignFile, the
// material lists of the whole quantity, and the refusals that write nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/material_data_file.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/editor/design_writer.h"
#include "lumvex/geometry/dimension_chains.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/accessory_scripts.h"
#include "lumvex/materials/material_lines.h"
#include "lumvex/materials/testing/material_fixture.h"
#include "platform/bmp.h"

using namespace lumvex;

namespace {

// Returns the variable's value, or the fallback only when the variable is unset; a variable set to
// the empty string yields the empty string.
std::string env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

// A picture canvas that hands back a fixed small BMP, so the design files do not depend on fonts.
class FixedPictureCanvas : public platform::RecordingCanvas {
  public:
    // Encodes the 2×2 image once, so every call to pictureBytes returns the same bytes, and
    // repeated saves of one state can be compared byte for byte against each other and against the
    // golden file.
    FixedPictureCanvas() {
        platform::RgbImage image{2, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC}};
        bytes_ = platform::encodeBmp(image);
    }
    // The tests compare the picture read back from both saved files against this value.
    std::string pictureBytes() const override { return bytes_; }

  private:
    std::string bytes_;
};

// Builds a profile from a name, a code and two section sizes. The weight and surface text are the
// same for every piece, so the surface length adds the same amount to each element in the expected
// file size.
ProfilePiece shipped(const char* name, const char* code, double a, double b) {
    ProfilePiece p;
    p.name = name;
    p.code = code;
    p.sectionA = a;
    p.sectionB = b;
    p.weightPerMetre = 1.05;
    p.surface = "白色粉末喷涂";
    return p;
}

// Writes two lowercase hex digits per byte, high nibble first, a newline after every 32nd byte,
// and one newline at the end. For example, byte 0xAB gives "ab", and 33 bytes give 32 pairs, a
// newline, one pair and a newline. Empty input gives "\n" alone.
std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        out += digits[c >> 4];
        out += digits[c & 15];
        if (i % 32 == 31) out += '\n';
    }
    return out + "\n";
}

class DesignSaveTest : public ::testing::Test {
  protected:
    // The design state and the three material line lists are globals that a save fills and the
    // tests read, so each test clears them first. The temporary name is deleted so that
    // createFolderPath builds the category folder and its DATA subfolder fresh. designFolder keeps
    // its trailing slash because the file paths are made by appending the code.
    void SetUp() override {
        resetDesignState();
        profileLines.clear();
        glassLines.clear();
        accessoryLines.clear();
        root = common::fs::temporaryFileName();
        common::fs::deleteFile(root);
        designState.designFolder = root + "/示例工程/平开窗/";
        designState.dataFolder = designState.designFolder + "DATA/";
        ASSERT_TRUE(common::fs::createFolderPath(designState.dataFolder));
    }
    // Removes the whole temporary tree, including any staging or folder left by a failing case,
    // and clears the globals for the next test.
    void TearDown() override {
        common::fs::deleteFolder(root);
        resetDesignState();
    }

    // A casement window of the shipped system: frame, mullion, tilt-and-turn sash on the left.
    void tiltTurnWindow() {
        // The sliding door system stays unset, so the tail read back holds an empty name for it.
        designState.casementWindowSystem = "恒达50平开窗";
        designState.casementDoorSystem = "恒达50平开门";
        designState.slidingWindowSystem = "恒达88推拉窗";
        // The returned references chain the setProfile calls, and each element added below takes
        // the profile registered for its kind.
        DesignBuilder b;
        b.setProfile(kCasementWindowFrame, shipped("窗框", "HD50-01", 50, 21), "2,")
            .setProfile(kBar, shipped("中挺", "HD50-03", 60, 21), "4,")
            .setProfile(kInwardCasementSash, shipped("内开扇", "HD50-07", 58, 8), "8,");
        b.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});
        b.addBar(kBar, kVertical, {700, 800});
        b.addSash(kInwardCasementSash, {400, 800}, 1, 1, 1);
        // The writer is given this counter and stores it in the file's tail; the golden test
        // checks that the value comes back.
        frameKeyCounter = b.frameKeyCounter();
        // A field the builder leaves 0 gets a value of its own.
        designState.designElements[4].endJoints.end1.spare = 9;
        // Each header value here is checked after reading the files back, so they are set to
        // distinct values that cannot pass by accident.
        DesignHeader& h = designState.header;
        h.code = "C1";
        h.quantity = 1;
        h.sillHeight = 900;
        h.floor = 3;
        h.note = "一层东";
        // The chains are built after every element is placed, so they take in all of them.
        DimensionChains().buildDimensionChains(designState.horizontalChain, designState.verticalChain);
        // Gives 8400 by 10500, the width and height the tests expect in both saved files.
        designState.designWidth = 1200 * 7.0;
        designState.designHeight = 1500 * 7.0;
    }

    // A new writer is made on each call, so a test that points runDirectory at a fixture before
    // calling uses that fixture's material data. The tests treat 1 as saved and 0 as refused or
    // failed.
    int32_t save(const std::string& project = "示例工程") {
        DesignWriter writer(canvas, runDirectory);
        return writer.saveDesign(frameKeyCounter, evaluator, project);
    }

    // If the file cannot be read, this records a non-fatal failure that names the path and returns
    // an empty string, so the test goes on.
    std::string read(const std::string& path) {
        std::string bytes;
        EXPECT_TRUE(common::fs::readWholeFile(path, bytes)) << path;
        return bytes;
    }

    // Both files are named by the header code, so changing the code moves both paths. The design
    // file sits in the category folder and the material data file in its DATA folder.
    std::string designPath() const { return designState.designFolder + designState.header.code; }
    std::string dataPath() const { return designState.dataFolder + designState.header.code; }

    std::string root;
    // Defaults to the environment's run directory or "."; the material tests switch it to their
    // fixture copy.
    std::string runDirectory = env("LUMVEX_RUN_DIR", ".");
    int32_t frameKeyCounter = 0;
    FixedPictureCanvas canvas;
    ExpressionEvaluator evaluator;
    // Collects every message box the save shows, so tests check its count, title, style and text.
    common::DialogStub dialogs;
};

TEST_F(DesignSaveTest, DesignFileMatchesItsGoldenBytesAndReadsBack) {
    tiltTurnWindow();
    // Copied before the save, because the save's material calculation rewrites cut lengths in
    // memory. The read-back check further down shows that the first file holds the elements as
    // they were before that calculation.
    const auto elements = designState.designElements;
    // The size sum below and the checks on elements 4 and 5 depend on exactly nine elements.
    ASSERT_EQ(elements.size(), 9u);
    ASSERT_EQ(save(), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
    const std::string bytes = read(designPath());

    const std::string golden =
        env("LUMVEX_SOURCE_DIR", ".") + "/lumvex/editor/tests/data/tilt_turn_window.hex";
    // Whenever the variable exists, even set to an empty string, the golden file is rewritten
    // before the comparison, so that run passes by construction. A missing golden file gives an
    // empty expectation and a failure that carries the hint.
    if (std::getenv("LUMVEX_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << toHex(bytes);
    std::ifstream in(golden, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(toHex(bytes), expected.str()) << "set LUMVEX_UPDATE_GOLDEN=1 to rewrite " << golden;

    // Every element takes 596 bytes plus its four texts.
    size_t size = 4 + canvas.pictureBytes().size() + 3 + 8 + 8 + 4 + 4 + 4 + (6 + 1) + 8 + 4;
    // Each element costs kElementMinimumBytes plus the byte length of its four texts; with nine
    // elements the loop adds nine times the minimum.
    for (const DesignElement& e : elements)
        size += kElementMinimumBytes + e.profile.name.size() + e.profile.code.size() +
                e.profile.surface.size() + e.attachedIds.size();
    size += (12 + 1) + (12 + 1) + (12 + 1) + 1 + 4;
    EXPECT_EQ(bytes.size(), size);

    DesignFile file;
    ASSERT_TRUE(readDesignFile(bytes, file));
    EXPECT_EQ(file.header.picture, canvas.pictureBytes());
    EXPECT_EQ(file.header.code, "C1");
    EXPECT_EQ(file.header.width, 8400);
    EXPECT_EQ(file.header.height, 10500);
    EXPECT_EQ(file.header.quantity, 1);
    EXPECT_EQ(file.header.sillHeight, 900);
    EXPECT_EQ(file.header.floor, 3);
    EXPECT_EQ(file.header.note, "一层东");
    EXPECT_EQ(file.header.zoom, 1.0);
    EXPECT_EQ(file.elements, elements);
    EXPECT_EQ(file.tail.casementWindowSystem, "恒达50平开窗");
    EXPECT_EQ(file.tail.casementDoorSystem, "恒达50平开门");
    EXPECT_EQ(file.tail.slidingWindowSystem, "恒达88推拉窗");
    EXPECT_EQ(file.tail.slidingDoorSystem, "");
    EXPECT_EQ(file.tail.frameKeyCounter, frameKeyCounter);
    EXPECT_EQ(file.elements[5].tiltTurn, 1);
    EXPECT_EQ(file.elements[4].endJoints.end1.spare, 9);

    // The material calculation of a save rewrites the cut lengths in memory, as the editor's
    // calculation after every change does; from then on saving without a change gives the same bytes.
    ASSERT_EQ(save(), 1);
    const std::string calculated = read(designPath());
    ASSERT_EQ(save(), 1);
    // Using EXPECT_TRUE instead of EXPECT_EQ keeps a mismatch from printing both whole files.
    EXPECT_TRUE(read(designPath()) == calculated);
}

TEST_F(DesignSaveTest, MaterialDataFileHoldsTheListsOfTheWholeQuantity) {
    // The shipped data with accessory scripts of its own: one line of quantity 0 and one of a few
    // billionths between two real ones.
    MaterialFixture fixture;
    // The accessory script database is left out of this list because it is created below with one
    // record of the test's own.
    for (const char* name :
         {"szwj.ini", "MCData/MDB.edb", "MCData/BLMDB.edb", "MCData/MLData.edb", "MCData/TPMDB.edb"})
        ASSERT_TRUE(fixture.copyFrom(runDirectory, name)) << name;
    const std::string scripts = fixture.path("MCData/PJMDB.edb");
    ASSERT_TRUE(common::createDatabaseFile(scripts, common::accessoryScriptFields()));
    common::RecordDatabase& db = common::recordDatabase();
    ASSERT_TRUE(db.openDatabase(scripts));
    // Keyed to the casement window system that tiltTurnWindow chooses, so this window's
    // accessories come from these four script lines.
    ASSERT_TRUE(db.addRecord(
        {"平开窗系列", "恒达50平开窗",
         common::FieldValue::byteString("名称 执手 窗框 数量\r\n名称 密封胶 窗框 数量*0\r\n"
                                        "名称 垫片 窗框 数量/1000000000\r\n名称 胶条 窗框 长度")}));
    // Closed before the save opens the same file through the writer.
    ASSERT_TRUE(db.closeAllDatabases());
    runDirectory = fixture.runDirectory();

    tiltTurnWindow();
    // The save at quantity 1 gives the baseline that the quantity-3 lists are compared with, line
    // by line.
    ASSERT_EQ(save(), 1);
    common::LoadedDesign one;
    ASSERT_TRUE(common::readMaterialDataFile(read(dataPath()), one));

    // A different project name is passed as well, to show that the data file stores the name given
    // to saveDesign.
    designState.header.quantity = 3;
    ASSERT_EQ(save("二期工程"), 1);
    common::LoadedDesign three;
    ASSERT_TRUE(common::readMaterialDataFile(read(dataPath()), three));
    EXPECT_EQ(three.code, "C1");
    EXPECT_EQ(three.width, 8400);
    EXPECT_EQ(three.height, 10500);
    EXPECT_EQ(three.quantity, 3);
    EXPECT_EQ(three.note, "一层东");
    EXPECT_EQ(three.project, "二期工程");
    EXPECT_EQ(three.picture, canvas.pictureBytes());

    // The lines in memory after the save are the ones written.
    ASSERT_FALSE(profileLines.empty());
    EXPECT_EQ(three.system, profileLines.front().system);
    EXPECT_EQ(three.system, "恒达50平开窗");
    ASSERT_EQ(three.profileLines.size(), profileLines.size());
    ASSERT_EQ(three.profileLines.size(), one.profileLines.size());
    for (size_t i = 0; i < profileLines.size(); ++i) {
        EXPECT_EQ(three.profileLines[i].name, profileLines[i].name);
        EXPECT_EQ(three.profileLines[i].cutLength, profileLines[i].cutLength);
        // Cut lengths stay the same and counts scale with the quantity; for example, a line of 2
        // pieces at quantity 1 must read 6 at quantity 3.
        EXPECT_EQ(three.profileLines[i].quantity, 3 * one.profileLines[i].quantity);
    }
    ASSERT_FALSE(three.glassLines.empty());
    ASSERT_EQ(three.glassLines.size(), one.glassLines.size());
    for (size_t i = 0; i < three.glassLines.size(); ++i)
        EXPECT_EQ(three.glassLines[i].count, 3 * one.glassLines[i].count);

    // Only the accessory lines of a quantity above 1e-7 are stored, in their order.
    ASSERT_EQ(accessoryLines.size(), 4u);
    EXPECT_EQ(accessoryLines[1].quantity, 0.0);
    EXPECT_GT(accessoryLines[2].quantity, 0.0);
    EXPECT_LT(accessoryLines[2].quantity, 1e-7);
    ASSERT_EQ(three.accessoryLines.size(), 2u);
    EXPECT_EQ(three.accessoryLines[0].name, "执手");
    EXPECT_EQ(three.accessoryLines[0].quantity, accessoryLines[0].quantity);
    EXPECT_EQ(three.accessoryLines[1].name, "胶条");
    EXPECT_EQ(three.accessoryLines[1].quantity, accessoryLines[3].quantity);
}

TEST_F(DesignSaveTest, RefusedCodesWriteNothing) {
    tiltTurnWindow();
    // The control character case is split into two literals because a hex escape takes every hex
    // digit that follows, so "\x01b" would be one character. The list covers empty, path
    // separators, a parent reference, names equal to the DATA and staging folders, and a control
    // character.
    for (const char* code : {"", "a/b", "..", "a|b", "DATA", ".lumvex-staging",
                             "a\x01"
                             "b"}) {
        SCOPED_TRACE(code);
        dialogs.boxes.clear();
        designState.header.code = code;
        // Nothing has been saved yet in this test, so empty folders show that a refused code
        // writes no file at all.
        EXPECT_EQ(save(), 0);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
        EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);
        EXPECT_FALSE(dialogs.boxes[0].text.empty());
        EXPECT_TRUE(common::fs::listFiles(designState.designFolder).empty());
        EXPECT_TRUE(common::fs::listFiles(designState.dataFolder).empty());
    }
    // A quantity below 1 would put no or negative counts into the data file, one beyond any order
    // counts no shop could cut.
    designState.header.code = "C1";
    // 1 to 99999 is the accepted range. 0 and -1 fall below it, 100000 is one past it, and
    // INT32_MAX tests the far end.
    for (const int32_t quantity : {0, -1, 100000, INT32_MAX}) {
        SCOPED_TRACE(quantity);
        dialogs.boxes.clear();
        designState.header.quantity = quantity;
        EXPECT_EQ(save(), 0);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "门窗数量必须是1到99999之间的整数!");
        EXPECT_TRUE(common::fs::listFiles(designState.designFolder).empty());
        EXPECT_TRUE(common::fs::listFiles(designState.dataFolder).empty());
    }
    // Covers every refusal above: the checks run before the canvas is asked to draw.
    EXPECT_TRUE(canvas.entries.empty());  // refused before anything was rendered

    // 東 holds the byte of "|" as its second byte; the code is a good one.
    dialogs.boxes.clear();
    designState.header.quantity = 1;
    designState.header.code = "東1";
    // Success here shows that the check for "|" judges whole characters, not single bytes inside a
    // multi-byte character.
    EXPECT_EQ(save(), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(common::fs::isFile(designPath()));
    EXPECT_TRUE(common::fs::isFile(dataPath()));
}

TEST_F(DesignSaveTest, FilesThatCannotBeWrittenAreReportedAndNothingIsLost) {
    tiltTurnWindow();
    // An earlier design that each failure below must leave untouched.
    ASSERT_TRUE(common::fs::writeWholeFile(designPath(), "earlier design"));

    // No DATA folder: neither file is replaced.
    ASSERT_TRUE(common::fs::deleteFolder(designState.dataFolder));
    EXPECT_EQ(save(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "保存失败,无法写入文件夹:" + designState.designFolder + "DATA(文件夹不存在)");
    EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
    EXPECT_EQ(read(designPath()), "earlier design");

    // The DesignFile's name taken by a folder: its write fails, the material file is not written.
    ASSERT_TRUE(common::fs::createFolder(designState.dataFolder));
    ASSERT_TRUE(common::fs::deleteFile(designPath()));
    // A folder at the design file's own name makes the first write fail, and the data file must
    // then not be written.
    ASSERT_TRUE(common::fs::createFolder(designPath()));
    dialogs.boxes.clear();
    EXPECT_EQ(save(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "保存失败,无法写入文件:" + designPath() + "(文件的位置上是一个文件夹)");
    EXPECT_FALSE(common::fs::exists(dataPath()));

    // The data file's name taken by a folder: the second file fails after the first was ready, and
    // the pair stays as it was (the earlier design back in place, a new one gone again).
    ASSERT_TRUE(common::fs::deleteFolder(designPath()));
    // The data file's name is taken by a folder that is not empty, so the design file is ready
    // before the second write fails.
    ASSERT_TRUE(common::fs::createFolderPath(dataPath() + "/x/"));
    // The case with an earlier design must restore it, and the case without one must remove the
    // new design file again.
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier);
        if (earlier) {
            ASSERT_TRUE(common::fs::writeWholeFile(designPath(), "earlier design"));
        } else {
            ASSERT_TRUE(common::fs::deleteFile(designPath()));
        }
        dialogs.boxes.clear();
        EXPECT_EQ(save(), 0);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text,
                  "保存失败,无法写入文件:" + dataPath() + "(文件的位置上是一个文件夹)");
        if (earlier) {
            EXPECT_EQ(read(designPath()), "earlier design");
        } else {
            EXPECT_FALSE(common::fs::exists(designPath()));
        }
        // Exactly one file, or none, in the category folder shows that no staged copy is left
        // behind among the files.
        EXPECT_EQ(common::fs::listFiles(designState.designFolder),
                  earlier ? std::vector<std::string>{"C1"} : std::vector<std::string>{});
        EXPECT_TRUE(common::fs::listFiles(designState.dataFolder).empty());
    }
    ASSERT_TRUE(common::fs::deleteFolder(dataPath()));
    dialogs.boxes.clear();
    // With the folder gone, the same state saves and replaces the earlier content.
    EXPECT_EQ(save(), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_NE(read(designPath()), "earlier design");
    EXPECT_TRUE(common::fs::isFile(dataPath()));

    // No category open.
    designState.designFolder.clear();
    dialogs.boxes.clear();
    EXPECT_EQ(save(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "当前没有选择保存到那个类别");
}

// A save the disk refuses says why and where the user can act, and the earlier pair stays whole.
TEST_F(DesignSaveTest, AFailedSaveNamesTheCauseAndThePlace) {
    tiltTurnWindow();
    // The category folder without its trailing slash, as the messages about the folder itself name
    // it.
    const std::string category = designState.designFolder.substr(0, designState.designFolder.size() - 1);
    const std::string staging = designState.designFolder + ".lumvex-staging";
    // The target of the link case. It must stay empty after every case, so nothing is written
    // through a link at the staging path.
    const std::string elsewhere = root + "/别处";
    ASSERT_TRUE(common::fs::createFolder(elsewhere));
    // Installs a hook that fails one step for one file with the given errno and lets every other
    // call pass. Index 0 is the design file and index 1 the data file, as the expected messages
    // show.
    auto failAt = [](common::fs::StagedStep at, size_t file, int error) {
        common::fs::setStagedFaultPoint([=](common::fs::StagedStep step, size_t index) {
            return step == at && index == file ? error : 0;
        });
    };
    // The same errno names a different place depending on the step. EROFS at Open names the design
    // file, while EROFS at Rename names the category folder it is renamed into.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string text;
    } cases[] = {
        {"disk full while the data file is written",
         [&] { failAt(common::fs::StagedStep::Write, 1, ENOSPC); },
         "保存失败,无法写入文件:" + dataPath() + "(磁盘已满)"},
        {"a read-only disk", [&] { failAt(common::fs::StagedStep::Open, 0, EROFS); },
         "保存失败,无法写入文件:" + designPath() + "(文件夹不能写入)"},
        {"the data folder on another disk", [&] { failAt(common::fs::StagedStep::Rename, 1, EXDEV); },
         "保存失败,无法写入文件:" + dataPath() + "(文件夹在另一个磁盘上)"},
        {"category on a read-only disk", [&] { failAt(common::fs::StagedStep::Rename, 0, EROFS); },
         "保存失败,无法写入文件夹:" + category + "(文件夹不能写入)"},
        {"DATA folder not writable, after the design was replaced",
         [&] { failAt(common::fs::StagedStep::Rename, 1, EACCES); },
         "保存失败,无法写入文件夹:" + designState.designFolder + "DATA(文件夹不能写入)"},
        {"staging folder is a file", [&] { ASSERT_TRUE(common::fs::writeWholeFile(staging, "x")); },
         "保存失败,无法写入文件夹:" + staging + "(文件夹的位置上是一个文件)"},
        {"staging folder is a link",
         [&] {
             ASSERT_EQ(
                 ::symlink(common::fs::toOsPath(elsewhere).c_str(), common::fs::toOsPath(staging).c_str()),
                 0);
         },
         "保存失败,无法写入文件夹:" + staging + "(位置上是一个链接)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts an earlier pair on disk before each case, so the checks after the failed save can
        // show that both files came through whole.
        ASSERT_TRUE(
            common::fs::writeFilesTogether({{designPath(), "earlier design"}, {dataPath(), "earlier data"}}));
        // Clears whatever the previous case left at the staging path, whether a folder, a file or
        // a link.
        ASSERT_TRUE(common::fs::deleteFolder(staging) || common::fs::deleteFile(staging));
        c.arrange();
        dialogs.boxes.clear();
        EXPECT_EQ(save(), 0);
        // The hook is removed right after the failing save, so the recovery save and the next
        // case's setup run without the fault.
        common::fs::setStagedFaultPoint({});
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, c.text);
        EXPECT_EQ(read(designPath()), "earlier design");
        EXPECT_EQ(read(dataPath()), "earlier data");
        EXPECT_EQ(common::fs::listFiles(elsewhere), std::vector<std::string>{});
        EXPECT_EQ(common::fs::listFolders(elsewhere), std::vector<std::string>{});
        // Once the cause is gone the save goes through.
        common::fs::deleteFile(staging);
        dialogs.boxes.clear();
        EXPECT_EQ(save(), 1);
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_NE(read(designPath()), "earlier design");
    }
}

// A material database that cannot be read gives short material lists: the design is not saved, the
// files of an earlier save stay, and the message names the damaged file.
TEST_F(DesignSaveTest, ADamagedMaterialDatabaseSavesNothing) {
    MaterialFixture fixture;
    // Unlike the quantity test, the shipped accessory database is copied here, so every database
    // is damaged from its shipped form.
    for (const char* name : {"szwj.ini", "MCData/MDB.edb", "MCData/BLMDB.edb", "MCData/MLData.edb",
                             "MCData/PJMDB.edb", "MCData/TPMDB.edb"})
        ASSERT_TRUE(fixture.copyFrom(runDirectory, name)) << name;
    runDirectory = fixture.runDirectory();
    tiltTurnWindow();
    ASSERT_EQ(save(), 1);
    // The files of a good save, which every refused save below must leave byte for byte as they
    // are.
    const std::string design = read(designPath()), data = read(dataPath());

    struct Case {
        const char* file;
        void (*damage)(std::string&);
    };
    const Case cases[] = {
        {"MCData/MDB.edb", [](std::string& b) { b.assign(b.size(), '\0'); }},
        {"MCData/MLData.edb", [](std::string& b) { b.resize(1000); }},
        {"MCData/BLMDB.edb", [](std::string& b) { b.clear(); }},
        {"MCData/PJMDB.edb", [](std::string& b) { b[31] = static_cast<char>(b[31] - 1); }},  // page count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string whole = read(fixture.path(c.file));
        std::string damaged = whole;
        c.damage(damaged);
        ASSERT_TRUE(common::fs::writeWholeFile(fixture.path(c.file), damaged));
        dialogs.boxes.clear();
        // At quantity 2, a save that went through would write a different data file, so the
        // equality checks below prove that nothing was written.
        designState.header.quantity = 2;
        EXPECT_EQ(save(), 0);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text,
                  "保存失败,以下材料数据文件已损坏,无法读取:\r\n" + fixture.path(c.file));
        EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
        EXPECT_EQ(read(designPath()), design);
        EXPECT_EQ(read(dataPath()), data);
        // Restores the original bytes and quantity, so the next case damages one file only.
        ASSERT_TRUE(common::fs::writeWholeFile(fixture.path(c.file), whole));
        designState.header.quantity = 1;
    }
    dialogs.boxes.clear();
    EXPECT_EQ(save(), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Each material database file in the place of each other one the calculation reads (a backup
// restored under the wrong name): a data file calculated from it would leave out what it cannot find.
// The save is refused naming the file, and the files of the earlier save stay.
TEST_F(DesignSaveTest, AMaterialDatabaseOfAnotherLayoutSavesNothing) {
    MaterialFixture fixture;
    // All five databases serve as sources, but TPMDB.edb is never a place in the loop below.
    const char* const names[] = {"MLData.edb", "MDB.edb", "BLMDB.edb", "PJMDB.edb", "TPMDB.edb"};
    std::map<std::string, std::string> shipped;
    ASSERT_TRUE(fixture.copyFrom(runDirectory, "szwj.ini"));
    for (const char* name : names) {
        ASSERT_TRUE(fixture.copyFrom(runDirectory, std::string("MCData/") + name)) << name;
        shipped[name] = read(fixture.path(std::string("MCData/") + name));
    }
    runDirectory = fixture.runDirectory();
    tiltTurnWindow();
    ASSERT_EQ(save(), 1);
    const std::string design = read(designPath()), data = read(dataPath());
    for (const char* place : {"MLData.edb", "MDB.edb", "BLMDB.edb", "PJMDB.edb"}) {
        for (const char* name : names) {
            // A file in its own place is the good case, so it is skipped.
            if (std::string(place) == name) continue;
            SCOPED_TRACE(std::string(name) + " in the place of " + place);
            const std::string path = fixture.path(std::string("MCData/") + place);
            ASSERT_TRUE(common::fs::writeWholeFile(path, shipped[name]));
            dialogs.boxes.clear();
            // As in the damaged-database test, quantity 2 makes any write visible.
            designState.header.quantity = 2;
            EXPECT_EQ(save(), 0);
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].text, "保存失败,以下材料数据文件已损坏,无法读取:\r\n" + path);
            EXPECT_EQ(read(designPath()), design);
            EXPECT_EQ(read(dataPath()), data);
            // The refused save must also leave the misplaced database as it found it.
            EXPECT_EQ(read(path), shipped[name]);
            // Each place gets its own shipped bytes back before the next pairing.
            ASSERT_TRUE(common::fs::writeWholeFile(path, shipped[place]));
            designState.header.quantity = 1;
        }
    }
    dialogs.boxes.clear();
    EXPECT_EQ(save(), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
