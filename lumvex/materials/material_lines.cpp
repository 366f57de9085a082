// The program-wide line lists of the current design.
#include "lumvex/materials/material_lines.h"

namespace lumvex {

// Both lists are namespace-scope objects, so they start empty and keep their lines from one
// calculation to the next until some code clears them.
std::vector<MaterialLine> profileLines;
std::vector<GlassLine> glassLines;

MaterialLine lineOfPiece(const ProfilePiece& piece, const std::string& part, const std::string& system,
                         const std::string& category, double cutLength) {
    MaterialLine line;
    line.name = piece.name;
    line.code = piece.code;
    line.surface = piece.surface;
    line.endAngles = piece.endAngles;
    line.cutLength = cutLength;
    // Each piece starts at quantity 1; mergeMaterialRows later sums equal lines and multiplies
    // them by the design quantity.
    line.quantity = 1;
    line.part = part;
    line.system = system;
    line.category = category;
    return line;
}

}  // namespace lumvex
