// The TechNotesEditor writing A18 to A21 of a copy of the built template, and its failures.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "nolvek/tech_notes_editor.h"
#include "nolvek/tech_notes_writer.h"
#include "platform/office/office.h"
#include "platform/qt_text.h"
#include "platform/testing/notes_template.h"
#include "platform/testing/office_failures.h"
#include "platform/testing/turn_holder.h"

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class NolvekTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "nolvek_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        char dir[] = "/tmp/lumvex-nolvek-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        std::filesystem::create_directory(folder + "/MCData");
        templatePath = folder + "/MCData/BZTK.xls";
        std::filesystem::copy_file(std::string(getenv("LUMVEX_RUN_DIR")) + "/MCData/BZTK.xls", templatePath);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Rows 18 to 21 of column A of the template's first sheet, read back through CSV.
    std::vector<std::string> notesInTemplate() {
        platform::office::Office office;
        office.start();
        std::vector<std::string> notes = platform::testing::notesInTemplate(office, templatePath, folder);
        office.quit();
        return notes;
    }

    std::string folder;
    std::string templatePath;
};

TEST_F(NolvekTest, ConfirmWritesTheFourNotesAndSaysSoOnlyAfterwards) {
    common::DialogStub stub;
    {
        nolvek::TechNotesEditor editor(templatePath);
        EXPECT_EQ(editor.windowTitle(), platform::toQString("报表技术说明"));
        editor.noteEdit(0)->setText(platform::toQString("铝型材表面不得划伤"));
        editor.confirm();
    }
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text, "修改技术说明成功!");
    EXPECT_EQ(stub.boxes[0].title, "提示信息:");
    EXPECT_EQ(stub.boxes[0].style, common::kIconInformation);
    EXPECT_FALSE(common::fs::exists(folder + "/MCData/~BZTK.xls"));
    EXPECT_EQ(notesInTemplate(), (std::vector<std::string>{U8(u8"1、铝型材表面不得划伤"), U8(u8"2、"),
                                                           U8(u8"3、"), U8(u8"4、")}));

    // Opening the editor again shows four empty boxes although the template holds notes.
    nolvek::TechNotesEditor again(templatePath);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(again.noteEdit(i)->text().isEmpty());
}

// Another program of the user is starting its office when 确 定 starts ours: the save waits a few
// seconds for it, a progress window saying so meanwhile, then writes the notes.
TEST_F(NolvekTest, ASaveThatWaitsForAnotherProgramsStartSaysSo) {
    platform::office::sharedOffice().quit();  // the save starts it
    const pid_t holder = platform::testing::startTurnHolder(OFFICE_PROBE_PATH);
    ASSERT_GT(holder, 0);
    std::vector<std::string> said;
    QTimer looker;
    looker.setInterval(10);
    QObject::connect(&looker, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                for (QLabel* label : w->findChildren<QLabel*>())
                    if (label->text() ==
                            platform::toQString(platform::office::OfficeStartTurn::kWaitingNote) &&
                        said.empty())
                        said.push_back(platform::fromQString(label->text()));
    });
    looker.start();
    common::DialogStub stub;
    {
        nolvek::TechNotesEditor editor(templatePath);
        editor.show();
        QTest::mouseClick(editor.noteEdit(0), Qt::LeftButton);
        QTest::keyClicks(editor.noteEdit(0), "x");
        QPushButton* ok = nullptr;
        for (QPushButton* b : editor.findChildren<QPushButton*>())
            if (b->text() == platform::toQString("确 定")) ok = b;
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    }
    looker.stop();
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(said.empty()) << "nothing said that the save waited for another program";
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text, "修改技术说明成功!");
    EXPECT_EQ(notesInTemplate(),
              (std::vector<std::string>{U8(u8"1、x"), U8(u8"2、"), U8(u8"3、"), U8(u8"4、")}));
}

TEST_F(NolvekTest, AFailureIsReportedAndLeavesTheTemplateAsItWas) {
    common::DialogStub stub;
    // A template that is not a workbook at all (a word-processor document under the same name).
    {
        platform::office::Office office;
        office.start();
        platform::office::Document doc = office.newDocument();
        doc.appendText("not a workbook");
        doc.saveAsWord97(templatePath);
        doc.close();
    }
    std::string before = readBytes(templatePath);
    nolvek::TechNotesEditor editor(templatePath);
    editor.noteEdit(0)->setText("x");
    editor.confirm();
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].style, common::kIconError);
    EXPECT_EQ(stub.boxes[0].text,
              "修改技术说明失败，报表模板没有改变。\r\n\r\n报表模板不是电子表格文件：" + templatePath);
    EXPECT_EQ(readBytes(templatePath), before);
    EXPECT_FALSE(common::fs::exists(folder + "/MCData/~BZTK.xls"));

    // A text file under the template's name: refused naming it, never saved back as text.
    common::fs::writeWholeFile(templatePath, "序号,说明\r\n1,铝型材\r\n");
    stub.boxes.clear();
    editor.confirm();
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_NE(stub.boxes[0].text.find("报表模板不是Excel工作簿：" + templatePath), std::string::npos);
    EXPECT_EQ(readBytes(templatePath), "序号,说明\r\n1,铝型材\r\n");
    EXPECT_EQ(common::fs::listFolders(folder + "/MCData/.lumvex-staging"), std::vector<std::string>{});

    // A missing template: the message names it, nothing is created.
    std::filesystem::remove(templatePath);
    stub.boxes.clear();
    editor.confirm();
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_NE(stub.boxes[0].text.find(templatePath), std::string::npos);
    EXPECT_FALSE(common::fs::exists(templatePath));
}

