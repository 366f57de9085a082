// MaterialFixture (tests and benchmarks only): a temporary run directory with small material
// databases and settings files written through the record database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumvex/materials/material_lines.h"

namespace lumvex {

// One MDB.edb record; the ID (field 15) is the record number unless materialId is set.
struct MaterialRow {
    std::string system;
    std::string name;
    std::string code;
    std::string part;
    double sectionA = 0.0;
    double sectionB = 0.0;
    double weightPerMetre = 0.0;
    std::string surface;
    std::string category;
    int side = 0;
    std::string attachmentIds;
    bool followsParentLength = false;
    double customLength = 0.0;
    int32_t quantityMultiplier = 0;
    int64_t materialId = 0;
};

struct SystemRow {
    std::string category;
    std::string system;
};

struct GlassRow {
    std::string category;
    std::string system;
    std::string name;
    std::string kind;
    bool tempered = false;
};

// The folder is made at construction and removed with everything in it at destruction.
class MaterialFixture {
  public:
    MaterialFixture();
    ~MaterialFixture();
    MaterialFixture(const MaterialFixture&) = delete;
    MaterialFixture& operator=(const MaterialFixture&) = delete;

    const std::string& runDirectory() const { return folder_; }
    std::string path(const std::string& name) const;

    // Each writes a new file (replacing an earlier one); false when it cannot be written.
    bool writeMaterials(const std::vector<MaterialRow>& rows) const;
    bool writeSystems(const std::vector<SystemRow>& rows) const;
    bool writeGlassTypes(const std::vector<GlassRow>& rows) const;
    // Writes [section] key=value into an INI file of the run directory ("Yybw.ini", "szwj.ini").
    bool writeIni(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value) const;
    // Copies a file of another run directory into this one (same relative path).
    bool copyFrom(const std::string& otherRunDirectory, const std::string& name) const;

  private:
    std::string folder_;
};

// A profile line cut for a part: named "<part>料", coded as the part, both ends at 45 degrees.
MaterialLine testProfileLine(const std::string& part, double length, int32_t quantity,
                             const std::string& category, const std::string& system);
// A profile as the shipped database describes it: name, code, sections A and B, "白色粉末喷涂".
inline ProfilePiece shippedProfile(const char* name, const char* code, double sectionA, double sectionB) {
    ProfilePiece p;
    p.name = name;
    p.code = code;
    p.sectionA = sectionA;
    p.sectionB = sectionB;
    p.surface = "白色粉末喷涂";
    return p;
}

// A pane of "5mm白玻".
GlassLine testGlassLine(const std::string& kind, double width, double height, int32_t count,
                        const std::string& category, const std::string& system);

}  // namespace lumvex
