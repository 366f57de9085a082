// Tests of the shipped material database and INI files in the run directory: they dump and seed back
// unchanged, and every series has what drawing and calculation look up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "common/fs.h"
#include "common/ini.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "tools/edb_text.h"

using namespace common;

namespace {

// When LUMVEX_RUN_DIR is not set, the current directory is the run directory.
std::string runDir() {
    const char* d = std::getenv("LUMVEX_RUN_DIR");
    return d ? d : ".";
}
std::string mcdata(const std::string& name) { return runDir() + "/MCData/" + name; }

struct Series {
    const char* category;
    const char* section;
};
// Each series pairs the category text stored in the databases with the name of its section in
// Yybw.ini.
const Series kSeries[] = {
    {"平开窗系列", "PKC"}, {"平开门系列", "PKm"}, {"推拉窗系列", "tlc"}, {"推拉门系列", "tlm"}};

// The section's Data list is split at commas. An empty item after the last comma is dropped by
// splitText.
std::vector<std::string> dataList(const char* section) {
    return splitText(iniRead(runDir() + "/Yybw.ini", section, "Data"), ',');
}

// Each database is dumped, seeded into a new file in a fresh folder and dumped again. The two
// dumps must be equal text.
TEST(ShippedData, EveryDatabaseDumpsAndSeedsBackUnchanged) {
    std::string folder = fs::temporaryFileName();
    fs::deleteFile(folder);
    fs::createFolder(folder);
    for (const char* name : {"MLData.edb", "MDB.edb", "BLMDB.edb", "PJMDB.edb", "TPMDB.edb"}) {
        std::string dump1, dump2, error;
        ASSERT_TRUE(tools::dumpDatabase(mcdata(name), dump1, error)) << error;
        ASSERT_TRUE(tools::seedDatabase(dump1, folder, fs::joinPath(folder, name), error))
            << name << ": " << error;
        ASSERT_TRUE(tools::dumpDatabase(fs::joinPath(folder, name), dump2, error)) << error;
        EXPECT_EQ(dump1, dump2) << name;
    }
    fs::deleteFolder(folder);
}

TEST(ShippedData, YybwListsAreParallelAndCoverEveryDrawnKind) {
    std::string bytes;
    ASSERT_TRUE(fs::readWholeFile(runDir() + "/Yybw.ini", bytes));
    // The shipped INI has CRLF line ends and must convert from GBK as a whole.
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);
    EXPECT_TRUE(gbkToUtf8(bytes).has_value());
    // These are the kind numbers that each section's XCLX list must contain. Each listed value is
    // parsed and rounded to float, so "3.01" meets the literal 3.01f as the same float.
    const std::map<std::string, std::vector<float>> kinds = {
        {"PKC", {1.0f, 2.0f, 2.8f, 3.0f, 3.01f, 4.0f, 20.0f, 21.0f}},
        {"PKm", {1.2f, 2.0f, 2.8f, 3.0f, 3.01f, 4.0f, 20.0f, 21.0f}},
        {"tlc", {1.1f, 1.9f, 1.8f, 2.0f, 2.5f, 2.6f, 2.81f, 2.9f, 3.1f, 3.2f, 4.5f}},
        {"tlm", {1.3f, 1.7f, 1.8f, 2.0f, 2.5f, 2.6f, 2.81f, 2.9f, 3.1f, 3.2f, 4.5f}}};
    for (const auto& [section, needed] : kinds) {
        auto data = dataList(section.c_str());
        auto xclx = splitText(iniRead(runDir() + "/Yybw.ini", section, "XCLX"), ',');
        // Data and XCLX are parallel lists, so their item counts must match.
        ASSERT_EQ(data.size(), xclx.size()) << section;
        std::set<float> have;
        for (const auto& k : xclx) have.insert(static_cast<float>(textToDouble(k)));
        for (float k : needed) EXPECT_TRUE(have.count(k)) << section << " kind " << k;
    }
    EXPECT_EQ(iniRead(runDir() + "/szwj.ini", "Dyc", "data"), "yes");
    for (const char* key :
         {"ldj", "cs", "wdj", "zsj", "yxxz", "blrcl", "ghsz", "jdgd", "jdgdz", "jq", "jqcd", "ktjd"})
        EXPECT_NE(iniRead(runDir() + "/szwj.ini", "pkcs", key), "") << key;
    for (const char* key : {"sgjl", "skjl", "blrcl", "gblrcl", "ghsz", "jdgd", "jdgdz", "yxxz"})
        EXPECT_NE(iniRead(runDir() + "/szwj.ini", "tlcs", key), "") << key;
    for (const char* key : {"ylc", "jf", "sfdc", "yhl"})
        EXPECT_NE(iniRead(runDir() + "/szwj.ini", "yhsz", key), "");
    // The folder settings must name folders inside this very run directory.
    EXPECT_EQ(iniRead(runDir() + "/szwj.ini", "mlsz", "data"), runDir() + "/门窗数据");
    EXPECT_EQ(iniRead(runDir() + "/szwj.ini", "mlsz", "bgml"), runDir() + "/工程文件");
}

