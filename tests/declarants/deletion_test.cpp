/*
 * Tests the deletion routines for one declared service, a whole month and a whole declarant. Each
 * test checks which tables lose rows, how invoice deletion is split into committed batches, and
 * how a stop request or a failing delete leaves the data. It also checks when progress and error
 * messages appear relative to the rollback. Rows are built on the fixture's main connection
 * (w.dtm->DBZIM). The routines run through w.clone, so hooks and transaction checks attach to its
 * DBZIMClone connection. Triggers that RAISE(ABORT) on a chosen row make a delete fail at a known
 * point.
 */
#include "declarants/deletion.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

#include <sstream>

#include "support/fixture.h"

namespace zim {
namespace {

using test::ZimWorld;

// Every row the helpers write belongs to this CNPJ and CCM pair, unless a test adds another
// declarant.
const std::string kCnpj = "11222333000181";
const std::string kCcm = "12345679";

// Records what the routines show in the progress window; asks to stop at
// the `paraNaConsulta`-th time it is asked (never when 0).
struct ProgressoGravado : Progress {
    // One caption for each start call, so a declarant deletion leaves one caption per month.
    std::vector<std::string> legendas;
    std::vector<int> posicoes;
    // Counts finish calls, so a test can require the progress to be closed even after a failure.
    int fechamentos = 0;
    int consultas = 0;
    // Compared after the pre-increment in cancelled, so the first query checks 1: a value of 3
    // stops on the third query and 0 never matches.
    int paraNaConsulta = 0;
    void start(const std::string& c, int maximo) override {
        legendas.push_back(c);
        // Every routine exercised here announces four steps, so any other maximum fails whichever
        // test triggers it.
        EXPECT_EQ(maximo, 4);
    }
    void setPosition(int p) override { posicoes.push_back(p); }
    void finish() override { ++fechamentos; }
    bool cancelled() override { return ++consultas == paraNaConsulta; }
};

// Notes, with each error message, whether the connection still held a
// transaction (and so the write lock) when the message was shown.
struct PrompterQueVeOBanco : RecordingPrompter {
    explicit PrompterQueVeOBanco(Database& banco) : db(banco) {}
    Database& db;
    std::vector<bool> emTransacao;
    void error(const std::string& text, const std::string& caption) override {
        // Read before delegating, so the flag shows the connection's state at the moment the
        // message is shown.
        emTransacao.push_back(db.inTransaction());
        RecordingPrompter::error(text, caption);
    }
};

// A month with an invoice service of `notas` invoices (each with a
// complement and a deduction), a ticket service with two tickets, the
// documents row with one document, and a special-regime row.
void mesDeclarado(ZimWorld& w, const std::string& mes, int notas) {
    // ISO form of the month's first day, e.g. "05/2006" becomes "2006-05-01", the DT_MES value the
    // rows store.
    const std::string dt = Date::fromMonthText(mes)->iso();
    w.addMonth(kCnpj, kCcm, mes);
    // Three service rows for the month: kind N (invoices, code 17141), I (tickets, code 12021) and
    // D (documents, code "0").
    w.addDeclaredService(kCnpj, kCcm, mes, "N", "17141");
    w.addDeclaredService(kCnpj, kCcm, mes, "I", "12021");
    w.addDeclaredService(kCnpj, kCcm, mes, "D", "0");
    Database& db = w.dtm->DBZIM;
    // All bulk rows go in one transaction committed at the end, so a 250-invoice month is written
    // at once.
    Transaction tx(db);
    // Invoice numbers carry the month so months never share an invoice key.
    const int base = std::stoi(mes.substr(0, 2)) * 1000;
    // For 05/2006 the base is 5000, so invoices are numbered 5001 to 5000 + notas; the 230th is
    // 5230, the key the batch tests' trigger refuses.
    for (int i = 1; i <= notas; ++i) {
        db.run("INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, "
               "NR_SERV, IN_SIT_NF, PC_ISS_NF, VL_ISS_TOM) VALUES (?, ?, 'NFFS', '-', ?, ?, 'N', '17141', 'T', 5, 0)",
               {kCnpj, kCcm, base + i, dt});
        db.run("INSERT INTO nf_complemento (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, IN_COMPL_NF) "
               "VALUES (?, ?, 'NFFS', '-', ?, 'ISEN')",
               {kCnpj, kCcm, base + i});
        db.run("INSERT INTO deducao (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, CD_CNPJ_CPF_DED, "
               "NR_DOC_DED, TP_DED, NM_RZSOC_DED, DT_EMIS_DED, VL_DOC_DED, NM_MUNI_DED) "
               "VALUES (?, ?, 'NFFS', '-', ?, '45997418000153', 1, 'M', 'FORNECEDOR', ?, 10, 'ÁGUA ROXA')",
               {kCnpj, kCcm, base + i, dt});
    }
    // The subselect takes the next free sequence over the whole table, so tickets and documents of
    // different months never share a key.
    for (int i = 0; i < 2; ++i)
        db.run("INSERT INTO ingresso (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SEQ_ING, DT_MES, TP_DF, NR_SERV, TP_ING, "
               "DT_ING, NR_INI_ING, NR_FIM_ING, QT_ING, PC_ISS_ING) "
               "VALUES (?, ?, (SELECT coalesce(max(NR_SEQ_ING), 0) + 1 FROM ingresso), ?, 'I', '12021', 'C', ?, 1, 10, "
               "10, 5)",
               {kCnpj, kCcm, dt, dt});
    db.run("INSERT INTO documento_recebido (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SEQ_DOC, DT_MES, TP_DF, NR_SERV, TP_DOC, "
           "DT_EMIS_DOC, VL_DOC, PC_ISS_RET, NM_MUNI_DOC) "
           "VALUES (?, ?, (SELECT coalesce(max(NR_SEQ_DOC), 0) + 1 FROM documento_recebido), ?, 'D', '0', 'R', ?, "
           "100, 0, 'ÁGUA ROXA')",
           {kCnpj, kCcm, dt, dt});
    db.run("INSERT INTO dado_fiscal_regime (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_REG_CONS_NF) "
           "VALUES (?, ?, ?, 'N', '17141', 'N')",
           {kCnpj, kCcm, dt});
    tx.commit();
}

struct Exclusao : ::testing::Test {
    ZimWorld w;
    ProgressoGravado progresso;

