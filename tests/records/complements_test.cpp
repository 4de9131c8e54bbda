// The complements of an issued invoice: the four complement dialogs' "OK"
// and closing, their answers without a window, the "Complemento" button,
// the complements the invoice keeps in step with its type and situation
// when it is stored, and the final number reports print.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "records/complements.h"
#include "store/database.h"
#include "support/document_rows.h"

namespace zim::test {
namespace {

// Taker CNPJ/CPF typed on every invoice by preenche, so the taker never differs between the cases.
const std::string kTomador = "11444777000161";
// Reminder that OkNFExtraviada gives as a warning when it stores a valid lost-invoice range; the
// tests expect exactly this text, and only once.
constexpr const char* kLembrete = "O preenchimento destes dados não desobriga a entrada do processo na Prefeitura!";
// Warning expected when an exempt invoice loses its object and its situation is left empty.
constexpr const char* kSituacaoInvalida = "Situação da Nota Fiscal inválida!";

// Only type, series, number and situation vary between cases; the situation defaults to "T", so a
// case that names none gets complements from its type alone.
struct Nota {
    std::string tipo, serie;
    int numero;
    std::string situacao = "T";
};

// A month of 04/2006 with service 01011, its invoices typed and stored
// through the invoice view with every rule attached. The complement dialogs
// the rules open are recorded and answered by `resposta` (none: left as the
// rules made them).
class Complementos : public ::testing::Test {
protected:
    // updateReference must succeed before any invoice can be opened. The prompter is cleared so
    // each test sees only its own warnings. The hook records every complement dialog in the order
    // the rules open it, then hands it to resposta, if set, while the dialog is still open inside
    // post.
    void SetUp() override {
        ASSERT_TRUE(w.updateReference());
        w.prompter.clear();
        w.session.onShowRecordDialog = [this](const std::string& d) {
            dialogos.push_back(d);
            if (resposta) resposta(d);
        };
    }

    Cursor& nf() { return w.dtm->tblNF_emitida; }
    Cursor& complemento() { return w.dtm->tblNF_Complemento; }

    // Every value but type, series, number and situation is fixed, so any difference in
    // complements comes only from those four fields.
    void preenche(const Nota& n) {
        Cursor& c = nf();
        c.set("DT_EMIS_NF", *Date::fromDisplay("10/04/2006"));
        c.set("TP_NF", n.tipo);
        c.set("TP_SERIE_NF", n.serie);
        c.set("NR_NF", n.numero);
        c.set("IN_SIT_NF", n.situacao);
        c.set("VL_NF", 100.0);
        c.set("VL_ISS_TOM", 0.0);
        c.set("CD_CNPJ_CPF_TOM", kTomador);
        c.set("SG_ESTADO_NF", "ZR");
        c.set("NM_MUNI_NF", "ÁGUA ROXA");
        c.set("DC_OBS_NF", "REDUCAO Z 1");
    }

    // Types and stores an invoice; the first one opens the month.
    Cursor& grava(const Nota& n) {
        // The first invoice opens the month through newInvoice; later ones are appended to the
        // same view, so one test can store several invoices side by side.
        if (!nf().active()) newInvoice(w);
        else nf().append();
        preenche(n);
        // post runs the invoice rules, and those rules open the complement dialogs, so dialogos is
        // filled during this call.
        nf().post();
        return nf();
    }

    // Changes the stored invoice's type, series and situation.
    void altera(const Nota& n) {
        // Only the fields that choose complements are changed; posting again runs the rules, which
        // add or remove complement rows to match.
        nf().edit();
        nf().set("TP_NF", n.tipo);
        nf().set("TP_SERIE_NF", n.serie);
        nf().set("IN_SIT_NF", n.situacao);
        nf().post();
    }

    // The invoice's stored complements: kind -> final number ("" for none).
    std::map<std::string, std::string> complementosGravados(int numero) {
        std::map<std::string, std::string> r;
        // Reads the table rather than the view, so it shows what is stored. It filters on NR_NF
        // alone, so each test gives its invoices distinct numbers. A null final number reads as
        // "", as the coupon case expects.
        auto st = w.dtm->DBZIM.prepared("SELECT IN_COMPL_NF, NR_NF_FINAL FROM nf_complemento WHERE NR_NF = ?");
        st->bind(1, numero);
        while (st->step()) r[st->column(0).asString()] = st->column(1).asString();
        return r;
    }

