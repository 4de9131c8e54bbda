#include "store/data_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/errors.h"
#include "base/globals.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/reference_data.h"
#include "store/schema.h"

namespace fs = std::filesystem;

namespace zim {

namespace {

const char* const kSuffixes[] = {"", "-wal", "-shm", "-journal"};

void removeDatabaseFiles(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : kSuffixes) fs::remove(path + suffix, ec);
}

StoreFault faultOfErrno(int err) {
    if (err == ENOSPC || err == EDQUOT) return StoreFault::DiskFull;
    if (err == EROFS || err == EACCES || err == EPERM) return StoreFault::ReadOnly;
    return StoreFault::Other;
}

[[noreturn]] void failSystemCall(const std::string& what, const std::string& path, int err) {
    throw StoreError(what + " " + path + ": " + std::strerror(err), {}, faultOfErrno(err));
}

// Forces what was written to `path` (a file or a folder) onto the disk.
void syncPath(const std::string& path, bool folder) {
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) failSystemCall("Não foi possível abrir", path, errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0) failSystemCall("Não foi possível gravar no disco", path, err);
}

// Gives the finished store its real name unless another program got there
// first, in which case that program's store stays and ours goes.
bool placeUnderRealName(const std::string& building, const std::string& file) {
    if (::renameat2(AT_FDCWD, building.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) failSystemCall("Não foi possível renomear", building, errno);
    // A file system without the no-replace rename: a plain rename.
    if (::rename(building.c_str(), file.c_str()) != 0) failSystemCall("Não foi possível renomear", building, errno);
    return true;
}

// Files of earlier creations whose program is gone ("zim.db.novo-<pid>..."),
// and of the single name used before ("zim.db.novo...").
void removeAbandonedCreations(const std::string& folder, const std::string& file) {
    const std::string prefix = fs::path(file).filename().string() + ".novo";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::string rest = name.substr(prefix.size());
        if (rest.rfind("-", 0) == 0 && rest.size() > 1 && std::isdigit(static_cast<unsigned char>(rest[1]))) {
            const long pid = std::strtol(rest.c_str() + 1, nullptr, 10);
            if (pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM)) continue;  // still being built
        }
        fs::remove(entry.path(), ec);
    }
}

// SQLite carries on past some failures of the disk (a failed sync while it
// changes journal mode, for one), so the closed file is read again on a
// connection of its own before it may take the real name.
void verifyBuiltStore(const std::string& building) {
    Database db(building, false);
    if (db.journalMode() != "wal")
        throw StoreError("O banco de dados " + building + " não ficou no modo WAL: o disco falhou ao gravá-lo.");
    if (!schemaComplete(db, true) || storedSchemaVersion(db) != kSchemaVersion ||
        db.scalar("PRAGMA quick_check").asString() != "ok")
        throw StoreError("O banco de dados " + building + " não foi gravado por inteiro: o disco falhou ao gravá-lo.");
    db.close();
}

// A complete store under `building`: every table, the reference data, the
// write-ahead log copied into the file and emptied, the connection closed
// and the file on the disk. Any failure on the way raises.
void buildStore(const std::string& building) {
    Database db(building, true);
    // Filled under the rollback journal, where SQLite reports every failed
    // write, and switched to the write-ahead log only when complete.
    createSchema(db, true);
    installReferenceData(db);
    db.useWriteAheadLog();
    db.checkpointTruncate();
    db.close();
    std::error_code ec;
    if (fs::exists(building + "-wal", ec) && fs::file_size(building + "-wal", ec) != 0)
        throw StoreError("O diário do banco de dados " + building + " não foi esvaziado.");
    syncPath(building, false);
    verifyBuiltStore(building);
}

// Room a new store needs: its reference data take about 1 MB.
constexpr std::uintmax_t kRoomForNewStore = 4u << 20;

// Some failed writes reach us without their cause (SQLite does not report
// every one); on a disk that has no room left the cause is plain.
StoreFault causeOfCreationFailure(const std::string& folder, const std::exception& e) {
    auto* store = dynamic_cast<const StoreError*>(&e);
    if (store && store->fault() != StoreFault::Other) return store->fault();
    std::error_code ec;
    const auto space = fs::space(folder, ec);
    if (!ec && space.available < kRoomForNewStore) return StoreFault::DiskFull;
    return StoreFault::Other;
}

std::string creationFailure(const std::string& folder, const std::string& file, const std::exception& e) {
    std::string text = "Não foi possível criar o banco de dados do Sistema ZIM em " + file + ".\r";
    const StoreFault fault = causeOfCreationFailure(folder, e);
    if (fault != StoreFault::Other) return text + textOfStoreFault(fault, file) + "\r(" + e.what() + ")";
    return text + e.what() + "\rVerifique o disco e tente de novo.";
}

void createDatabase(const std::string& folder, const std::string& file) {
    removeAbandonedCreations(folder, file);
    const std::string building = file + ".novo-" + std::to_string(::getpid());
    removeDatabaseFiles(building);
    try {
        buildStore(building);
        if (placeUnderRealName(building, file)) syncPath(folder, true);
    } catch (const std::exception& e) {
        removeDatabaseFiles(building);
        throw erro(creationFailure(folder, file, e));
    }
    removeDatabaseFiles(building);  // what is left of a store another program placed first
}

// --- an existing file ---------------------------------------------------------------

const char* const kWhatToDoWithForeignFile =
    "\rEle não foi alterado. Guarde-o em outro lugar e restaure a última cópia de segurança, "
    "ou retire-o da pasta para que o Sistema ZIM crie um banco de dados novo.";

