// DesignWriter: saves the current design as its two files and renders the design picture they carry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/material_data_file.h"
#include "common/texts.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/materials/expression_evaluator.h"
#include "lumvex/model/design_state.h"
#include "platform/canvas.h"

namespace lumvex {

// A design code names both design files: besides what every file name must avoid, it may not hold
// "|" (lists of data files are split at it) nor be "DATA" (the category's data folder). The reason
// for the user, empty when the code is acceptable.
std::string checkDesignCode(const std::string& code);
// "门窗数量", by which every count of the design's data file is multiplied: a whole number a shop
// orders, from 1 to 99999, read from the design information with every space removed.
inline constexpr common::NumberField kQuantityField{.name = "门窗数量",
                                                    .minimum = common::kDesignQuantityMinimum,
                                                    .maximum = common::kDesignQuantityMaximum,
                                                    .whole = true,
                                                    .spacesRemoved = true};

// Made where it is used and dropped afterwards. Works on the global design state; the picture is
// drawn on the canvas given at construction, sized anew for every picture.
class DesignWriter {
  public:
    DesignWriter(platform::Canvas& pictureCanvas, std::string runDirectory);

    // Writes the DesignFile and the MaterialDataFile of the current design into the open category:
    // the design as it is, then, after a fresh material calculation (which leaves the new material
    // lines in memory), the material lists of the whole quantity. `projectName` is the text of the
    // parent of the project tree's current item (empty when it has none). Returns 1 when both files
    // were written. A refused design code or quantity, a missing folder or a file that cannot be
    // written shows a warning and returns 0; then neither file is replaced.
    int32_t saveDesign(int32_t frameKeyCounter, const ExpressionEvaluator& evaluator,
                       const std::string& projectName);

    // The picture of the design with its dimension chains, fitted into width x height pixels with a
    // one-pixel margin, as BMP file bytes. The design, designZoom and the dimension chains are left as
    // they were. A design without dimension chains gives the cleared canvas.
    std::string renderDesignPicture(int32_t width, int32_t height);
    // Draws the transformed copy of the design and its chains on the picture canvas.
    void drawPicture(const std::vector<DesignElement>& elements);
    // The area to be pictured, in canvas units of the current view: p1 top-left, p2 bottom-right. It
    // takes over (and clears) where the label of a joint mark drawn by the editor begins.
    CanvasSegment pictureBounds() const;
    void scalePictureElements(std::vector<DesignElement>& elements, const CanvasPoint& centre,
                              double factor) const;
    void translatePictureElements(std::vector<DesignElement>& elements, const CanvasPoint& from,
                                  const CanvasPoint& to) const;
    // Scale or move every point of the two global dimension chains.
    void scalePictureChains(const CanvasPoint& centre, double factor) const;
    void translatePictureChains(const CanvasPoint& from, const CanvasPoint& to) const;
    // Draws both chains in picture units: segment values, and the overall figure (the sum of the
    // printed segment values) of a chain of three or more points.
    void drawPictureChains(const DimensionChain& horizontal, const DimensionChain& vertical,
                           platform::Canvas& canvas) const;
    // Millimetres to pixels of the picture and back (both read designZoom at the moment of the call).
    double toPictureUnits(double millimetres) const;
    double fromPictureUnits(double pixels) const;
    // Half the width in pixels of the text of a value (a segment length times 7, as pictureMidpoint
    // gives it).
    double pictureTextHalfWidth(double value, double fontSize) const;
    // The midpoint of a horizontal or vertical segment and, in value, its length times 7; (0, 0) and
    // value unchanged for any other segment.
    CanvasPoint pictureMidpoint(const CanvasPoint& p, const CanvasPoint& q, double& value) const;
    // The box of a dimension text written at position (chain 1 along x, chain 2 running upward):
    // corner1 top-left, corner4 bottom-right; corner2 and corner3 stay 0.
    CanvasQuad pictureTextBox(const CanvasPoint& position, double value, double fontSize,
                              int32_t chain) const;

    // designZoom as it was when the picture being rendered was begun.
    double pictureZoom = 1.0;

  private:
    // The shown millimetre value of a segment value: rounded to one decimal.
    double shownValue(double value) const;
    // Writes the shown value of the chain segment p-q (running upward when vertical); returns it.
    double writeSegmentValue(platform::Canvas& canvas, const CanvasPoint& p, const CanvasPoint& q,
                             bool vertical) const;

    platform::Canvas& pictureCanvas_;
    std::string runDirectory_;
    GeometryHelper geometry_;
};

}  // namespace lumvex
