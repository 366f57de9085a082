// MaterialLine and GlassLine, the profile cut lines and glass panes of the current design, and their
// two program-wide lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumvex/model/design_element.h"
#include "lumvex/model/geometry_records.h"

namespace lumvex {

// One profile cut line.
struct MaterialLine {
    std::string name;        // material name (MDB.edb field 2)
    std::string code;        // material code (field 3)
    double cutLength = 0.0;  // mm
    AnglePair endAngles;     // cutting angles of end 1 and end 2, degrees
    int32_t quantity = 0;
    std::string surface;   // surface treatment (field 8)
    std::string part;      // application part under which the line was made
    std::string system;    // profile system of the line's series
    std::string category;  // series (SeriesCategory) of the line
};

// One pane of glass.
struct GlassLine {
    std::string name;     // glass name (BLMDB.edb field 3)
    double width = 0.0;   // mm
    double height = 0.0;  // mm
    std::string kind;     // "扇玻璃" or "固定玻璃"
    int32_t count = 0;
    std::string category;
    std::string system;
};

// The lines of the current design: rebuilt by every material calculation, merged and multiplied in
// place afterwards, written into the material data file, read by the accessory scripts.
extern std::vector<MaterialLine> profileLines;
extern std::vector<GlassLine> glassLines;

// A line of one profile piece: its name, code, surface and end angles, quantity 1, under the given
// part, system and series.
MaterialLine lineOfPiece(const ProfilePiece& piece, const std::string& part, const std::string& system,
                         const std::string& category, double cutLength);

}  // namespace lumvex
