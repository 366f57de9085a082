// The optimisation run without the office: sorting, grouping and merging pieces, the requisition
// records of the optimiser's answers, the settings window driven offscreen, the plans of the real
// libsarbek.so in the CuttingPlanWindow, and printing them to PDF.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/texts.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_text.h"
#include "platform/qt_text_printer.h"
#include "platform/testing/pdf_pages.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/host.h"
#include "tavrin/optimisation_window.h"
#include "tavrin/plan_window.h"
#include "tavrin/tests/fixtures.h"

using namespace tavrin;
using tavrin::testing::ScratchFolder;

namespace {

// Builds a Piece from name, code, length, quantity and two end angles (90 by default), with the
// colour always the same text.
Piece piece(const std::string& name, const std::string& code, double length, int quantity, float a1 = 90,
            float a2 = 90) {
    return {name, code, length, quantity, a1, a2, "银白"};
}

// Lengths of a group in stored order, for comparing whole groups at once.
std::vector<double> lengths(const MaterialGroup& g) {
    std::vector<double> out;
    for (const Piece& p : g) out.push_back(p.cutLength);
    return out;
}

// What the optimiser was asked, and a stand-in that answers from a queue of stock/bar lists.
struct YhcxCall {
    // One call's arguments copied into std::string, so they stay valid after the caller's char
    // pointers are gone.
    std::string name, code;
    float stock, kerf;
    int32_t kinds;
    std::string pieces;
    int32_t minimum;
    std::string angles;
};
// Shared by every test: calls records each optimiser call, lists is a queue of answers taken from
// the front, and planOf keeps the returned plan text alive. Tests clear calls and set lists before
// a run.
std::vector<YhcxCall> calls;
std::vector<std::string> lists;
std::string planOf;

// Has the optimiser entry point's signature: records the call, hands out the next queued stock/bar
// list, or "1," when the queue is empty, and returns a plan text that names the material code.
const char* fakeYhcx(const char* name, const char* code, float stock, float kerf, int32_t kinds,
                     const char* pieces, int32_t minimum, const char* angles, char** out) noexcept {
    calls.push_back({name, code, stock, kerf, kinds, pieces, minimum, angles});
    std::string list = lists.empty() ? "1," : lists.front();
    if (!lists.empty()) lists.erase(lists.begin());
    // The answer goes out through out as a malloc'd block that includes the terminating NUL.
    char* block = static_cast<char*>(std::malloc(list.size() + 1));
    std::memcpy(block, list.c_str(), list.size() + 1);
    *out = block;
    // planOf is global so the returned c_str() stays valid after return, until the next call
    // overwrites it.
    planOf = std::string("优化方案 ") + code + "\r第二行\r";
    return planOf.c_str();
}

// Writes szwj.ini with the project name in [gcmc] (it appears in printed headers) and the [yhsz]
// settings; sfdc decides whether fixed-length rows start ticked, and yhl gives the minimum shown
// then.
std::string writeIni(ScratchFolder& scratch, const std::string& sfdc, const std::string& yhl) {
    return scratch.writeBytes("szwj.ini",
                              "[gcmc]\r\ndata=P→C\r\n[yhsz]\r\nsfdc=" + sfdc + "\r\nyhl=" + yhl + "\r\n");
}

// Designs of the given pieces, one design per entry, written as MaterialDataFiles; the DataFileList.
std::string designList(ScratchFolder& scratch, const std::vector<std::vector<Piece>>& designs) {
    std::string list;
    int n = 0;
    for (const auto& pieces : designs) {
        // Each design is named C1, C2 and so on and starts with no lines; the given pieces become
        // its profile lines, and every written path is followed by '|', the last one too.
        common::LoadedDesign d = tavrin::testing::makeDesign("C" + common::intToText(++n), 0, 0, 0);
        for (const Piece& p : pieces)
            d.profileLines.push_back(
                {p.name, p.code, p.cutLength, p.quantity, p.endAngle1, p.endAngle2, "银白"});
        list += scratch.write(d) + "|";
    }
    return list;
}

// Visible top-level widgets of type W; hidden windows are left out, so a closed window no longer
// counts.
template <typename W>
std::vector<W*> visibleWindows() {
    std::vector<W*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<W*>(w); t && t->isVisible()) out.push_back(t);
    return out;
}

// Closes every top-level window and delivers pending deferred deletions, so windows from one case
// don't appear in the next case's visibleWindows.
void closeAll() {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Saves a picture only when TAVRIN_GRAB_DIR is set.
void grab(QWidget* w, const char* name) {
    const char* dir = std::getenv("TAVRIN_GRAB_DIR");
    if (dir) w->grab().save(QString::fromUtf8(dir) + "/" + name);
}

}  // namespace

