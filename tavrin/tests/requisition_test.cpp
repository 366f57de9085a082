// The profile requisition workbook and the plan document of a confirmed run, and the plan
// window's document export, read back from the saved files (label office). The program starts the
// process's office once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/date_time.h"
#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/texts.h"
#include "platform/office/office.h"
#include "platform/qt_dialogs.h"
#include "platform/testing/ods_reader.h"
#include "platform/testing/office_failures.h"
#include "platform/testing/pdf_pages.h"
#include "platform/testing/qt_test_app.h"
#include "tavrin/optimisation_window.h"
#include "tavrin/plan_window.h"
#include "tavrin/tests/fixtures.h"

using namespace tavrin;
using platform::office::sharedOffice;
using tavrin::testing::ScratchFolder;

namespace {

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
std::string mcData(const std::string& name) {
    return std::string(std::getenv("LUMVEX_RUN_DIR")) + "/MCData/" + name;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(common::fs::toOsPath(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The optimiser stand-in: a plan naming the material, and stock/bar lists from a queue.
std::vector<std::string> lists;
std::string plan;
const char* fakeYhcx(const char*, const char* code, float, float, int32_t, const char*, int32_t, const char*,
                     char** out) noexcept {
    std::string list = lists.empty() ? "2," : lists.front();
    if (!lists.empty()) lists.erase(lists.begin());
    char* block = static_cast<char*>(std::malloc(list.size() + 1));
    std::memcpy(block, list.c_str(), list.size() + 1);
    *out = block;
    plan = std::string("型材下料方案 ") + code + "\r1 #方式: 1450.5×4\r";
    return plan.c_str();
}

// Records, at each box, whether the given files exist at that moment.
struct WatchingStub : common::DialogStub {
    common::MessageAnswer messageBox(const std::string& text, int style, const std::string& title) override {
        bool all = true;
        for (const std::string& f : watched) all = all && common::fs::isFile(f);
        filesThereAtBox.push_back(all);
        openAtBox.push_back(sharedOffice().running() ? sharedOffice().openDocumentCount() : 0);
        return DialogStub::messageBox(text, style, title);
    }
    std::vector<std::string> watched;
    std::vector<bool> filesThereAtBox;
    std::vector<int> openAtBox;
};

// Pages of a saved document: its HTML form split at the page breaks.
std::vector<std::string> documentPages(const std::string& doc, const std::string& scratch) {
    std::string html = scratch + "/readback.html";
    std::filesystem::remove(html);
    sharedOffice().convertFile(doc, html, "HTML (StarWriter)");
    std::string page = readBytes(html);
    std::vector<std::string> pages;
    size_t body = page.find("<body");
    size_t at = body;
    const std::string mark = "page-break-before: always";
    for (size_t next; (next = page.find(mark, at + 1)) != std::string::npos; at = next)
        pages.push_back(page.substr(at, next - at));
    pages.push_back(page.substr(at));
    return pages;
}

int pdfPages(const std::string& doc, const std::string& scratch) {
    std::string pdf = scratch + "/readback.pdf";
    std::filesystem::remove(pdf);
    sharedOffice().convertFile(doc, pdf, "writer_pdf_Export");
    return platform::testing::pdfPageCount(pdf);
}

class RequisitionTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::testing::testApplication();
        sharedOffice().ensureRunning();
    }
    void SetUp() override {
        out = scratch.path + "/out";
        common::fs::createFolder(out);
        ini = scratch.writeBytes("szwj.ini", "[gcmc]\r\ndata=P→C\r\n[yhsz]\r\nsfdc=no\r\n");
    }
    void TearDown() override {
        EXPECT_EQ(sharedOffice().openDocumentCount(), 0) << "a document was left open";
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::setSaveFileAnswer(nullptr);
    }
    // Designs of two materials: ZT60 (two lengths) and BK50.
    std::string designs(ScratchFolder& folder) {
        common::LoadedDesign d = tavrin::testing::makeDesign("C1", 0, 0, 0);
        d.profileLines = {{"中梃", "ZT60", 1450.5, 4, 90, 90, "银白"},
                          {"边框", "BK50", 2100, 2, 45, 45, "银白"},
                          {"中梃", "ZT60", 780, 12, 90, 90, "银白"}};
        return folder.write(d) + "|";
    }
    OptimisationSettingsWindow* requisition(const std::string& folder, const std::string& base) {
        return startProfileRequisition(designs(scratch), "6000", "5", mcData("XCLL.xls"), folder, base, ini,
                                       fakeYhcx);
    }

    ScratchFolder scratch;
    std::string out, ini;
    WatchingStub dialogs;
};

TEST_F(RequisitionTest, RequisitionWorkbookAndPlanDocument) {
    // BK50 is split into two stock lengths; ZT60 needs 4 bars of the grid's length.
    lists = {"6000,10,5800,3,", "4,"};
    const std::string xls = out + "/P-C(型材领料单).xls", doc = out + "/P-C(优化下料单).doc";
    dialogs.watched = {xls, doc};
    dialogs.answers = {common::MessageAnswer::Cancel};
    OptimisationSettingsWindow* w = requisition(out, "P-C");
    const common::DateTime before = common::now();
    QTest::mouseClick(w->confirmButton(), Qt::LeftButton);

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "所有数据输出成功!是否查看?");
    EXPECT_EQ(dialogs.boxes[0].title, "提示信息:");
    EXPECT_EQ(dialogs.boxes[0].style, common::kOkCancel | common::kIconQuestion);
    EXPECT_TRUE(dialogs.filesThereAtBox[0]) << "asked only once both files exist";
    EXPECT_EQ(dialogs.openAtBox[0], 0) << "both closed before the question";

    auto sheets = platform::testing::readWorkbook(sharedOffice(), xls, scratch.path);
    ASSERT_FALSE(sheets.empty());
    const auto& s = sheets[0];
    const std::string yy = common::intToText(before.year % 100);
    EXPECT_EQ(s.text("A1"), U8(u8"P-C型材领料单（NO.") + yy + "." + common::intToText(before.month) + "." +
                                common::intToText(before.day) + ")");
    EXPECT_EQ(s.text("A2"), U8(u8"工程名称：P-C"));
    const std::vector<std::vector<std::string>> rows = {{"1", U8(u8"边框"), "BK50", "6", "10"},
                                                        {"2", U8(u8"边框"), "BK50", "5.8", "3"},
                                                        {"3", U8(u8"中梃"), "ZT60", "6", "4"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(s.text(common::columnLetters(c + 1) + common::intToText(r + 4)), rows[r][c]) << r << c;
    EXPECT_EQ(s.text("A3"), U8(u8"序号")) << "the header stays";
    EXPECT_EQ(s.text("A7"), "") << "the model row moved to n + 4";
    EXPECT_EQ(s.text("A9"), U8(u8"制表："));
    EXPECT_NE(s.text("F10").find(U8(u8"年")), std::string::npos)
        << "the date went into F7 before the inserts";

    // Two plans (the split's second record has no plan), each on its page, no blank page.
    EXPECT_EQ(readBytes(doc).substr(0, 4), "\xD0\xCF\x11\xE0");
    auto pages = documentPages(doc, scratch.path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("BK50"), std::string::npos);
    EXPECT_NE(pages[1].find("ZT60"), std::string::npos);
    EXPECT_EQ(pdfPages(doc, scratch.path), 2);
    const std::string html = pages[0] + pages[1];  // the header opens the body, the footer ends it
    EXPECT_NE(html.find(U8(u8"】－型材优化下料单")), std::string::npos);
    EXPECT_NE(html.find("P\xE2\x86\x92"
                        "C"),
              std::string::npos);
    EXPECT_NE(html.find(U8(u8"页，第")), std::string::npos);
    EXPECT_NE(html.find("type=DOCSTAT subtype=PAGE"), std::string::npos);
    EXPECT_NE(html.find("type=PAGE subtype="), std::string::npos);
}

TEST_F(RequisitionTest, OkWhenTheDesktopCannotShowTheFolderSaysItWasSaved) {
    // The test's desktop (offscreen) opens nothing: OK at the question ends with the folder named.
    lists = {"4,", "4,"};
    dialogs.answers = {common::MessageAnswer::Ok};
    QTest::mouseClick(requisition(out, "P-C")->confirmButton(), Qt::LeftButton);
    // On a busy machine xdg-open answers only after the hand-over's wait; its words then come after
    // the command, from the windows' event loop. A guard only: xdg-open finds no application at once.
    constexpr int kDesktopAnswerMs = 120000;
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.boxes.size() >= 2; }, kDesktopAnswerMs))
        << "the desktop's answer was not said within " << kDesktopAnswerMs / 1000 << " s";
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "所有数据输出成功!是否查看?");
    EXPECT_EQ(dialogs.boxes[1].title, "提示信息:");
    EXPECT_EQ(dialogs.boxes[1].style, common::kOk | common::kIconWarning);
    EXPECT_EQ(dialogs.boxes[1].text.rfind("报表已保存:" + out + "\r\n", 0), 0u) << dialogs.boxes[1].text;
    EXPECT_TRUE(common::fs::isFile(out + "/P-C(优化下料单).doc"));
}

