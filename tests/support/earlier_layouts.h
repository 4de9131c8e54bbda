#pragma once
// Stores as earlier versions of the program left them, layout by layout,
// from the statements each version ran (written out here as they were, not
// taken from the program's definitions), for the tests of the upgrades.
#include <string>

namespace zim {
class Database;
}

namespace zim::test {

// Makes at `file` a store of layout `layout` (1 to 6) with its tables and
// indexes, the update tables included, and no rows. An unnumbered store
// (user_version 0) is one made before the layouts were numbered.
void makeStoreOfLayout(const std::string& file, int layout, bool numbered = false);

// A declarant of every kind of row: its service code, a month with a
// declared service of each family, a regime, an invoice with a complement
// and a deduction, a ticket and a document; and a state, a service and its
// period in the reference tables. Written straight into the tables.
void addRowsOfEveryKind(Database& db);

// Every table's rows, each table's sorted, as text: what an upgrade keeps.
std::string rowsOf(Database& db);
// The store's tables and indexes (type, name, table and statement of each),
// by name: what a store of a layout is made of.
std::string schemaOf(Database& db);

}  // namespace zim::test