// Sorted longest first and stably: 1500, then the two 1200 pieces in their given order, then 900.
TEST(OptimisationGroups, SortGroupAndMerge) {
    std::vector<Piece> pieces = {piece("框", "A", 1200, 2, 45, 45), piece("扇", "B", 1500, 1),
                                 piece("框二", "A", 1200, 3, 90, 45), piece("扇二", "B", 900, 4)};
    sortPiecesByLength(pieces);
    EXPECT_EQ((std::vector<std::string>{pieces[0].name, pieces[1].name, pieces[2].name, pieces[3].name}),
              (std::vector<std::string>{"扇", "框", "框二", "扇二"}))
        << "longest first, equal lengths in their order";

    // Group B comes first because its longest piece is first in the sorted list; inside a group
    // the lengths are shortest first, so the later sorted piece, 扇二 at 900, leads.
    std::vector<MaterialGroup> groups = groupPiecesByCode(pieces);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].front().code, "B");
    EXPECT_EQ(lengths(groups[0]), (std::vector<double>{900, 1500}));
    EXPECT_EQ(groups[0].front().name, "扇二") << "the later piece stands for the group";
    EXPECT_EQ(lengths(groups[1]), (std::vector<double>{1200, 1200}));
    EXPECT_EQ(groups[1].front().name, "框二");

    // The two 1200 pieces merge into one with quantity 2 + 3 = 5, keeping the angles of the first
    // member, 框二 at 90/45.
    mergeEqualPieceLengths(groups[1]);
    ASSERT_EQ(groups[1].size(), 1u);
    EXPECT_EQ(groups[1][0].quantity, 5);
    EXPECT_EQ(groups[1][0].endAngle1, 90.0f) << "the first member keeps its angles";
    EXPECT_EQ(groupAngleText(groups[1]), "90度/45度");

    struct Case {
        std::vector<double> in;
        std::vector<double> out;
        std::vector<int> quantities;
    };
    // Lengths count as equal at one decimal: 1000.04 and 1000.02 both give 1000.0 and merge to
    // quantity 1 + 2 = 3; 260.94 and 260.86 both give 260.9 and join the first 260.9 for 1 + 3 + 4
    // = 8.
    const Case cases[] = {
        {{1000.04, 1000.02}, {1000.04}, {3}},                    // both 1000.0 at one decimal
        {{1000.04, 1000.06}, {1000.04, 1000.06}, {1, 2}},        // 1000.0 and 1000.1
        {{260.9, 1200, 260.94, 260.86}, {260.9, 1200}, {8, 2}},  // later equal members join the first
    };
    for (const Case& c : cases) {
        MaterialGroup g;
        for (size_t i = 0; i < c.in.size(); ++i)
            g.push_back(piece("料", "X", c.in[i], static_cast<int>(i + 1)));
        mergeEqualPieceLengths(g);
        EXPECT_EQ(lengths(g), c.out) << c.in[0];
        std::vector<int> q;
        for (const Piece& p : g) q.push_back(p.quantity);
        EXPECT_EQ(q, c.quantities) << c.in[0];
    }
    // piecesText writes length,quantity pairs, each value followed by a comma and the lengths in
    // their shortest form.
    EXPECT_EQ(piecesText({piece("料", "X", 1450.5, 4), piece("料", "X", 780, 12)}), "1450.5,4,780,12,");
}

// A list of one number is a bar count at the given stock length, so "12," gives 12 bars of 6000;
// longer lists are read as stock,bars pairs, and an unpaired trailing number is dropped.
TEST(OptimisationGroups, RequisitionRecordsFromTheStockBarList) {
    struct Case {
        const char* list;
        std::vector<std::pair<float, int>> records;  // stock length, bars
    };
    const Case cases[] = {
        {"12,", {{6000, 12}}},
        {"6000,10,5800,3,", {{6000, 10}, {5800, 3}}},
        {"5990.5,7,", {{5990.5f, 7}}},
        {"6000,10,5800,", {{6000, 10}}},  // an incomplete second pair adds nothing
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<OptimisationResult> records;
        addRequisitionRecords(records, {"中梃", "ZT60", "方案", 0, 0, ""}, c.list, 6000);
        ASSERT_EQ(records.size(), c.records.size()) << c.list;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].stockLength, c.records[i].first) << c.list;
            EXPECT_EQ(records[i].bars, c.records[i].second) << c.list;
            // Only the first record of a material carries its plan text.
            EXPECT_EQ(records[i].planText, i == 0 ? "方案" : "") << "the second record has no plan text";
        }
    }
    // A material the optimiser left short keeps its row (0 bars when the list has none), with the
    // note on its first record only.
    for (const char* list : {"", "6000,10,5800,3,"}) {
        std::vector<OptimisationResult> records;
        addRequisitionRecords(records, {"中梃", "ZT60", "方案", 0, 0, "超过原料长度，未下料: 7000×2"}, list,
                              6000);
        ASSERT_FALSE(records.empty()) << list;
        EXPECT_EQ(records[0].note, "超过原料长度，未下料: 7000×2");
        EXPECT_EQ(records.back().note, records.size() == 1 ? records[0].note : "");
    }
}

