// The SettingsDialog driven offscreen on temporary szwj.ini files, and the QDSZ export.
#include "venlow/settings_dialog.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "common/dialog_stub.h"
#include "common/exports.h"
#include "common/fs.h"
#include "common/ini.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"

namespace {

using platform::toQString;

// Whole-file bytes, so that layout and line ends of the ini file are compared byte for byte.
std::string readBytes(const std::string& path) {
    std::string bytes;
    common::fs::readWholeFile(path, bytes);
    return bytes;
}

// Replaces the one occurrence of `from` in `text`.
std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Each test gets a QApplication, a new folder from mkdtemp holding its szwj.ini, and a DialogStub
// whose boxes and folders record the message boxes and browse requests, the latter answered from
// folderAnswers.
class SettingsDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable array.
        char dir[] = "/tmp/lumvex-venlow-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        iniPath = folder + "/szwj.ini";
    }
    // remove_all takes the folder with whatever the test wrote into it.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Finds a control by the object name the dialog gives it; a missing one fails the test and
    // yields null.
    template <typename T>
    static T* control(const venlow::SettingsDialog& dialog, const char* name) {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QLineEdit* edit(const venlow::SettingsDialog& d, const char* name) {
        return control<QLineEdit>(d, name);
    }
    static QCheckBox* check(const venlow::SettingsDialog& d, const char* name) {
        return control<QCheckBox>(d, name);
    }
    static QRadioButton* radio(const venlow::SettingsDialog& d, const char* name) {
        return control<QRadioButton>(d, name);
    }
    // A click as the user gives it, also on the page that is not shown.
    static void click(const venlow::SettingsDialog& d, const char* name) {
        control<QAbstractButton>(d, name)->click();
    }

    std::string folder;
    std::string iniPath;
    common::DialogStub stub;
};

// With no pkcs, tlcs or yhsz section every number box is empty and each choice falls to its
// default; OK then writes those defaults as explicit values.
TEST_F(SettingsDialogTest, AFileWithoutTheCasementSectionShowsEmptyBoxesAndTheDefaultChoices) {
    ASSERT_TRUE(
        common::fs::writeWholeFile(iniPath, "[mlsz]\r\ndata=/srv/门窗数据\r\nbgml=/srv/工程文件\r\n"));
    venlow::SettingsDialog dialog(iniPath);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), toQString("系统设置"));
    EXPECT_EQ(dialog.size(), QSize(524, 556));
    // A sample of the boxes from each group, all empty.
    for (const char* name :
         {"pkcs/ldj", "pkcs/cs", "pkcs/jqcd", "pkcs/blrcl", "pkcs/jdgdz", "yhsz/ylc", "yhsz/yhl"})
        EXPECT_TRUE(edit(dialog, name)->text().isEmpty()) << name;
    EXPECT_EQ(edit(dialog, "mlsz/data")->text(), toQString("/srv/门窗数据"));
    // No ktjd key: only "90" selects 90, so 45 is chosen; likewise only "no" selects jq=no.
    EXPECT_TRUE(radio(dialog, "pkcs/ktjd=45")->isChecked());
    EXPECT_TRUE(radio(dialog, "pkcs/jq=yes")->isChecked());
    EXPECT_FALSE(check(dialog, "pkcs/ghsz")->isChecked());
    EXPECT_TRUE(check(dialog, "pkcs/jdgd")->isChecked());
    // jdgd is checked by default, so its height box is enabled.
    EXPECT_TRUE(edit(dialog, "pkcs/jdgdz")->isEnabled());
    EXPECT_TRUE(check(dialog, "yhsz/sfdc")->isChecked());

    // Both folders come from the file and every number box is empty, so nothing is refused: no
    // message, and the dialog is accepted.
    click(dialog, "ok");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(stub.boxes.empty());
    EXPECT_EQ(common::iniRead(iniPath, "pkcs", "ktjd"), "45");
    EXPECT_EQ(common::iniRead(iniPath, "pkcs", "jq"), "yes");
    EXPECT_EQ(common::iniRead(iniPath, "pkcs", "ghsz"), "no");
    EXPECT_EQ(common::iniRead(iniPath, "pkcs", "jdgd"), "yes");
}

