#include "store/data_folder.h"

#include <filesystem>

#include "base/erro.h"
#include "base/globals.h"
#include "store/database.h"
#include "store/reference_data.h"
#include "store/schema.h"

namespace fs = std::filesystem;

namespace zim {

namespace {

void removeDatabaseFiles(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
}

void createDatabase(const std::string& databaseFile) {
    std::string building = databaseFile + ".novo";
    removeDatabaseFiles(building);
    try {
        {
            Database db(building, true);
            createSchema(db, true);
            installReferenceData(db);
        }
        fs::rename(building, databaseFile);
    } catch (const std::exception& e) {
        removeDatabaseFiles(building);
        throw erro("Não foi possível criar o banco de dados do Sistema ZIM em " + databaseFile + ".\r" + e.what());
    }
}

}  // namespace

void PreparaPastaDados(const std::string& folder, const std::string& databaseFile) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder))
        throw erro("Não foi possível criar a pasta de dados " + folder + ".\r" + ec.message() +
                   "\rVerifique se a pasta pode ser criada e gravada.");
    if (!fs::exists(databaseFile, ec)) {
        createDatabase(databaseFile);
        return;
    }
    try {
        Database db(databaseFile, false);
        createSchema(db, false);
    } catch (const std::exception& e) {
        throw erro("O banco de dados " + databaseFile +
                   " não pode ser aberto: o arquivo está danificado ou não pertence ao Sistema ZIM.\r" + e.what());
    }
}

void PreparaPastaDados() { PreparaPastaDados(PastaDados(), ArquivoBancoDados()); }

}  // namespace zim