// The cases show which lines are kept: those reporting pieces left uncut or a run not optimised,
// joined by one space in plan order; other lines give nothing, and an empty plan gives an empty
// text.
TEST(OptimisationGroups, TheOptimisersNotesOfWhatItLeftUndone) {
    struct Case {
        std::string plan;
        std::string notes;
    } cases[] = {
        {"型    材    下    料    方    案\r\r1 #方式: 1450.5×4\r", ""},
        {"原料长度:  6000\r规格数超过250种，未优化。\r", "规格数超过250种，未优化。"},
        {"1 #方式: 1450.5×4\r超过原料长度，未下料: 7000×2，6500.5×1\r",
         "超过原料长度，未下料: 7000×2，6500.5×1"},
        {"1 #方式: 260.9×22\r下料方式过多，未下料: 260.9×3\r超过原料长度，未下料: 7000×2\r",
         "下料方式过多，未下料: 260.9×3 超过原料长度，未下料: 7000×2"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(optimiserNotes(c.plan), c.notes) << c.plan;
}

// Each group runs with the settings row of the same index: {stock, kerf, fixed length, minimum}.
TEST(OptimisationGroups, EachGroupGoesToTheOptimiserWithItsRowSettings) {
    OptimisationRun run;
    run.groups = {{piece("扇", "B", 900.25, 4, 45, 90), piece("扇", "B", 1500, 1)},
                  {piece("框", "A", 1200.04, 2), piece("框", "A", 1200.02, 3)}};
    run.settings = {{6000, 5, false, 0}, {5800.5f, 3.5f, true, 90}};
    calls.clear();
    lists = {"3,", "6000,1,4000,1,"};
    std::vector<std::string> labels;
    // The callback receives a step label for each group; here the labels are collected and the
    // index is ignored.
    optimiseGroups(run, fakeYhcx, [&](int, const std::string& label) { labels.push_back(label); });
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "扇");
    EXPECT_EQ(calls[0].pieces, "900.25,4,1500,1,");
    // Two distinct lengths, 900.25 and 1500, make kinds 2; the angle text comes from the group's
    // first piece, 45/90.
    EXPECT_EQ(calls[0].kinds, 2);
    EXPECT_EQ(calls[0].angles, "45度/90度");
    // The minimum is 0 for a row without fixed length, and it is 90 for the second row, which has
    // fixed length.
    EXPECT_EQ(calls[0].minimum, 0);
    EXPECT_EQ(calls[1].pieces, "1200.04,5,") << "equal lengths merged before the call";
    EXPECT_EQ(calls[1].stock, 5800.5f);
    EXPECT_EQ(calls[1].kerf, 3.5f);
    EXPECT_EQ(calls[1].minimum, 90);
    // The percentage is groups done over groups: 1 of 2 gives 50, 2 of 2 gives 100.
    EXPECT_EQ(labels, (std::vector<std::string>{"正在优化: 扇 # B -<50>%", "正在优化: 框 # A -<100>%"}));
    ASSERT_EQ(run.planRecords.size(), 2u);
    EXPECT_EQ(run.planRecords[1].planText, "优化方案 A\r第二行\r");
    // "3," gives one record of 3 bars at 6000 and "6000,1,4000,1," gives two, so three in all.
    ASSERT_EQ(run.requisitionRecords.size(), 3u);
    EXPECT_EQ(run.requisitionRecords[0].stockLength, 6000);
    EXPECT_EQ(run.requisitionRecords[0].bars, 3);
    EXPECT_EQ(run.requisitionRecords[2].stockLength, 4000);
}

TEST(OptimisationSettingsWindow, FixedLengthColumnFollowsTheSettings) {
    platform::testing::testApplication();
    ScratchFolder scratch;
    // ZT60 appears in both designs (1450.5 and 780) and BK50 once, so the grid has two material
    // rows under its header row 0.
    const std::string list =
        designList(scratch, {{piece("中梃", "ZT60", 1450.5, 4), piece("边框", "BK50", 2100, 2)},
                             {piece("中梃", "ZT60", 780, 12)}});
    struct Case {
        const char* sfdc;
        const char* tickedText;
        bool startsTicked;
    };
    for (const Case& c : {Case{"yes", "90%", true}, Case{"no", "95%", false}}) {
        const std::string ini = writeIni(scratch, c.sfdc, "90");
        OptimisationSettingsWindow* w = runProfileOptimisation(list, "6000", "5", 0, ini, fakeYhcx);
        ASSERT_TRUE(w->isVisible());
        EXPECT_EQ(w->size(), QSize(523, 483));
        EXPECT_EQ(platform::fromQString(w->windowTitle()), "型材优化预览及修改");
        platform::QtGrid& g = w->grid();
        ASSERT_EQ(g.rowCount(), 3);
        EXPECT_EQ((std::vector<std::string>{g.cellText(0, 0), g.cellText(0, 4), g.cellText(0, 6)}),
                  (std::vector<std::string>{"序号", "锯    缝", "不低于值"}));
        // Row 1 is BK50 because its longest piece, 2100, sorts first; stock and kerf come from the
        // "6000" and "5" arguments.
        EXPECT_EQ((std::vector<std::string>{g.cellText(1, 0), g.cellText(1, 1), g.cellText(1, 2),
                                            g.cellText(1, 3), g.cellText(1, 4)}),
                  (std::vector<std::string>{"1", "边框", "BK50", "6000", "5"}));
        EXPECT_EQ(g.cellText(2, 2), "ZT60");
        EXPECT_EQ(g.columnWidth(0), 50);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 7; ++col) {
                // Only the number, name and code columns (0 to 2) are read-only, and every cell is
                // centred.
                EXPECT_EQ(g.cellReadOnly(r, col), col <= 2) << r << "," << col;
                EXPECT_TRUE(g.cellCentred(r, col));
            }
        // With sfdc yes, rows start ticked and show yhl as 90%; with sfdc no they start unticked,
        // and ticking one fills 95%.
        EXPECT_EQ(g.cellChecked(1, 5), c.startsTicked);
        EXPECT_EQ(g.cellText(1, 6), c.startsTicked ? c.tickedText : "");
        if (c.startsTicked) grab(w, "optimisation_settings.png");

        QTableWidget* table = w->table();
        // Makes column 5 of the row current and presses Space to toggle its check box; ticking
        // fills the minimum text and unticking clears it.
        auto toggle = [&](int row) {
            table->setCurrentCell(row, 5);
            QTest::keyClick(table, Qt::Key_Space);
        };
        toggle(2);
        EXPECT_EQ(g.cellChecked(2, 5), !c.startsTicked);
        EXPECT_EQ(g.cellText(2, 6), c.startsTicked ? "" : c.tickedText);
        toggle(2);
        EXPECT_EQ(g.cellText(2, 6), c.startsTicked ? c.tickedText : "");
        w->close();
    }
    closeAll();
}

