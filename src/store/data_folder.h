#pragma once
// The data folder (DB_ZIM under the program folder) and its database file.
#include <string>

namespace zim {

// Makes sure the data folder and its database exist and can be opened. A new
// database is built under a temporary name, filled with the shipped reference
// data and only then renamed into place, so a failed creation leaves nothing
// behind. Raises erro with a message for the user when the folder cannot be
// created or the database is missing its tables or is damaged; nothing that
// is stored is changed then.
void PreparaPastaDados(const std::string& folder, const std::string& databaseFile);
void PreparaPastaDados();

}  // namespace zim
