// The profile requisition workbook and the cutting-plan document of a confirmed optimisation run,
// and the page header and footer that every plan document carries.
#pragma once

#include <string>

#include "platform/office/office.h"
#include "tavrin/optimisation_run.h"

namespace tavrin {

// "【" + szwj.ini [gcmc] data + "】－型材优化下料单".
std::string planHeaderText(const std::string& settingsFile);

// Header justified at 11 pt; footer "共 n 页，第 p 页" centred.
void setPlanPageHeaderFooter(platform::office::Document& document, const std::string& settingsFile);

// Writes base name + "(型材领料单).xls" and base name + "(优化下料单).doc" into the run's output
// folder, then asks whether to open the folder. A failure closes whatever is open in the office
// and shows one warning naming the file and the reason, and no question is asked. True when both
// files were saved.
bool buildRequisitionAndPlanDocument(const OptimisationRun& run);

}  // namespace tavrin
