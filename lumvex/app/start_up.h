// The start and the end of the program: the ProjectPicker with the main window created hidden behind
// it, the chosen projects loaded under the picker, and the program's end when the main window closes.
#pragma once

#include <string>
#include <vector>

#include "common/fs.h"

namespace lumvex {

// Finishes or undoes the writes a killed copy of the program left (see common::fs::StagedWrite):
// in the run directory (szwj.ini) and its MCData (the template of the report notes), in every
// category of the data folder and its DATA folder, and in the report folder and its sub-folders.
// Only the staging folders are looked into. Returns the folders left as they were because another
// copy of the program held their staging folder's lock (it is saving there); the saves that could not
// be settled (their files left as they are) go into `unsettled` when given.
std::vector<std::string> finishInterruptedWrites(const std::string& runDirectory,
                                                 std::vector<common::fs::UnsettledSave>* unsettled = nullptr);

// Settles what one-click reports killed in the middle set aside in the report folder of szwj.ini
// (after the writes above were finished): the earlier reports go back where they were. Returns the
// texts the user is told (see settleEarlierReports).
std::vector<std::string> settleKilledOneClicks(const std::string& runDirectory);

// Finishes what a killed copy left (the writes, then the one-click folders, each said where it
// cannot be), then shows the ProjectPicker of the run directory without making it modal. Opening it creates
// the main window, hidden; when it closes, the ticked projects are loaded by a LoadingWindow owned by the
// picker and the main window appears. Closing the main window ends the program (endProgram).
void startProgram(const std::string& runDirectory);

// Closes every window still open (those of the libraries among them) and leaves the event loop with
// exit code 0.
void endProgram();

}  // namespace lumvex
