// The record database behind the .edb files: numbered typed fields, records in file order with a
// deleted flag, one current database and current record, stored in one SQLite file per database.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace common {

enum class FieldType { Text, Bytes, Bool, Int32, Int64, Double };

// "text", "bytes", "bool", "int32", "int64", "double".
const char* fieldTypeName(FieldType type);
std::optional<FieldType> fieldTypeFromName(const std::string& name);

// One stored value. Text and bytes keep their exact bytes (texts are GBK).
struct FieldValue {
    FieldType type = FieldType::Text;
    std::string bytes;    // Text, Bytes
    int64_t integer = 0;  // Bool (0/1), Int32, Int64
    double real = 0.0;    // Double

    FieldValue() = default;
    FieldValue(const char* text) : type(FieldType::Text), bytes(text) {}
    FieldValue(std::string text) : type(FieldType::Text), bytes(std::move(text)) {}
    FieldValue(bool flag) : type(FieldType::Bool), integer(flag ? 1 : 0) {}
    FieldValue(int32_t value) : type(FieldType::Int32), integer(value) {}
    FieldValue(int64_t value) : type(FieldType::Int64), integer(value) {}
    FieldValue(double value) : type(FieldType::Double), real(value) {}
    static FieldValue byteString(std::string data) {
        FieldValue v;
        v.type = FieldType::Bytes;
        v.bytes = std::move(data);
        return v;
    }
    // The typed empty value of a blank record: empty text or bytes, false, 0.
    static FieldValue blank(FieldType type);
    // The value converted to another type (a write stores values this way): numbers to text by the
    // number-to-text rule, texts to numbers by the text-to-number rule, a flag is 1 or 0, a number
    // to a whole type rounds halves away from zero and saturates at the type's range.
    FieldValue convertedTo(FieldType target) const;
    bool isNumber() const {
        return type == FieldType::Int32 || type == FieldType::Int64 || type == FieldType::Double;
    }
    double asDouble() const { return type == FieldType::Double ? real : static_cast<double>(integer); }

    bool operator==(const FieldValue& other) const;
};

struct FieldDeclaration {
    std::string name;
    FieldType type;
};

// Typed reads of one record. A read of a field that holds another type than the read asks for
// shows the run-time error box ("数据或数组类型不匹配" for a text or flag read, "未得到所需要的数值型
// 数据" for a number read) and gives an empty text, 0 or off; the caller goes on.
class RecordView {
  public:
    RecordView(const class RecordDatabase& db, const std::vector<FieldValue>& values)
        : db_(db), values_(values) {}
    std::string text(int field) const;
    double number(int field) const;
    bool flag(int field) const;
    const FieldValue* value(int field) const;

  private:
    const class RecordDatabase& db_;
    const std::vector<FieldValue>& values_;
};

using RecordCondition = std::function<bool(const RecordView&)>;

// A condition that holds when every given field equals its text, byte for byte, tested in the order
// given (the usual key search: category, system, part ...).
RecordCondition textsEqual(std::vector<std::pair<int, std::string>> keys);

class RecordDatabase {
  public:
    RecordDatabase() = default;
    ~RecordDatabase();
    RecordDatabase(const RecordDatabase&) = delete;
    RecordDatabase& operator=(const RecordDatabase&) = delete;

    // Opens an existing database file and makes it current (record 1 current when there is one).
    // A missing or invalid file gives false and no current database. Never creates a file.
    bool openDatabase(const std::string& path);
    // Closes every open database, storing what was changed; false when a change could not be stored.
    bool closeAllDatabases();
    bool isOpen() const { return current_ != nullptr; }

    int32_t recordCount() const;
    void goToRecord(int32_t n);
    void goToFirstRecord() { goToRecord(1); }
    void skipRecords(int32_t n = 1);
    // From the current record forward: the first record for which the condition holds becomes
    // current (true); when none holds the current record stays (false).
    bool findRecord(const RecordCondition& condition);
    int32_t currentRecordNumber() const;
    int32_t fieldCount() const;
    const std::vector<FieldDeclaration>& fields() const;

