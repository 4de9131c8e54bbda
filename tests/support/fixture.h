#pragma once
// A fresh data folder per test, with both data modules over it, a recording
// prompter and small builders for declarants, months and declared services.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/prompter.h"
#include "base/session.h"
#include "store/dtm.h"

namespace zim::test {

// A temporary folder removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// A whole file as bytes ("" when it cannot be read).
std::string readAll(const std::filesystem::path& p);
// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder);

// The data folder and modules of one test. The reference tables are the
// shipped ones; `updateReference()` runs the start-up copy into servico and
// servico_detalhe, as the first start of the program does.
// Whether the main module carries its record rules, or is the bare data
// layer (for tests of the cursor itself).
enum class ModuleRules { Attached, None };

class ZimWorld {
public:
    explicit ZimWorld(ModuleRules rules = ModuleRules::Attached);
    ~ZimWorld();

    TempDir dir;
    std::string databaseFile;
    RecordingPrompter prompter;
    AppSession session{prompter};
    std::unique_ptr<Tdtm> dtm;
    std::unique_ptr<TdtmClone> clone;

    bool updateReference();

    // Rows written straight into the tables (not through the rules).
    void addDeclarant(const std::string& cnpjCpf, const std::string& ccm, const std::string& tpDec = "1",
                      const std::string& name = "EMPRESA TESTE LTDA");
    void addMonth(const std::string& cnpjCpf, const std::string& ccm, const std::string& month,  // "MM/yyyy"
                  const std::string& regime = "N", double reduction = 0);
    void addDeclaredService(const std::string& cnpjCpf, const std::string& ccm, const std::string& month,
                            const std::string& tpDf, const std::string& service);
    // Owners of rows a test writes straight into a child table, each added
    // only when missing (addMonth and addDeclaredService add theirs too).
    void ensureDeclarant(const std::string& cnpjCpf, const std::string& ccm);
    void ensureDeclaredService(const std::string& cnpjCpf, const std::string& ccm, const std::string& month,
                               const std::string& tpDf, const std::string& service);
    // An invoice of declared service "N"/`service` that deductions and complements can belong to.
    void ensureInvoice(const std::string& cnpjCpf, const std::string& ccm, const std::string& tpNf,
                       const std::string& serie, int nr, const std::string& month, const std::string& service);
    long long count(const std::string& table);
};

// Types into the current new invoice row (of a view following a declared
// service available on `day`: call updateReference() first) the fields of a
// taxed "NFS" of series "A" to a taker in the municipality (with its state
// from the month places carry one), which every
// invoice rule accepts without a word.
void fillInvoice(Cursor& nf, long long number, const Date& day, double value = 100.0);

}  // namespace zim::test
