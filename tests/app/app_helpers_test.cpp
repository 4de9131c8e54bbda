// Shared routines of the application core: the cut of money to cents, the
// settings file, the regional check, the data folder, the single-instance
// lock and the pending-edit guard.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/format.h"
#include "base/globals.h"
#include "app/pending_edits.h"
#include "app/regional.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/reference_data.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace zim {
namespace {

using test::TempDir;
using test::ZimWorld;

// Reads the file's bytes unchanged, "\r\n" included; a file that cannot be opened reads as an
// empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the text byte for byte, replacing whatever the file held, so the "\r\n" line ends a test
// writes reach the file as they are.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// --- TruncaValor ------------------------------------------------------------------

const std::vector<std::pair<double, double>> kTruncations = {
    {12.349, 12.34},   {7, 7},          {0.29, 0.29},     {-0.29, -0.29},   {10.559, 10.55},
    {-10.559, -10.55}, {6.6665, 6.66},  {133.339, 133.33}, {1.15, 1.15},    {2.675, 2.67},
    {0.07, 0.07},      {0.005, 0},      {1234567.891, 1234567.89},          {999999999.999, 999999999.99},
};

// A plain cut of value*100 would fail some rows: 0.29*100 is 28.999999999999996 in doubles, which
// cuts to 0.28, yet the table demands 0.29. Rows such as -10.559 giving -10.55 show the cut goes
// toward zero, not down, and 0.005 gives 0. The streamed value names the failing row.
TEST(TruncaValor, CutsToCentsTowardZeroAfterRemovingFloatingPointNoise) {
    for (auto [value, cut] : kTruncations) EXPECT_EQ(TruncaValor(value), cut) << value;
}

// The desktop toolkit takes the user's regional settings for the whole
// process, so under the required Brazilian settings the C library writes and
// reads numbers with a "," decimal separator. Builds such a locale from the
// system's locale sources when none is installed.
class CommaDecimalLocale {
public:
    // Only the numeric category is switched. The installed locale is tried first; only when it is
    // missing is one compiled into this object's temporary folder.
    CommaDecimalLocale() {
        if (!std::setlocale(LC_NUMERIC, "pt_BR.UTF-8")) {
            // The path is quoted for the shell and all of localedef's output is thrown away; its
            // exit status is not what decides success.
            std::string cmd = "localedef -i pt_BR -f UTF-8 '" + dir_.str() + "/pt_BR.UTF-8' >/dev/null 2>&1";
            // -1 only means the shell could not be started; whether the locale was really built is
            // judged by its LC_NUMERIC file being there.
            if (std::system(cmd.c_str()) != -1 && fs::exists(dir_.path() / "pt_BR.UTF-8" / "LC_NUMERIC")) {
                // LOCPATH makes the C library look for locales in this folder, so the second
                // setlocale can find the one just built.
                setenv("LOCPATH", dir_.str().c_str(), 1);
                std::setlocale(LC_NUMERIC, "pt_BR.UTF-8");
            }
        }
        // Decided by the separator actually in force, however it was reached, so any failed step
        // above leaves this false and the test is skipped rather than failed.
        active_ = std::string(std::localeconv()->decimal_point) == ",";
    }
    // Runs before dir_ is destroyed, so the process is back on "C" numbers and no longer looks in
    // the folder when its files are removed; later tests in the same process start from the
    // default locale.
    ~CommaDecimalLocale() {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    // Holds the compiled locale for as long as the object lives.
    TempDir dir_;
    bool active_ = false;
};

// Every check here runs while the C library uses "," as its decimal point, so any routine that
// leans on the process locale would misread or miswrite these numbers.
TEST(TruncaValor, NumbersDoNotDependOnTheProcessLocale) {
    CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a comma decimal separator can be made here";
    for (auto [value, cut] : kTruncations) EXPECT_EQ(TruncaValor(value), cut) << value;
    // Brazilian text input: "," is the decimal mark and "." groups thousands, so "1.234,56" gives
    // 1234.56.
    EXPECT_EQ(parseDecimal("12,5"), 12.5);
    EXPECT_EQ(parseDecimal("1.234,56"), 1234.56);
    EXPECT_EQ(formatMoney(1234567.5), "1.234.567,50");
    EXPECT_EQ(formatDecimal(12.5), "12,5");
    // A database value's own text form keeps "." whatever the process locale is, in both
    // directions.
    EXPECT_EQ(Value(0.29).asString(), "0.29");
    EXPECT_EQ(Value("2.5").asDouble(), 2.5);

    // Reference tables with decimal rates load as they are written.
    ZimWorld w;
    // Tab-separated text with a header row; the rate is written "2.5" and must still load as 2.5
    // under the comma locale.
    ASSERT_NO_THROW(loadTsv(w.dtm->DBZIM, "servico_detalhe_1",
                            "NR_SERV\tDT_INI_SERV\tPC_ISS_SERV\n97777\t2006-01-01\t2.5\n"));
    EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT PC_ISS_SERV FROM servico_detalhe_1 WHERE NR_SERV = '97777'").asDouble(),
              2.5);
}

// --- settings file -----------------------------------------------------------------

TEST(SettingsFile, IntroductoryMessageChoiceIsReadAndWrittenKeepingTheOtherSections) {
    // The whole test works on a settings file inside a temporary folder.
    TempDir dir;
    fs::path ini = dir.path() / "zim.INI";
    {
        // Opening a path that does not exist does not throw; the object starts empty and only
        // save() creates the file.
        IniFile missing(ini.string());
        EXPECT_EQ(LerExibeMensagem1(missing), "") << "a missing file reads as empty";
        GravarExibeMensagem1(missing, "N");
        missing.save();
    }
    // A fresh object reads back what the previous one saved.
    EXPECT_EQ(LerExibeMensagem1(IniFile(ini.string())), "N");

    // Written with "\r\n" line ends, a value that itself contains "=", and a key whose value has
    // blanks around it; the later checks show those blanks do not reach the value read.
    writeFile(ini, "[Proxy]\r\nTipoConexao=2\r\nServidorProxy=http://proxy.local/a=b\r\nPorta=3128\r\n\r\n"
                   "[MENSAGEM1]\r\nExibir = N \r\n");
    IniFile f(ini.string());
    EXPECT_EQ(LerExibeMensagem1(f), "N") << "sections and keys are found without regard to case";
    EXPECT_EQ(f.read("mensagem1", "outra"), "") << "an absent key reads as empty";
    // Changing one key and saving must leave the other section's keys as they were.
    GravarExibeMensagem1(f, "S");
    f.save();

    IniFile again(ini.string());
    EXPECT_EQ(LerExibeMensagem1(again), "S");
    EXPECT_EQ(again.read("Proxy", "TipoConexao"), "2");
    // Only the first "=" separates key from value, so the address keeps its "a=b".
    EXPECT_EQ(again.read("Proxy", "ServidorProxy"), "http://proxy.local/a=b");
    EXPECT_EQ(again.read("Proxy", "Porta"), "3128");
}

TEST(SettingsFile, UnreadableOrUnwritableFileIsReportedByName) {
    TempDir dir;
    fs::path ini = dir.path() / "zim.INI";
    // A folder at the file's path makes reading fail, and the constructor must throw an erro
    // naming that path.
    fs::create_directory(ini);  // something that is not a readable file
    try {
        IniFile f(ini.string());
        FAIL() << "an unreadable settings file read as empty";
    } catch (const erro& e) {
        EXPECT_NE(std::string(e.what()).find(ini.string()), std::string::npos) << e.what();
    }

    // A path in a folder that does not exist constructs fine, since a missing file reads as empty;
    // only save() fails.
    IniFile elsewhere((dir.path() / "nao-existe" / "zim.INI").string());
    GravarExibeMensagem1(elsewhere, "N");
    try {
        elsewhere.save();
        FAIL() << "writing into a missing folder succeeded";
    } catch (const erro& e) {
        EXPECT_NE(std::string(e.what()).find("zim.INI"), std::string::npos) << e.what();
    }
}

// --- regional settings -------------------------------------------------------------

class Environment {
public:
    // Remembers each named variable's value, or that it was absent, and unsets it, so a test
    // starts with none of them set.
    explicit Environment(std::vector<std::string> names) : names_(std::move(names)) {
        for (const auto& n : names_) {
            const char* v = std::getenv(n.c_str());
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(n.c_str());
        }
    }
    // Puts every variable back as it was found, removing any the test set that did not exist
    // before.
    ~Environment() {
        for (size_t i = 0; i < names_.size(); ++i) {
            if (saved_[i]) setenv(names_[i].c_str(), saved_[i]->c_str(), 1);
            else unsetenv(names_[i].c_str());
        }
    }

private:
    std::vector<std::string> names_;
    // Parallel to names_, one entry per name at the same index; nullopt marks a variable that was
    // not set.
    std::vector<std::optional<std::string>> saved_;
};

// One environment to try; an empty string stands for an unset variable.
struct RegionalCase {
    const char* lcAll;
    const char* lcTime;
    const char* lcNumeric;
    const char* lang;
    bool valid;
};

TEST(RegionalSettings, OnlyBrazilianDatesAndSeparatorsAreAccepted) {
    const std::vector<RegionalCase> cases = {
        {"", "", "", "pt_BR.UTF-8", true},
        {"", "", "", "pt_BR", true},
        {"pt_BR.UTF-8", "", "", "en_US.UTF-8", true},
        {"pt_BR.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "", true},  // LC_ALL wins over the categories
        {"en_US.UTF-8", "", "", "pt_BR.UTF-8", false},
        {"", "en_US.UTF-8", "", "pt_BR.UTF-8", false},             // dates
        {"", "", "en_US.UTF-8", "pt_BR.UTF-8", false},             // separators
        {"", "", "", "de_DE.UTF-8", false},                        // dd.MM.yyyy
        {"", "", "", "pt_PT.UTF-8", false},                        // blank thousands separator
        {"", "", "", "C.UTF-8", false},
        {"", "", "", "", false},
    };
    // Clears all four variables now and restores them when the test ends.
    Environment env({"LC_ALL", "LC_TIME", "LC_NUMERIC", "LANG"});
    for (const auto& k : cases) {
        // Names the environment of a failing case in gtest's output.
        SCOPED_TRACE(std::string("LC_ALL=") + k.lcAll + " LC_TIME=" + k.lcTime + " LC_NUMERIC=" + k.lcNumeric +
                     " LANG=" + k.lang);
        const std::pair<const char*, const char*> vars[] = {
            {"LC_ALL", k.lcAll}, {"LC_TIME", k.lcTime}, {"LC_NUMERIC", k.lcNumeric}, {"LANG", k.lang}};
        // All four variables are set or unset in every case, so nothing carries over from the case
        // before.
        for (auto [name, value] : vars) {
            // An empty string unsets the variable instead of setting it to an empty value.
            if (*value) setenv(name, value, 1);
            else unsetenv(name);
        }
        // Records the messages the check would show instead of showing them.
        RecordingPrompter p;
        EXPECT_EQ(ConfiguracaoRegionalValida(p), k.valid);
        // A valid environment shows nothing; an invalid one shows exactly one message.
        EXPECT_EQ(p.entries().size(), k.valid ? 0u : 1u);
        // Guarded on the recorded entries, not only on the expected result, so a failed count
        // above does not lead to indexing an empty list.
        if (!k.valid && !p.entries().empty()) {
            // Reading the configuration again must produce exactly the text that was shown.
            ConfiguracaoRegional c = LerConfiguracaoRegional();
            EXPECT_FALSE(ConfiguracaoRegionalCorreta(c));
            EXPECT_EQ(p.entries()[0].kind, "message");
            EXPECT_EQ(p.entries()[0].text, MensagemConfiguracaoRegional(c));
        }
    }
}

// Under en_US the check finds the date form M/d/yyyy, "," grouping thousands and "." as the
// decimal mark, and the message lists them before the required settings, its lines separated by
// "\r".
TEST(RegionalSettings, MessageNamesTheSettingsFoundAndTheOnesRequired) {
    Environment env({"LC_ALL", "LC_TIME", "LC_NUMERIC", "LANG"});
    setenv("LANG", "en_US.UTF-8", 1);
    RecordingPrompter p;
    EXPECT_FALSE(ConfiguracaoRegionalValida(p));
    EXPECT_EQ(p.texts(), (std::vector<std::string>{
                             "As configurações regionais do seu sistema operacional são: \rData: M/d/yyyy\r"
                             "Separador de milhar: ,\rSeparador de decimal: .\r\r"
                             "Favor alterar as configurações divergentes para: \rData: dd/MM/aaaa ou dd/MM/yyyy \r"
                             "Separador de milhar: . \rSeparador de decimal: , "}));
}

// --- data folder -------------------------------------------------------------------

TEST(DataFolder, FreshFolderGetsEveryTableAndTheShippedReferenceData) {
    TempDir dir;
    // The folder path ends in "/" and its parent "instalacao" does not exist yet, so preparing it
    // must create the nested folders.
    std::string folder = dir.str() + "/instalacao/DB_ZIM/";
    std::string file = folder + "zim.db";
    PreparaPastaDados(folder, file);
    ASSERT_TRUE(fs::exists(file));
    // A successful preparation leaves no ".novo" file beside the database.
    EXPECT_FALSE(fs::exists(file + ".novo"));
    {
        Database db(file, false);
        for (const auto& t : schemaTables()) EXPECT_TRUE(db.tableExists(t.name)) << t.name;
        // Lower bounds rather than exact counts, so the test does not depend on how many rows the
        // shipped tables hold.
        EXPECT_GT(db.scalar("SELECT count(*) FROM estado_municipio").asInt(), 5000);
        EXPECT_GT(db.scalar("SELECT count(*) FROM servico_1").asInt(), 1);
        EXPECT_GT(db.scalar("SELECT count(*) FROM servico_detalhe_1").asInt(), 1);
        EXPECT_EQ(db.scalar("SELECT count(*) FROM servico").asInt(), 0) << "filled by the first start's update";
        // A declarant and one declared service are stored; the block closes the database before
        // the folder is prepared again.
        db.run("INSERT INTO declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_DEC, NM_RZSOC_DEC, CD_LOGR_DEC, NM_LOGR_DEC, "
               "NR_LOGR_DEC, NM_BAIR_DEC, NM_MUNI_DEC, CD_EST_DEC, CD_CEP_DEC) "
               "VALUES ('11222333000181', '0', '4', 'ANA', 'RUA', 'B', 1, 'C', 'CAMPINAS', 'SP', '13010000')");
        db.run("INSERT INTO servico_declarante VALUES ('11222333000181', '0', '01011')");
    }
    PreparaPastaDados(folder, file);  // the next start keeps what is there
    Database db(file, false);
    // The second preparation must not rebuild the database, so the row stored before survives.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM servico_declarante").asInt(), 1);
}

TEST(DataFolder, DamagedDatabaseIsReportedAndLeftUntouched) {
    TempDir dir;
    std::string folder = dir.str() + "/DB_ZIM/";
    std::string file = folder + "zim.db";
    // A valid database cut short, and a file that is no database at all.
    PreparaPastaDados(folder, file);
    std::string truncated = readFile(file).substr(0, 1000);
    for (const std::string& content : {std::string("isto não é um banco de dados\n") + std::string(5000, 'x'),
                                       truncated}) {
        // Each round starts from a folder holding only the damaged file.
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeFile(file, content);
        try {
            PreparaPastaDados(folder, file);
            ADD_FAILURE() << "a damaged database was accepted";
        } catch (const erro& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find(file), std::string::npos) << msg;
            EXPECT_NE(msg.find("danificado"), std::string::npos) << msg;
        }
        // The damaged file is left byte for byte as it was.
        EXPECT_EQ(readFile(file), content);
        std::vector<std::string> names;
        // No other file may appear beside it.
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, (std::vector<std::string>{"zim.db"}));
    }
}