// A file with every choice off: each governed box starts disabled, and clicking its control
// enables it.
TEST_F(SettingsDialogTest, ChoicesEnableTheirBoxesAndDisabledBoxesAreStillWritten) {
    ASSERT_TRUE(
        common::fs::writeWholeFile(iniPath,
                                   "[pkcs]\r\njq=no\r\njqcd=1500\r\njdgd=no\r\nktjd=90\r\nghsz=yes\r\n"
                                   "[tlcs]\r\njdgd=no\r\n[yhsz]\r\nsfdc=no\r\nyhl=85\r\n"
                                   "[mlsz]\r\ndata=/srv/门窗数据\r\nbgml=/srv/工程文件\r\n"));
    venlow::SettingsDialog dialog(iniPath);
    dialog.show();
    EXPECT_TRUE(radio(dialog, "pkcs/ktjd=90")->isChecked());
    EXPECT_TRUE(radio(dialog, "pkcs/jq=no")->isChecked());
    EXPECT_TRUE(check(dialog, "pkcs/ghsz")->isChecked());
    // Each box that a choice governs, with the state read from the file: all off.
    struct Rule {
        const char* control;
        const char* box;
    };
    // Each pair names the control first, then the box it governs.
    const Rule rules[] = {{"pkcs/jq=yes", "pkcs/jqcd"},
                          {"pkcs/jdgd", "pkcs/jdgdz"},
                          {"tlcs/jdgd", "tlcs/jdgdz"},
                          {"yhsz/sfdc", "yhsz/yhl"}};
    // For the radio pair, clicking jq=yes unchecks jq=no, and that toggle enables the box.
    for (const Rule& r : rules) {
        EXPECT_FALSE(edit(dialog, r.box)->isEnabled()) << r.box;
        click(dialog, r.control);
        EXPECT_TRUE(edit(dialog, r.box)->isEnabled()) << r.box;
    }
    // Choosing "不设置" again and unchecking sfdc disable their boxes once more.
    click(dialog, "pkcs/jq=no");
    EXPECT_FALSE(edit(dialog, "pkcs/jqcd")->isEnabled());
    click(dialog, "yhsz/sfdc");
    EXPECT_FALSE(edit(dialog, "yhsz/yhl")->isEnabled());

    // "不设置" disables "大于值:", yet its text is written to jqcd (and "低于值:" to yhl).
    edit(dialog, "pkcs/jqcd")->setText("1800");
    click(dialog, "ok");
    EXPECT_EQ(common::iniRead(iniPath, "pkcs", "jq"), "no");
    // jqcd is written though disabled; yhl keeps the 85 read from the file.
    EXPECT_EQ(common::iniRead(iniPath, "pkcs", "jqcd"), "1800");
    EXPECT_EQ(common::iniRead(iniPath, "yhsz", "sfdc"), "no");
    EXPECT_EQ(common::iniRead(iniPath, "yhsz", "yhl"), "85");
    // jdgd on both pages was clicked on in the loop, so both are written yes.
    EXPECT_EQ(common::iniRead(iniPath, "pkcs", "jdgd"), "yes");
    EXPECT_EQ(common::iniRead(iniPath, "tlcs", "jdgd"), "yes");
    EXPECT_EQ(common::iniRead(iniPath, "pkcs", "ktjd"), "90");
}