    std::vector<std::string> avisos() {
        std::vector<std::string> t;
        // Each entry becomes "kind: text", so a test checks both the level and the message.
        for (const auto& e : w.prompter.entries()) t.push_back(e.kind + ": " + e.text);
        return t;
    }

    ZimWorld w;
    std::vector<std::string> dialogos;
    // Set by a test to answer a dialog the way a user would; when null, the dialog is left as the
    // rules made it.
    std::function<void(const std::string&)> resposta;
};

// --- storing an invoice creates and removes its complements -----------------------------------

TEST_F(Complementos, StoringAnInvoiceOpensTheDialogsOfItsKindsAndItsChangesRemoveThem) {
    struct Caso {
        Nota nota;
        std::vector<std::string> dialogos;
        std::map<std::string, std::string> complementos;
    };
    // Each row gives the dialogs expected in order and the stored kind -> final number. NFSS and
    // NFS series E1 pre-fill the final number with the invoice's own number. A coupon and an
    // exempt invoice get no final number. Situation E adds a lost-invoice range, opened before the
    // NFSS dialog. Each row uses its own number because earlier invoices stay in the month.
    const Caso casos[] = {
        {{"NFSS", "A", 100}, {"TfrmNF_Complemento"}, {{"NFSS", "100"}}},
        {{"NFS", "E1", 200}, {"TfrmNF_Complemento"}, {{"NFS_E", "200"}}},
        {{"CF", "1", 300}, {"TfrmCupomFiscal"}, {{"CF", ""}}},
        {{"NFS", "A", 400, "E"}, {"TfrmNFExtraviada"}, {{"E", "400"}}},
        {{"NFFS", "-", 500, "I"}, {"TfrmAlvara"}, {{"I", ""}}},
        {{"NFSS", "A", 600, "E"}, {"TfrmNFExtraviada", "TfrmNF_Complemento"}, {{"E", "600"}, {"NFSS", "600"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nota.tipo + " " + c.nota.serie + " " + c.nota.situacao);
        dialogos.clear();
        // The complement row is stored by the rules even though no resposta answers the dialog.
        grava(c.nota);
        EXPECT_EQ(dialogos, c.dialogos);
        EXPECT_EQ(complementosGravados(c.nota.numero), c.complementos);

        // Stored again unchanged: the complements stay.
        altera(c.nota);
        EXPECT_EQ(complementosGravados(c.nota.numero), c.complementos);

        // An ordinary invoice needs none of them.
        altera({"NFS", "A", c.nota.numero});
        EXPECT_TRUE(complementosGravados(c.nota.numero).empty());
    }
}

TEST_F(Complementos, AnOpenRangeOpensItsDialogAgainWhenTheInvoiceIsStored) {
    grava({"NFSS", "A", 100});
    // A final number of 90 is below the invoice's number 100, so the stored range is not complete.
    // A later store that only changes the value must open the NF_Complemento dialog again.
    w.dtm->DBZIM.run("UPDATE nf_complemento SET NR_NF_FINAL = 90 WHERE NR_NF = 100");
    dialogos.clear();
    nf().edit();
    nf().set("VL_NF", 150.0);
    nf().post();
    EXPECT_EQ(dialogos, std::vector<std::string>{"TfrmNF_Complemento"});
}

TEST_F(Complementos, DeletingAnInvoiceDeletesItsComplements) {
    // This invoice has two complement rows (E and NFSS); removing the invoice must leave none in
    // the table.
    grava({"NFSS", "A", 600, "E"});
    nf().remove();
    EXPECT_EQ(w.count("nf_complemento"), 0);
}

// --- the dialogs' "OK" ----------------------------------------------------------------------

TEST_F(Complementos, LostInvoiceOkChecksFinalNumberThenBookAndStoresWithItsReminder) {
    // The invoice is in situation E, so its lost-invoice complement row is the current one that
    // OkNFExtraviada works on.
    grava({"NFS", "A", 12, "E"});
    struct Caso {
        std::string final, livro;
        std::optional<std::string> aviso;
        std::string foco;
    };
    // Rows follow the order of the checks: a blank final number counts as empty; 10 is below the
    // invoice's 12; a blank book is refused; the last row passes with the reminder. An empty focus
    // means the dialog closes; otherwise focus names the field to return to.
    const Caso casos[] = {
        {" ", "LIVRO 3", "Campo Número  Final  deve ser preenchido.", "edtNR_NF_FINAL"},
        {"10", "LIVRO 3", "Número Final menor que o Número Inicial.", "edtNR_NF_FINAL"},
        {"15", "  ", "Campo Número e Página do Livro 57 deve ser preenchido", "edtDC_COMPL_NF"},
        {"15", "livro 3, fls. 4 e 5", kLembrete, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.final + "/" + c.livro);
        w.prompter.clear();
        const DesfechoDialogo d = OkNFExtraviada(*w.dtm, w.prompter, c.final, c.livro);
        EXPECT_EQ(d.fecha, c.foco.empty());
        EXPECT_EQ(d.foco, c.foco);
        // Every row, the passing one included, gives exactly one warning.
        EXPECT_EQ(avisos(), std::vector<std::string>{"warning: " + *c.aviso});
    }
    // Only the last, valid row was stored, and the book text was upper-cased.
    EXPECT_FALSE(complemento().inEdit());
    EXPECT_EQ(complemento().asInt("NR_NF_FINAL"), 15);
    EXPECT_EQ(complemento().asString("DC_COMPL_NF"), "LIVRO 3, FLS. 4 E 5");

    // Closing runs "OK" again: the stored values pass and nothing is stored twice.
    w.prompter.clear();
    // Closing repeats the checks with the stored values, which pass without a warning and without
    // a second reminder.
    EXPECT_TRUE(FechaNFExtraviada(*w.dtm, w.prompter, "15", "LIVRO 3, FLS. 4 E 5").fecha);
    EXPECT_TRUE(w.prompter.entries().empty());
}

TEST_F(Complementos, CouponAndRangeOkRefuseOnlyAFinalNumberBelowTheInitialOne) {
    using Ok = DesfechoDialogo (*)(Tdtm&, Prompter&, const std::string&);
    struct Caso {
        Nota nota;
        Ok ok;
        std::string final;
        bool fecha;
        std::string gravado;
    };
    // Each row uses its own series, so each grava makes a new invoice number 12. An empty final is
    // accepted and stored empty. A final of 12 equals the initial number and passes despite the
    // message's wording. " 40 " is trimmed. A refused NFSS row still reads "12" because the rule
    // had pre-filled it with the invoice's own number.
    const Caso casos[] = {
        {{"CF", "1", 12}, OkCupomFiscal, "", true, ""},
        {{"CF", "2", 12}, OkCupomFiscal, "11", false, ""},
        {{"CF", "3", 12}, OkCupomFiscal, "12", true, "12"},
        {{"NFSS", "A", 12}, OkNF_Complemento, "11", false, "12"},
        {{"NFSS", "B", 12}, OkNF_Complemento, " 40 ", true, "40"},
        {{"NFSS", "C", 12}, OkNF_Complemento, "", true, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nota.tipo + " " + c.nota.serie + " final '" + c.final + "'");
        grava(c.nota);
        w.prompter.clear();
        const DesfechoDialogo d = c.ok(*w.dtm, w.prompter, c.final);
        EXPECT_EQ(d.fecha, c.fecha);
        if (!c.fecha) {
            EXPECT_EQ(d.foco, "edtNR_NF_FINAL");
            EXPECT_EQ(w.prompter.last(), "Número Final deve ser maior que o Número Inicial.");
            // cancel drops the refused edit, so the stored value is what is read below and the
            // next grava starts clean.
            complemento().cancel();
        } else {
            EXPECT_TRUE(w.prompter.entries().empty());
        }
        EXPECT_FALSE(complemento().inEdit());
        EXPECT_EQ(complemento().asString("NR_NF_FINAL"), c.gravado);
    }
    // "1O" holds a letter, so the text is not a number; it throws erro rather than giving a
    // warning.
    EXPECT_THROW(OkCupomFiscal(*w.dtm, w.prompter, "1O"), erro) << "a letter is no number";
}

TEST_F(Complementos, ExemptInvoiceOkDemandsTheLicenceOfHousingAndAValidObject) {
    grava({"NFFS", "-", 7, "I"});
    struct Caso {
        std::string objeto, licenca;
        std::string aviso, foco;
    };
    // A blank licence, and a ten-digit one, are refused for the housing object. Unknown objects
    // are refused at the object list whatever the licence. Eleven digits pass and the dialog
    // closes, so the last row gives no warning.
    const Caso casos[] = {
        {ObjetoHIS, " ", "Número do Alvará deve ser preenchido", "mskDC_COMPL_NF"},
        {ObjetoHIS, "1234567890", "Número do Alvará incompleto", "mskDC_COMPL_NF"},
        {"XYZ", "", "Objeto de Isenção Inválido!", "dbcTP_ISEN_NF"},
        {"ISENT", "", "Objeto de Isenção Inválido!", "dbcTP_ISEN_NF"},
        {ObjetoHIS, "12345678901", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.objeto + "/" + c.licenca);
        // A passing OK closes the complement view, so the view is reopened when needed; refused
        // rows leave it open.
        if (!complemento().active()) complemento().open();
        w.prompter.clear();
        const DesfechoDialogo d = OkAlvara(*w.dtm, w.prompter, c.objeto, c.licenca);
        EXPECT_EQ(d.foco, c.foco);
        EXPECT_EQ(w.prompter.last(), c.aviso);
    }
    EXPECT_FALSE(complemento().active()) << "the dialog closes the complement view";
    complemento().open();
    // The object is stored by its code, not by the name shown in the list.
    EXPECT_EQ(complemento().asString("TP_ISEN_NF"), "HIS");
    EXPECT_EQ(complemento().asString("DC_COMPL_NF"), "12345678901");

    // "OUTRO" needs no licence.
    EXPECT_TRUE(OkAlvara(*w.dtm, w.prompter, ObjetoOUTRO, "").fecha);
    complemento().open();
    EXPECT_EQ(complemento().asString("TP_ISEN_NF"), "OUTRO");
    EXPECT_TRUE(complemento().isNull("DC_COMPL_NF"));
}

TEST_F(Complementos, ExemptInvoiceWithoutObjectLosesItsComplementAndItsSituation) {
    grava({"NFFS", "-", 7, "I"});
    w.prompter.clear();
    // An empty object is accepted, but it deletes the complement, closes the view and empties the
    // invoice's situation. This leaves the invoice in edit, with the situation rule warning and
    // the grid set to return to IN_SIT_NF.
    EXPECT_TRUE(OkAlvara(*w.dtm, w.prompter, "", "").fecha);
    EXPECT_TRUE(complementosGravados(7).empty());
    EXPECT_FALSE(complemento().active());
    EXPECT_EQ(nf().state(), CursorState::Edit);
    EXPECT_TRUE(nf().isNull("IN_SIT_NF"));
    EXPECT_EQ(avisos(), std::vector<std::string>{std::string("warning: ") + kSituacaoInvalida})
        << "the situation rule asks for another situation";
    EXPECT_EQ(w.session.pendingReturnColumn("grdNF_emitida"), "IN_SIT_NF");
}

TEST(ExemptionObject, LeavingTheListAcceptsOnlyTheTwoObjectsOrNone) {
    struct Caso {
        std::string objeto;
        bool aceito;
    };
    // Accepted values are "", the two display names and the code "HIS". The check is
    // case-sensitive, so "his" is refused.
    for (const Caso& c : {Caso{"", true}, Caso{ObjetoHIS, true}, Caso{ObjetoOUTRO, true}, Caso{"HIS", true},
                          Caso{"his", false}, Caso{"ISENTO", false}}) {
        SCOPED_TRACE(c.objeto);
        RecordingPrompter p;
        EXPECT_EQ(SaiObjetoIsencao(p, c.objeto), c.aceito);
        EXPECT_EQ(p.last(), c.aceito ? "" : "Objeto de Isenção Inválido!");
    }
    // ObjetoDaIsencao maps each display name to the code that is stored.
    EXPECT_EQ(ObjetoDaIsencao(ObjetoHIS), "HIS");
    EXPECT_EQ(ObjetoDaIsencao(ObjetoOUTRO), "OUTRO");
}

// --- answers without a window ---------------------------------------------------------------------

TEST_F(Complementos, AnsweredDialogsFillTheComplementFromTheTypedFields) {
    // Field texts are given per dialog name, as a user would type them. The licence includes its
    // mask's punctuation, which must be stripped when stored.
    std::map<std::string, std::map<std::string, std::string>> campos = {
        {"TfrmNFExtraviada", {{"NR_NF_FINAL", "610"}, {"DC_COMPL_NF", "livro 2, fl. 9"}}},
        {"TfrmNF_Complemento", {{"NR_NF_FINAL", "650"}}},
        {"TfrmAlvara", {{"TP_ISEN_NF", "HIS"}, {"DC_COMPL_NF", "1234/56789-01"}}},
    };
    std::vector<bool> respostas;
    // Each dialog is answered while the rules hold it open inside grava, and each answer's result
    // is recorded.
    resposta = [&](const std::string& d) { respostas.push_back(RespondeComplemento(*w.dtm, w.prompter, d, campos[d])); };
    grava({"NFSS", "A", 600, "E"});
    // NFSS in situation E opens two dialogs, and both answers pass.
    EXPECT_EQ(respostas, (std::vector<bool>{true, true}));
    EXPECT_EQ(complementosGravados(600), (std::map<std::string, std::string>{{"E", "610"}, {"NFSS", "650"}}));
    // Closing reruns the lost-invoice OK, yet the reminder appears only once.
    EXPECT_EQ(avisos(), std::vector<std::string>{std::string("warning: ") + kLembrete}) << "once, not again on closing";

    grava({"NFFS", "-", 700, "I"});
    EXPECT_EQ(respostas.back(), true);
    EXPECT_EQ(complemento().asString("DC_COMPL_NF"), "12345678901") << "stored without the mask's punctuation";

    // A check that keeps the dialog open answers false, the row as typed.
    resposta = nullptr;
    grava({"NFSS", "A", 800});
    EXPECT_FALSE(RespondeComplemento(*w.dtm, w.prompter, "TfrmNF_Complemento", {{"NR_NF_FINAL", "5"}}));
    EXPECT_EQ(complemento().state(), CursorState::Edit);
    EXPECT_EQ(complemento().asInt("NR_NF_FINAL"), 5);
    // The refused row is cancelled and the answering hook restored before the next invoice.
    complemento().cancel();
    resposta = [&](const std::string& d) { respostas.push_back(RespondeComplemento(*w.dtm, w.prompter, d, campos[d])); };

    // Eight digits do not fill the licence mask. The failure throws out of the answer and up
    // through grava's post.
    campos["TfrmAlvara"] = {{"TP_ISEN_NF", "HIS"}, {"DC_COMPL_NF", "1234-5678"}};
    EXPECT_THROW(grava({"NFFS", "-", 900, "I"}), erro) << "a licence that is not its mask's digits";
}

// --- the "Complemento" button -------------------------------------------------------------------

TEST_F(Complementos, ComplementButtonShowsEachKindInOrderCreatingWhatIsMissing) {
    grava({"NFS", "A", 1});
    w.prompter.clear();
    // An ordinary invoice has no complement: a warning is given and no dialog is shown.
    EXPECT_FALSE(ComplementoDaNota(*w.dtm, w.prompter));
    EXPECT_EQ(avisos(), std::vector<std::string>{"warning: Não existe complemento para esta Nota Fiscal"});
    EXPECT_TRUE(dialogos.empty());

    // An "NFSS" invoice in situation "E" whose complements were lost: each is
    // made again, left for its dialog, the lost one without a final number.
    grava({"NFSS", "A", 600, "E"});
    // The complements are deleted behind the view, and the view is closed so it does not show
    // stale rows.
    w.dtm->DBZIM.run("DELETE FROM nf_complemento");
    complemento().close();
    dialogos.clear();
    std::vector<std::string> vistos;
    // For each dialog this records kind, final number and whether the row is new, then answers it.
    resposta = [&](const std::string& d) {
        vistos.push_back(complemento().asString("IN_COMPL_NF") + " " + complemento().asString("NR_NF_FINAL") +
                         (complemento().state() == CursorState::Insert ? " novo" : ""));
        RespondeComplemento(*w.dtm, w.prompter, d, {{"NR_NF_FINAL", "620"}, {"DC_COMPL_NF", "L1"}});
    };
    EXPECT_TRUE(ComplementoDaNota(*w.dtm, w.prompter));
    EXPECT_EQ(dialogos, (std::vector<std::string>{"TfrmNFExtraviada", "TfrmNF_Complemento"}));
    // The lost-invoice row starts with no final number (hence two spaces), the NFSS row with the
    // invoice's own 600. Both are inserts, shown with the lost one first.
    EXPECT_EQ(vistos, (std::vector<std::string>{"E  novo", "NFSS 600 novo"}));
    EXPECT_EQ(complementosGravados(600), (std::map<std::string, std::string>{{"E", "620"}, {"NFSS", "620"}}));

    // Existing complements are shown as they are.
    vistos.clear();
    // When the rows already exist they are shown as stored, not as inserts.
    EXPECT_TRUE(ComplementoDaNota(*w.dtm, w.prompter));
    EXPECT_EQ(vistos, (std::vector<std::string>{"E 620", "NFSS 620"}));
}

// --- the final number in reports ------------------------------------------------------------------

TEST(FinalNumber, RangeKindsGiveTheirFinalNumberInKindOrder) {
    struct Caso {
        const char* oque;
        std::vector<ComplementoNumerado> complementos;
        std::int64_t final;
    };
    // With no usable complement the initial number 100 is returned. A null or zero final counts as
    // none, and an exempt row's number is ignored. A lost range gives 120; with both a lost range
    // and NFSS, NFSS's 150 is given, not 120.
    const Caso casos[] = {
        {"none", {}, 100},
        {"NFSS", {{"NFSS", 150}}, 150},
        {"coupon without final number", {{"CF", std::nullopt}}, 100},
        {"final number 0", {{"NFS_E", 0}}, 100},
        {"lost range", {{"E", 120}}, 120},
        {"exempt", {{"I", 5}}, 100},
        {"lost then NFSS", {{"E", 120}, {"NFSS", 150}}, 150},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        EXPECT_EQ(NumeroFinalNF(100, c.complementos), c.final);
    }
}

TEST_F(Complementos, InvoiceViewGivesTheFinalNumberOnlyForReports) {
    // The NFSS invoice's range is answered with 150; the coupon is left unanswered, so it has no
    // final number.
    resposta = [&](const std::string& d) { RespondeComplemento(*w.dtm, w.prompter, d, {{"NR_NF_FINAL", "150"}}); };
    grava({"NFSS", "A", 100});
    resposta = nullptr;
    grava({"CF", "1", 200});
    const FieldHandle final = nf().handle("NR_NF_FINAL");
    // Outside report mode the calculated NR_NF_FINAL column stays null.
    EXPECT_TRUE(nf().viewValue(0, final).isNull());
    // Report mode takes effect only after refresh recomputes the rows.
    w.session.ModoRelatorio = true;
    nf().refresh();
    std::map<std::int64_t, std::int64_t> finais;
    for (int i = 0; i < nf().viewRowCount(); ++i)
        finais[nf().viewValue(i, nf().handle("NR_NF")).asInt()] = nf().viewValue(i, final).asInt();
    // Invoice 100 gets its range's 150; the coupon has no final number and falls back to its own
    // 200.
    EXPECT_EQ(finais, (std::map<std::int64_t, std::int64_t>{{100, 150}, {200, 200}}));
}

}  // namespace
}  // namespace zim::test
