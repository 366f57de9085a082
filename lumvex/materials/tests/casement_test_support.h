// Shared set-up of the casement calculator tests: a temporary run directory, the design in
// millimetres (zoom 7) and helpers that pick lines out of the two lists.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dialog_stub.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/testing/material_fixture.h"

namespace lumvex::testing_support {

// These are the category and system strings that the helpers and SetUp write into rows and into
// the design state. kWindowSystem and kDoorSystem must match what material() stores, or the
// lookups find nothing.
inline const char* const kWindow = "平开窗系列";
inline const char* const kDoor = "平开门系列";
inline const char* const kWindowSystem = "窗系统";
inline const char* const kDoorSystem = "门系统";

// Builds a profile piece named after its code with a fixed surface, so a test can tell which code
// a piece came from.
inline ProfilePiece piece(const std::string& code, double a, double b = 0.0) {
    ProfilePiece p;
    p.name = "名" + code;
    p.code = code;
    p.sectionA = a;
    p.sectionB = b;
    p.surface = "白色";
    return p;
}

// Builds a row for the fixture database. The door category gets the door system and every other
// category gets the window system, matching the systems that SetUp puts in the design state.
inline MaterialRow material(const std::string& category, const std::string& part, const std::string& code,
                            double a, double b = 0.0, int side = 0) {
    MaterialRow r;
    r.system = category == kDoor ? kDoorSystem : kWindowSystem;
    r.name = "库" + code;
    r.code = code;
    r.part = part;
    r.sectionA = a;
    r.sectionB = b;
    r.surface = "库色";
    r.category = category;
    r.side = side;
    return r;
}

class CasementTest : public ::testing::Test {
  protected:
    // Resets the global design state and both output lists, which every calculator writes into, so
    // tests never see each other's lines.
    void SetUp() override {
        resetDesignState();
        profileLines.clear();
        glassLines.clear();
        designState.designZoom = 7.0;  // one canvas unit is one millimetre
        designState.casementWindowSystem = kWindowSystem;
        designState.casementDoorSystem = kDoorSystem;
        designState.slidingWindowSystem = "推拉系统";
    }
    void TearDown() override {
        resetDesignState();
        profileLines.clear();
        glassLines.clear();
    }

    // Writes one key into the temporary szwj.ini. A failed ASSERT only returns from this helper;
    // the calling test goes on.
    void setting(const char* key, const char* value, const char* section = "pkcs") {
        ASSERT_TRUE(fixture.writeIni("szwj.ini", section, key, value));
    }
    // Unlike the shipped test, this reads the fixture's temporary directory.
    MaterialCalculator calculator() const { return MaterialCalculator(fixture.runDirectory()); }
    // Element numbers are 1-based. at() throws for a number that names no element.
    DesignElement& element(int32_t number) { return designState.designElements.at(number - 1); }

    // The lines of one part, in list order.
    static std::vector<MaterialLine> linesOf(const std::string& part) {
        std::vector<MaterialLine> out;
        for (const MaterialLine& l : profileLines)
            if (l.part == part) out.push_back(l);
        return out;
    }

    MaterialFixture fixture;
    common::DialogStub dialogs;
    DesignBuilder builder;
};

}  // namespace lumvex::testing_support
