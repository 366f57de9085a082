// The name of a design's worksheet in the drawing table.
#pragma once

#include <string>
#include <vector>

namespace tavrin {

// The names tried in turn for a design's worksheet: code, code-1 ... code-k (k up to the sheet
// count), then the same with the characters a sheet name may not hold replaced by "_" and the
// code cut at a character boundary to leave room for "-k". Finite, so the naming always ends.
std::vector<std::string> sheetNameCandidates(const std::string& code, int sheetCount);

}  // namespace tavrin