TEST(ShippedData, EverySystemHasItsMaterialsGlassScriptAndPictures) {
    RecordDatabase db;
    std::map<std::string, std::vector<std::string>> systems;  // category -> systems
    ASSERT_TRUE(db.openDatabase(mcdata("MLData.edb")));
    for (int n = 1; n <= db.recordCount(); ++n) {
        db.goToRecord(n);
        systems[db.readText(profile_system::kCategory)].push_back(db.readText(profile_system::kSystemName));
    }
    db.closeAllDatabases();

    ASSERT_TRUE(db.openDatabase(mcdata("MDB.edb")));
    std::set<int64_t> ids;
    for (int n = 1; n <= db.recordCount(); ++n) {
        db.goToRecord(n);
        // In a freshly seeded file, the material ID of record n is n.
        EXPECT_EQ(db.readNumber(material::kMaterialId), n);  // a fresh file: IDs are record numbers
        ids.insert(n);
    }
    for (const Series& s : kSeries) {
        ASSERT_GE(systems[s.category].size(), 2u) << s.category;
        for (const std::string& system : systems[s.category]) {
            for (const std::string& part : dataList(s.section)) {
                db.goToFirstRecord();
                // Each search starts from the first record, because the loop below moves forward
                // from wherever the last match was left.
                bool found = db.findRecord(textsEqual({{material::kCategory, s.category},
                                                       {material::kSystemName, system},
                                                       {material::kApplicationPart, part}}));
                EXPECT_TRUE(found) << gbkToUtf8(system).value_or("") << " " << gbkToUtf8(part).value_or("");
                // Every attached ID of a main profile names an attached profile of the same system (an
                // attached profile holds its main profile's ID instead).
                if (part == "依附型材") continue;
                // Each later match is looked for past the current record, by system and part
                // alone.
                for (; found; db.skipRecords(),
                              found = db.findRecord(textsEqual(
                                  {{material::kSystemName, system}, {material::kApplicationPart, part}}))) {
                    // findMaterialById moves the current record, so the match is remembered and
                    // restored before skipRecords continues the search from it.
                    int32_t here = db.currentRecordNumber();
                    for (const std::string& id : splitText(db.readText(material::kAttachmentIds), ',')) {
                        auto n = findMaterialById(db, textToInt(id), s.category, system);
                        ASSERT_TRUE(n.has_value());
                        db.goToRecord(*n);
                        EXPECT_EQ(db.readText(material::kApplicationPart), "依附型材");
                        EXPECT_EQ(db.readText(material::kSystemName), system);
                    }
                    db.goToRecord(here);
                }
            }
        }
    }
    db.closeAllDatabases();

    ASSERT_TRUE(db.openDatabase(mcdata("BLMDB.edb")));
    for (const auto& [category, list] : systems) {
        for (const std::string& system : list) {
            std::set<std::string> names;
            // Each system needs a sash glass and a fixed glass, each both untempered and tempered.
            // A set of four names means the four records have different glass names.
            for (const char* kind : {"扇玻璃", "固定玻璃"}) {
                for (bool tempered : {false, true}) {
                    db.goToFirstRecord();
                    ASSERT_TRUE(db.findRecord([&](const RecordView& r) {
                        // The fields are addressed by number: 1 holds the category, 2 the system,
                        // 4 the glass kind and 5 the tempered flag.
                        return r.text(1) == category && r.text(2) == system && r.text(4) == kind &&
                               r.flag(5) == tempered;
                    }));
                    names.insert(db.readText(glass_type::kGlassName));
                }
            }
            EXPECT_EQ(names.size(), 4u);
        }
    }
    db.closeAllDatabases();

    ASSERT_TRUE(db.openDatabase(mcdata("PJMDB.edb")));
    for (const auto& [category, list] : systems) {
        for (const std::string& system : list) {
            db.goToFirstRecord();
            ASSERT_TRUE(db.findRecord(textsEqual({{1, category}, {2, system}})));
            std::string script = db.readText(accessory_script::kScriptText);
            // The script is stored as a byte field but must read as GB2312 text. It must end in
            // CRLF, and every LF in it must follow a CR.
            EXPECT_EQ(db.readField(accessory_script::kScriptText).type, FieldType::Bytes);
            EXPECT_TRUE(gb2312ToUtf8(script).has_value());
            EXPECT_NE(script.find("名称 "), std::string::npos);
            EXPECT_EQ(script.substr(script.size() - 2), "\r\n");
            for (size_t p = script.find('\n'); p != std::string::npos; p = script.find('\n', p + 1))
                EXPECT_EQ(script[p - 1], '\r');
        }
    }
    db.closeAllDatabases();

    ASSERT_TRUE(db.openDatabase(mcdata("TPMDB.edb")));
    for (const Series& s : kSeries) {
        for (const std::string& part : dataList(s.section)) {
            db.goToFirstRecord();
            ASSERT_TRUE(db.findRecord(textsEqual({{1, s.category}, {2, part}})));
            // Every part picture must begin with "BM", the signature of a BMP file.
            EXPECT_EQ(db.readBytes(part_picture::kPicture).substr(0, 2), "BM");
        }
    }
}

// The run directory is copied into every user's home as it is: the writes that made its INI files and
// the sample project leave no staging folder in it.
TEST(ShippedData, TheShippedTreeCarriesNoStagingFolder) {
    const std::filesystem::path run(runDir());
    int samples = 0;
    // The whole tree is walked. samples counts the entries whose parent folder is named DATA.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run)) {
        EXPECT_NE(entry.path().filename(), fs::kStagingFolderName) << entry.path();
        samples += entry.path().parent_path().filename() == "DATA";
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(run / "szwj.ini"));
    // The sample project's data files were looked at (a build of the core alone has none).
    if (std::filesystem::exists(run / "Lumvex" / "Zdyh")) {
        EXPECT_GT(samples, 0);
    }
}

}  // namespace
