// The cutting-plan document: plans one after another, each on its own page, with the plan page
// header and footer, saved as a Word 97 file by the process's office.
#include "tavrin/plan_document.h"

#include <optional>

#include "platform/qt_fonts.h"
#include "platform/qt_text.h"
#include "tavrin/report_support.h"
#include "tavrin/requisition_document.h"

namespace tavrin {

std::string planFontFace() { return platform::fromQString(platform::fixedPitchFamily()); }

void writePlansInto(platform::office::Office& office, const std::vector<std::string>& plans,
                    const std::string& standIn, const std::string& path, const std::string& settingsFile,
                    const std::function<void(int)>& step) {
    std::optional<platform::office::Document> document;
    auto closeDocument = [&] {
        if (!document) return;
        try {
            document->close();
        } catch (const platform::office::OfficeError&) {
            // The office went down with the document; nothing is left open.
        }
    };
    try {
        document.emplace(office.newDocument());
        document->setTextFont(planFontFace());
        for (size_t i = 0; i < plans.size(); ++i) {
            if (!plans[i].empty()) {
                document->appendText(plans[i]);
                document->pageBreak();
            }
            if (step) step(static_cast<int>(i + 1));
        }
        document->removeTrailingPageBreak();
        setPlanPageHeaderFooter(*document, settingsFile);
    } catch (const platform::office::OfficeError& e) {
        closeDocument();
        throw officeFailed(path, e);
    }
    try {
        saveByOffice(path, [&] { document->saveAsWord97(standIn); });
    } catch (const ExportFailed&) {
        closeDocument();
        throw;
    }
    closeDocument();
}

void writePlansDocument(platform::office::Office& office, const std::vector<std::string>& plans,
                        const std::string& path, const std::string& settingsFile,
                        const std::function<void(int)>& step, const std::function<void()>& saved) {
    refuseOpenReport(path);
    saveThroughStandIn(path, [&](const std::string& standIn) {
        writePlansInto(office, plans, standIn, path, settingsFile, step);
    });
    if (saved) saved();
}

}  // namespace tavrin
