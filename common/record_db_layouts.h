// The record layouts of the five material database files: field numbers and declared types.
#pragma once

#include <string>
#include <vector>

#include "common/record_db.h"

namespace common {

namespace profile_system {  // MLData.edb
// The numbers count from 1 in the order of profileSystemFields(): kCategory = 1 is its first
// declaration and kSystemName = 2 its second.
constexpr int kCategory = 1;
constexpr int kSystemName = 2;
}  // namespace profile_system

namespace material {  // MDB.edb
// Counted from 1 in the order of materialRecordFields(), so the 15 constants match its 15
// declarations; kMaterialId = 15 is the last, declared Int64.
constexpr int kSystemName = 1;
constexpr int kMaterialName = 2;
constexpr int kMaterialCode = 3;
constexpr int kApplicationPart = 4;
constexpr int kSectionA = 5;
constexpr int kSectionB = 6;
constexpr int kWeightPerMetre = 7;
constexpr int kSurfaceTreatment = 8;
constexpr int kCategory = 9;
constexpr int kSideIndex = 10;
constexpr int kAttachmentIds = 11;
constexpr int kFollowsParentLength = 12;
constexpr int kCustomLength = 13;
constexpr int kQuantityMultiplier = 14;
constexpr int kMaterialId = 15;
}  // namespace material

namespace glass_type {  // BLMDB.edb
// Follows glassTypeFields() in order: kTempered = 5 is its fifth declaration, a Bool.
constexpr int kCategory = 1;
constexpr int kSystemName = 2;
constexpr int kGlassName = 3;
constexpr int kGlassKind = 4;
constexpr int kTempered = 5;
}  // namespace glass_type

namespace accessory_script {  // PJMDB.edb
// Follows accessoryScriptFields(): kScriptText = 3 names the third declaration, held as Bytes.
constexpr int kCategory = 1;
constexpr int kSystemName = 2;
constexpr int kScriptText = 3;
}  // namespace accessory_script

namespace part_picture {  // TPMDB.edb
// Follows partPictureFields(): kPicture = 3 is its Bytes declaration.
constexpr int kCategory = 1;
constexpr int kApplicationPart = 2;
constexpr int kPicture = 3;
}  // namespace part_picture

// Builds a new list on each call. Moving or inserting a declaration here shifts every later
// position, so the constants in profile_system must move with it.
inline std::vector<FieldDeclaration> profileSystemFields() {
    return {{"ProfileSystem.category", FieldType::Text}, {"ProfileSystem.systemName", FieldType::Text}};
}

// Sizes, weight and custom length are Double, the side index and multiplier Int32, the flag Bool
// and the id Int64, while attachmentIds is declared Text.
inline std::vector<FieldDeclaration> materialRecordFields() {
    return {{"MaterialRecord.systemName", FieldType::Text},
            {"MaterialRecord.materialName", FieldType::Text},
            {"MaterialRecord.materialCode", FieldType::Text},
            {"MaterialRecord.applicationPart", FieldType::Text},
            {"MaterialRecord.sectionA", FieldType::Double},
            {"MaterialRecord.sectionB", FieldType::Double},
            {"MaterialRecord.weightPerMetre", FieldType::Double},
            {"MaterialRecord.surfaceTreatment", FieldType::Text},
            {"MaterialRecord.category", FieldType::Text},
            {"MaterialRecord.sideIndex", FieldType::Int32},
            {"MaterialRecord.attachmentIds", FieldType::Text},
            {"MaterialRecord.followsParentLength", FieldType::Bool},
            {"MaterialRecord.customLength", FieldType::Double},
            {"MaterialRecord.quantityMultiplier", FieldType::Int32},
            {"MaterialRecord.materialId", FieldType::Int64}};
}

inline std::vector<FieldDeclaration> glassTypeFields() {
    return {{"GlassTypeRecord.category", FieldType::Text},
            {"GlassTypeRecord.systemName", FieldType::Text},
            {"GlassTypeRecord.glassName", FieldType::Text},
            {"GlassTypeRecord.glassKind", FieldType::Text},
            {"GlassTypeRecord.tempered", FieldType::Bool}};
}

// The script text is declared Bytes rather than Text.
inline std::vector<FieldDeclaration> accessoryScriptFields() {
    return {{"AccessoryScript.category", FieldType::Text},
            {"AccessoryScript.systemName", FieldType::Text},
            {"AccessoryScript.scriptText", FieldType::Bytes}};
}

// The picture is declared Bytes; the other two fields are Text.
inline std::vector<FieldDeclaration> partPictureFields() {
    return {{"PartPicture.category", FieldType::Text},
            {"PartPicture.applicationPart", FieldType::Text},
            {"PartPicture.picture", FieldType::Bytes}};
}

}  // namespace common