TEST(OptimisationSettingsWindow, ConfirmingRunsItsOwnGroupsWithTheEditedSettings) {
    platform::testing::testApplication();
    common::DialogStub stub;
    ScratchFolder scratch;
    const std::string ini = writeIni(scratch, "no", "90");
    const std::string first = designList(scratch, {{piece("中梃", "ZT60", 1450.5, 4)}});
    // Two windows are open at once with different design lists, so confirming the first must use
    // only its own groups and edited cells.
    OptimisationSettingsWindow* one = runProfileOptimisation(first, "6000", "5", 0, ini, fakeYhcx);
    ScratchFolder other;
    const std::string second =
        designList(other, {{piece("边框", "BK50", 2100, 2), piece("压线", "YX", 900, 8)}});
    OptimisationSettingsWindow* two = runProfileOptimisation(second, "5800", "4", 0, ini, fakeYhcx);

    // Typed stock 5990.5, a ticked fixed length and 88% become the call's stock, fixed flag and
    // minimum 88; the kerf stays at 5.
    one->grid().setCellText(1, 3, "5990.5");  // as typed by the user
    one->grid().setCellChecked(1, 5, true);
    one->grid().setCellText(1, 6, "88%");
    calls.clear();
    lists.clear();
    QTest::mouseClick(one->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(calls.size(), 1u) << "the first window's groups, not the second's";
    EXPECT_EQ(calls[0].code, "ZT60");
    EXPECT_EQ(calls[0].stock, 5990.5f);
    EXPECT_EQ(calls[0].kerf, 5.0f);
    EXPECT_EQ(calls[0].minimum, 88);
    // The confirmed window is deleted later, so deferred deletions are delivered first; after that
    // only window two and the new plan window are visible.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(visibleWindows<OptimisationSettingsWindow>(), std::vector<OptimisationSettingsWindow*>{two});
    auto plans = visibleWindows<CuttingPlanWindow>();
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0]->sheets()->sheetCount(), 1);
    EXPECT_EQ(plans[0]->sheets()->sheetName(1), "中梃-ZT60");
    EXPECT_TRUE(stub.boxes.empty());

    // Clicked while another command is working: the user is told, nothing runs, the window waits.
    {
        // For this block's lifetime a command counts as working, so both the confirm button and
        // the plan window's save button are refused with the same message.
        CommandScope working;
        calls.clear();
        QTest::mouseClick(two->confirmButton(), Qt::LeftButton);
        EXPECT_TRUE(calls.empty());
        ASSERT_EQ(stub.boxes.size(), 1u);
        EXPECT_EQ(stub.boxes[0].text,
                  "上一个报表或优化命令还没有完成,这个命令没有执行。请等它完成后再试一次。");
        EXPECT_TRUE(two->isVisible());
        // The plans' "保存为Word文档" is a command too: not even the file is asked for.
        bool asked = false;
        // The save-file hook records whether a file name was asked for; it is reset to nullptr
        // straight after the click.
        platform::setSaveFileAnswer(
            [&](const std::string&, const std::string&) -> std::optional<std::string> {
                asked = true;
                return std::nullopt;
            });
        stub.boxes.clear();
        QTest::mouseClick(plans[0]->saveButton(), Qt::LeftButton);
        platform::setSaveFileAnswer(nullptr);
        EXPECT_FALSE(asked);
        ASSERT_EQ(stub.boxes.size(), 1u);
        EXPECT_EQ(stub.boxes[0].text,
                  "上一个报表或优化命令还没有完成,这个命令没有执行。请等它完成后再试一次。");
    }
    // Once the scope has ended the same click runs window two's BK50 and YX groups, two calls.
    QTest::mouseClick(two->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(calls.size(), 2u) << "the next click runs it";
    closeAll();
}