    // The stored value of field n of the current record; a blank text when there is none.
    FieldValue readField(int field) const;
    std::string readText(int field) const;   // text or bytes
    std::string readBytes(int field) const;  // same as readText
    double readNumber(int field) const;      // any integer or floating-point type, widened
    bool readFlag(int field) const;
    bool isDeleted() const;

    // Stores the value converted to the field's declared type; false with no current record.
    bool writeField(int field, const FieldValue& value);
    bool addBlankRecord();
    bool addRecord(const std::vector<FieldValue>& values);
    bool deleteRecord();  // flags the current record
    void purgeDeleted();  // removes flagged records, renumbers the rest, record 1 becomes current

    // Used by RecordView: shows the run-time error box at most once per file while the program runs,
    // so a damaged file read many times per click does not flood the user.
    void reportTypeMismatch(const char* message) const;

  private:
    struct OpenFile;
    std::vector<OpenFile*> open_;
    OpenFile* current_ = nullptr;
    mutable std::set<std::string> reported_;
};

// A database file as it is on disk: whole, missing, or there but unusable. A damaged file cannot be
// read as a database, its length is not the pages its header counts, its records are not numbered
// 1, 2, 3 ..., SQLite's own quick check finds a fault, or its declared fields are not the layout of
// the file it stands for (a backup of MLData.edb restored as MDB.edb: see databaseLayoutFor). A file
// whose folder cannot be written is whole, but an interrupted write left a journal beside it that
// only a writable folder lets SQLite take back (a read-only disk), so it cannot be read until the
// folder can be written; it is kept as it is. An unusable file opens as "no database" like a missing
// one; this tells them apart so that the user can be told.
enum class DatabaseFileState { Whole, Missing, Damaged, FolderNotWritable };
DatabaseFileState checkDatabaseFile(const std::string& path);
struct UnusableDatabaseFile {
    std::string path;
    DatabaseFileState state;  // Damaged or FolderNotWritable
    bool operator==(const UnusableDatabaseFile&) const = default;
};
// The unusable ones among the files, in the order given.
std::vector<UnusableDatabaseFile> unusableDatabaseFiles(const std::vector<std::string>& paths);
// The message that names unusable database files, one a line: the damaged ones, followed by
// `damagedAdvice` when there are any, then those whose folder cannot be written.
std::string unusableDatabasesText(const std::vector<UnusableDatabaseFile>& files,
                                  const std::string& damagedAdvice = {});

// The declared fields a database file must have, by its name: each of the five material database
// files (MLData.edb, MDB.edb, BLMDB.edb, PJMDB.edb, TPMDB.edb) its own layout; nothing for any other
// name, whose fields are whatever it declares.
std::optional<std::vector<FieldDeclaration>> databaseLayoutFor(const std::string& path);

// A fault point for tests: while it returns true for a file's path, its disk refuses writes the way a
// read-only disk does: storing changes to that file fails before anything is written, and SQLite
// opens the file read-only, as it does on a read-only mount.
void setDatabaseWriteFault(std::function<bool(const std::string& path)> fails);

// The record database of this deliverable (one current database per deliverable).
RecordDatabase& recordDatabase();

// Creates a new, empty database file with the given fields (build tools and tests only; the
// program itself never creates a database). Fails when the file exists.
bool createDatabaseFile(const std::string& path, const std::vector<FieldDeclaration>& fields);

// Material table helpers (MDB.edb).
// The material with this ID as a profile of (category, system) names it, on the current database:
// the first record (1 to count) of that category and system name whose material ID equals id (within
// 1e-7); where no record of that system has the ID, the first record with it. This program gives
// every new material an ID no other record holds, but a file written earlier may repeat an ID in
// another system, and an attachment list always means the material of its own system. Flagged
// records count until the purge. The current record changes.
std::optional<int32_t> findMaterialById(RecordDatabase& db, int64_t id, const std::string& category,
                                        const std::string& system);
// The ID for a material created as record `recordNumber`: that number, unless another record
// already holds it (possible after a purge), then one more than the largest ID in the file.
int64_t newMaterialId(RecordDatabase& db, int32_t recordNumber);
// Attachment ID lists: each decimal ID followed by ",".
bool idListContains(const std::string& list, int64_t id);
std::string idListAppend(const std::string& list, int64_t id);
std::string idListRemove(const std::string& list, int64_t id);

}  // namespace common