// Every failure of the notes' write as the user meets it: the office lost at the open, the save and
// the close, a template damaged so that the office would take it by its text import (cut at 2 KB,
// zeroed after 1 KB), the template's copy not written on a full disk, and the office's save on a
// nearly full disk. The message names the template and the cause in words (never the stand-in, an
// errno number or the office's text) and the template stays byte for byte; with the template whole
// again the same 确 定 writes the notes, the office started anew where it was lost. A test for each,
// as a lost office and each reading of the template cost an office start: a program's shares of its
// tests stay short on a busy machine only when those starts are spread over them.
const char* const kNotesFailures[] = {
    "OfficeLostAtTheOpen",    "OfficeLostAtTheSave", "OfficeLostAtTheClose",        "TemplateCutAt2KB",
    "TemplateZeroedAfter1KB", "CopyOnAFullDisk",     "OfficesSaveOnANearlyFullDisk"};

class NotesFailureTest : public NolvekTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(NotesFailureTest, NamesTheTemplateAndTheCauseInWords) {
    using platform::office::DocumentStep;
    const std::string good = readBytes(templatePath);
    struct Case {
        std::function<std::string()> templateBytes;
        std::optional<DocumentStep> officeLostAt;
        std::function<void()> arrange;  // a fault of the disk
        std::string cause;              // the message's line, naming the template
    } cases[] = {
        {[&] { return good; },
         DocumentStep::Open,
         {},
         "无法打开报表模板文件" + templatePath + "：办公软件意外退出"},
        {[&] { return good; },
         DocumentStep::Save,
         {},
         "无法保存报表模板文件" + templatePath + "：办公软件意外退出"},
        {[&] { return good; },
         DocumentStep::Close,
         {},
         "无法关闭报表模板文件" + templatePath + "：办公软件意外退出"},
        {[&] { return good.substr(0, 2048); },
         {},
         {},
         "报表模板已损坏(办公软件不能把它作为Excel工作簿打开)：" + templatePath},
        {[&] { return good.substr(0, 1024) + std::string(good.size() - 1024, '\0'); },
         {},
         {},
         "报表模板已损坏(办公软件不能把它作为Excel工作簿打开)：" + templatePath},
        {[&] { return good; },
         {},
         [] {
             common::fs::setStagedFaultPoint([](common::fs::StagedStep step, size_t) {
                 return step == common::fs::StagedStep::Write ? ENOSPC : 0;
             });
         },
         "无法写入报表模板文件" + templatePath + "：磁盘已满"},
        {[&] { return good; },
         {},
         [] {
             // The office cannot write its stand-in (a folder stands there) and the disk takes nothing.
             platform::office::setDocumentStepHook([](DocumentStep step, const std::string& path) {
                 if (step != DocumentStep::Save) return;
                 std::error_code ec;
                 std::filesystem::remove(common::fs::toOsPath(path), ec);
                 std::filesystem::create_directory(common::fs::toOsPath(path), ec);
                 common::fs::setStagedFaultPoint([](common::fs::StagedStep s, size_t) {
                     return s == common::fs::StagedStep::Write ? ENOSPC : 0;
                 });
             });
         },
         "无法保存报表模板文件" + templatePath + "：磁盘已满"},
    };
    ASSERT_EQ(std::size(cases), std::size(kNotesFailures));
    const Case& c = cases[GetParam()];
    common::DialogStub stub;
    nolvek::TechNotesEditor editor(templatePath);
    editor.noteEdit(0)->setText("x");
    const std::string before = c.templateBytes();
    ASSERT_TRUE(common::fs::writeWholeFile(templatePath, before));
    {
        std::optional<platform::testing::OfficeLostAt> lost;
        if (c.officeLostAt) lost.emplace(*c.officeLostAt);
        if (c.arrange) c.arrange();
        editor.confirm();
        if (lost) {
            EXPECT_TRUE(lost->reached());
        }
    }
    platform::office::setDocumentStepHook({});
    common::fs::setStagedFaultPoint({});
    ASSERT_EQ(stub.boxes.size(), 1u);
    const std::string& text = stub.boxes[0].text;
    EXPECT_EQ(text, "修改技术说明失败，报表模板没有改变。\r\n\r\n" + c.cause);
    EXPECT_EQ(platform::testing::notSaidInWords(text, {templatePath}), "");
    EXPECT_EQ(readBytes(templatePath), before);
    EXPECT_EQ(common::fs::listFolders(folder + "/MCData/.lumvex-staging"), std::vector<std::string>{});

    // With the template whole again, the office is started anew where it was lost and the notes are
    // written.
    ASSERT_TRUE(common::fs::writeWholeFile(templatePath, good));
    stub.boxes.clear();
    editor.confirm();
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text, "修改技术说明成功!");
    EXPECT_EQ(notesInTemplate()[0], U8(u8"1、x"));
}

INSTANTIATE_TEST_SUITE_P(Cases, NotesFailureTest, ::testing::Range<size_t>(0, std::size(kNotesFailures)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(kNotesFailures[info.param]);
                         });

TEST(NolvekLibrary, ExportsBBSM) {
    std::string lib = std::string(getenv("LUMVEX_RUN_DIR")) + "/libnolvek.so";
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_NE(dlsym(handle, "BBSM"), nullptr);
    EXPECT_EQ(dlsym(handle,
                    "_ZN6nolvek14writeTechNotesERKNSt7__cxx1112basic_stringIcSt11char_"
                    "traitsIcESaIcEEERKSt5arrayIS5_Lm4EE"),
              nullptr);
}

}  // namespace