TEST_F(RequisitionTest, AnUnwritableFolderGivesOneWarningAndNoQuestion) {
    OptimisationSettingsWindow* w = requisition(out + "/没有这个文件夹", "P-C");
    QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].style, common::kOk | common::kIconWarning);
    EXPECT_NE(dialogs.boxes[0].text.find("P-C(型材领料单).xls"), std::string::npos) << dialogs.boxes[0].text;
}

// The requisition and its plan document are one order: when the document cannot be put in place
// (a disk full as it is flushed, a folder that takes nothing as it replaces the earlier one), the
// earlier requisition stays too, the message names both, and no question is asked.
TEST_F(RequisitionTest, TheRequisitionAndItsPlansAreReplacedTogetherOrNotAtAll) {
    const std::string xls = out + "/P-C(型材领料单).xls", doc = out + "/P-C(优化下料单).doc";
    ASSERT_TRUE(common::fs::writeWholeFile(xls, "earlier requisition"));
    ASSERT_TRUE(common::fs::writeWholeFile(doc, "earlier plans"));
    struct Case {
        common::fs::StagedStep step;
        int error;
        const char* cause;
    } cases[] = {{common::fs::StagedStep::Flush, ENOSPC, "磁盘已满"},
                 {common::fs::StagedStep::Rename, EROFS, "文件夹不能写入"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        dialogs.boxes.clear();
        common::fs::setStagedFaultPoint([&](common::fs::StagedStep step, size_t index) {
            return step == c.step && index == 1 ? c.error : 0;
        });
        QTest::mouseClick(requisition(out, "P-C")->confirmButton(), Qt::LeftButton);
        common::fs::setStagedFaultPoint({});
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "报表没有完成:" + doc + "\r\n无法写入报表:" + c.cause +
                                             "\r\n以下报表都没有写入,原来的文件保持不变:\r\n" + xls + "\r\n" +
                                             doc);
        EXPECT_EQ(readBytes(xls), "earlier requisition");
        EXPECT_EQ(readBytes(doc), "earlier plans");
        EXPECT_EQ(common::fs::listFolders(out + "/.lumvex-staging"), std::vector<std::string>{});
    }
}

