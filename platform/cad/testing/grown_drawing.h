// Tests: the program's own CAD drawings as exports grow them, made up to a size through the writer.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cad/cad_drawing.h"

namespace platform::cad::testing {

// A block as the export of a window writes it: six outlines of whole millimetres and four lines of
// its opening symbols in fractions of one, named by its number.
inline CadBlock exportedBlock(int number) {
    CadBlock block{std::to_string(number), {5, -3}, {}};
    for (int i = 0; i < 6; ++i) {
        const double x = 5 + 37 * i, y = -3 - 11 * i;
        block.polylines.push_back({{{x, y}, {x + 700, y}, {x + 700, y - 400}, {x, y - 400}}, true});
    }
    for (int i = 0; i < 4; ++i) {
        const double x = 40 + i / 3.0, y = -38 - i / 7.0;
        block.polylines.push_back({{{x, y}, {x + 280.1, y - 175.3}}, false});
    }
    return block;
}

inline size_t bytesOf(const CadDrawing& drawing) { return drawingBytes(drawing).size(); }

// The drawing of the most units whose file takes at most `bytes`, `drawingOf(n)` making the drawing
// of n units (each one adding to the size).
template <typename DrawingOf>
CadDrawing grownDrawing(size_t bytes, const DrawingOf& drawingOf) {
    // The number of units from the size of a unit in the drawing so far (a little more as the handles
    // grow longer), a few times over, then a unit at a time to the last that fits.
    const size_t empty = bytesOf(drawingOf(0));
    if (bytes <= empty) return drawingOf(0);
    size_t units = 100;
    for (int step = 0; step < 4; ++step)
        units = std::max<size_t>(1, units * (bytes - empty) / (bytesOf(drawingOf(units)) - empty));
    while (units > 0 && bytesOf(drawingOf(units)) > bytes) --units;
    while (bytesOf(drawingOf(units + 1)) <= bytes) ++units;
    return drawingOf(units);
}

// The drawing of the most exported blocks, numbered from 1000, whose file takes at most `bytes`.
inline CadDrawing grownDrawing(size_t bytes) {
    return grownDrawing(bytes, [](size_t blocks) {
        CadDrawing drawing;
        for (size_t i = 0; i < blocks; ++i)
            drawing.blocks.push_back(exportedBlock(1000 + static_cast<int>(i)));
        return drawing;
    });
}

// A drawing whose file takes `bytes` or a few bytes less, so that no block more fits: grown as above,
// then a block of one polyline with as many vertices as still fit.
inline CadDrawing filledDrawing(size_t bytes) {
    CadDrawing drawing = grownDrawing(bytes - 4096);
    drawing.blocks.push_back({"10000", {0, 0}, {{{}, false}}});
    std::vector<CadPoint>& vertices = drawing.blocks.back().polylines.back().vertices;
    // A vertex of (1, 1) takes 16 bytes: " 10\n1.0\n 20\n1.0\n".
    for (size_t size = bytesOf(drawing); size < bytes; size = bytesOf(drawing))
        vertices.resize(vertices.size() + std::max<size_t>(1, (bytes - size) / 16), {1, 1});
    while (bytesOf(drawing) > bytes) vertices.pop_back();
    return drawing;
}

}  // namespace platform::cad::testing
