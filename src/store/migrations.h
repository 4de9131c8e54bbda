#pragma once
// The numbered layouts of the store. SQLite's user_version holds the layout a
// store has; a new store is made at kSchemaVersion (createSchema), and an
// older one is brought to it by the migrations after its number, in order,
// each in one transaction that also writes its number. A store from before
// the numbering (user_version 0) is recognised once by what it has.
//
// A migration, once released, is never changed: a table or index added to
// the definitions (schema.cpp) comes with a new migration that adds it to the
// stores of the layout before, and kSchemaVersion becomes its number.
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"

namespace zim {

class Database;

struct Migration {
    int version;              // the layout the store has once it ran
    std::string description;  // what it adds, as the user reads it when it fails
    std::function<void(Database&)> apply;
    // For a store without a number: true when it already has what this
    // migration adds (the layouts before it too). Empty for none.
    std::function<bool(Database&)> foundIn;
};

// Every migration, in order: the one to layout 2 first.
const std::vector<Migration>& schemaMigrations();

// The layout number the store carries (0 for none).
int storedSchemaVersion(Database& db);
// The layout of a store without a number: 1, then every migration whose
// additions it already has, in order, up to the first it does not have.
int recogniseUnnumberedLayout(Database& db, const std::vector<Migration>& migrations = schemaMigrations());
// Writes `version` as the store's layout number, in a transaction of its own.
void setSchemaVersion(Database& db, int version);

// Runs the migrations after `from`, each in one transaction with the checks
// of owners off (a rebuilt table is checked before the commit) and the new
// number written in it. A migration that fails is rolled back whole and raises
// MigrationError; the migrations before it stay done.
void runMigrations(Database& db, int from, const std::vector<Migration>& migrations = schemaMigrations());

// A migration that failed and was rolled back: the cause's message and
// fault, the layout the store has now and the one that was not made.
class MigrationError : public StoreError {
public:
    MigrationError(int reached, const Migration& failed, const std::exception& cause);
    int reached() const { return reached_; }
    int failedVersion() const { return failedVersion_; }
    const std::string& description() const { return description_; }

private:
    int reached_;
    int failedVersion_;
    std::string description_;
};

}  // namespace zim
