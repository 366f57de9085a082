// Shared set-up of the tests of the editor's events and commands: the placement fixture with the
// editor attached to recording controls.
#pragma once

#include <string>
#include <vector>

#include "lumvex/editor/editor_view.h"
#include "lumvex/editor/tests/placement_test_support.h"
#include "lumvex/materials/expression_evaluator.h"
#include "lumvex/materials/profile_database.h"
#include "platform/grid.h"

namespace lumvex::testing_support {

// A profile-system combo box kept in memory.
class MemoryComboBox : public SystemComboBox {
  public:
    explicit MemoryComboBox(std::vector<std::string> texts = {}, int current = 0)
        : items(std::move(texts)), currentItem(current) {}
    void clearItems() override { items.clear(); }
    void addItem(const std::string& text) override { items.push_back(text); }
    int itemCount() const override { return static_cast<int>(items.size()); }
    std::string itemText(int index) const override { return items.at(static_cast<size_t>(index)); }
    void setCurrentItem(int index) override { currentItem = index; }

    std::vector<std::string> items;
    int currentItem = 0;
};

class EditorTest : public PlacementTest {
  protected:
    void SetUp() override {
        PlacementTest::SetUp();
        buffer.resize(800, 600);
        editor.attachControls(buffer, picture, view, grid, evaluator);
    }

    // A mouse move to the point, then a left click there (the move's preview finds what lies under it).
    void moveAndClick(CanvasPoint p, int32_t keyState = 0) {
        editor.onCanvasMouseMove(int32_t(p.x), int32_t(p.y), keyState);
        editor.onCanvasLeftClick(int32_t(p.x), int32_t(p.y), keyState);
    }

    platform::RecordingCanvas buffer;
    platform::RecordingCanvas picture;
    RecordingEditorView view;
    platform::MemoryGrid grid{2, 1};
    ExpressionEvaluator evaluator;
};

}  // namespace lumvex::testing_support