// The stub answers two browse requests in turn: a chosen folder replaces the typed one, and a
// cancel (nullopt) keeps it. Each request is recorded with its title and start folder, which is
// the typed text.
TEST_F(SettingsDialogTest, AFolderChosenInTheBrowserReplacesTheTypedPathCancellingKeepsIt) {
    venlow::SettingsDialog dialog(iniPath);
    edit(dialog, "mlsz/data")->setText(toQString("/home/typed"));
    stub.folderAnswers = {std::string("/srv/门窗数据"), std::nullopt};
    click(dialog, "mlsz/data/browse");
    EXPECT_EQ(edit(dialog, "mlsz/data")->text(), toQString("/srv/门窗数据"));
    click(dialog, "mlsz/data/browse");
    EXPECT_EQ(edit(dialog, "mlsz/data")->text(), toQString("/srv/门窗数据"));
    // stub.folders is not cleared, so the report folder's request below is the third, folders[2].
    ASSERT_EQ(stub.folders.size(), 2u);
    EXPECT_EQ(stub.folders[0].title, "门窗数据保存路径");
    EXPECT_EQ(stub.folders[0].startFolder, "/home/typed");

    edit(dialog, "mlsz/bgml")->setText(toQString("/home/报表"));
    stub.folderAnswers = {std::string("/srv/工程文件")};
    click(dialog, "mlsz/bgml/browse");
    EXPECT_EQ(edit(dialog, "mlsz/bgml")->text(), toQString("/srv/工程文件"));
    EXPECT_EQ(stub.folders[2].title, "输出EXCEL表格保存路径");
    // Browsing the report folder leaves the data folder as it was.
    EXPECT_EQ(edit(dialog, "mlsz/data")->text(), toQString("/srv/门窗数据"));
}

// A file holding only other sections: those keep their bytes, and the four sections the dialog
// writes are added after them, each key in the order saveSettings lists it.
TEST_F(SettingsDialogTest, TheKeysAreWrittenInTheirOrderIntoAFileThatLacksThem) {
    ASSERT_TRUE(common::fs::writeWholeFile(iniPath, "[Dyc]\r\ndata=NO\r\n[gcmc]\r\ndata=示例工程→门窗\r\n"));
    venlow::SettingsDialog dialog(iniPath);
    const std::pair<const char*, const char*> texts[] = {{"pkcs/ldj", "8"},
                                                         {"pkcs/cs", "5.5"},
                                                         {"pkcs/wdj", "8"},
                                                         {"pkcs/zsj", "2"},
                                                         {"pkcs/yxxz", "0.5"},
                                                         {"pkcs/blrcl", "6"},
                                                         {"pkcs/jqcd", "1500"},
                                                         {"pkcs/jdgdz", "500"},
                                                         {"tlcs/sgjl", "4"},
                                                         {"tlcs/skjl", "0"},
                                                         {"tlcs/blrcl", "5"},
                                                         {"tlcs/gblrcl", "6.5"},
                                                         {"tlcs/jdgdz", "450"},
                                                         {"tlcs/yxxz", "-0.5"},
                                                         {"mlsz/data", "/srv/门窗数据"},
                                                         {"mlsz/bgml", "/srv/工程文件"},
                                                         {"yhsz/ylc", "5800"},
                                                         {"yhsz/jf", "4"},
                                                         {"yhsz/yhl", "85"}};
    // Every text box gets a value; ylc 5800 with jf 4 passes the kerf check.
    for (const auto& [name, value] : texts) edit(dialog, name)->setText(toQString(value));
    // tlcs/ghsz starts unchecked (missing) and becomes yes; yhsz/sfdc starts checked (missing) and
    // becomes no; ktjd 45, jq yes and jdgd yes keep their defaults.
    click(dialog, "tlcs/ghsz");
    click(dialog, "yhsz/sfdc");
    click(dialog, "ok");
    EXPECT_TRUE(stub.boxes.empty());
    // In tlcs gblrcl comes before blrcl and yxxz after ghsz, as in the entries of saveSettings.
    EXPECT_EQ(readBytes(iniPath),
              "[Dyc]\r\ndata=NO\r\n[gcmc]\r\ndata=示例工程→门窗\r\n"
              "[pkcs]\r\nldj=8\r\ncs=5.5\r\njqcd=1500\r\nwdj=8\r\nzsj=2\r\nyxxz=0.5\r\nblrcl=6\r\nktjd=45\r\n"
              "jq=yes\r\nghsz=no\r\njdgd=yes\r\njdgdz=500\r\n"
              "[tlcs]\r\nsgjl=4\r\nskjl=0\r\ngblrcl=6.5\r\nblrcl=5\r\nghsz=yes\r\nyxxz=-0.5\r\njdgd=yes\r\n"
              "jdgdz=450\r\n"
              "[mlsz]\r\ndata=/srv/门窗数据\r\nbgml=/srv/工程文件\r\n"
              "[yhsz]\r\nylc=5800\r\njf=4\r\nsfdc=no\r\nyhl=85\r\n");
}

