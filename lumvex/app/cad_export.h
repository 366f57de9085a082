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

    // Checks for the desktop's DXF application, then writes the block and opens the drawing; every
    // failure is told to the user and leaves the drawings as they were, and a block that went to
    // another file than CAD.dxf is told with that file's name.
    void exportToCad();
    // The drawing the block goes to: CAD.dxf in the folder, unless that file holds what this program
    // cannot write back unchanged (it was saved by a CAD program); the user's file is then kept as
    // it is and the first of CAD-2.dxf, CAD-3.dxf ... that is missing or still a drawing of ours is
    // taken. `passedOver` says why CAD.dxf was not taken; empty when every file is refused.
    static std::string drawingFileFor(const std::string& folder, std::string& passedOver);
    // Adds the block to the drawing at `path`; false (with a message) when nothing was written.
    bool writeCadBlock(const std::string& path);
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
