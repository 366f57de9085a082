// The designs of a DataFileList held in memory: LoadedDesign, the global loadedDesigns and their loading.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/material_data_file.h"

namespace tavrin {

// One MaterialDataFile in memory (the record of common/), and its lines. Every count is already
// multiplied by the design quantity; Tavrin never multiplies again.
using LoadedDesign = common::LoadedDesign;
using ProfileLine = common::LoadedDesign::ProfileLine;
using GlassLine = common::LoadedDesign::GlassLine;
using AccessoryLine = common::LoadedDesign::AccessoryLine;

// The cutting angles of a profile line as shown: end 1 + "°/" + end 2 + "°".
std::string angleText(const ProfileLine& line);

// The designs of the last loadDesignList, in DataFileList order.
extern std::vector<LoadedDesign> loadedDesigns;

// A file a load leaves out: its path and the user-facing reason.
using RefusedFile = std::pair<std::string, std::string>;

// Replaces loadedDesigns by the designs of a DataFileList (paths each followed by "|"). A path
// that cannot be opened is skipped silently; every other file the check refuses (damaged, empty,
// too large to be a MaterialDataFile, values no save writes) is left out and named with its reason,
// in list order.
std::vector<RefusedFile> loadDesignList(const std::string& dataFileList);

// Shows the one warning naming the refused files of a load ("提示信息:"), as the main program names
// the files its lists leave out; nothing when none.
void warnRefusedFiles(const std::vector<RefusedFile>& refused);

// Stable grouping of a design's profile lines by name: names in the order of first appearance,
// the lines of one name in their own order.
void groupPiecesByName(LoadedDesign& design);

}  // namespace tavrin
