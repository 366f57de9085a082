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

    // Checks for the desktop's DXF application, then writes the block; every failure is told to
    // the user and leaves CAD.dxf as it was.
    void exportToCad();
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