// The szwj.ini from the folder LUMVEX_RUN_DIR names: writing it back unchanged must reproduce it
// exactly, and changing six settings must change exactly their six lines.
TEST_F(SettingsDialogTest, TheShippedFileKeepsItsLayoutAndEveryOtherLine) {
    const std::string shipped = readBytes(std::string(getenv("LUMVEX_RUN_DIR")) + "/szwj.ini");
    ASSERT_FALSE(shipped.empty());
    ASSERT_TRUE(common::fs::writeWholeFile(iniPath, shipped));
    // The shipped report folder is read first so that its line can be replaced below.
    const std::string reportFolder = common::iniRead(iniPath, "mlsz", "bgml");
    {
        // This first dialog is destroyed at the end of the block, before the second one reads the
        // file.
        venlow::SettingsDialog dialog(iniPath);
        // Unchanged, the file is written back as it was.
        click(dialog, "ok");
        // Values, flags, key order and line ends all round-trip unchanged.
        EXPECT_EQ(readBytes(iniPath), shipped);
    }
    venlow::SettingsDialog dialog(iniPath);
    // Values from the shipped file that the dialog must show.
    EXPECT_EQ(edit(dialog, "pkcs/jqcd")->text(), "1500");
    EXPECT_EQ(edit(dialog, "tlcs/sgjl")->text(), "4");
    edit(dialog, "pkcs/ldj")->setText("7.5");
    edit(dialog, "yhsz/ylc")->setText("5800");
    edit(dialog, "mlsz/bgml")->setText(toQString("/srv/报表"));
    click(dialog, "pkcs/ktjd=90");
    click(dialog, "pkcs/jq=no");
    // The shipped tlcs ghsz is yes, so this click turns it to no.
    click(dialog, "tlcs/ghsz");
    click(dialog, "ok");
    EXPECT_TRUE(stub.boxes.empty());
    std::string expected = replaceOnce(shipped, "ldj=8\r\n", "ldj=7.5\r\n");
    expected = replaceOnce(expected, "ylc=6000\r\n", "ylc=5800\r\n");
    expected = replaceOnce(expected, "bgml=" + reportFolder + "\r\n", "bgml=/srv/报表\r\n");
    expected = replaceOnce(expected, "ktjd=45\r\n", "ktjd=90\r\n");
    expected = replaceOnce(expected, "jq=yes\r\n", "jq=no\r\n");
    // ghsz appears in both pkcs and tlcs; the gblrcl line before it makes the text unique to tlcs.
    expected = replaceOnce(expected, "gblrcl=6\r\nghsz=yes\r\n", "gblrcl=6\r\nghsz=no\r\n");
    EXPECT_EQ(readBytes(iniPath), expected);
}