TEST(DataFolder, FolderThatCannotBeCreatedIsReported) {
    TempDir dir;
    // A plain file sits where a folder must be created, so creating the data folder beneath it has
    // to fail.
    writeFile(dir.path() / "arquivo", "um arquivo comum");
    std::string folder = dir.str() + "/arquivo/DB_ZIM/";
    try {
        PreparaPastaDados(folder, folder + "zim.db");
        FAIL() << "a data folder under a plain file was accepted";
    } catch (const erro& e) {
        // rfind at position 0 checks that the message starts with this text, folder path included.
        EXPECT_EQ(std::string(e.what()).rfind("Não foi possível criar a pasta de dados " + folder, 0), 0u)
            << e.what();
    }
    // The plain file in the way is left unchanged.
    EXPECT_EQ(readFile(dir.path() / "arquivo"), "um arquivo comum");
}

// --- single instance ----------------------------------------------------------------

TEST(SingleInstance, SecondLockFailsWhileTheFirstIsHeldAndSucceedsAfterRelease) {
    TempDir dir;
    // Saves ZIM_LOCK_DIR and points it at a temporary folder for this test only; the destructor
    // restores it.
    Environment env({"ZIM_LOCK_DIR"});
    setenv("ZIM_LOCK_DIR", dir.str().c_str(), 1);
    // Held through a pointer so it can be released partway through the test.
    auto first = std::make_unique<SingleInstanceLock>("Sistema_ZIM");
    ASSERT_TRUE(first->tryAcquire());

    SingleInstanceLock second("Sistema_ZIM");
    // A second lock object with the same name fails even within the process that already holds it.
    EXPECT_FALSE(second.tryAcquire()) << "same process";
    SingleInstanceLock other("Outro_Sistema");
    EXPECT_TRUE(other.tryAcquire()) << "another name is another lock";

    // A child process tries the same name; it exits 1 if it got the lock and 0 if it was refused,
    // and _exit keeps it from running the parent's exit handlers.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstanceLock inChild("Sistema_ZIM");
        _exit(inChild.tryAcquire() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child process got the lock";

    // Destroying the first object releases its lock, so the object that was refused earlier now
    // succeeds.
    first.reset();
    EXPECT_TRUE(second.tryAcquire());
}

// --- pending-edit guard ------------------------------------------------------------

const char* const kCadastro = "Dados Cadastrais foram inseridos ou modificados.\rConfirme ou cancele as alterações.";
const char* const kFiscais = "Dados Fiscais foram inseridos ou modificados.\rConfirme ou cancele as alterações.";
const char* const kNotas = "Dados de Nota Fiscal foram inseridos ou modificados.\rConfirme ou cancele as alterações.";
const char* const kChancelados =
    "Dados de Ingressos chancelados foram inseridos ou modificados.\rConfirme ou cancele as alterações.";
const char* const kConsumidos =
    "Dados de Ingressos consumidos foram inseridos ou modificados.\rConfirme ou cancele as alterações.";
const char* const kDocumentos =
    "Dados de Documento relativos a Serviços Tomados foram inseridos ou modificados.\rConfirme ou cancele as "
    "alterações.";

const std::string CNPJ = "11222333000181";
const std::string CCM = "12345678";

// A month with one declared service and every view of the guard open.
class GuardWorld {
public:
    // Builds a declarant, the month 03/2006 and one declared service, requires the reference
    // update to succeed, then opens the seven views so each step of the guard finds its view open.
    GuardWorld() {
        w.addDeclarant(CNPJ, CCM);
        w.addMonth(CNPJ, CCM, "03/2006");
        w.addDeclaredService(CNPJ, CCM, "03/2006", "N", "01011");
        EXPECT_TRUE(w.updateReference());
        for (Cursor* c : {&d().tblDeclarante, &d().tblDeclaracao_Servico, &d().tblDado_Fiscal, &d().tblNF_emitida,
                          &d().tblIngressoChancelado, &d().tblIngressoConsumido, &d().tblDocumento_recebido})
            c->open();
    }
    Tdtm& d() { return *w.dtm; }

    // Rows that post, and the same rows lacking a field the rules or the main module require.
    void invoice(bool valid) {
        // The row is left being inserted, not posted; the invalid form only clears its emission
        // date.
        Cursor& c = d().tblNF_emitida;
        c.insert();
        test::fillInvoice(c, 1, Date(2006, 3, 2));
        if (!valid) c.set("DT_EMIS_NF", Value());
    }
    // Tickets of type "H" get a guide number, the others a situation and a value; only a valid
    // ticket gets its quantity, so the invalid one lacks QT_ING.
    void ticket(Cursor& c, const char* tp, bool valid) {
        c.insert();
        c.set("TP_ING", tp);
        c.set("DT_ING", Date(2006, 3, 2));
        c.set("NR_INI_ING", 1);
        c.set("NR_FIM_ING", 10);
        c.set("PC_ISS_ING", 5.0);
        if (std::string(tp) == "H") {
            c.set("NR_GUIA_ING", 7);
        } else {
            c.set("IN_SIT_ING", "T");
            c.set("VL_ING", 10.0);
        }
        if (valid) c.set("QT_ING", 10);
    }
    // Left being inserted; the invalid form lacks VL_DOC.
    void document(bool valid) {
        Cursor& c = d().tblDocumento_recebido;
        c.insert();
        c.set("TP_DOC", "NFS");
        c.set("TP_SERIE_DOC", "A");
        c.set("NR_DOC", 1);
        c.set("CD_CNPJ_CPF_PRES", "11444777000161");
        c.set("DT_EMIS_DOC", Date(2006, 3, 2));
        c.set("PC_ISS_RET", 0.0);
        c.set("NM_MUNI_DOC", "ÁGUA ROXA");
        if (valid) c.set("VL_DOC", 50.0);
    }

    ZimWorld w;
};

// Each TEST_F gets a fresh GuardWorld of its own.
class PendingEdits : public ::testing::Test, public GuardWorld {};

// A register edit is reported, not saved, even though a valid invoice is pending beside it.
TEST_F(PendingEdits, DeclarantRegisterInEditIsNeverSavedByTheGuard) {
    d().tblDeclarante.edit();
    d().tblDeclarante.set("NM_FANT_DEC", "FANTASIA");
    invoice(true);
    EXPECT_TRUE(AlteracoesPendentes(d()));
    // Exactly one entry is recorded: the register message, as an error.
    EXPECT_EQ(w.prompter.entries(), (std::vector<RecordingPrompter::Entry>{{"error", kCadastro, ""}}));
    EXPECT_EQ(w.session.lastShownTab, "tabCadastro");
    EXPECT_TRUE(d().tblDeclarante.inEdit());
    EXPECT_TRUE(d().tblNF_emitida.inEdit()) << "the guard stops at the first step that reports";
    // The database still holds no trade name: nothing was written.
    EXPECT_TRUE(w.dtm->DBZIM.scalar("SELECT NM_FANT_DEC FROM declarante").isNull());
}

// One way the guard can be stopped. message is what it must report last, tab and subTab the tabs
// it must leave shown (empty when none is shown), and view selects the view that must stay in
// edit.
struct GuardCase {
    const char* what;
    std::function<void(GuardWorld&)> refuse;  // leaves one view in an edit that cannot be stored
    const char* message;
    const char* tab;
    const char* subTab;
    Cursor& (*view)(Tdtm&);
};

TEST(PendingEditGuard, EachViewThatCannotBeStoredIsReportedWithItsMessageAndTab) {
    // Each case runs on a fresh data folder of its own.
    const std::vector<GuardCase> cases = {
        {"month", [](GuardWorld& t) {
             // A month of type "M" with no reduction rate set cannot be stored, so the guard
             // reports it without showing a tab.
             t.d().tblDeclaracao_Servico.edit();
             t.d().tblDeclaracao_Servico.set("TP_REG_DS", "M");
             t.d().tblDeclaracao_Servico.set("PC_RED_ISS", Value());
         }, kFiscais, "", "", [](Tdtm& d) -> Cursor& { return d.tblDeclaracao_Servico; }},
        {"declared service", [](GuardWorld& t) {
             t.d().tblDado_Fiscal.edit();
             t.d().tblDado_Fiscal.set("IN_MOV_DF", Value());
         }, kFiscais, "tabDadosFiscais", "", [](Tdtm& d) -> Cursor& { return d.tblDado_Fiscal; }},
        {"invoice", [](GuardWorld& t) { t.invoice(false); }, kNotas, "tabDadosFiscais", "tabNF_Emitida",
         [](Tdtm& d) -> Cursor& { return d.tblNF_emitida; }},
        {"authorised tickets", [](GuardWorld& t) { t.ticket(t.d().tblIngressoChancelado, "H", false); },
         kChancelados, "tabDadosFiscais", "tabBilhetes", [](Tdtm& d) -> Cursor& { return d.tblIngressoChancelado; }},
        {"consumed tickets", [](GuardWorld& t) { t.ticket(t.d().tblIngressoConsumido, "C", false); }, kConsumidos,
         "tabDadosFiscais", "tabBilhetes", [](Tdtm& d) -> Cursor& { return d.tblIngressoConsumido; }},
        {"documents", [](GuardWorld& t) { t.document(false); }, kDocumentos, "tabDadosFiscais",
         "tabDocumentoRecebido", [](Tdtm& d) -> Cursor& { return d.tblDocumento_recebido; }},
    };
    // Each case builds its own GuardWorld, so no case sees another's rows or messages.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        GuardWorld t;
        k.refuse(t);
        EXPECT_TRUE(AlteracoesPendentes(t.d()));
        // The record's own refusal comes first, then the guard's message.
        auto texts = t.w.prompter.texts();
        // Exactly two texts: the record's refusal, then the guard's message.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_NE(texts[0], k.message);
        EXPECT_EQ(texts[1], k.message);
        // The guard's message is recorded as an error.
        EXPECT_EQ(t.w.prompter.entries()[1].kind, "error");
        EXPECT_EQ(t.w.session.lastShownTab, k.tab);
        EXPECT_EQ(t.w.session.lastShownSubTab, k.subTab);
        // The refused view is left in edit so the user can complete it.
        EXPECT_TRUE(k.view(t.d()).inEdit());
    }
}

