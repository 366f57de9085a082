// The record database over SQLite: a file is read whole when it is opened, worked on in memory and
// written back in one transaction when the databases are closed. A file that has not changed since
// it was last read is not read again.
#include "common/record_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"

namespace common {

namespace {

// Also bounds how many f-columns any SQL built here names: loadSnapshot refuses a fields table
// whose numbering passes it, and createDatabaseFile refuses to make one.
constexpr int kMaxFields = 1000;  // a file declaring more is not one of ours

// The two messages reportTypeMismatch shows: this one for a text or flag read of a field of
// another type, the next for a number read that finds no number.
const char* kTypeMismatch = "数据或数组类型不匹配";
const char* kNotANumber = "未得到所需要的数值型数据";

// Rounds to the nearest whole number and saturates at the bounds, comparing in double before any
// cast, so an out-of-range value is never cast. NaN gives 0. Examples: 2.5 gives 3, -2.5 gives -3,
// and 1e20 with the 32-bit bounds gives 2147483647.
int64_t wholeFromDouble(double v, int64_t lo, int64_t hi) {
    if (std::isnan(v)) return 0;
    double r = std::round(v);  // halves away from zero
    if (r <= static_cast<double>(lo)) return lo;
    if (r >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(r);
}

// A statement that finalizes itself.
struct Statement {
    // Stays null when sqlite3_prepare_v2 fails; callers test it through operator bool before
    // stepping, and finalizing a null statement does nothing.
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};

// True only for SQLITE_OK; SQLite's error text is not asked for, so callers learn only success or
// failure.
bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The f-columns get no declared type, so each keeps the storage class of the value bound to it.
// Position is the rowid. For 2 fields: "...deleted INTEGER NOT NULL DEFAULT 0, f1, f2)".
std::string recordsTableSql(size_t fieldCount) {
    // Column names are made from field numbers only, never from stored values.
    std::string sql = "CREATE TABLE records(position INTEGER PRIMARY KEY, deleted INTEGER NOT NULL DEFAULT 0";
    for (size_t i = 1; i <= fieldCount; ++i) sql += ", f" + std::to_string(i);
    return sql + ")";
}

// Bool, Int32 and Int64 all go in as 64-bit integers; columnValue tells them apart again by the
// type declared in the fields table. SQLITE_TRANSIENT makes SQLite copy the bytes before the call
// returns.
void bindValue(sqlite3_stmt* s, int column, const FieldValue& v) {
    switch (v.type) {
        case FieldType::Text:
            sqlite3_bind_text(s, column, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
            break;
        case FieldType::Bytes:
            sqlite3_bind_blob(s, column, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
            break;
        case FieldType::Bool:
        case FieldType::Int32:
        case FieldType::Int64:
            sqlite3_bind_int64(s, column, v.integer);
            break;
        case FieldType::Double:
            sqlite3_bind_double(s, column, v.real);
            break;
    }
}

// The stored value as its own type; an integer in a flag field is a flag, in a 32-bit field a
// 32-bit integer. A value of another storage class keeps it, so a typed read can tell.
FieldValue columnValue(sqlite3_stmt* s, int column, FieldType declared) {
    // The storage class of the stored value decides the kind of FieldValue; the declared type only
    // narrows integers and types a NULL.
    switch (sqlite3_column_type(s, column)) {
        case SQLITE_INTEGER: {
            int64_t i = sqlite3_column_int64(s, column);
            // Any nonzero integer in a flag field reads as true.
            if (declared == FieldType::Bool) return FieldValue(i != 0);
            // A stored integer outside the 32-bit range in an Int32 field falls through and comes
            // back as Int64, so the mismatch stays visible.
            if (declared == FieldType::Int32 && i >= std::numeric_limits<int32_t>::min() &&
                i <= std::numeric_limits<int32_t>::max())
                return FieldValue(static_cast<int32_t>(i));
            return FieldValue(i);
        }
        case SQLITE_FLOAT:
            return FieldValue(sqlite3_column_double(s, column));
        case SQLITE_TEXT: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
            int n = sqlite3_column_bytes(s, column);
            // The length comes from sqlite3_column_bytes, so zero bytes inside the text are kept;
            // a null pointer reads as empty text.
            return FieldValue(std::string(p ? p : "", p ? static_cast<size_t>(n) : 0));
        }
        case SQLITE_BLOB: {
            const char* p = static_cast<const char*>(sqlite3_column_blob(s, column));
            int n = sqlite3_column_bytes(s, column);
            // SQLite gives a null pointer for a zero-length blob; it reads as empty bytes.
            return FieldValue::byteString(std::string(p ? p : "", p ? static_cast<size_t>(n) : 0));
        }
        // A NULL column reads as a blank value of the field's declared type.
        default:
            return FieldValue::blank(declared);
    }
}

}  // namespace

// These names are what the fields table stores; fieldTypeFromName must keep reading back every one
// of them.
const char* fieldTypeName(FieldType type) {
    switch (type) {
        case FieldType::Text:
            return "text";
        case FieldType::Bytes:
            return "bytes";
        case FieldType::Bool:
            return "bool";
        case FieldType::Int32:
            return "int32";
        case FieldType::Int64:
            return "int64";
        case FieldType::Double:
            return "double";
    }
    return "text";
}

// Tries each type's name in turn; a name matching none gives nullopt, and loadSnapshot then
// refuses the whole file.
std::optional<FieldType> fieldTypeFromName(const std::string& name) {
    for (FieldType t : {FieldType::Text, FieldType::Bytes, FieldType::Bool, FieldType::Int32,
                        FieldType::Int64, FieldType::Double})
        if (name == fieldTypeName(t)) return t;
    return std::nullopt;
}

FieldValue FieldValue::blank(FieldType type) {
    FieldValue v;
    v.type = type;
    return v;
}

// Types must match first. Text and Bytes compare their bytes, the integer types their integer, and
// two NaN doubles count as equal.
bool FieldValue::operator==(const FieldValue& o) const {
    if (type != o.type) return false;
    switch (type) {
        case FieldType::Text:
        case FieldType::Bytes:
            return bytes == o.bytes;
        case FieldType::Double:
            return real == o.real || (std::isnan(real) && std::isnan(o.real));
        default:
            return integer == o.integer;
    }
}

// The conversion writeField applies. Numbers become text through doubleToText or intToText. Text
// becomes a number through textToDouble and is then rounded and saturated. Example: Text "3.6" to
// Int32 gives 4; Int64 5000000000 to Int32 gives 2147483647.
FieldValue FieldValue::convertedTo(FieldType target) const {
    if (type == target) return *this;
    auto numberText = [&]() -> std::string {
        switch (type) {
            case FieldType::Double:
                return doubleToText(real);
            case FieldType::Text:
            case FieldType::Bytes:
                return bytes;
            default:
                return intToText(integer);
        }
    };
    auto numeric = [&]() -> double {
        if (type == FieldType::Text || type == FieldType::Bytes) return textToDouble(bytes);
        return asDouble();
    };
    switch (target) {
        case FieldType::Text:
            return FieldValue(numberText());
        case FieldType::Bytes:
            return byteString(numberText());
        case FieldType::Bool:
            // Text is true for "yes", "true", "True" and "是", or for any text whose number is
            // nonzero. "0" and "abc" give false, as long as textToDouble reads "abc" as 0.
            if (type == FieldType::Text || type == FieldType::Bytes)
                return FieldValue(bytes == "yes" || bytes == "true" || bytes == "True" || bytes == "是" ||
                                  textToDouble(bytes) != 0.0);
            return FieldValue(asDouble() != 0.0);
        case FieldType::Int32: {
            // These are already whole, so they are clamped, not rounded.
            if (type == FieldType::Bool || type == FieldType::Int64)
                return FieldValue(static_cast<int32_t>(std::clamp<int64_t>(
                    integer, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
            return FieldValue(static_cast<int32_t>(wholeFromDouble(
                numeric(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
        }
        case FieldType::Int64: {
            // Bool and Int32 already fit in 64 bits and are taken as they are.
            if (type == FieldType::Bool || type == FieldType::Int32) return FieldValue(integer);
            return FieldValue(wholeFromDouble(numeric(), std::numeric_limits<int64_t>::min(),
                                              std::numeric_limits<int64_t>::max()));
        }
        case FieldType::Double:
            return FieldValue(numeric());
    }
    return *this;
}

// ---- RecordView ----

const FieldValue* RecordView::value(int field) const {
    // Fields are numbered from 1. A number outside the record gives null, which text, number and
    // flag read as empty, 0 or false without any report.
    if (field < 1 || static_cast<size_t>(field) > values_.size()) return nullptr;
    return &values_[static_cast<size_t>(field - 1)];
}

// Text and Bytes both read as their bytes; any other type reports the mismatch, once per file and
// message, and reads as empty.
std::string RecordView::text(int field) const {
    const FieldValue* v = value(field);
    if (!v) return {};
    if (v->type == FieldType::Text || v->type == FieldType::Bytes) return v->bytes;
    db_.reportTypeMismatch(kTypeMismatch);
    return {};
}

// A value isNumber refuses reports kNotANumber and reads as 0.
double RecordView::number(int field) const {
    const FieldValue* v = value(field);
    if (!v) return 0.0;
    if (v->isNumber()) return v->asDouble();
    db_.reportTypeMismatch(kNotANumber);
    return 0.0;
}

// Only a Bool field gives a flag; an integer 1 in an Int32 field is a mismatch and reads as false.
bool RecordView::flag(int field) const {
    const FieldValue* v = value(field);
    if (!v) return false;
    if (v->type == FieldType::Bool) return v->integer != 0;
    db_.reportTypeMismatch(kTypeMismatch);
    return false;
}

// The keys are moved into the condition. A record matches when every listed field's text equals
// its text byte for byte, so an empty list matches every record.
RecordCondition textsEqual(std::vector<std::pair<int, std::string>> keys) {
    return [keys = std::move(keys)](const RecordView& r) {
        for (const auto& [field, text] : keys)
            if (r.text(field) != text) return false;
        return true;
    };
}

// ---- RecordDatabase ----

// The records of a file as read, shared between sessions until one of them changes something.
struct Snapshot {
    struct Record {
        // A deleted record keeps its place and values until purgeDeleted removes it; the flag is
        // stored in the deleted column.
        bool deleted = false;
        std::vector<FieldValue> values;
    };
    // Their order numbers the fields 1 to N; every record's values hold one entry per field in
    // this same order.
    std::vector<FieldDeclaration> fields;
    std::vector<Record> records;
};

namespace {

// What identifies one state of a database file: its identity, size, times and SQLite's own
// change counter (raised by every committed write). A file whose stamp is unchanged holds the
// same records, so opening it again needs no second read.
struct FileStamp {
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    // Seconds times 1e9 plus nanoseconds, so two writes within the same second still differ.
    int64_t modified = 0, changed = 0;  // nanoseconds
    uint32_t changeCounter = 0;
    bool operator==(const FileStamp&) const = default;
};

// Nothing for a missing path or one that is not a regular file. The change counter is bytes 24 to
// 27 of the SQLite header, read big-endian. It stays 0 when the file is shorter than 28 bytes.
std::optional<FileStamp> stampOf(const std::string& osPath) {
    struct stat st {};
    if (::stat(osPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    int fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    unsigned char header[28];
    // pread reads at offset 0 without moving a file position; a short read leaves the counter at 0
    // instead of failing.
    if (::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header))
        stamp.changeCounter = (uint32_t{header[24]} << 24) | (uint32_t{header[25]} << 16) |
                              (uint32_t{header[26]} << 8) | uint32_t{header[27]};
    ::close(fd);
    return stamp;
}

struct CachedFile {
    FileStamp stamp;
    std::shared_ptr<const Snapshot> snapshot;
};

// Guards fileCache only. Snapshots are const and held through shared_ptr, so one handed out lives
// on after the cache replaces it.
std::mutex cacheMutex;
std::map<std::string, CachedFile> fileCache;  // OS path -> last state read or written

// A hit needs every member of the stamp to match; any difference gives null, and the caller reads
// the file again.
std::shared_ptr<const Snapshot> cachedSnapshot(const std::string& osPath, const FileStamp& stamp) {
    std::lock_guard<std::mutex> lock(cacheMutex);
    auto it = fileCache.find(osPath);
    if (it == fileCache.end() || !(it->second.stamp == stamp)) return nullptr;
    return it->second.snapshot;
}

// The stamp is taken after the read or commit, so the snapshot is paired with the file state it
// shows. It is taken outside the lock to keep file access out of it. A file that can no longer be
// stamped loses its entry.
void rememberSnapshot(const std::string& osPath, std::shared_ptr<const Snapshot> snapshot) {
    std::optional<FileStamp> stamp = stampOf(osPath);
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (stamp) {
        fileCache[osPath] = {*stamp, std::move(snapshot)};
    } else {
        fileCache.erase(osPath);
    }
}

// Reads the declared fields and every record of an open SQLite database.
bool loadSnapshot(sqlite3* db, Snapshot& out) {
    {
        // Field numbers must run 1, 2, 3... with no gap and no more than kMaxFields; any other
        // table is refused.
        Statement st(db, "SELECT number, name, type FROM fields ORDER BY number");
        if (!st) return false;
        int expected = 1;
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            if (sqlite3_column_int64(st.s, 0) != expected || expected > kMaxFields) return false;
            const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
            const char* typeName = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 2));
            auto type = fieldTypeFromName(typeName ? typeName : "");
            if (!type) return false;
            // A null name reads as empty.
            out.fields.push_back({name ? name : "", *type});
            ++expected;
        }
        // An error during the step refuses the file, just as a bad row does.
        if (rc != SQLITE_DONE) return false;
    }
    if (out.fields.empty()) return false;  // every database declares its fields
    // The column names follow recordsTableSql: f1 to fN for the N declared fields.
    std::string sql = "SELECT position, deleted";
    for (size_t i = 1; i <= out.fields.size(); ++i) sql += ", f" + std::to_string(i);
    sql += " FROM records ORDER BY position";
    Statement st(db, sql);
    if (!st) return false;
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        // Positions are the record numbers 1, 2, 3 ...: a gap means records were lost.
        if (sqlite3_column_int64(st.s, 0) != static_cast<int64_t>(out.records.size()) + 1) return false;
        Snapshot::Record r;
        r.deleted = sqlite3_column_int64(st.s, 1) != 0;
        r.values.reserve(out.fields.size());
        for (size_t i = 0; i < out.fields.size(); ++i)
            r.values.push_back(columnValue(st.s, static_cast<int>(i + 2), out.fields[i].type));
        out.records.push_back(std::move(r));
    }
    return rc == SQLITE_DONE;
}

// The first row of a PRAGMA as a whole number; -1 when it gives none.
int64_t pragmaNumber(sqlite3* db, const char* sql) {
    Statement st(db, sql);
    if (!st || sqlite3_step(st.s) != SQLITE_ROW) return -1;
    return sqlite3_column_int64(st.s, 0);
}

// SQLite's own view of the file agrees with the file: its pages, as the header counts them, are the
// file's whole length, and its quick check finds every page and record in order.
bool fileIsWhole(sqlite3* db, const std::string& osPath) {
    struct stat st {};
    if (stat(osPath.c_str(), &st) != 0) return false;
    int64_t pageSize = pragmaNumber(db, "PRAGMA page_size");
    int64_t pages = pragmaNumber(db, "PRAGMA page_count");
    if (pageSize <= 0 || pages <= 0 || pageSize * pages != static_cast<int64_t>(st.st_size)) return false;
    Statement check(db, "PRAGMA quick_check(1)");
    if (!check || sqlite3_step(check.s) != SQLITE_ROW) return false;
    const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.s, 0));
    return verdict && std::string(verdict) == "ok";
}

// Rewrites the whole table, assigning positions from the record's index. After a purge the records
// are numbered 1..n again, as loadSnapshot requires. Runs inside store's transaction, so a failure
// part way is rolled back.
bool storeSnapshot(sqlite3* db, const Snapshot& data) {
    if (!exec(db, "DELETE FROM records")) return false;
    std::string sql = "INSERT INTO records(position, deleted";
    for (size_t i = 1; i <= data.fields.size(); ++i) sql += ", f" + std::to_string(i);
    sql += ") VALUES(?, ?";
    for (size_t i = 1; i <= data.fields.size(); ++i) sql += ", ?";
    sql += ")";
    Statement st(db, sql);
    if (!st) return false;
    for (size_t n = 0; n < data.records.size(); ++n) {
        // The statement is reset and reused; every parameter is bound again for each record.
        sqlite3_reset(st.s);
        sqlite3_bind_int64(st.s, 1, static_cast<int64_t>(n + 1));
        sqlite3_bind_int64(st.s, 2, data.records[n].deleted ? 1 : 0);
        for (size_t i = 0; i < data.fields.size(); ++i)
            bindValue(st.s, static_cast<int>(i + 3), data.records[n].values[i]);
        if (sqlite3_step(st.s) != SQLITE_DONE) return false;
    }
    return true;
}

// Set only through setDatabaseWriteFault. While it returns true for a path, connections to that
// file open read-only and store refuses at once.
std::function<bool(const std::string&)> writeFault;

// Opens an existing database file read-write (never creating it); read-only where a test makes its
// disk refuse writes, as SQLite itself falls back to on a read-only mount.
sqlite3* openConnection(const std::string& path, const std::string& osPath) {
    sqlite3* db = nullptr;
    const int mode = writeFault && writeFault(path) ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    // sqlite3_open_v2 can hand back a connection even when it fails; it is closed here.
    if (sqlite3_open_v2(osPath.c_str(), &db, mode, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 2000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db, 2000);
    return db;
}

// The declared fields are the layout the file stands for, names and types, field by field.
bool hasItsLayout(const Snapshot& data, const std::string& path) {
    // A file name databaseLayoutFor does not know is taken with any fields; a known one must match
    // in count, names and types.
    const std::optional<std::vector<FieldDeclaration>> layout = databaseLayoutFor(path);
    if (!layout) return true;
    if (layout->size() != data.fields.size()) return false;
    for (size_t i = 0; i < layout->size(); ++i)
        if ((*layout)[i].name != data.fields[i].name || (*layout)[i].type != data.fields[i].type)
            return false;
    return true;
}

// Reads a whole database file, checked, and remembers it; nothing when it cannot be read or is
// damaged, with the reason in `state`. The checks run inside the read transaction, after SQLite has
// rolled back what an interrupted write left.
std::shared_ptr<const Snapshot> loadFile(const std::string& path, const std::string& osPath,
                                         DatabaseFileState* state = nullptr) {
    // Damaged until proven otherwise, so every early return, a failed open included, reports
    // damage.
    if (state) *state = DatabaseFileState::Damaged;
    sqlite3* db = openConnection(path, osPath);
    if (!db) return nullptr;
    auto loaded = std::make_shared<Snapshot>();
    // The first read inside BEGIN is where SQLite rolls back a journal left by an interrupted
    // write. A failure there with a read-only error means the rollback could not be written.
    bool ok = exec(db, "BEGIN") && loadSnapshot(db, *loaded);
    // The journal of an interrupted write could not be taken back because nothing may be written
    // there: the file is whole, its folder is not writable.
    if (!ok && state && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_READONLY)
        *state = DatabaseFileState::FolderNotWritable;
    // The size, page and layout checks run only after a successful read, and still inside the
    // transaction.
    ok = ok && fileIsWhole(db, osPath) && hasItsLayout(*loaded, path);
    // The transaction only read, so either ending releases it the same way.
    exec(db, ok ? "COMMIT" : "ROLLBACK");
    sqlite3_close(db);
    if (!ok) return nullptr;
    if (state) *state = DatabaseFileState::Whole;
    rememberSnapshot(osPath, loaded);
    return loaded;
}

}  // namespace

// One file open in a session. Its records are read once and shared; the first change makes the
// session's own copy, which closeAllDatabases writes back in one transaction.
struct RecordDatabase::OpenFile {
    using Record = Snapshot::Record;
    std::string path;
    std::string osPath;
    // The snapshot as read, possibly shared with the cache and with other sessions; it is never
    // changed.
    std::shared_ptr<const Snapshot> shared;
    // The session's own copy, made by the first edit; store writes it and it is then shared with
    // the cache.
    std::shared_ptr<Snapshot> own;
    // Record number of the current record, from 1. Both 0 and count + 1 have no record, so
    // currentRecord gives null there.
    int32_t current = 0;  // 0: before the first / no record; count + 1: past the last
    // Set by every edit, even one that changes nothing; closeAllDatabases writes only dirty files.
    bool dirty = false;

    const Snapshot& data() const { return own ? *own : *shared; }
    // Copies the shared snapshot on the first edit only; later edits work on the same copy.
    Snapshot& edit() {
        if (!own) own = std::make_shared<Snapshot>(*shared);
        dirty = true;
        return *own;
    }
    const Record* currentRecord() const {
        const auto& records = data().records;
        if (current < 1 || current > static_cast<int32_t>(records.size())) return nullptr;
        return &records[static_cast<size_t>(current - 1)];
    }
    // Checks the read view first, so a position with no record makes no copy and marks nothing
    // dirty.
    Record* editCurrentRecord() {
        if (!currentRecord()) return nullptr;
        return &edit().records[static_cast<size_t>(current - 1)];
    }
    bool store();
};

void setDatabaseWriteFault(std::function<bool(const std::string& path)> fails) {
    writeFault = std::move(fails);
}

// Takes the write lock at once with BEGIN IMMEDIATE, replaces every record and commits. On success
// the written copy becomes the cached state, so a later open of the unchanged file reads nothing.
bool RecordDatabase::OpenFile::store() {
    if (writeFault && writeFault(path)) return false;  // as a read-only or full disk refuses it
    sqlite3* db = openConnection(path, osPath);
    if (!db) return false;
    bool ok = exec(db, "BEGIN IMMEDIATE") && storeSnapshot(db, *own);
    ok = ok && exec(db, "COMMIT");
    if (!ok) exec(db, "ROLLBACK");
    sqlite3_close(db);
    if (ok) rememberSnapshot(osPath, own);
    return ok;
}

// Frees the open files without writing them; only closeAllDatabases stores changes.
RecordDatabase::~RecordDatabase() {
    for (OpenFile* f : open_) delete f;
}

bool RecordDatabase::openDatabase(const std::string& path) {
    // Cleared first, so a failed open leaves no database current.
    current_ = nullptr;
    for (OpenFile* f : open_) {
        if (f->path == path) {  // already open in this session: the same records
            current_ = f;
            // Reopening keeps this session's edits and only moves back to the first record.
            f->current = f->data().records.empty() ? 0 : 1;
            return true;
        }
    }
    std::string osPath = fs::toOsPath(path).string();
    std::optional<FileStamp> stamp = stampOf(osPath);
    if (!stamp) return false;
    // A cached snapshot whose stamp still matches the file is used without opening SQLite.
    std::shared_ptr<const Snapshot> snapshot = cachedSnapshot(osPath, *stamp);
    if (!snapshot) snapshot = loadFile(path, osPath);
    if (!snapshot) return false;
    auto* file = new OpenFile;
    file->path = path;
    file->osPath = osPath;
    file->shared = std::move(snapshot);
    file->current = file->data().records.empty() ? 0 : 1;
    open_.push_back(file);
    current_ = file;
    return true;
}

// Writes each dirty file and deletes every open file, stored or not. A failed store does not stop
// the others, but its changes are dropped. False when any store failed.
bool RecordDatabase::closeAllDatabases() {
    bool ok = true;
    for (OpenFile* f : open_) {
        if (f->dirty && f->own) {
            if (f->store()) {
                f->dirty = false;
            } else {
                ok = false;
            }
        }
        delete f;
    }
    open_.clear();
    current_ = nullptr;
    return ok;
}

int32_t RecordDatabase::recordCount() const {
    return current_ ? static_cast<int32_t>(current_->data().records.size()) : 0;
}

// Clamps into 0..count + 1. With 5 records, 9 gives 6 (past the last) and -3 gives 0 (before the
// first).
void RecordDatabase::goToRecord(int32_t n) {
    if (!current_) return;
    int32_t count = recordCount();
    current_->current = std::clamp(n, 0, count + 1);
}

void RecordDatabase::skipRecords(int32_t n) {
    if (!current_) return;
    // Computed in 64 bits, so current + n cannot overflow before the clamp.
    int64_t target = static_cast<int64_t>(current_->current) + n;
    goToRecord(static_cast<int32_t>(std::clamp<int64_t>(target, 0, recordCount() + 1)));
}

bool RecordDatabase::findRecord(const RecordCondition& condition) {
    if (!current_) return false;
    // Starts at the current record itself, so a second call without moving finds the same record.
    // From before the first it starts at 1. With no match the position stays.
    int32_t start = std::max(current_->current, 1);
    for (int32_t n = start; n <= recordCount(); ++n) {
        const auto& values = current_->data().records[static_cast<size_t>(n - 1)].values;
        if (condition(RecordView(*this, values))) {
            current_->current = n;
            return true;
        }
    }
    return false;
}

int32_t RecordDatabase::currentRecordNumber() const {
    if (!current_ || current_->current < 1 || current_->current > recordCount()) return 0;
    return current_->current;
}

int32_t RecordDatabase::fieldCount() const {
    return current_ ? static_cast<int32_t>(current_->data().fields.size()) : 0;
}

const std::vector<FieldDeclaration>& RecordDatabase::fields() const {
    // A static empty list, so the returned reference stays valid with no database open.
    static const std::vector<FieldDeclaration> none;
    return current_ ? current_->data().fields : none;
}

// A copy of the stored value with no type check; with no record or a bad field number, a default
// FieldValue.
FieldValue RecordDatabase::readField(int field) const {
    const OpenFile::Record* r = current_ ? current_->currentRecord() : nullptr;
    if (!r || field < 1 || static_cast<size_t>(field) > r->values.size()) return FieldValue();
    return r->values[static_cast<size_t>(field - 1)];
}

namespace {
// With no current record every read sees an empty record, so it gives empty, 0 or false without
// reporting a mismatch.
const std::vector<FieldValue> kNoValues;
}

std::string RecordDatabase::readText(int field) const {
    const OpenFile::Record* r = current_ ? current_->currentRecord() : nullptr;
    return RecordView(*this, r ? r->values : kNoValues).text(field);
}

// Same as readText: Text and Bytes both read as their bytes.
std::string RecordDatabase::readBytes(int field) const { return readText(field); }

double RecordDatabase::readNumber(int field) const {
    const OpenFile::Record* r = current_ ? current_->currentRecord() : nullptr;
    return RecordView(*this, r ? r->values : kNoValues).number(field);
}

bool RecordDatabase::readFlag(int field) const {
    const OpenFile::Record* r = current_ ? current_->currentRecord() : nullptr;
    return RecordView(*this, r ? r->values : kNoValues).flag(field);
}

bool RecordDatabase::isDeleted() const {
    const OpenFile::Record* r = current_ ? current_->currentRecord() : nullptr;
    return r && r->deleted;
}

// The value is converted to the field's declared type before it is stored, so a write never
// changes a field's type. Example: Text "12" into an Int32 field stores 12. Bad positions or field
// numbers write nothing and make no copy.
bool RecordDatabase::writeField(int field, const FieldValue& value) {
    const OpenFile::Record* seen = current_ ? current_->currentRecord() : nullptr;
    if (!seen || field < 1 || static_cast<size_t>(field) > seen->values.size()) return false;
    FieldValue converted = value.convertedTo(current_->data().fields[static_cast<size_t>(field - 1)].type);
    current_->editCurrentRecord()->values[static_cast<size_t>(field - 1)] = std::move(converted);
    return true;
}

// Every field starts blank in its declared type; the new record, now the last, becomes current.
bool RecordDatabase::addBlankRecord() {
    if (!current_) return false;
    OpenFile::Record r;
    for (const auto& f : current_->data().fields) r.values.push_back(FieldValue::blank(f.type));
    current_->edit().records.push_back(std::move(r));
    current_->current = recordCount();
    return true;
}

// Values beyond the field count are ignored, and fields without a value stay blank.
bool RecordDatabase::addRecord(const std::vector<FieldValue>& values) {
    if (!addBlankRecord()) return false;
    for (size_t i = 0; i < values.size() && i < current_->data().fields.size(); ++i)
        writeField(static_cast<int>(i + 1), values[i]);
    return true;
}

// Only marks the record; it is still counted and reachable until purgeDeleted.
bool RecordDatabase::deleteRecord() {
    OpenFile::Record* r = current_ ? current_->editCurrentRecord() : nullptr;
    if (!r) return false;
    r->deleted = true;
    return true;
}

// Copies the records only when something is deleted. The position goes back to the first record,
// or 0 when none are left.
void RecordDatabase::purgeDeleted() {
    if (!current_) return;
    const auto& seen = current_->data().records;
    bool anyDeleted =
        std::any_of(seen.begin(), seen.end(), [](const OpenFile::Record& r) { return r.deleted; });
    if (anyDeleted) {
        auto& recs = current_->edit().records;
        recs.erase(
            std::remove_if(recs.begin(), recs.end(), [](const OpenFile::Record& r) { return r.deleted; }),
            recs.end());
    }
    current_->current = current_->data().records.empty() ? 0 : 1;
}

void RecordDatabase::reportTypeMismatch(const char* message) const {
    // Keyed by file path and message, so each kind of mismatch is shown once per file for the life
    // of this RecordDatabase; with no current file the path part is empty.
    std::string key = (current_ ? current_->path : std::string()) + '\n' + message;
    if (!reported_.insert(key).second) return;
    showRuntimeErrorBox(message);
}

// A matching cached state counts as Whole without opening the file; otherwise a full checked read,
// which also fills the cache.
DatabaseFileState checkDatabaseFile(const std::string& path) {
    std::string osPath = fs::toOsPath(path).string();
    std::optional<FileStamp> stamp = stampOf(osPath);
    if (!stamp) return DatabaseFileState::Missing;
    if (cachedSnapshot(osPath, *stamp)) return DatabaseFileState::Whole;
    DatabaseFileState state;
    loadFile(path, osPath, &state);
    return state;
}

// Missing files are not listed; only damaged files and files whose folder blocks the rollback are.
std::vector<UnusableDatabaseFile> unusableDatabaseFiles(const std::vector<std::string>& paths) {
    std::vector<UnusableDatabaseFile> unusable;
    for (const std::string& path : paths) {
        const DatabaseFileState state = checkDatabaseFile(path);
        if (state == DatabaseFileState::Damaged || state == DatabaseFileState::FolderNotWritable)
            unusable.push_back({path, state});
    }
    return unusable;
}

// Damaged paths first, one per line, followed by damagedAdvice; then the not-writable paths under
// their own heading. Empty when `files` is empty.
std::string unusableDatabasesText(const std::vector<UnusableDatabaseFile>& files,
                                  const std::string& damagedAdvice) {
    std::string damaged, notWritable;
    for (const UnusableDatabaseFile& f : files)
        (f.state == DatabaseFileState::FolderNotWritable ? notWritable : damaged) += "\r\n" + f.path;
    std::string text;
    if (!damaged.empty()) text = "以下材料数据文件已损坏,无法读取:" + damaged + damagedAdvice;
    if (!notWritable.empty()) {
        if (!text.empty()) text += "\r\n";
        text += "以下材料数据文件所在的文件夹不能写入,上次中断的修改无法撤回,暂时无法读取(文件没有损坏):" +
                notWritable + "\r\n请使该文件夹可以写入后再试!";
    }
    return text;
}

// Judged by the file name alone, with exact case; the folder plays no part.
std::optional<std::vector<FieldDeclaration>> databaseLayoutFor(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == "MLData.edb") return profileSystemFields();
    if (name == "MDB.edb") return materialRecordFields();
    if (name == "BLMDB.edb") return glassTypeFields();
    if (name == "PJMDB.edb") return accessoryScriptFields();
    if (name == "TPMDB.edb") return partPictureFields();
    return std::nullopt;
}

// One database for the whole program, made on the first call.
RecordDatabase& recordDatabase() {
    static RecordDatabase db;
    return db;
}

bool createDatabaseFile(const std::string& path, const std::vector<FieldDeclaration>& fields) {
    // Never replaces an existing file, and refuses an empty field list or one longer than
    // kMaxFields.
    if (fs::exists(path) || fields.empty() || fields.size() > kMaxFields) return false;
    sqlite3* db = nullptr;
    std::string osPath = fs::toOsPath(path).string();
    if (sqlite3_open_v2(osPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // The two tables and every field declaration are made in one transaction.
    bool ok =
        exec(db, "BEGIN") &&
        exec(db, "CREATE TABLE fields(number INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL)") &&
        exec(db, recordsTableSql(fields.size()).c_str());
    if (ok) {
        Statement st(db, "INSERT INTO fields(number, name, type) VALUES(?, ?, ?)");
        ok = static_cast<bool>(st);
        for (size_t i = 0; ok && i < fields.size(); ++i) {
            sqlite3_reset(st.s);
            sqlite3_bind_int64(st.s, 1, static_cast<int64_t>(i + 1));
            sqlite3_bind_text(st.s, 2, fields[i].name.data(), static_cast<int>(fields[i].name.size()),
                              SQLITE_TRANSIENT);
            // fieldTypeName returns string literals, so SQLite need not copy them.
            sqlite3_bind_text(st.s, 3, fieldTypeName(fields[i].type), -1, SQLITE_STATIC);
            ok = sqlite3_step(st.s) == SQLITE_DONE;
        }
    }
    ok = ok && exec(db, "COMMIT");
    sqlite3_close(db);
    // A failed creation deletes the file, so no half-made database is left to be read as damaged.
    if (!ok) fs::deleteFile(path);
    return ok;
}

// ---- material helpers ----

std::optional<int32_t> findMaterialById(RecordDatabase& db, int64_t id, const std::string& category,
                                        const std::string& system) {
    // A record whose ID is within kTolerance of `id` and whose category and system match wins.
    // Otherwise the first record with that ID, else nothing. The current record is moved and not
    // restored: on a full match it is the one returned.
    std::optional<int32_t> first;
    for (int32_t n = 1; n <= db.recordCount(); ++n) {
        db.goToRecord(n);
        FieldValue v = db.readField(material::kMaterialId);
        if (!v.isNumber() || std::fabs(v.asDouble() - static_cast<double>(id)) > kTolerance) continue;
        if (db.readText(material::kCategory) == category && db.readText(material::kSystemName) == system)
            return n;
        if (!first) first = n;
    }
    return first;
}

// The ID for `recordNumber`: the number itself when no other record holds it, else one past the
// largest ID, never below the number. Example: other records holding 1, 3, 7 with number 3 give 8;
// with 1, 2 and number 4 they give 4. Non-numeric values are skipped, and the current record is
// restored.
int64_t newMaterialId(RecordDatabase& db, int32_t recordNumber) {
    constexpr int kMaterialIdField = 15;
    int32_t keep = db.currentRecordNumber();
    bool taken = false;
    int64_t largest = 0;
    std::set<int64_t> ids;
    for (int32_t n = 1; n <= db.recordCount(); ++n) {
        if (n == recordNumber) continue;
        db.goToRecord(n);
        FieldValue v = db.readField(kMaterialIdField);
        if (!v.isNumber()) continue;
        // A damaged file may hold any double here: it saturates instead of overflowing.
        int64_t id = v.type == FieldType::Double
                         ? wholeFromDouble(std::trunc(v.real), std::numeric_limits<int64_t>::min(),
                                           std::numeric_limits<int64_t>::max())
                         : v.integer;
        // The record being numbered is skipped above, so its own ID never counts as taken.
        if (id == recordNumber) taken = true;
        largest = std::max(largest, id);
        ids.insert(id);
    }
    db.goToRecord(keep);
    if (!taken) return recordNumber;
    // Adding 1 to the largest value would overflow; the search below is used instead.
    if (largest < std::numeric_limits<int64_t>::max()) return std::max<int64_t>(largest + 1, recordNumber);
    // The largest possible ID is in use: the first free one above the record number.
    int64_t id = recordNumber;
    while (ids.count(id)) ++id;
    return id;
}

// Items are whole IDs, so 1 is not found in "12,"; the comparison is against intToText's form of
// the ID.
bool idListContains(const std::string& list, int64_t id) {
    std::string item = intToText(id);
    for (const std::string& s : splitText(list, ','))
        if (s == item) return true;
    return false;
}

// Each ID is followed by a comma: "3," and 12 give "3,12,". The format holds only when the list is
// empty or already ends in a comma.
std::string idListAppend(const std::string& list, int64_t id) { return list + intToText(id) + ","; }

// Every item equal to the ID goes, not just the first, and the kept items are joined again, each
// followed by a comma. When the ID is absent, the list comes back exactly as given.
std::string idListRemove(const std::string& list, int64_t id) {
    std::string item = intToText(id);
    std::string out;
    bool removed = false;
    for (const std::string& s : splitText(list, ',')) {
        if (s == item) {
            removed = true;
        } else {
            out += s + ",";
        }
    }
    return removed ? out : list;
}

}  // namespace common