// Each case starts from the same file and a fresh dialog, puts one bad text in one box and clicks
// OK: one warning titled 系统设置 must name the box, the dialog must stay open and the file keep its
// bytes.
TEST_F(SettingsDialogTest, RefusedValuesAndAFailedWriteLeaveTheFileAndTheDialogAsTheyWere) {
    const std::string before = "[mlsz]\r\ndata=/srv/门窗数据\r\nbgml=/srv/工程文件\r\n[pkcs]\r\nldj=8\r\n";
    const QString emoji = QString::fromUtf8(reinterpret_cast<const char*>(u8"/srv/数据😀"));
    struct Case {
        const char* what;
        const char* box;
        QString text;
        int icon;
        std::string named;  // what the message must name
    };
    // The relative and /a/.. folders are named by their text in quotes, the root after its group
    // title; the line break in a number box is caught by the line-break check, before any number
    // rule.
    const Case cases[] = {
        {"empty", "mlsz/data", QString(), common::kIconWarning, "门窗数据保存路径"},
        {"relative", "mlsz/data", toQString("门窗数据"), common::kIconWarning, "门窗数据"},
        {"root", "mlsz/bgml", QStringLiteral("/"), common::kIconWarning, "输出EXCEL表格保存路径“/”"},
        {"root after ..", "mlsz/data", QStringLiteral("/a/.."), common::kIconWarning, "“/a/..”"},
        {"line break", "mlsz/data", QStringLiteral("/srv/a\r\n[mlsz]\r\ndata=/"), common::kIconWarning,
         "门窗数据保存路径"},
        {"line break in a number", "pkcs/ldj", QStringLiteral("8\n[x]"), common::kIconWarning,
         "内平开扇搭接量"},
        {"no GBK form", "mlsz/bgml", emoji, common::kIconWarning, "输出EXCEL表格保存路径"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(common::fs::writeWholeFile(iniPath, before));
        stub.boxes.clear();
        venlow::SettingsDialog dialog(iniPath);
        dialog.show();
        edit(dialog, c.box)->setText(c.text);
        click(dialog, "ok");
        // Exactly one message per refusal.
        ASSERT_EQ(stub.boxes.size(), 1u) << c.what;
        EXPECT_EQ(stub.boxes[0].style, c.icon) << c.what;
        EXPECT_EQ(stub.boxes[0].title, "系统设置") << c.what;
        EXPECT_NE(stub.boxes[0].text.find(c.named), std::string::npos)
            << c.what << ": " << stub.boxes[0].text;
        EXPECT_TRUE(dialog.isVisible()) << c.what;
        EXPECT_EQ(readBytes(iniPath), before) << c.what;
    }

    // A file that cannot be written (its folder is missing): the message names it.
    stub.boxes.clear();
    // A path in a folder that does not exist: every check passes, the write fails, and an error
    // box names the path.
    const std::string unwritable = folder + "/missing/szwj.ini";
    venlow::SettingsDialog dialog(unwritable);
    dialog.show();
    edit(dialog, "mlsz/data")->setText(toQString("/srv/门窗数据"));
    edit(dialog, "mlsz/bgml")->setText(toQString("/srv/工程文件"));
    click(dialog, "ok");
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].style, common::kIconError);
    EXPECT_NE(stub.boxes[0].text.find(unwritable), std::string::npos);
    EXPECT_TRUE(dialog.isVisible());
    // The failed write creates no folder.
    EXPECT_FALSE(common::fs::exists(folder + "/missing"));
}

