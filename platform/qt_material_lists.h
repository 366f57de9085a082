// The three report-style lists of a material preview window (profiles, accessories, glass) in their
// group boxes, shared by the program's preview and the report library's.
#pragma once

#include <string>
#include <vector>

class QTreeWidget;
class QWidget;

namespace platform {

struct MaterialLists {
    QTreeWidget* profiles = nullptr;
    QTreeWidget* accessories = nullptr;
    QTreeWidget* glass = nullptr;
};

// Fixes the window at 1008 x 533 and places the three groups and lists in it.
MaterialLists makeMaterialLists(QWidget* window);

// Appends a row: its running number (the row count + 1), then the GBK cells.
void addNumberedRow(QTreeWidget* list, const std::vector<std::string>& cells);

}  // namespace platform