// The stock length and kerf of the settings reach every row and the optimiser as the settings give
// them, a fraction included; a stored text is read by its leading number.
TEST(OptimisationSettingsWindow, TheSettingsStockLengthAndKerfAreTakenWithTheirFraction) {
    platform::testing::testApplication();
    common::DialogStub stub;
    ScratchFolder scratch;
    const std::string ini = writeIni(scratch, "no", "90");
    const std::string list =
        designList(scratch, {{piece("中梃", "ZT60", 1450.5, 4), piece("边框", "BK50", 2100, 2)}});
    const struct {
        const char *stock, *kerf;        // as szwj.ini holds them
        const char *stockRow, *kerfRow;  // shown in each row
        float stockUsed, kerfUsed;
    } cases[] = {
        {"6000.5", "4.5", "6000.5", "4.5", 6000.5f, 4.5f},
        {"6000", "5", "6000", "5", 6000, 5},
        {"5800mm", "3.5 ", "5800", "3.5", 5800, 3.5f},
    };
    // The stored text is read by its leading number: "5800mm" gives 5800 and "3.5 " gives 3.5, and
    // the rows show just the number.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stock) + " " + c.kerf);
        OptimisationSettingsWindow* w = runProfileOptimisation(list, c.stock, c.kerf, 0, ini, fakeYhcx);
        for (int row = 1; row <= 2; ++row) {
            EXPECT_EQ(w->grid().cellText(row, 3), c.stockRow);
            EXPECT_EQ(w->grid().cellText(row, 4), c.kerfRow);
        }
        calls.clear();
        // Confirming runs both groups, each with the parsed stock and kerf and with no message
        // shown.
        QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
        EXPECT_TRUE(stub.boxes.empty()) << (stub.boxes.empty() ? "" : stub.boxes[0].text);
        ASSERT_EQ(calls.size(), 2u);
        for (const YhcxCall& call : calls) {
            EXPECT_EQ(call.stock, c.stockUsed);
            EXPECT_EQ(call.kerf, c.kerfUsed);
        }
        closeAll();
    }
}