// The file's reader drops blanks and tabs at either end and surrounding double quotes: a text
// typed or pasted that way would be read back as another folder or value, so it is refused.
TEST_F(SettingsDialogTest, ATextThatWouldNotReadBackAsTypedIsRefusedAndTheFileKeepsItsBytes) {
    // Every case starts from this file; jf 3 against ylc 6000 and both folders would otherwise
    // pass.
    const std::string before =
        "[mlsz]\r\ndata=/srv/门窗数据\r\nbgml=/home/user/reports\r\n[yhsz]\r\nylc=6000\r\njf=3\r\n";
    struct Case {
        const char* what;
        const char* box;
        const char* typed;  // typed into the box after selecting its text (keys of ASCII characters)
        QString pasted;     // then pasted from the clipboard
        const char* typedAfter;
        std::string named;
    };
    // Each text is built from typed keys, a paste and more typed keys: a blank or tab at either
    // end, or quotes around the whole, is refused by the read-back check before any number rule,
    // so jf holding a tab and ylc " 5800.5" get the same message as the folders.
    const Case cases[] = {
        {"folder ending in a blank", "mlsz/bgml", "/home/user/reports ", QString(), "",
         "输出EXCEL表格保存路径"},
        {"value of one tab", "yhsz/jf", "", QStringLiteral("\t"), "", "优化设置 - 锯缝"},
        {"folder in double quotes", "mlsz/data", "\"/srv/", toQString("门窗数据"), "\"", "门窗数据保存路径"},
        {"number after a blank", "yhsz/ylc", " 5800.5", QString(), "", "优化设置 - 原料长度"},
        {"folder ending in a tab", "mlsz/data", "", toQString("/srv/门窗数据\t"), "", "门窗数据保存路径"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(common::fs::writeWholeFile(iniPath, before));
        stub.boxes.clear();
        venlow::SettingsDialog dialog(iniPath);
        dialog.show();
        QLineEdit* box = edit(dialog, c.box);
        // A click gives the box focus; Ctrl+A and Delete then clear what loadSettings put in it.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        if (!c.pasted.isEmpty()) {
            QApplication::clipboard()->setText(c.pasted);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        }
        QTest::keyClicks(box, QString::fromLatin1(c.typedAfter));
        // The box must hold exactly the composed text before OK, so that the refusal is of that
        // text.
        ASSERT_EQ(box->text(), QString::fromLatin1(c.typed) + c.pasted + QString::fromLatin1(c.typedAfter))
            << c.what;
        // A screenshot of the report-folder case only.
        if (std::string(c.box) == "mlsz/bgml") platform::testing::saveShot(dialog, "venlow-refused-folder");
        auto* ok = control<QPushButton>(dialog, "ok");
        // A real mouse click on OK, as the user gives it.
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        ASSERT_EQ(stub.boxes.size(), 1u) << c.what;
        EXPECT_EQ(stub.boxes[0].style, common::kIconWarning) << c.what;
        EXPECT_EQ(stub.boxes[0].title, "系统设置") << c.what;
        // The message must name the box and state the read-back rule.
        EXPECT_NE(stub.boxes[0].text.find("“" + c.named + "”的开头和末尾不能有空格或制表符"),
                  std::string::npos)
            << c.what << ": " << stub.boxes[0].text;
        EXPECT_TRUE(dialog.isVisible()) << c.what;
        EXPECT_EQ(readBytes(iniPath), before) << c.what;
    }

    // Blanks and quotes inside a folder name read back as typed and are written.
    stub.boxes.clear();
    // Blanks inside and a quote at one end only keep a text readable back: "/home/user/reports
    // 2026 \"a\"" starts with a slash and ends with a quote, so it is not surrounded by quotes and
    // has no blank at either end.
    ASSERT_TRUE(common::fs::writeWholeFile(iniPath, before));
    venlow::SettingsDialog dialog(iniPath);
    dialog.show();
    QLineEdit* box = edit(dialog, "mlsz/bgml");
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    // End puts the cursor after the loaded folder so that the keys append to it.
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, QStringLiteral(" 2026 \"a\""));
    auto* ok = control<QPushButton>(dialog, "ok");
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    EXPECT_TRUE(stub.boxes.empty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(common::iniRead(iniPath, "mlsz", "bgml"), "/home/user/reports 2026 \"a\"");
}