TEST_F(PendingEdits, StepsRunInOrderAndAStoredEditLetsTheGuardGoOn) {
    // Invoices come before documents: only the invoice is reported.
    invoice(false);
    document(false);
    EXPECT_TRUE(AlteracoesPendentes(d()));
    EXPECT_EQ(w.prompter.texts().back(), kNotas);
    // The document step never ran, so its row is still in edit.
    EXPECT_TRUE(d().tblDocumento_recebido.inEdit());

    // Once the invoice can be stored it is, and the guard goes on to the documents.
    w.prompter.clear();
    // Completing the invoice lets the guard store it and stop at the document.
    d().tblNF_emitida.set("DT_EMIS_NF", Date(2006, 3, 2));
    EXPECT_TRUE(AlteracoesPendentes(d()));
    EXPECT_EQ(w.prompter.texts().back(), kDocumentos);
    EXPECT_EQ(w.count("nf_emitida"), 1);
    EXPECT_FALSE(d().tblNF_emitida.inEdit());

    w.prompter.clear();
    d().tblDocumento_recebido.set("VL_DOC", 50.0);
    // With the document completed and a valid consumed ticket added, every view can be stored: the
    // guard returns false, shows nothing and writes both rows.
    ticket(d().tblIngressoConsumido, "C", true);
    EXPECT_FALSE(AlteracoesPendentes(d()));
    EXPECT_TRUE(w.prompter.entries().empty());
    EXPECT_EQ(w.count("documento_recebido"), 1);
    EXPECT_EQ(w.count("ingresso"), 1);
}

// Edits that pass their checks are stored by the guard and end with no message.
TEST_F(PendingEdits, MonthAndDeclaredServiceEditsThatCanBeStoredAreStored) {
    d().tblDeclaracao_Servico.edit();
    d().tblDeclaracao_Servico.set("NM_RESP", "FULANO");
    EXPECT_FALSE(AlteracoesPendentes(d()));
    d().tblDado_Fiscal.edit();
    d().tblDado_Fiscal.set("IN_DISP_DOC", "S");
    EXPECT_FALSE(AlteracoesPendentes(d()));
    EXPECT_TRUE(w.prompter.entries().empty());
    EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT NM_RESP FROM declaracao_servico").asString(), "FULANO");
    EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT IN_DISP_DOC FROM dado_fiscal").asString(), "S");
}

}  // namespace
}  // namespace zim