// Settings the optimiser cannot run with, typed into the grid as a user types them: the run is
// refused with one message naming the row and the column, nothing runs, and the cell is current.
TEST(OptimisationSettingsWindow, UnusableSettingsAreRefusedBeforeTheRun) {
    platform::testing::testApplication();
    common::DialogStub stub;
    ScratchFolder scratch;
    const std::string ini = writeIni(scratch, "no", "90");
    const std::string list =
        designList(scratch, {{piece("中梃", "ZT60", 1450.5, 4), piece("边框", "BK50", 2100, 2)}});
    struct Case {
        int row, column;
        const char* typed;
        bool refused;
        double used = 0;                    // what the optimiser is given for an accepted text
        const char* stockBefore = nullptr;  // typed into the row's stock length first
    };
    // clang-format off
    const Case cases[] = {
        {1, 3, "-6000", true},  {2, 3, "0", true},       {1, 3, "abc", true},    {2, 3, "6000mm", true},
        {1, 3, "1e9", true},    {2, 3, "20000.1", true}, {1, 3, "6e3", true},    {2, 3, "99999999999", true},
        {1, 4, "abc", true},    {2, 4, "-1", true},      {1, 4, "1e9", true},    {2, 4, "50.5", true},
        {1, 4, "", true},       {1, 4, "30", true, 0, "30"},
        {1, 6, "101%", true},   {2, 6, "-5", true},      {1, 6, "abc", true},    {1, 6, "1e2%", true},
        {2, 6, "95.5%", true},  {1, 6, "", true},
        {1, 3, "5990.5", false, 5990.5}, {2, 3, "20000", false, 20000},  {1, 3, "260.9", false, 260.9},
        {2, 4, "0", false, 0},  {1, 4, "2.5", false, 2.5}, {2, 4, "50", false, 50},
        {1, 4, "29.9", false, 29.9, "30"},
        {1, 6, "100%", false, 100}, {2, 6, "0", false, 0}, {1, 6, " 88 ", false, 88},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + std::to_string(c.row) + "," + std::to_string(c.column));
        OptimisationSettingsWindow* w = runProfileOptimisation(list, "6000", "5", 0, ini, fakeYhcx);
        // The window must be active so that key clicks reach the table and its editor through
        // focusWidget.
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, platform::testing::kWindowWaitMs));
        QTableWidget* table = w->table();
        auto clickCell = [&](int row, int column) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualItemRect(table->item(row, column)).center());
        };
        if (c.column == 6) {  // the minimum counts only on a fixed-length row: tick it first
            clickCell(c.row, 5);
            QTest::keyClick(table, Qt::Key_Space);
            ASSERT_TRUE(w->grid().cellChecked(c.row, 5));
        }
        auto typeInto = [&](int column, const char* typed) {
            clickCell(c.row, column);
            if (!*typed) {  // the cell opened for editing and cleared
                QTest::keyClick(table, Qt::Key_F2);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
            }
            // Each character goes to the open editor, and Return commits the edit.
            for (const char* ch = typed; *ch; ++ch) QTest::keyClick(QApplication::focusWidget(), *ch);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();  // the editor hands its text over in a queued call
            ASSERT_EQ(w->grid().cellText(c.row, column), typed);
        };
        if (c.stockBefore) typeInto(3, c.stockBefore);
        typeInto(c.column, c.typed);

        calls.clear();
        stub.boxes.clear();
        QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
        if (c.refused) {
            ASSERT_EQ(stub.boxes.size(), 1u);
            const std::string& text = stub.boxes[0].text;
            EXPECT_EQ(stub.boxes[0].title, "提示信息:");
            EXPECT_EQ(stub.boxes[0].style, common::kOk | common::kIconWarning);
            // The message must start with the row number, the row's name and code, and that
            // column's header from row 0, then quote the typed text and state the broken rule.
            EXPECT_EQ(
                text.rfind("第 " + std::to_string(c.row) + " 行(" + (c.row == 1 ? "边框 BK50" : "中梃 ZT60") +
                               ")的“" + w->grid().cellText(0, c.column) + "”",
                           0),
                0u)
                << text;
            EXPECT_NE(text.find(std::string("现在是“") + c.typed + "”"), std::string::npos) << text;
            // A case that types a stock first tests the kerf-below-stock rule; the others test
            // their column's own range.
            const char* rule = c.stockBefore   ? "必须小于原料长度"
                               : c.column == 3 ? "必须是大于0且不大于20000的数"
                               : c.column == 4 ? "必须是0到50之间的数"
                                               : "必须是0到100之间的整数";
            EXPECT_NE(text.find(rule), std::string::npos) << text;
            EXPECT_TRUE(calls.empty()) << "nothing is run";
            EXPECT_TRUE(w->isVisible());
            // The refused cell is made current, so the user lands on it.
            EXPECT_EQ(table->currentRow(), c.row);
            EXPECT_EQ(table->currentColumn(), c.column);
        } else {
            EXPECT_TRUE(stub.boxes.empty()) << (stub.boxes.empty() ? "" : stub.boxes[0].text);
            ASSERT_EQ(calls.size(), 2u);
            // Grid row r is sent as call r - 1, because groups run in row order.
            const YhcxCall& call = calls[static_cast<size_t>(c.row - 1)];
            // The int minimum is converted to double and compared with the expected value through
            // float, as the optimiser takes floats.
            const double used = c.column == 3 ? call.stock : c.column == 4 ? call.kerf : call.minimum;
            EXPECT_EQ(used, static_cast<float>(c.used));
        }
        closeAll();
    }
}

