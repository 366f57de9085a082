// The TechNotesEditor writing A18 to A21 of a copy of the built template, and its failures.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "nolvek/tech_notes_editor.h"
#include "nolvek/tech_notes_writer.h"
#include "platform/office/office.h"
#include "platform/qt_text.h"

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
        std::string csvFolder = folder + "/csv";
        std::filesystem::create_directory(csvFolder);
        office.convertFile(templatePath, csvFolder + "/out.csv", "Text - txt - csv (StarCalc)",
                           "44,34,76,1,,0,false,true,false,false,false,1");
        office.quit();
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(csvFolder))
            text = readBytes(entry.path().string());
        std::filesystem::remove_all(csvFolder);
        std::vector<std::string> rows;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) rows.push_back(line.substr(0, line.find(',')));
        if (rows.size() < 21) return {};
        return {rows.begin() + 17, rows.begin() + 21};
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
    EXPECT_NE(stub.boxes[0].text.find("修改技术说明失败"), std::string::npos);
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
