// Tests of INI settings access.
#include "common/ini.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/fs.h"

using namespace common;

namespace {
// Each test gets a fresh temporary name with any file under it deleted, so it starts from a
// missing file; iniWrite creates the file on its first write.
std::string scratchIni() {
    std::string path = fs::temporaryFileName(".ini");
    fs::deleteFile(path);
    return path;
}
}  // namespace

TEST(Ini, MissingFileSectionOrKeyReadsEmpty) {
    std::string path = scratchIni();
    // A file that does not exist reads as an empty value, the same as a missing section or key.
    EXPECT_EQ(iniRead(path, "yhsz", "ylc"), "");
    ASSERT_TRUE(fs::writeWholeFile(path, "[yhsz]\r\nylc=6000\r\n"));
    EXPECT_EQ(iniRead(path, "yhsz", "jf"), "");
    EXPECT_EQ(iniRead(path, "pkcs", "ylc"), "");
    fs::deleteFile(path);
}

TEST(Ini, NamesMatchWithoutAsciiCaseValuesKeepTheirBytes) {
    std::string path = scratchIni();
    ASSERT_TRUE(
        fs::writeWholeFile(path, "; comment\r\n[Dyc]\r\nData = yes \r\n[mlsz]\r\ndata=D:/门窗数据\r\n"));
    // Names match without regard to ASCII case, and the blanks around the key and around "yes "
    // are trimmed on reading.
    EXPECT_EQ(iniRead(path, "dyc", "DATA"), "yes");
    // Bytes above 0x7F in a value come back unchanged.
    EXPECT_EQ(iniRead(path, "MLSZ", "Data"), "D:/门窗数据");
    fs::deleteFile(path);
}

TEST(Ini, WriteKeepsEveryOtherLineAndUsesCrLf) {
    std::string path = scratchIni();
    ASSERT_TRUE(
        fs::writeWholeFile(path, "; keep me\r\n[Dyc]\r\ndata=yes\r\n\r\n[mlsz]\r\ndata=a\r\nbgml=b\r\n"));
    // Replacing a key keeps the section header's own spelling "[Dyc]" but writes the key as the
    // caller spells it, with no blanks around '=', and keeps the blank line after it.
    ASSERT_TRUE(iniWrite(path, "DYC", "Data", "NO"));
    // A new key goes after the last key of its section, which here is also the end of the file.
    ASSERT_TRUE(iniWrite(path, "mlsz", "new", "值"));
    // A section that is not in the file is added at the end, with no blank line before its header.
    ASSERT_TRUE(iniWrite(path, "gcmc", "data", "工程→类别"));
    std::string content;
    ASSERT_TRUE(fs::readWholeFile(path, content));
    EXPECT_EQ(content,
              "; keep me\r\n[Dyc]\r\nData=NO\r\n\r\n[mlsz]\r\ndata=a\r\nbgml=b\r\nnew=值\r\n"
              "[gcmc]\r\ndata=工程→类别\r\n");
    EXPECT_EQ(iniRead(path, "gcmc", "data"), "工程→类别");
    fs::deleteFile(path);
}

TEST(Ini, KeyMatchingIsExactForDoubleByteNames) {
    // The trail byte 0x41 ('A') must not fold to 0x61.
    std::string path = scratchIni();
    std::string upper = "\x81\x41", lower = "\x81\x61";
    ASSERT_TRUE(iniWrite(path, "s", upper, "1"));
    EXPECT_EQ(iniRead(path, "s", lower), "");
    EXPECT_EQ(iniRead(path, "s", upper), "1");
    fs::deleteFile(path);
}

TEST(Ini, SectionNamesEndingInTheTrailByteOfBracket) {
    // "慮" and "揮" are 0x91 0x5D and 0x93 0x5D in GBK: their trail byte is "]".
    std::string path = scratchIni();
    for (const std::string section : {"慮", "揮沒", "塢a"}) {
        SCOPED_TRACE(section);
        ASSERT_TRUE(iniWrite(path, section, "k", "v"));
        ASSERT_TRUE(iniWrite(path, section, "k", "w"));  // replaces, does not append a second section
        EXPECT_EQ(iniRead(path, section, "k"), "w");
    }
    std::string content;
    ASSERT_TRUE(fs::readWholeFile(path, content));
    // Each section appears once, in the order it was first written, holding only the value of the
    // second write.
    EXPECT_EQ(content, "[慮]\r\nk=w\r\n[揮沒]\r\nk=w\r\n[塢a]\r\nk=w\r\n");
    fs::deleteFile(path);
}

TEST(Ini, TwoThreadsWritingLoseNothing) {
    std::string path = scratchIni();
    // Both threads rewrite the same file. If iniWrite did not serialise its read and rewrite, one
    // thread could overwrite keys the other had just added, and some of the 100 reads below would
    // fail.
    auto worker = [&](const std::string& section) {
        for (int i = 0; i < 50; ++i) iniWrite(path, section, "k" + std::to_string(i), std::to_string(i));
    };
    std::thread a(worker, "a"), b(worker, "b");
    a.join();
    b.join();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(iniRead(path, "a", "k" + std::to_string(i)), std::to_string(i));
        EXPECT_EQ(iniRead(path, "b", "k" + std::to_string(i)), std::to_string(i));
    }
    fs::deleteFile(path);
}

