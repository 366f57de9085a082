// CadExport: the drawing in the editor as a new block of polylines in millimetres, y upwards, added
// to the CAD drawing of the report folder.
#pragma once

#include <array>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lumvex/model/design_element.h"

namespace lumvex {

class CadExport {
  public:
    // szwj.ini of the run directory gives the report folder ([mlsz] bgml) when the export runs.
    explicit CadExport(std::string settingsPath);

    // Checks for the desktop's DXF application, adds the block to the drawing of the report folder
    // and opens that drawing; every failure is told to the user and leaves the drawings as they were.
    // The block goes to CAD.dxf, unless that file holds what this program cannot write back unchanged
    // (it was saved by a CAD program) or is full: the file is then kept as it is and the first of
    // CAD-2.dxf, CAD-3.dxf ... that is missing, or still a drawing of ours with room for the block,
    // takes it; the user is told which files were passed over and why, and where the block went. The
    // drawings are read and written off the windows' thread while the windows answer, the user's
    // input set aside, with a progress window when that takes a while.
    void exportToCad();
    // Builds the geometry and adds the block, named by a number no block of that drawing has, to the
    // drawing of the report folder `folder` that takes it, as exportToCad says: that drawing's path,
    // with the files passed over on the way and why in `passedOver` (empty when none was); empty, the
    // user told why, when none took the block.
    std::string writeCadBlock(const std::string& folder, std::string& passedOver);
    // The block's base point; fills closedPolylines and openPolylines.
    CanvasPoint prepareCadGeometry();
    void removeDuplicateLines();

    static CanvasPoint perpendicularFoot(const CanvasPoint& a, const CanvasPoint& b, const CanvasPoint& p);
    static CanvasPoint reflectPoint(const CanvasPoint& a, const CanvasPoint& b, const CanvasPoint& p);
    static void scaleToMillimetres(std::vector<DesignElement>& elements, const CanvasPoint& centre,
                                   double factor);

    // A block number from 1000 to 10000 whose text no block has: random draws first, then the
    // first free number; nothing when every number is taken.
    static std::optional<int> chooseBlockNumber(const std::set<std::string>& takenNames,
                                                std::mt19937& random);

    std::vector<std::array<double, 8>> closedPolylines;
    std::vector<std::array<double, 4>> openPolylines;

  private:
    std::string settingsPath_;
};

}  // namespace lumvex
