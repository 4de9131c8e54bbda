#pragma once
// Table definitions of the data folder: every table, field, key and index,
// with the widths, maximums and requiredness the cursors enforce. The SQLite
// schema is created from these definitions, so they are the single source.
#include <optional>
#include <string>
#include <vector>

namespace zim {

class Database;

enum class FieldType { Text, Integer, AutoInc, Date, Money, Real };

// Yes: the stored table requires a value. Post: only the main data module's
// views refuse a null when posting. No: optional.
enum class Required { No, Yes, Post };

struct FieldDef {
    std::string name;
    FieldType type;
    int width = 0;  // characters, text fields only
    Required required = Required::No;
    std::optional<double> maximum;  // values below 0 or above it are refused
};

struct IndexDef {
    std::string name;
    std::vector<std::string> fields;
    bool caseInsensitive = false;
};

struct TableDef {
    std::string name;
    std::string fileName;  // file name of the table in backups
    std::vector<FieldDef> fields;
    std::vector<std::string> primaryKey;
    std::vector<IndexDef> indexes;

    const FieldDef* field(const std::string& fieldName) const;
    const IndexDef* index(const std::string& indexName) const;
};

// A child table's reference to the row that owns it: the child's fields
// equal the parent's primary key, field for field.
struct ForeignKeyDef {
    std::vector<std::string> fields;
    std::string parent;
    // The rows follow their owner when its key is corrected (an invoice's
    // type, series or number): ON UPDATE CASCADE.
    bool followsOwnerKey = false;
};

// The owners of the rows of `table` (none for a table that owns itself).
const std::vector<ForeignKeyDef>& foreignKeysOf(const std::string& table);

// Every table, declarant tables first, then reference and update tables.
const std::vector<TableDef>& schemaTables();
const TableDef& tableDef(const std::string& name);

// The ten tables that belong to declarants, in dependency order (masters first).
const std::vector<std::string>& declarantTables();

// The layout these definitions describe, as stores carry it in SQLite's
// user_version (see migrations.h: a table or index added here comes with the
// migration that adds it to older stores, and this number becomes its number).
inline constexpr int kSchemaVersion = 6;

// Makes every table and index of a new store and numbers the store
// kSchemaVersion, in one transaction. The update tables are made only when
// asked: in an existing data folder they come from an installation, and
// their absence is reported, not papered over.
void createSchema(Database& db, bool withUpdateTables);
bool isUpdateTable(const std::string& name);
// True when every table and index createSchema would make is there.
bool schemaComplete(Database& db, bool withUpdateTables);

}  // namespace zim