// A number box takes a number its reader reads as typed, in the range a shop uses; anything else is
// refused with the box and the range named, and the file keeps its bytes.
TEST_F(SettingsDialogTest, NumberBoxesRefuseWhatIsNoNumberOfTheirRange) {
    // Every case starts from this file, whose ylc 6000 is the stock jf is compared against unless
    // stockFirst replaces it.
    const std::string before =
        "[mlsz]\r\ndata=/srv/门窗数据\r\nbgml=/srv/工程文件\r\n[yhsz]\r\nylc=6000\r\njf=5\r\nyhl=85\r\n"
        "[pkcs]\r\nldj=8\r\njdgdz=500\r\n";
    struct Case {
        const char* box;
        std::string typed;  // GBK, typed key by key
        const char* rule;   // in the message; nullptr: accepted and written as typed
        const char* stockFirst = nullptr;
    };
    // clang-format off
    const Case cases[] = {
        {"yhsz/jf", "abc", "“优化设置 - 锯缝”必须是0到50之间的数,现在是“abc”"},
        {"yhsz/jf", "4.5", nullptr},
        {"yhsz/jf", "\xA3\xB4\xA3\xAE\xA3\xB5", nullptr},  // full-width ４．５
        {"yhsz/jf", "0", nullptr},
        {"yhsz/jf", "50", nullptr},
        {"yhsz/jf", "50.5", "必须是0到50之间的数"},
        {"yhsz/jf", "-0.5", "必须是0到50之间的数"},
        {"yhsz/jf", "1e1", "必须是0到50之间的数"},
        {"yhsz/jf", "4,5", "必须是0到50之间的数"},
        {"yhsz/jf", "4.5mm", "必须是0到50之间的数"},
        {"yhsz/jf", "45", "“优化设置 - 锯缝”必须小于原料长度", "40"},
        {"yhsz/jf", "4.5", "“优化设置 - 锯缝”必须小于原料长度", "4.5"},
        {"yhsz/jf", "4.5", nullptr, "4.6"},
        {"yhsz/ylc", "1e9", "“优化设置 - 原料长度”必须是大于0且不大于20000的数"},
        {"yhsz/ylc", "20000.5", "必须是大于0且不大于20000的数"},
        {"yhsz/ylc", "0", "必须是大于0且不大于20000的数"},
        {"yhsz/ylc", "abc", "必须是大于0且不大于20000的数"},
        {"yhsz/ylc", "6000.5", nullptr},
        {"yhsz/ylc", "5.5", nullptr},
        {"yhsz/ylc", "20000", nullptr},
        {"yhsz/yhl", "1e2%", "“优化设置 - 低于值”必须是0到100之间的整数"},
        {"yhsz/yhl", "101", "必须是0到100之间的整数"},
        {"yhsz/yhl", "90.5", "必须是0到100之间的整数"},
        {"yhsz/yhl", "100", nullptr},
        {"pkcs/jdgdz", "abc", "“平开系列参数 - 距地高度”必须是0到100000之间的整数"},
        {"pkcs/ldj", "abc", "“平开系列参数 - 内平开扇搭接量”必须是-100000到100000之间的数"},
        {"pkcs/ldj", "1\xA1\xA1" "2", "必须是-100000到100000之间的数"},  // a full-width space inside
        {"pkcs/ldj", "99999999999", "必须是-100000到100000之间的数"},
        {"pkcs/ldj", "260.9", nullptr},
        {"pkcs/ldj", "-0.5", nullptr},
        {"pkcs/ldj", "", nullptr},  // a setting not made, as a missing key
    };
    // clang-format on
    auto typeInto = [](QLineEdit* box, const std::string& gbk) {
        // Clears the box, then sends each character as a key event carrying its text, so
        // full-width characters arrive as a user's input would; the last line checks the box now
        // holds exactly the intended GBK bytes.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        for (const QChar c : toQString(gbk)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
            QApplication::sendEvent(box, &release);
        }
        ASSERT_EQ(platform::fromQString(box->text()), gbk);
    };
    for (const Case& c : cases) {
        // Labels every failure with the box and the typed text.
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        ASSERT_TRUE(common::fs::writeWholeFile(iniPath, before));
        stub.boxes.clear();
        venlow::SettingsDialog dialog(iniPath);
        dialog.show();
        // The stock is typed before the box under test, so ylc's own check sees it and the kerf
        // check compares the two.
        if (c.stockFirst) typeInto(edit(dialog, "yhsz/ylc"), c.stockFirst);
        typeInto(edit(dialog, c.box), c.typed);
        auto* ok = control<QPushButton>(dialog, "ok");
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        const std::string box(c.box);
        // A refused value: one warning containing the rule, the dialog open, the file unchanged.
        if (c.rule) {
            ASSERT_EQ(stub.boxes.size(), 1u);
            EXPECT_EQ(stub.boxes[0].style, common::kIconWarning);
            EXPECT_NE(stub.boxes[0].text.find(c.rule), std::string::npos) << stub.boxes[0].text;
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(readBytes(iniPath), before);
        } else {
            // An accepted value: no message, and the file holds the bytes as typed, such as
            // "260.9" or the full-width form, not a reformatted number.
            EXPECT_TRUE(stub.boxes.empty()) << (stub.boxes.empty() ? "" : stub.boxes[0].text);
            EXPECT_EQ(common::iniRead(iniPath, box.substr(0, box.find('/')), box.substr(box.find('/') + 1)),
                      c.typed);
        }
    }
}

