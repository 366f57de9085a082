// Writes through a material ID: the one resolver that tells which record of MDB.edb an ID in an
// attachment list or a link names when the editor changes something through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace common {
class RecordDatabase;
}

namespace pelmor {

// The records of one (category, system) holding a material ID, in file order.
struct MaterialIdHolders {
    int64_t id = 0;
    std::string system;
    std::vector<int32_t> records;
    // The one record when exactly one holds the ID.
    std::optional<int32_t> one() const {
        return records.size() == 1 ? std::optional<int32_t>(records.front()) : std::nullopt;
    }
    bool shared() const { return records.size() > 1; }
};

// Which records of (category, system) hold the material ID, on the current database (flagged records
// too, until the purge); the current record changes. A write through an ID acts on the record this
// gives and on nothing else: on nothing when the system holds no material with the ID (a file
// written earlier may name a material of another system or series in a list; the calculation may
// still read it there, but the editor never changes that material or its lists through it), and on
// nothing when several materials of the system hold it (then the user is told which, sharedIdText).
MaterialIdHolders materialsWithId(common::RecordDatabase& db, int64_t id, const std::string& category,
                                  const std::string& system);

// The words that name, by name and code, the materials sharing an ID, followed by what was left
// undone because of it. Reads the database; the current record changes.
std::string sharedIdText(common::RecordDatabase& db, const MaterialIdHolders& holders,
                         const std::string& consequence);

// Shows what sharedIdText gathered, one box for all of it; nothing when it is empty. Call it after
// the database is closed.
void tellSharedIds(const std::string& text);

}  // namespace pelmor
