// The designs of a DataFileList held in memory: LoadedDesign, the global loadedDesigns and their loading.
#pragma once

#include <cstdint>
#include <string>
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

// Reads one MaterialDataFile (the reader of common/). Unreadable: the file cannot be opened;
// Damaged: a count is negative or more than the file's bytes can hold, nothing is kept; TooLarge:
// the file is larger than any MaterialDataFile and is not read.
enum class ReadResult { Loaded, Unreadable, Damaged, TooLarge };
ReadResult readDesignFile(const std::string& path, LoadedDesign& design);
// How a refused file is named in the warning: its path, with the reason when it is too large.
std::string refusedFileText(const std::string& path, ReadResult result);

// Replaces loadedDesigns by the designs of a DataFileList (paths each followed by "|"). A path
// that cannot be opened is skipped silently; a damaged file (a count that is negative or more
// than its bytes can hold) or one too large to be a MaterialDataFile is left out and named
// (refusedFileText), in list order.
std::vector<std::string> loadDesignList(const std::string& dataFileList);

// Shows the one warning naming the refused files of a load ("提示信息:"); nothing when none.
void warnRefusedFiles(const std::vector<std::string>& refused);

// Stable grouping of a design's profile lines by name: names in the order of first appearance,
// the lines of one name in their own order.
void groupPiecesByName(LoadedDesign& design);

}  // namespace tavrin