// A SQLite file without the tables of this program.
std::string notOurs(const std::string& file) {
    return "O banco de dados " + file + " é de outro programa: não é um banco de dados do Sistema ZIM." +
           kWhatToDoWithForeignFile;
}

// Bytes that are no SQLite file: a store overwritten, or something else.
std::string notAStore(const std::string& file) {
    return "O banco de dados " + file + " não pertence ao Sistema ZIM ou está danificado." +
           kWhatToDoWithForeignFile;
}

// What can be told of the file before SQLite reads it: an empty file is a
// store cut short, a file without SQLite's header belongs to no store.
void checkFileBeforeOpening(const std::string& folder, const std::string& file) {
    std::error_code ec;
    if (fs::file_size(file, ec) == 0 && !ec)
        throw erro(textOfStoreFault(StoreFault::Damaged, file) + "\r(o arquivo está vazio: 0 bytes)");
    char header[16] = {};
    std::ifstream in(file, std::ios::binary);
    if (!in) throw erro("Não foi possível ler o banco de dados " + file + ": " + std::strerror(errno));
    in.read(header, sizeof header);
    if (in.gcount() != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0) throw erro(notAStore(file));
    // A store is written through files beside it (its log and shared memory).
    if (::access(file.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0)
        throw erro(textOfStoreFault(StoreFault::ReadOnly, file));
}

// The reference tables and the declarants' table make a store of this program.
bool isZimStore(Database& db) {
    for (const char* table : {"declarante", "servico", "servico_detalhe", "estado_municipio"})
        if (!db.tableExists(table)) return false;
    return true;
}

std::string openingFailure(const std::string& file, const std::exception& e) {
    if (auto* store = dynamic_cast<const StoreError*>(&e); store && store->fault() != StoreFault::Other)
        return textOfStoreFault(store->fault(), file) + "\r(" + e.what() + ")";
    return "O banco de dados " + file + " não pode ser aberto.\r" + e.what();
}

// A store written by a later version of the program: its layout is unknown
// here, so it is neither read nor changed.
std::string newerStore(const std::string& folder, const std::string& file, int version) {
    return "A pasta de dados " + folder + " foi gravada por uma versão mais nova do Sistema ZIM (o banco de dados " +
           file + " está na versão " + std::to_string(version) + "; esta versão do programa conhece até a versão " +
           std::to_string(kSchemaVersion) + ").\rEsta versão do Sistema ZIM não pode abri-la, e nada foi alterado nela."
           "\rInstale a versão mais nova do Sistema ZIM para usar estes dados.";
}

// A consistent snapshot of the store on the disk beside it (zim.db.copia-N,
// the first N free), taken before it is changed. Returns its name.
std::string copyBeside(Database& db, const std::string& file) {
    std::string copy;
    std::error_code ec;
    for (int n = 1; copy.empty() || fs::exists(copy, ec); ++n) copy = file + ".copia-" + std::to_string(n);
    try {
        db.run("VACUUM INTO ?", {copy});
        syncPath(copy, false);
    } catch (...) {
        removeDatabaseFiles(copy);
        throw;
    }
    return copy;
}

std::string upgradeFailure(const std::string& file, const std::string& copy, const MigrationError& e) {
    return openingFailure(file, e) + "\rA atualização do banco de dados para a versão " +
           std::to_string(e.failedVersion()) + " (" + e.description() + ") foi desfeita: ele está na versão " +
           std::to_string(e.reached()) + ". A cópia feita antes da atualização está em " + copy + ".";
}

// Brings an older store to the program's layout: once, a copy beside it,
// then each migration after its number in a transaction of its own. A store
// from before the numbering is recognised by what it has and given its number.
void upgrade(Database& db, const std::string& file, int version) {
    const bool numbered = version != 0;
    if (!numbered) version = recogniseUnnumberedLayout(db);
    if (version == kSchemaVersion) {
        if (!numbered) setSchemaVersion(db, version);
        return;
    }
    const std::string copy = copyBeside(db, file);
    try {
        runMigrations(db, version);
    } catch (const MigrationError& e) {
        throw erro(upgradeFailure(file, copy, e));
    }
}

// Opens a store without taking its write lock unless something must change:
// the log mode of a store made elsewhere, or the layout of an older store. A
// store of a later version is refused before anything is written to it.
void openExisting(const std::string& folder, const std::string& file) {
    checkFileBeforeOpening(folder, file);
    try {
        Database db(file, false);
        if (!isZimStore(db)) throw erro(notOurs(file));
        const int version = storedSchemaVersion(db);
        if (version < 0) throw erro(notOurs(file));  // no layout of this program has one
        if (version > kSchemaVersion) throw erro(newerStore(folder, file, version));
        if (db.journalMode() != "wal") db.useWriteAheadLog();
        if (version != kSchemaVersion) upgrade(db, file, version);
        db.close();
    } catch (const erro&) {
        throw;
    } catch (const std::exception& e) {
        throw erro(openingFailure(file, e));
    }
}

}  // namespace

void PreparaPastaDados(const std::string& folder, const std::string& databaseFile) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder))
        throw erro("Não foi possível criar a pasta de dados " + folder + ".\r" +
                   (ec ? ec.message() : "Existe um arquivo com esse nome.") +
                   "\rVerifique se a pasta pode ser criada e gravada.");
    if (!fs::exists(databaseFile, ec)) {
        createDatabase(folder, databaseFile);
        return;
    }
    openExisting(folder, databaseFile);
}

void PreparaPastaDados() { PreparaPastaDados(PastaDados(), ArquivoBancoDados()); }

}  // namespace zim