// The real optimiser, bound by name as the program binds it.
class RealOptimiser : public ::testing::Test {
  protected:
    // Loads libsarbek.so once from the folder named by LUMVEX_RUN_DIR; RTLD_GLOBAL makes its
    // symbols visible to the later lookup by name.
    static void SetUpTestSuite() {
        platform::testing::testApplication();
        // Loaded once from the run directory; the binding then finds it by its name.
        std::string lib = std::string(std::getenv("LUMVEX_RUN_DIR")) + "/libsarbek.so";
        ASSERT_NE(dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    }
    // Passes no optimiser function, so the name binding is used, and runs optimiseMaterialGroups
    // directly; returns the single visible plan window, or nullptr if there are none or several.
    CuttingPlanWindow* planWindowOf(const std::vector<std::vector<Piece>>& designs) {
        const std::string ini = writeIni(scratch, "no", "90");
        OptimisationSettingsWindow* w =
            runProfileOptimisation(designList(scratch, designs), "6000", "5", 0, ini);
        w->optimiseMaterialGroups();
        auto windows = visibleWindows<CuttingPlanWindow>();
        return windows.size() == 1 ? windows[0] : nullptr;
    }
    // Resets the print dialog hook, so later tests get the default dialog again.
    void TearDown() override {
        closeAll();
        platform::setPrintDialogAnswer(nullptr);
    }
    ScratchFolder scratch;
};

// Three codes make three sheets, in order of each group's longest piece: BK50 (2100), 1 (1450.5),
// ZT60 (780); each sheet is named name-code, and sheet indexes start at 1.
TEST_F(RealOptimiser, ThreeMaterialsGiveThreeSheetsOfTheirPlans) {
    CuttingPlanWindow* w = planWindowOf({{piece("工作表", "1", 1450.5, 4), piece("边框", "BK50", 2100, 2)},
                                         {piece("中梃", "ZT60", 780, 12), piece("边框", "BK50", 1200.9, 2)}});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), QSize(896, 676));
    EXPECT_EQ(platform::fromQString(w->windowTitle()), "优化材料单");
    platform::SheetControl* s = w->sheets();
    ASSERT_EQ(s->sheetCount(), 3);
    EXPECT_EQ((std::vector<std::string>{s->sheetName(1), s->sheetName(2), s->sheetName(3)}),
              (std::vector<std::string>{"边框-BK50", "工作表-1", "中梃-ZT60"}))
        << "group order: longest first piece first";
    EXPECT_EQ(s->zoom(), 80);
    EXPECT_EQ(s->textLayout(), 1);
    EXPECT_FALSE(s->modified());
    for (int i = 1; i <= 3; ++i) {
        const std::string text = s->sheetText(i);
        // The code is whatever follows the first '-' of the sheet name.
        const std::string code = s->sheetName(i).substr(s->sheetName(i).find('-') + 1);
        EXPECT_NE(text.find(code), std::string::npos) << text;
        EXPECT_NE(text.find('\r'), std::string::npos);
    }
    s->setCurrentSheet(1);
    grab(w, "cutting_plan_window.png");
    EXPECT_TRUE(platform::testing::saveShot(*w, "cutting_plan_window"));
    // "保存为Word文档" as wide as its text needs with the installed fonts, clear of its neighbours.
    QPushButton* save = w->saveButton();
    EXPECT_GE(save->width(), save->sizeHint().width());
    EXPECT_GE(save->width(), 96);
    EXPECT_EQ(save->pos(), QPoint(564, 608));
    EXPECT_LT(save->geometry().right(), w->printCurrentButton()->x());
    EXPECT_GT(save->x(), w->cancelButton()->geometry().right());

    // After a resize the sheet control fills the width less 8 and the buttons move to a bottom
    // row.
    w->resize(1000, 800);
    EXPECT_EQ(s->geometry(), QRect(0, 0, 992, 724));
    EXPECT_EQ(w->printAllButton()->geometry(), QRect(904, 732, 88, 32));
    EXPECT_EQ(w->cancelButton()->pos(), QPoint(552, 732));
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
}