    // Every test in this fixture starts with the declarant registered under qualification "1".
    void SetUp() override { w.addDeclarant(kCnpj, kCcm, "1"); }

    void mesCompleto(const std::string& mes, int notas) { mesDeclarado(w, mes, notas); }
    long long conta(const std::string& tabela) { return w.count(tabela); }
};

TEST_F(Exclusao, AnInvoiceServiceTakesWhatItOwnsAndNothingElse) {
    mesCompleto("05/2006", 3);
    ASSERT_TRUE(ExcluiDadoFiscal(*w.clone, w.prompter, progresso, kCnpj, kCcm, "N", "17141",
                                 *Date::fromMonthText("05/2006")));
    EXPECT_EQ(conta("nf_emitida"), 0);
    EXPECT_EQ(conta("nf_complemento"), 0);
    EXPECT_EQ(conta("deducao"), 0);
    EXPECT_EQ(conta("dado_fiscal_regime"), 0);
    EXPECT_EQ(conta("ingresso"), 2);
    EXPECT_EQ(conta("documento_recebido"), 1);
    EXPECT_EQ(conta("dado_fiscal"), 2);
    EXPECT_EQ(conta("declaracao_servico"), 1);
    // A single service reports positions 2, 3 and 4 of the four steps.
    EXPECT_EQ(progresso.posicoes, (std::vector<int>{2, 3, 4}));
    // An absent service is already deleted.
    EXPECT_TRUE(ExcluiDadoFiscal(*w.clone, w.prompter, progresso, kCnpj, kCcm, "N", "17141",
                                 *Date::fromMonthText("05/2006")));
    // Neither the first run nor the repeated run shows any message.
    EXPECT_TRUE(w.prompter.entries().empty());
}

TEST(ExclusaoEmLotes, AFailureInTheThirdBatchKeepsTwoBatchesDeletedAndReportsAfterTheRollback) {
    // The 230th invoice, its complement or its deduction cannot be deleted:
    // either way the invoice goes with what it owns or stays with it.
    for (const char* tabela : {"nf_emitida", "nf_complemento", "deducao"}) {
        SCOPED_TRACE(tabela);
        ZimWorld w;
        ProgressoGravado progresso;
        w.addDeclarant(kCnpj, kCcm, "1");
        mesDeclarado(w, "05/2006", 250);
        // The trigger fires only for key 5230, the 230th of 250 invoices, in whichever of the
        // three tables is being tried.
        w.dtm->DBZIM.exec(std::string("CREATE TRIGGER falha BEFORE DELETE ON ") + tabela +
                          " WHEN old.NR_NF = 5230 BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
        const Date mes = *Date::fromMonthText("05/2006");
        PrompterQueVeOBanco prompter(w.clone->DBZIMClone);
        EXPECT_FALSE(ExcluiIncidencia(*w.clone, prompter, progresso, kCnpj, kCcm, mes));
        ASSERT_EQ(prompter.entries().size(), 1u);
        EXPECT_EQ(prompter.entries().back().kind, "error");
        // Fixed heading, then "\n\r", then the text raised by the trigger.
        EXPECT_EQ(prompter.last(), "Ocorreu um erro na exclusão\n\rdisco cheio");
        EXPECT_EQ(prompter.entries().back().caption, "ATENÇÃO");
        EXPECT_EQ(prompter.emTransacao, std::vector<bool>{false}) << "the message came before the rollback";
        // Two batches of 100 and 101 invoices were committed; the third was rolled back.
        EXPECT_EQ(w.count("nf_emitida"), 49);
        EXPECT_EQ(w.count("nf_complemento"), 49);
        EXPECT_EQ(w.count("deducao"), 49);
        EXPECT_EQ(w.count("declaracao_servico"), 1);
        // The documents and tickets rows went first (key order); the invoice service stays.
        EXPECT_EQ(w.count("dado_fiscal"), 1);
        EXPECT_EQ(w.count("dado_fiscal_regime"), 1);
        // Progress is closed even though the routine failed.
        EXPECT_GE(progresso.fechamentos, 1);

        w.dtm->DBZIM.exec("DROP TRIGGER falha");
        // With the trigger gone, the same call resumes from the 49 invoices left and finishes the
        // month.
        EXPECT_TRUE(ExcluiIncidencia(*w.clone, prompter, progresso, kCnpj, kCcm, mes));
        for (const char* t : {"nf_emitida", "nf_complemento", "deducao", "ingresso", "documento_recebido",
                              "dado_fiscal_regime", "dado_fiscal", "declaracao_servico"})
            EXPECT_EQ(w.count(t), 0) << t;
        EXPECT_EQ(progresso.legendas.back(), "Excluindo incidência 05/2006...");
    }
}

// Invoices deleted on a connection, and how many at each of its commits.
class DeletionLog {
public:
    // Registers both hooks on the raw handle with this as context, so the object must outlive the
    // routine and stay at one address.
    explicit DeletionLog(Database& db) : h_(db.handle()) {
        sqlite3_update_hook(h_, &DeletionLog::onWrite, this);
        sqlite3_commit_hook(h_, &DeletionLog::onCommit, this);
    }
    ~DeletionLog() {
        // Unregisters the hooks so SQLite no longer calls into a destroyed object.
        sqlite3_update_hook(h_, nullptr, nullptr);
        sqlite3_commit_hook(h_, nullptr, nullptr);
    }
    // Running total of nf_emitida deletes seen, never reset at a commit.
    long long deleted = 0;
    // The running total at each commit: {100, 201} means 100 deletes by the first commit and 101
    // more by the second.
    std::vector<long long> commits;

private:
    static void onWrite(void* self, int op, const char*, const char* table, sqlite3_int64) {
        // Inserts, updates and deletes on other tables are ignored.
        if (op == SQLITE_DELETE && !std::strcmp(table, "nf_emitida")) ++static_cast<DeletionLog*>(self)->deleted;
    }
    static int onCommit(void* self) {
        auto* log = static_cast<DeletionLog*>(self);
        log->commits.push_back(log->deleted);
        // Returning 0 lets the commit proceed; a nonzero value would turn it into a rollback.
        return 0;
    }
    sqlite3* h_;
};

TEST(ExclusaoEmLotes, CommitsBeforeThe101stAnd202ndInvoiceAndOnlyWhenOneIsWaiting) {
    struct Caso {
        int notas;
        std::vector<long long> commits;
    };
    // Every commit on the connection is logged. So {100} for 100 invoices shows no empty commit
    // after a full batch, and 250 ends with a third commit of the remaining 49.
    for (const Caso& c : {Caso{100, {100}}, Caso{101, {100, 101}}, Caso{201, {100, 201}}, Caso{250, {100, 201, 250}}}) {
        SCOPED_TRACE(c.notas);
        ZimWorld w;
        ProgressoGravado progresso;
        w.addDeclarant(kCnpj, kCcm, "1");
        mesDeclarado(w, "05/2006", c.notas);
        // Attached after the setup, so only the routine's own deletes and commits are recorded.
        DeletionLog log(w.clone->DBZIMClone);
        ASSERT_TRUE(ExcluiDadoFiscal(*w.clone, w.prompter, progresso, kCnpj, kCcm, "N", "17141",
                                     *Date::fromMonthText("05/2006")));
        EXPECT_EQ(log.commits, c.commits);
    }
}

TEST_F(Exclusao, AStopBetweenBatchesKeepsWholeInvoicesAndARerunFinishes) {
    mesCompleto("05/2006", 250);
    const Date mes = *Date::fromMonthText("05/2006");
    progresso.paraNaConsulta = 3;  // asked before each set: the third set of invoices never starts
    // A stop returns false without a message and must not leave the connection inside a
    // transaction.
    EXPECT_FALSE(ExcluiDadoFiscal(*w.clone, w.prompter, progresso, kCnpj, kCcm, "N", "17141", mes));
    EXPECT_TRUE(w.prompter.entries().empty());
    EXPECT_FALSE(w.clone->DBZIMClone.inTransaction());
    // 250 - 201 = 49: the two batches committed before the stop stay deleted.
    EXPECT_EQ(conta("nf_emitida"), 49);
    EXPECT_EQ(conta("nf_complemento"), 49);
    EXPECT_EQ(conta("deducao"), 49);
    EXPECT_EQ(conta("dado_fiscal_regime"), 1);
    // The N service row remains because its invoices are not all gone.
    EXPECT_EQ(conta("dado_fiscal"), 3);

    EXPECT_TRUE(ExcluiDadoFiscal(*w.clone, w.prompter, progresso, kCnpj, kCcm, "N", "17141", mes));
    for (const char* t : {"nf_emitida", "nf_complemento", "deducao", "dado_fiscal_regime"})
        EXPECT_EQ(conta(t), 0) << t;
    EXPECT_EQ(conta("dado_fiscal"), 2);
}

TEST_F(Exclusao, TheTerminalLineShowsEachStepOnlyOnATerminalAndEndsBeforeAMessage) {
    mesCompleto("05/2006", 1);
    w.addMonth(kCnpj, kCcm, "06/2006");
    const Date maio = *Date::fromMonthText("05/2006"), junho = *Date::fromMonthText("06/2006");
    std::ostringstream semTerminal;
    TerminalProgress semLinha(semTerminal, false);
    // June has no services, and a progress built with false writes nothing at all.
    ASSERT_TRUE(ExcluiIncidencia(*w.clone, w.prompter, semLinha, kCnpj, kCcm, junho));
    EXPECT_EQ(semTerminal.str(), "");

    std::ostringstream terminal;
    TerminalProgress linha(terminal, true);
    // `finish` closes the last line so the final "\n" is in the stream.
    ASSERT_TRUE(ExcluiIncidencia(*w.clone, w.prompter, linha, kCnpj, kCcm, maio));
    linha.finish();
    // The bar is hidden after each service and at the end of the month: the
    // line ends there, and the next position starts a new one.
    auto linhaCom = [](std::initializer_list<int> posicoes) {
        std::string texto;
        for (int p : posicoes) texto += "\rExcluindo incidência 05/2006... " + std::to_string(p) + "/4";
        return texto + "\n";
    };
    // May's first line holds positions 0 and 1 plus the first service's 2, 3, 4. Each remaining
    // service gets a line of 2, 3, 4, and a last line shows 4 when the month row goes.
    EXPECT_EQ(terminal.str(), linhaCom({0, 1, 2, 3, 4}) + linhaCom({2, 3, 4}) + linhaCom({2, 3, 4}) + linhaCom({4}));

    // A failure's message, written where the line is, starts on a line of its own.
    struct PrompterNoTerminal : RecordingPrompter {
        std::ostream* out = nullptr;
        // Writes the message into the same stream as the bar, so the test can see where it lands.
        void error(const std::string& text, const std::string&) override { *out << "[" << text << "]"; }
    } prompter;
    std::ostringstream comFalha;
    prompter.out = &comFalha;
    TerminalProgress linhaComFalha(comFalha, true);
    w.addMonth(kCnpj, kCcm, "07/2006");
    // Refuses every month row, so July, which has no services, fails at its final step.
    w.dtm->DBZIM.exec("CREATE TRIGGER falha BEFORE DELETE ON declaracao_servico "
                      "BEGIN SELECT RAISE(ABORT, 'bloqueado'); END");
    EXPECT_FALSE(ExcluiIncidencia(*w.clone, prompter, linhaComFalha, kCnpj, kCcm, *Date::fromMonthText("07/2006")));
    std::string esperado;
    // The bar writes positions 0, 1, 4 and then 0 again; the bracketed message follows only after
    // a line break.
    for (int p : {0, 1, 4, 0}) esperado += "\rExcluindo incidência 07/2006... " + std::to_string(p) + "/4";
    EXPECT_EQ(comFalha.str(), esperado + "\n[Ocorreu um erro na exclusão\n\rbloqueado]");
}

TEST_F(Exclusao, ADeclarantGoesMonthByMonthThenItsCodesAndRow) {
    mesCompleto("03/2006", 2);
    mesCompleto("04/2006", 2);
    mesCompleto("05/2006", 2);
    // A registered service code, which must go with the declarant.
    w.dtm->DBZIM.run("INSERT INTO servico_declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SERV) VALUES (?, ?, '17141')",
                     {kCnpj, kCcm});
    // A second declarant with its own month must survive the deletion.
    w.addDeclarant("45997418000153", "0", "2", "OUTRA");
    w.addMonth("45997418000153", "0", "05/2006");

    ASSERT_TRUE(ExcluiDeclarante(*w.clone, w.prompter, progresso, kCnpj, kCcm));
    // One caption per month, oldest first.
    EXPECT_EQ(progresso.legendas, (std::vector<std::string>{"Excluindo incidência 03/2006...",
                                                            "Excluindo incidência 04/2006...",
                                                            "Excluindo incidência 05/2006..."}));
    // Only the other declarant's row remains.
    EXPECT_EQ(conta("declarante"), 1);
    EXPECT_EQ(conta("servico_declarante"), 0);
    EXPECT_EQ(conta("declaracao_servico"), 1);  // the other declarant's month
    EXPECT_EQ(conta("nf_emitida"), 0);
}

TEST_F(Exclusao, AFailingMonthStopsTheDeclarantDeletion) {
    mesCompleto("03/2006", 1);
    mesCompleto("04/2006", 1);
    // Refuses only April's month row, so March is deleted completely before April fails.
    w.dtm->DBZIM.run("CREATE TRIGGER falha BEFORE DELETE ON declaracao_servico WHEN old.DT_MES = '2006-04-01' "
                     "BEGIN SELECT RAISE(ABORT, 'bloqueado'); END");
    EXPECT_FALSE(ExcluiDeclarante(*w.clone, w.prompter, progresso, kCnpj, kCcm));
    // Neither the declarant row nor April's month row is removed after the failure.
    EXPECT_EQ(conta("declarante"), 1);
    EXPECT_EQ(conta("declaracao_servico"), 1);
    EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT DT_MES FROM declaracao_servico").asString(), "2006-04-01");
    EXPECT_EQ(conta("dado_fiscal"), 0);  // its services went before the month row refused
}

TEST_F(Exclusao, AFailingDeclarantRowKeepsItsCodesAndReportsAfterTheRollback) {
    mesCompleto("05/2006", 1);
    w.dtm->DBZIM.run("INSERT INTO servico_declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SERV) VALUES (?, ?, '17141')",
                     {kCnpj, kCcm});
    // Every month deletes fine; only the declarant row is refused.
    w.dtm->DBZIM.exec("CREATE TRIGGER falha BEFORE DELETE ON declarante BEGIN SELECT RAISE(ABORT, 'bloqueado'); END");
    PrompterQueVeOBanco prompter(w.clone->DBZIMClone);
    EXPECT_FALSE(ExcluiDeclarante(*w.clone, prompter, progresso, kCnpj, kCcm));
    // This message differs from the month-level one: "!" and a lone "\r" separate heading and
    // cause.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Ocorreu um erro na exclusão do declarante!\rbloqueado"});
    EXPECT_EQ(prompter.emTransacao, std::vector<bool>{false});
    EXPECT_EQ(conta("declarante"), 1);
    // The code row survives, so its deletion was undone together with the refused declarant row.
    EXPECT_EQ(conta("servico_declarante"), 1);
    EXPECT_EQ(conta("declaracao_servico"), 0);  // the months deleted before stay deleted
}

}  // namespace
}  // namespace zim
