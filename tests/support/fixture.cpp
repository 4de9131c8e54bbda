/*
 * Gives each test its own temporary folder and data folder, opens the main data module (with or
 * without its record rules) and a clone module over the same database file, and offers builders
 * that write rows straight into the tables with SQL. The ensure helpers first look for each owner
 * row with a `SELECT 1` and add it only when missing, so `ensureInvoice` leads through
 * `ensureDeclaredService` and `addMonth` down to `ensureDeclarant` and builds the whole owner
 * chain. Free helpers read a file whole, list a folder sorted and type a valid invoice into a
 * cursor.
 */
#include "support/fixture.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/reference_update.h"
#include "declarants/module_rules.h"
#include "domain/places.h"
#include "store/data_folder.h"

namespace zim::test {

TempDir::TempDir() {
    // The static atomic counter gives every TempDir in the process its own name, even across
    // threads, and the pid keeps test processes running at once apart: the second folder of
    // process 4242 is "zimtest-4242-1".
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("zimtest-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Clears whatever an earlier process with the same pid left under this name, so a test never
    // starts on old files.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ZimWorld::ZimWorld(ModuleRules rules) {
    std::string folder = dir.str() + "/DB_ZIM/";
    databaseFile = folder + "zim.db";
    // The data folder is prepared before either module opens `databaseFile`.
    PreparaPastaDados(folder, databaseFile);
    // Attached builds the module through CriaTdtm; None builds a bare Tdtm over the same file and
    // session.
    dtm = rules == ModuleRules::Attached ? CriaTdtm(databaseFile, session)
                                         : std::make_unique<Tdtm>(databaseFile, session);
    clone = std::make_unique<TdtmClone>(databaseFile);
}

ZimWorld::~ZimWorld() = default;

bool ZimWorld::updateReference() { return AtualizaTabelasReferencia(*dtm, prompter); }

void ZimWorld::addDeclarant(const std::string& cnpjCpf, const std::string& ccm, const std::string& tpDec,
                            const std::string& name) {
    // With ON CONFLICT a second call with the same key updates only the type and the name; the
    // address columns keep the values of the first insert.
    dtm->DBZIM.run(
        "INSERT INTO declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_DEC, NM_RZSOC_DEC, CD_LOGR_DEC, NM_LOGR_DEC, "
        "NR_LOGR_DEC, NM_BAIR_DEC, NM_MUNI_DEC, CD_EST_DEC, CD_CEP_DEC) "
        "VALUES (?, ?, ?, ?, 'RUA', 'DAS FLORES', 10, 'CENTRO', 'ÁGUA ROXA', 'ZR', '01001000') "
        "ON CONFLICT DO UPDATE SET TP_DEC = excluded.TP_DEC, NM_RZSOC_DEC = excluded.NM_RZSOC_DEC",
        {cnpjCpf, ccm, tpDec, name});
}

// The store keeps no row without its owner: rows a test writes straight into
// a child table get theirs here, each added only when missing.
void ZimWorld::ensureDeclarant(const std::string& cnpjCpf, const std::string& ccm) {
    if (dtm->DBZIM.scalar("SELECT 1 FROM declarante WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ?", {cnpjCpf, ccm})
            .isNull())
        addDeclarant(cnpjCpf, ccm);
}

void ZimWorld::ensureDeclaredService(const std::string& cnpjCpf, const std::string& ccm, const std::string& month,
                                     const std::string& tpDf, const std::string& service) {
    // `month` must be "MM/yyyy": the parsed date is dereferenced and turned into the form stored
    // in DT_MES.
    const std::string iso = Date::fromMonthText(month)->iso();
    // A missing month is added through addMonth, which also adds the declarant when missing.
    if (dtm->DBZIM.scalar("SELECT 1 FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?",
                          {cnpjCpf, ccm, iso})
            .isNull())
        addMonth(cnpjCpf, ccm, month);
    if (dtm->DBZIM.scalar("SELECT 1 FROM dado_fiscal WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? "
                          "AND TP_DF = ? AND NR_SERV = ?",
                          {cnpjCpf, ccm, iso, tpDf, service})
            .isNull())
        addDeclaredService(cnpjCpf, ccm, month, tpDf, service);
}

void ZimWorld::ensureInvoice(const std::string& cnpjCpf, const std::string& ccm, const std::string& tpNf,
                             const std::string& serie, int nr, const std::string& month, const std::string& service) {
    // The invoice always hangs from declared service kind "N".
    ensureDeclaredService(cnpjCpf, ccm, month, "N", service);
    // INSERT OR IGNORE leaves an invoice with the same key as it was, so calling this twice is
    // harmless; amount 100 and rate 5 are fixed.
    dtm->DBZIM.run(
        "INSERT OR IGNORE INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, "
        "NR_SERV, IN_SIT_NF, VL_NF, PC_ISS_NF, VL_ISS_TOM) VALUES (?, ?, ?, ?, ?, ?, 'N', ?, 'N', 100, 5, 0)",
        {cnpjCpf, ccm, tpNf, serie, nr, Date::fromMonthText(month)->iso(), service});
}

void ZimWorld::addMonth(const std::string& cnpjCpf, const std::string& ccm, const std::string& month,
                        const std::string& regime, double reduction) {
    // The declarant goes in first so the month row has its owner.
    ensureDeclarant(cnpjCpf, ccm);
    dtm->DBZIM.run(
        "INSERT INTO declaracao_servico (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_REG_DS, PC_RED_ISS, IN_GER_DS, "
        "IN_RET_DS, IN_TRANS_DS) VALUES (?, ?, ?, ?, ?, 'N', 'N', 'N')",
        {cnpjCpf, ccm, Date::fromMonthText(month)->iso(), regime, reduction});
}

void ZimWorld::addDeclaredService(const std::string& cnpjCpf, const std::string& ccm, const std::string& month,
                                  const std::string& tpDf, const std::string& service) {
    // Only the month is checked here; unlike `ensureDeclaredService`, the dado_fiscal insert below
    // runs without looking for an existing row.
    if (dtm->DBZIM.scalar("SELECT 1 FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?",
                          {cnpjCpf, ccm, Date::fromMonthText(month)->iso()})
            .isNull())
        addMonth(cnpjCpf, ccm, month);
    dtm->DBZIM.run(
        "INSERT INTO dado_fiscal (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_MOV_DF, IN_REG_ESTIM, "
        "IN_DISP_DOC) VALUES (?, ?, ?, ?, ?, 'N', 'N', 'N')",
        {cnpjCpf, ccm, Date::fromMonthText(month)->iso(), tpDf, service});
}

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    // directory_iterator gives no set order, hence the sort.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

long long ZimWorld::count(const std::string& table) {
    // The table name is joined into the SQL as text, because SQLite cannot bind a table name as a
    // parameter.
    return dtm->DBZIM.scalar("SELECT count(*) FROM " + table).asInt();
}

}  // namespace zim::test

namespace zim::test {

void fillInvoice(Cursor& nf, long long number, const Date& day, double value) {
    nf.set("DT_EMIS_NF", day);
    nf.set("TP_NF", "NFS");
    nf.set("TP_SERIE_NF", "A");
    // The number is passed as std::int64_t.
    nf.set("NR_NF", static_cast<std::int64_t>(number));
    nf.set("IN_SIT_NF", "T");
    nf.set("VL_NF", value);
    nf.set("VL_ISS_TOM", 0.0);
    nf.set("CD_CNPJ_CPF_TOM", "11444777000161");
    // The state is set only for days LocalComEstado accepts; on other days the field is left as
    // the row has it.
    if (LocalComEstado(day)) nf.set("SG_ESTADO_NF", "ZR");
    nf.set("NM_MUNI_NF", "ÁGUA ROXA");
}

}  // namespace zim::test