// A stock length and kerf with a fraction already in the file show as they are and never stand in
// the way of saving another setting: they are written back as the user typed them.
TEST_F(SettingsDialogTest, AStoredDecimalStockLengthAndKerfAreKeptWhenAnotherSettingIsSaved) {
    // ylc and jf are stored with fractions; both boxes accept fractions, so neither blocks saving.
    ASSERT_TRUE(common::fs::writeWholeFile(
        iniPath, "[mlsz]\r\ndata=/srv/门窗数据\r\nbgml=/srv/工程文件\r\n[yhsz]\r\nylc=6000.5\r\njf=4.5\r\n"));
    venlow::SettingsDialog dialog(iniPath);
    dialog.show();
    // Shown as stored, fractions included.
    EXPECT_EQ(edit(dialog, "yhsz/ylc")->text(), "6000.5");
    EXPECT_EQ(edit(dialog, "yhsz/jf")->text(), "4.5");
    QLineEdit* ldj = edit(dialog, "pkcs/ldj");
    QTest::mouseClick(ldj, Qt::LeftButton, {}, ldj->rect().center());
    // The ldj box is empty (no pkcs section), so the keys leave exactly 260.9 in it.
    QTest::keyClicks(ldj, "260.9");
    auto* ok = control<QPushButton>(dialog, "ok");
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    EXPECT_TRUE(stub.boxes.empty()) << (stub.boxes.empty() ? "" : stub.boxes[0].text);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(common::iniRead(iniPath, "pkcs", "ldj"), "260.9");
    // Both fractional values are written back unchanged.
    EXPECT_EQ(common::iniRead(iniPath, "yhsz", "ylc"), "6000.5");
    EXPECT_EQ(common::iniRead(iniPath, "yhsz", "jf"), "4.5");
}

// Escape closes the dialog without confirm, and so does close(); neither writes the file or shows
// a message, though the boxes hold valid changes.
TEST_F(SettingsDialogTest, ClosingWithoutConfirmingWritesNothing) {
    const std::string before = "[pkcs]\r\nldj=8\r\n";
    ASSERT_TRUE(common::fs::writeWholeFile(iniPath, before));
    venlow::SettingsDialog dialog(iniPath);
    dialog.show();
    edit(dialog, "pkcs/ldj")->setText("9");
    edit(dialog, "mlsz/data")->setText(toQString("/srv/门窗数据"));
    edit(dialog, "mlsz/bgml")->setText(toQString("/srv/工程文件"));
    // Escape in a QDialog rejects it.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    dialog.close();
    EXPECT_EQ(readBytes(iniPath), before);
    EXPECT_TRUE(stub.boxes.empty());
}

// The minimum size the layout needs must fit the fixed 524 × 556 window, or controls would be
// squeezed or cut off.
TEST_F(SettingsDialogTest, EveryControlFitsTheFixedWindow) {
    venlow::SettingsDialog dialog(iniPath);
    dialog.show();
    QSize needed = dialog.layout()->minimumSize();
    EXPECT_LE(needed.width(), 524);
    EXPECT_LE(needed.height(), 556);
}

// QDSZ runs the dialog with exec and returns only when it closes, so a 10 ms timer, firing inside
// the dialog's own event loop, records the modal widget's title, size and whether it is modal
// without a parent, then closes it.
TEST(VenlowLibrary, QDSZShowsTheDialogModally) {
    platform::testing::testApplication();
    std::string lib = std::string(getenv("LUMVEX_RUN_DIR")) + "/libvenlow.so";
    // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's text.
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto qdsz = reinterpret_cast<common::exports::QDSZFn>(dlsym(handle, "QDSZ"));
    ASSERT_NE(qdsz, nullptr);

    // The dialog reads the settings beside this program, which has none; closing it writes none.
    const std::string settings = common::fs::joinPath(common::fs::runDirectory(), "szwj.ini");
    // The settings file beside this program is removed first; once the dialog closes unconfirmed
    // it must still not exist.
    common::fs::deleteFile(settings);
    QString title;
    QSize size;
    bool modal = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* shown = QApplication::activeModalWidget()) {
            title = shown->windowTitle();
            size = shown->size();
            modal = shown->isModal() && shown->parentWidget() == nullptr;
            shown->close();
        }
    });
    closer.start(10);
    // Blocks until the timer closes the dialog.
    qdsz();
    closer.stop();
    EXPECT_EQ(title, toQString("系统设置"));
    EXPECT_EQ(size, QSize(524, 556));
    EXPECT_TRUE(modal);
    EXPECT_FALSE(common::fs::exists(settings));
}

}  // namespace
