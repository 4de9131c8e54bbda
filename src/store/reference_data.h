#pragma once
// The reference tables shipped with the program (data/reference/*.tsv, built
// into the program) and their loading into a new data folder.
#include <string>
#include <string_view>

namespace zim {

class Database;

namespace reference {
extern const std::string_view estadoMunicipioTsv;
extern const std::string_view servicoTsv;
extern const std::string_view servicoDetalheTsv;
}  // namespace reference

// Appends the rows of a tab-separated text (header line of column names,
// empty field = null, dates as YYYY-MM-DD, "." decimals) to a table.
// Throws StoreError naming the line on a malformed row.
void loadTsv(Database& db, const std::string& table, std::string_view tsv);

// Fills a new database: the states and municipalities, and the update tables
// of services, states and municipalities that the first start copies.
void installReferenceData(Database& db);

}  // namespace zim