TEST(Ini, ALineBreakInSectionKeyOrValueIsRefusedAndWritesNothing) {
    std::string path = scratchIni();
    const std::string before = "[mlsz]\r\ndata=/home/门窗数据\r\n";
    ASSERT_TRUE(fs::writeWholeFile(path, before));
    struct Case {
        std::string section, key, value;
    };
    // The first value would put a second [mlsz] header and data line into the file. The other
    // cases put a single CR or LF in the value, the key or the section.
    for (const Case& c : std::vector<Case>{{"mlsz", "data", "/a\r\n[mlsz]\r\ndata=/"},
                                           {"mlsz", "data", "/a\n"},
                                           {"mlsz", "data", "/a\rb"},
                                           {"mlsz", "da\nta", "x"},
                                           {"ml\r\nsz", "data", "x"}}) {
        EXPECT_FALSE(iniWrite(path, c.section, c.key, c.value)) << c.value;
        // One bad entry makes iniWriteAll refuse the whole batch, so even the good yhsz entry is
        // not written and the file stays byte for byte as before.
        EXPECT_FALSE(iniWriteAll(path, {{"yhsz", "ylc", "6000"}, {c.section, c.key, c.value}})) << c.value;
        std::string content;
        ASSERT_TRUE(fs::readWholeFile(path, content));
        EXPECT_EQ(content, before);
    }
    fs::deleteFile(path);
}

TEST(Ini, WriteAllGivesTheBytesOfOneWriteAfterAnother) {
    // Blank lines, a comment, a section twice, keys in other case and a last line without a line
    // break: every rule of iniWrite comes into play.
    const std::string fixture =
        "; settings\n[Dyc]\ndata=yes\n\n[PKCS]\nLDJ = 8\r\n\r\n[tlcs]\nsgjl=4\n[pkcs]\ncs=5\n[gcmc]\ndata=x";
    const std::vector<IniEntry> entries = {{"pkcs", "ldj", "8.5"},         {"pkcs", "cs", "260.9"},
                                           {"tlcs", "blrcl", "5"},         {"pkcs", "jq", "yes"},
                                           {"mlsz", "data", "/home/数据"}, {"yhsz", "ylc", "6000"},
                                           {"mlsz", "bgml", "/home/报表"}, {"yhsz", "ylc", "5800"}};
    std::string one = scratchIni(), all = scratchIni();
    ASSERT_TRUE(fs::writeWholeFile(one, fixture));
    ASSERT_TRUE(fs::writeWholeFile(all, fixture));
    // The reference result comes from one iniWrite per entry, applied in order to its own copy of
    // the fixture.
    for (const IniEntry& e : entries) ASSERT_TRUE(iniWrite(one, e.section, e.key, e.value));
    ASSERT_TRUE(iniWriteAll(all, entries));
    std::string expected, written;
    ASSERT_TRUE(fs::readWholeFile(one, expected));
    ASSERT_TRUE(fs::readWholeFile(all, written));
    EXPECT_EQ(written, expected);
    // Of the two yhsz/ylc entries, the later one wins: 6000 is written first and 5800 replaces it.
    EXPECT_EQ(iniRead(all, "yhsz", "ylc"), "5800");
    fs::deleteFile(one);
    fs::deleteFile(all);

    // A file in a folder that does not exist cannot be written.
    EXPECT_FALSE(iniWriteAll("/nonexistent-lumvex-folder/szwj.ini", entries));
}

TEST(Ini, AValueReadsBackUnlessTheReaderWouldTrimOrUnquoteIt) {
    struct Case {
        const char* value;
        bool readsBack;
    };
    // clang-format off
    const Case cases[] = {
        {"/home/user/reports", true}, {"/home/user/my reports", true}, {"", true},
        {"260.9", true},              {"a \"b\"", true},               {"\"", true},
        {"\"a", true},                {"/home/user/reports ", false},  {"\t", false},
        {" 6000", false},             {"\"/srv/报表\"", false},        {"\"\"", false},
        {"a\r\nb", false},            {"5\t", false},
    };
    // clang-format on
    std::string path = scratchIni();
    for (const Case& c : cases) {
        // For example, " 6000" reads back as "6000" and "\"\"" reads back as "", so both are
        // false. A lone or unpaired quote is kept as it is, so it reads back.
        EXPECT_EQ(iniValueReadsBack(c.value), c.readsBack) << c.value;
        // What the rule says is what the reader does.
        ASSERT_EQ(iniWrite(path, "mlsz", "bgml", c.value),
                  std::string(c.value).find('\n') == std::string::npos);
        // A value containing '\n' is refused, so there is nothing to read back. "a\r\nb" is such a
        // case, which is why it is skipped here.
        if (std::string(c.value).find('\n') == std::string::npos) {
            EXPECT_EQ(iniRead(path, "mlsz", "bgml") == c.value, c.readsBack) << c.value;
        }
    }
    fs::deleteFile(path);
}