// The office lost at each document of the order, and a template cut short that the office would
// take by its text import. A test for each, as a lost office costs an office start: a program's
// shares of its tests stay short on a busy machine only when those starts are spread over them.
struct RequisitionFailure {
    const char* name;
    platform::office::DocumentStep step;
    int nth;            // 0: no office failure, the damaged template instead
    bool planDocument;  // the failed report: the plan document, else the requisition
};
const RequisitionFailure kRequisitionFailures[] = {
    {"OfficeLostAtTheRequisitionsOpen", platform::office::DocumentStep::Open, 1, false},
    {"OfficeLostAtTheRequisitionsSave", platform::office::DocumentStep::Save, 1, false},
    {"OfficeLostAtThePlanDocumentsOpen", platform::office::DocumentStep::Open, 2, true},
    {"OfficeLostAtThePlanDocumentsSave", platform::office::DocumentStep::Save, 2, true},
    {"ATemplateCutAt2KB", platform::office::DocumentStep::Open, 0, false},
};

class RequisitionFailureTest : public RequisitionTest, public ::testing::WithParamInterface<size_t> {
  protected:
    // An office the test lost is started anew, as the next run finds it.
    void TearDown() override {
        sharedOffice().ensureRunning();
        RequisitionTest::TearDown();
    }
};

}  // namespace

