// CuttingPlanWindow: every material's cutting plan as a worksheet, to print (all or the current
// one), to save as one word-processor document, or to close.
#include "tavrin/plan_window.h"

#include <QPushButton>
#include <algorithm>
#include <memory>

#include "common/dialogs.h"
#include "common/texts.h"
#include "platform/office/window_events.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_screen.h"
#include "platform/qt_text.h"
#include "tavrin/host.h"
#include "tavrin/plan_document.h"
#include "tavrin/progress_window.h"
#include "tavrin/report_support.h"
#include "tavrin/requisition_document.h"

namespace tavrin {

double pointsToPrinterUnits(double points) { return points * 3.528; }

namespace {

QPushButton* button(QWidget* parent, const char* text, int x, int y, int w, int h) {
    auto* b = new QPushButton(platform::toQString(text), parent);
    b->setGeometry(x, y, w, h);
    return b;
}

}  // namespace

CuttingPlanWindow::CuttingPlanWindow(std::vector<OptimisationResult> plans, std::string settingsFile)
    : plans_(std::move(plans)), settingsFile_(std::move(settingsFile)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(platform::toQString("优化材料单"));
    sheets_ = new platform::SheetControl(this);
    sheets_->setGeometry(0, 0, 888, 600);
    cancel_ = button(this, "取 消", 448, 608, 88, 32);
    save_ = button(this, "保存为Word文档", 564, 608, 96, 32);
    // As wide as its text needs with the installed fonts, never narrower than the form's 96.
    save_->resize(std::max(96, save_->sizeHint().width()), 32);
    printCurrent_ = button(this, "当前打印", 688, 608, 88, 32);
    printAll_ = button(this, "全部打印", 800, 608, 88, 32);
    resize(896, 676);
    platform::placeOnScreen(*this);
    connect(cancel_, &QPushButton::clicked, this, [this] { closePlanWindow(); });
    connect(save_, &QPushButton::clicked, this, [this] { savePlansAsDocument(); });
    connect(printCurrent_, &QPushButton::clicked, this, [this] { printCurrentPlan(); });
    connect(printAll_, &QPushButton::clicked, this, [this] { printAllPlans(); });
}

void CuttingPlanWindow::fillPlanSheets() {
    sheets_->setFocus();
    sheets_->newDocument();
    sheets_->setZoom(80);
    sheets_->setTextLayout(1);
    for (size_t k = 1; k <= plans_.size(); ++k) {
        const OptimisationResult& plan = plans_[k - 1];
        sheets_->insertSheet(plan.name + "-" + plan.code, static_cast<int>(k));
        sheets_->setCurrentSheet(static_cast<int>(k));
        sheets_->insertText(plan.planText);
    }
    // The document's own first page, whatever its name: a plan may carry the same name.
    sheets_->deleteSheetAt(sheets_->initialSheetPosition());
    sheets_->setCurrentSheet(1);
    sheets_->setModified(false);
}

// The controls keep their distances from the right and bottom edges as at the first size.
void CuttingPlanWindow::layoutPlanWindow() {
    const int w = width(), h = height();
    sheets_->setGeometry(0, 0, std::max(w - 8, 0), std::max(h - 76, 0));
    cancel_->move(w - 448, h - 68);
    save_->move(w - 332, h - 68);
    printCurrent_->move(w - 208, h - 68);
    printAll_->move(w - 96, h - 68);
}

void CuttingPlanWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPlanWindow();
}

void CuttingPlanWindow::closePlanWindow() { close(); }

void CuttingPlanWindow::printAllPlans() { print(true); }

void CuttingPlanWindow::printCurrentPlan() { print(false); }

void CuttingPlanWindow::print(bool all) {
    printer_.setDocumentName("优化单");
    // The plans' "宋体" has fixed-pitch ASCII, so a quantity stands under its length: the printer
    // gets the installed face whose ASCII is fixed-pitch.
    printer_.setFont(planFontFace(), 12);
    printer_.setMargins(100, 200, 100);
    printer_.setStartPage(-1);
    if (!printer_.start(this)) return;
    if (all) hide();
    const std::string header = planHeaderText(settingsFile_) + "\r";
    const double W = printer_.printableWidth(), H = printer_.printableHeight();
    const double L = pointsToPrinterUnits(printer_.fontSize());
    double y = L;
    int labelledPage = 0;  // header and page number once per page
    auto printSheet = [&](const std::string& text) {
        for (const std::string& line : common::splitText(text, '\r')) {
            y += L;
            if (y + 50 >= H - 1e-7) {
                printer_.newPage();
                y = L;
            }
            if (printer_.pageNumber() != labelledPage) {
                labelledPage = printer_.pageNumber();
                printer_.writeAt(0, -100, header);
                printer_.writeAt(W / 2 - 100, H, "第 " + common::intToText(labelledPage) + " 页。");
            }
            printer_.writeLine(line);
        }
    };
    if (all) {
        for (int i = 1; i <= sheets_->sheetCount(); ++i) {
            sheets_->setCurrentSheet(i);
            printSheet(sheets_->currentSheetText());
            printer_.newPage();
            y = L;
        }
    } else {
        printSheet(sheets_->currentSheetText());
    }
    printer_.end();
    if (all) show();
}

void CuttingPlanWindow::savePlansAsDocument() {
    // A command of its own, as a report is: one at a time, and what comes late waits for its end.
    CommandScope scope;
    if (!scope.entered()) {
        sayAnotherCommandRunning();
        return;
    }
    std::optional<std::string> path = platform::askSaveFileName("保存文件", "doc文件(*.doc)|*.doc", "*.doc");
    if (!path) return;
    hide();
    const int count = sheets_->sheetCount();
    auto progress = std::make_unique<ProgressWindow>();
    progress->setCaption("保存数据:");
    progress->setRange(1, count);
    progress->setLabel("正在保存Word数据,请稍候.....0%");
    progress->showPainted(platform::office::letWindowsAnswer);
    const int rememberedPosition = sheets_->currentSheetPosition();
    std::vector<std::string> plans;
    for (int i = 1; i <= count; ++i) {
        sheets_->setCurrentSheet(i);
        plans.push_back(sheets_->currentSheetText());
    }
    try {
        platform::office::Office& office = runningOffice(*path, *progress);
        writePlansDocument(
            office, plans, *path, settingsFile_,
            [&](int i) { progress->setStep("正在保存Word数据,请稍候.....", i); },
            [&] {
                progress.reset();
                const bool open = common::messageBox("保存Word文档成功,是否打开此文档?",
                                                     common::kOkCancel | common::kIconQuestion,
                                                     "提示信息:") == common::MessageAnswer::Ok;
                if (open) showSavedFile(*path);
            });
    } catch (const ExportFailed& failure) {
        progress.reset();
        showExportFailure(failure);
    }
    sheets_->setCurrentSheet(rememberedPosition);
    show();
}

}  // namespace tavrin