TEST(CuttingPlanWindow, PrintedQuantitiesStandUnderTheirLengths) {
    platform::testing::testApplication();
    ScratchFolder scratch;
    // A single plan record whose text comes from the fixture, with no optimiser call.
    auto* w = new CuttingPlanWindow({{"中梃", "ZT60", tavrin::testing::planOfEightLengths(), 0, 0, ""}},
                                    writeIni(scratch, "no", "90"));
    w->show();
    w->fillPlanSheets();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("plan.pdf");
    // The hook turns the printer into PDF output and returns true, as though the dialog were
    // confirmed.
    platform::setPrintDialogAnswer([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    QTest::mouseClick(w->printCurrentButton(), Qt::LeftButton);
    platform::setPrintDialogAnswer(nullptr);
    const auto [lengths, quantities] =
        tavrin::testing::planColumns(platform::testing::pdfWords(pdf.toStdString()));
    ASSERT_EQ(lengths.size(), 8u) << "pdftotext (poppler-utils) reads the printed plan";
    ASSERT_EQ(quantities.size(), 8u);
    // planColumns pairs each printed quantity with its length, and their values must agree within
    // 0.5 for all eight columns.
    for (size_t k = 0; k < 8; ++k) EXPECT_NEAR(quantities[k], lengths[k], 0.5) << "column " << k + 1;
    closeAll();
}

TEST(CuttingPlanWindow, PrintingPagesHeadersAndPageNumbers) {
    platform::testing::testApplication();
    ScratchFolder scratch;
    // A plan longer than one page, and a short one.
    std::string longPlan;
    // 100 lines of remainder text make a plan longer than one page.
    for (int i = 1; i <= 100; ++i)
        longPlan += "  " + common::intToText(i) + "    6000    1450.5 x 2   780 x 4    余料 " +
                    common::doubleToText(260.9 + i) + "\r";
    auto* w = new CuttingPlanWindow(
        {{"中梃", "ZT60", longPlan, 0, 0, ""}, {"边框", "BK50", "第一行\r第二行\r", 0, 0, ""}},
        writeIni(scratch, "no", "90"));
    w->show();
    w->fillPlanSheets();
    ASSERT_EQ(w->sheets()->sheetCount(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("plans.pdf");
    platform::setPrintDialogAnswer([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });

    QTest::mouseClick(w->printAllButton(), Qt::LeftButton);
    EXPECT_TRUE(w->isVisible()) << "shown again after printing";
    // written() records each text the printer placed, with its page and y position.
    const auto& written = w->printer().written();
    const std::string header = "【P→C】－型材优化下料单\r";
    // Every page has its header and page number once; lines run from the top margin.
    std::map<int, int> headers, numbers, lines;
    std::map<int, double> lastY;
    std::string sheetOfPage2Line;
    for (const auto& t : written) {
        if (t.text == header) {
            EXPECT_EQ(t.y, -100);
            ++headers[t.page];
        } else if (t.text.rfind("第 ", 0) == 0) {
            EXPECT_EQ(t.text, "第 " + common::intToText(t.page) + " 页。");
            EXPECT_NEAR(t.y, w->printer().printableHeight(), 1e-9);
            ++numbers[t.page];
        } else {
            // Every other text is a plan line; its y must be its index on the page times 12 ×
            // 3.528.
            EXPECT_NEAR(t.y, lines[t.page] * 12 * 3.528, 1e-6);
            ++lines[t.page];
        }
    }
    const std::string plan1 = w->sheets()->sheetText(1);
    const size_t lines1 = common::splitText(plan1, '\r').size();
    const int pages = static_cast<int>(lines.size());
    ASSERT_GE(pages, 3) << "the long plan goes on over a page, the second starts on a new one";
    for (int p = 1; p <= pages; ++p) {
        EXPECT_EQ(headers[p], 1) << p;
        EXPECT_EQ(numbers[p], 1) << p;
    }
    // Breaks as the running y decides: the first line of a page at y = 2L, a new page once
    // y + 50 reaches the printable height (2670 on A4 with these margins): 60 lines on the first
    // page, 61 on a following one, which starts its y at L.
    ASSERT_EQ(lines1, 100u);
    // The 100-line plan fills page 1 with 60 lines and puts the other 40 on page 2; the short plan
    // starts on page 3.
    EXPECT_EQ(lines[1], 60);
    EXPECT_EQ(lines[2], static_cast<int>(lines1) - 60);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(platform::testing::pdfPageCount(pdf.toStdString()), pages) << "no blank last page";

    // The current plan alone.
    w->sheets()->setCurrentSheet(2);
    QTest::mouseClick(w->printCurrentButton(), Qt::LeftButton);
    EXPECT_EQ(platform::testing::pdfPageCount(pdf.toStdString()), 1);

    // Cancel in the print dialog: nothing printed, the window stays.
    QFile::remove(pdf);
    platform::setPrintDialogAnswer([](QPrinter&) { return false; });
    QTest::mouseClick(w->printAllButton(), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(w->isVisible());
    platform::setPrintDialogAnswer(nullptr);
    closeAll();
}