// The message names the user's own report (or template) and the cause in words, never a stand-in
// or the office's text, and the earlier pair stays byte for byte.
TEST_P(RequisitionFailureTest, NamesTheReportAndTheCause) {
    const RequisitionFailure& c = kRequisitionFailures[GetParam()];
    const std::string xls = out + "/P-C(型材领料单).xls", doc = out + "/P-C(优化下料单).doc";
    ASSERT_TRUE(common::fs::writeWholeFile(xls, "earlier requisition"));
    ASSERT_TRUE(common::fs::writeWholeFile(doc, "earlier plans"));
    const std::string damaged = scratch.path + "/XCLL.xls";
    ASSERT_TRUE(common::fs::writeWholeFile(damaged, readBytes(mcData("XCLL.xls")).substr(0, 2048)));
    const std::string failed = c.planDocument ? doc : xls;
    const std::string cause =
        c.nth > 0 ? std::string("无法写入报表:办公软件意外退出")
                  : "报表模板已损坏(办公软件不能把它作为Excel工作簿打开),不能用来建立报表:" + damaged;
    dialogs.boxes.clear();
    std::optional<platform::testing::OfficeLostAt> lost;
    if (c.nth > 0) lost.emplace(c.step, c.nth);
    sharedOffice().ensureRunning();  // as the process's office would be after the run's window
    OptimisationSettingsWindow* w = startProfileRequisition(
        designs(scratch), "6000", "5", c.nth > 0 ? mcData("XCLL.xls") : damaged, out, "P-C", ini, fakeYhcx);
    QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
    if (lost) {
        EXPECT_TRUE(lost->reached());
    }
    lost.reset();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const std::string& text = dialogs.boxes[0].text;
    EXPECT_EQ(text, "报表没有完成:" + failed + "\r\n" + cause +
                        "\r\n以下报表都没有写入,原来的文件保持不变:\r\n" + xls + "\r\n" + doc);
    EXPECT_EQ(platform::testing::notSaidInWords(text, {xls, doc, damaged}), "");
    EXPECT_EQ(readBytes(xls), "earlier requisition");
    EXPECT_EQ(readBytes(doc), "earlier plans");
    EXPECT_EQ(common::fs::listFolders(out + "/.lumvex-staging"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, RequisitionFailureTest,
                         ::testing::Range<size_t>(0, std::size(kRequisitionFailures)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(kRequisitionFailures[info.param].name);
                         });

namespace {

TEST_F(RequisitionTest, EachRunWritesIntoItsOwnFolder) {
    const std::string second = scratch.path + "/second";
    common::fs::createFolder(second);
    dialogs.answers = {common::MessageAnswer::Cancel};
    OptimisationSettingsWindow* one = requisition(out, "一号");
    OptimisationSettingsWindow* two = requisition(second, "二号");
    QTest::mouseClick(one->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(common::fs::isFile(out + "/一号(型材领料单).xls"));
    EXPECT_TRUE(common::fs::isFile(out + "/一号(优化下料单).doc"));
    EXPECT_TRUE(common::fs::listFiles(second).empty());
    EXPECT_TRUE(two->isVisible());
}

TEST_F(RequisitionTest, QuantitiesOfTheDocumentStandUnderTheirLengths) {
    auto* w = new CuttingPlanWindow({{"中梃", "ZT60", tavrin::testing::planOfEightLengths(), 0, 0, ""}}, ini);
    w->show();
    w->fillPlanSheets();
    const std::string doc = out + "/plan.doc";
    platform::setSaveFileAnswer(
        [&](const std::string&, const std::string&) -> std::optional<std::string> { return doc; });
    dialogs.answers = {common::MessageAnswer::Cancel};
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(common::fs::isFile(doc));
    const std::string pdf = scratch.path + "/plan.pdf";
    sharedOffice().convertFile(doc, pdf, "writer_pdf_Export");
    const auto [lengths, quantities] = tavrin::testing::planColumns(platform::testing::pdfWords(pdf));
    ASSERT_EQ(lengths.size(), 8u) << "pdftotext (poppler-utils) reads the document";
    ASSERT_EQ(quantities.size(), 8u);
    for (size_t k = 0; k < 8; ++k) EXPECT_NEAR(quantities[k], lengths[k], 0.5) << "column " << k + 1;
}

TEST_F(RequisitionTest, PlansSavedAsDocument) {
    auto* w = new CuttingPlanWindow(
        {{"中梃", "ZT60", "第一页\r1 #方式\r", 0, 0, ""}, {"边框", "BK50", "第二页\r", 0, 0, ""}}, ini);
    w->show();
    w->fillPlanSheets();
    w->sheets()->setCurrentSheet(2);
    const std::string doc = out + "/下料单.doc";
    std::vector<std::string> titles;
    platform::setSaveFileAnswer(
        [&](const std::string& title, const std::string&) -> std::optional<std::string> {
            titles.push_back(title);
            return out + "/下料单";  // the extension is added
        });
    dialogs.watched = {doc};
    dialogs.answers = {common::MessageAnswer::Cancel};
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    EXPECT_EQ(titles, std::vector<std::string>{"保存文件"});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "保存Word文档成功,是否打开此文档?");
    EXPECT_TRUE(dialogs.filesThereAtBox[0]);
    EXPECT_TRUE(common::fs::isFile(doc)) << "Cancel leaves the file";
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->sheets()->currentSheetPosition(), 2) << "the current plan again";
    auto pages = documentPages(doc, scratch.path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[1].find(U8(u8"第二页")), std::string::npos);

    // OK: the document goes to the desktop's word processor.
    std::vector<std::string> opened;
    platform::office::setDesktopOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    dialogs.boxes.clear();
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    platform::office::setDesktopOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], common::fs::toOsPath(doc).string());

    // OK, but nothing on the desktop opens it: the user is told it was saved, where, and why.
    platform::office::setDesktopOpener([](const std::string&) { return false; });
    dialogs.boxes.clear();
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    platform::office::setDesktopOpener(nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].title, "提示信息:");
    EXPECT_EQ(dialogs.boxes[1].style, common::kOk | common::kIconWarning);
    EXPECT_EQ(dialogs.boxes[1].text.rfind("报表已保存:" + doc + "\r\n", 0), 0u) << dialogs.boxes[1].text;
    EXPECT_NE(dialogs.boxes[1].text.find("xdg-open"), std::string::npos);
    EXPECT_TRUE(common::fs::isFile(doc));

    // A save that fails (a file stands where the folder would be): one warning naming the file,
    // no question, the window shown again.
    platform::setSaveFileAnswer([&](const std::string&, const std::string&) -> std::optional<std::string> {
        return doc + "/下料单.doc";
    });
    dialogs.boxes.clear();
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].style, common::kOk | common::kIconWarning);
    EXPECT_NE(dialogs.boxes[0].text.find("下料单.doc"), std::string::npos);
    EXPECT_TRUE(w->isVisible());

    // Cancel in the save dialog: nothing happens.
    platform::setSaveFileAnswer(
        [](const std::string&, const std::string&) { return std::optional<std::string>(); });
    dialogs.boxes.clear();
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
