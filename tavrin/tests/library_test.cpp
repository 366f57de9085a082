// libtavrin.so as the program binds it: dlopen from the run directory, the exports and nothing
// else, the reports written through them and one command at a time (label office).
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <fstream>
#include <set>
#include <sstream>

#include "common/exports.h"
#include "common/fs.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "tavrin/tests/fixtures.h"

using tavrin::testing::makeDesign;
using tavrin::testing::ScratchFolder;

namespace {

std::string libraryPath() { return std::string(std::getenv("LUMVEX_RUN_DIR")) + "/libtavrin.so"; }

// The names of the defined global symbols of a shared library's dynamic symbol table.
std::set<std::string> definedDynamicSymbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string file = s.str();
    std::set<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        const char* strings = file.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.data() + sections[i].sh_offset);
        size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t k = 1; k < count; ++k) {
            const Elf64_Sym& sym = symbols[k];
            int bind = ELF64_ST_BIND(sym.st_info);
            int type = ELF64_ST_TYPE(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || bind == STB_LOCAL) continue;
            if (type != STT_FUNC && type != STT_OBJECT && type != STT_GNU_IFUNC) continue;
            names.insert(strings + sym.st_name);
        }
    }
    return names;
}

// Any modal box the library raises is answered (and counted) so nothing waits for a user.
struct BoxAnswerer {
    BoxAnswerer() {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget* box = QApplication::activeModalWidget(); box && box->inherits("QMessageBox")) {
                ++boxes;
                texts.push_back(platform::fromQString(static_cast<QMessageBox*>(box)->text()));
                box->close();
            }
        });
        timer.start();
    }
    QTimer timer;
    int boxes = 0;
    std::vector<std::string> texts;
};

class LibraryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::testing::testApplication();
        handle = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    template <typename Fn>
    Fn bind(const char* name) {
        void* f = dlsym(handle, name);
        EXPECT_NE(f, nullptr) << name;
        return reinterpret_cast<Fn>(f);
    }
    std::string mcData(const std::string& name) {
        return std::string(std::getenv("LUMVEX_RUN_DIR")) + "/MCData/" + name;
    }
    std::string list(std::initializer_list<std::string> codes) {
        std::string text;
        for (const std::string& code : codes) text += scratch.write(makeDesign(code, 2, 2, 2)) + "|";
        return text;
    }

    static void* handle;
    ScratchFolder scratch;
};

void* LibraryTest::handle = nullptr;

TEST_F(LibraryTest, ExportsTheReportCommandsAndNothingElse) {
    std::set<std::string> all = {"JLMCB", "xcclbg", "YLSJ", "JLXCD", "XCYH"};
    std::set<std::string> found = definedDynamicSymbols(libraryPath());
    for (const char* name : {"JLMCB", "xcclbg", "YLSJ"}) EXPECT_TRUE(found.count(name)) << name;
    for (const std::string& name : found) EXPECT_TRUE(all.count(name)) << "also exported: " << name;
}

TEST_F(LibraryTest, ReportsThroughTheExports) {
    BoxAnswerer answerer;
    auto xcclbg = bind<common::exports::xcclbgFn>("xcclbg");
    auto jlmcb = bind<common::exports::JLMCBFn>("JLMCB");
    auto ylsj = bind<common::exports::YLSJFn>("YLSJ");
    std::string out = scratch.path + "/out";
    common::fs::createFolder(out);
    std::string designs = list({"C1", "C2"});

    // While the drawing table's loop lets events run, its ProgressWindow blocks the other windows
    // and a report asked for meanwhile is refused: nothing is written, and the user is told. (The
    // events that run while the designs are read, before the window is shown, take no input.)
    bool sawModalProgress = false;
    QTimer meanwhile;
    meanwhile.setInterval(0);
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || platform::fromQString(modal->windowTitle()) != "提取数据.........请稍候") return;
        meanwhile.stop();
        sawModalProgress = true;
        xcclbg(designs.c_str(), mcData("BZTK.xls").c_str(), out.c_str(), "meanwhile", 0);
        jlmcb(designs.c_str(), mcData("MCB.xls").c_str(), out.c_str(), "meanwhile");
    });
    meanwhile.start();
    xcclbg(designs.c_str(), mcData("BZTK.xls").c_str(), out.c_str(), "P-C(加工工艺单)", 0);
    meanwhile.stop();
    EXPECT_TRUE(sawModalProgress);
    EXPECT_TRUE(common::fs::isFile(out + "/P-C(加工工艺单).xls"));
    EXPECT_FALSE(common::fs::exists(out + "/meanwhile.xls"));

    jlmcb(designs.c_str(), mcData("MCB.xls").c_str(), out.c_str(), "P-C");
    for (const char* name : {"P-C(门窗表).xls", "P-C(配件领料单).xls", "P-C(玻璃采购单).xls"})
        EXPECT_TRUE(common::fs::isFile(out + "/" + name)) << name;
    EXPECT_EQ(common::fs::listFiles(out).size(), 4u);

    ylsj((scratch.path + "/DATA/C2").c_str());
    QWidget* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && platform::fromQString(w->windowTitle()) == "当前列表材料预览  -  C2")
            preview = w;
    EXPECT_NE(preview, nullptr);
    ylsj(nullptr);  // a null text reads as empty: nothing to show, nothing breaks
    const std::string busy = "上一个报表或优化命令还没有完成,这个命令没有执行。请等它完成后再试一次。";
    EXPECT_EQ(answerer.texts, (std::vector<std::string>{busy, busy})) << "one for each command refused";
}

TEST_F(LibraryTest, APreviewOfAFileTooLargeToBeADataFileIsRefusedInChinese) {
    BoxAnswerer answerer;
    auto ylsj = bind<common::exports::YLSJFn>("YLSJ");
    // 100 GB of nothing (sparse) in DATA, as truncate makes it.
    const std::string huge = scratch.writeBytes("C9", "");
    ASSERT_EQ(::truncate(common::fs::toOsPath(huge).c_str(), 100ll << 30), 0);
    ylsj(huge.c_str());  // the box is modal: answered before the call returns
    ASSERT_EQ(answerer.texts.size(), 1u);
    EXPECT_EQ(answerer.texts[0], "以下文件没有计入:\r\n" + huge + "  (文件太大,不是材料数据文件)");
}

}  // namespace
