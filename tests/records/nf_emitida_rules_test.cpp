// The record rules of issued invoices as the grid meets them: the checks
// before storing in their order, quiet mode, the places of each month, the
// complements kept in step with the invoice and the store's key.
#include <gtest/gtest.h>

#include <functional>

#include "base/errors.h"
#include "store/query.h"
#include "support/document_rows.h"

namespace zim {
namespace {

using test::ZimWorld;

// A new invoice of 03/2006 typed in full, which every rule accepts.
Cursor& validInvoice(ZimWorld& w, long long number = 1, const std::string& month = "03/2006") {
    Cursor& nf = test::newInvoice(w, month);
    test::fillInvoice(nf, number, *Date::fromMonthText(month), 1000.0);
    w.prompter.clear();
    return nf;
}

// What posting the row does: the refusal's text and the column the grid is
// sent to, or empty when it is stored.
struct PostOutcome {
    std::string refusal;
    std::optional<std::string> column;
};

PostOutcome post(ZimWorld& w, Cursor& nf) {
    PostOutcome o;
    // Any column left over from earlier steps is taken and discarded first, so the column read
    // after a refusal can only be the one this post set.
    w.session.takeReturnColumn("grdNF_emitida");
    try {
        // A refusal surfaces as an erro thrown out of the post; a row that is stored throws
        // nothing and leaves both outcome fields empty.
        nf.post();
    } catch (const erro& e) {
        o.refusal = e.what();
        // The column is read only on refusal, so a stored row always gives an empty optional.
        o.column = w.session.takeReturnColumn("grdNF_emitida");
    }
    return o;
}

// Each case makes one change to an invoice every rule accepts and expects exactly one refusal and
// the column the grid is sent back to.
TEST(NF_emitidaRules, ChecksBeforeStoringRefuseInTheirOrderAtTheirColumn) {
    struct Case {
        const char* what;
        std::function<void(Cursor&)> change;
        const char* refusal;
        const char* column;
    };
    // Some cases change two or three fields so that an earlier check passes and only the check
    // named in the case can refuse.
    const std::vector<Case> cases = {
        {"no day", [](Cursor& nf) { nf.set("DT_EMIS_NF", Value()); }, "O Dia de Emissão deve ser preenchido!",
         "DT_EMIS_NF"},
        {"no type", [](Cursor& nf) { nf.set("TP_NF", Value()); }, "O Tipo de Nota Fiscal deve ser preenchido!",
         "TP_NF"},
        {"NFS of series B", [](Cursor& nf) { nf.set("TP_SERIE_NF", "B"); }, "Série da Nota Fiscal inválida!",
         "TP_SERIE_NF"},
        {"number 0", [](Cursor& nf) { nf.set("NR_NF", std::int64_t(0)); },
         "O Número da Nota Fiscal deve ser maior que zero!", "NR_NF"},
        {"no situation", [](Cursor& nf) { nf.set("IN_SIT_NF", Value()); },
         "A Situação da Nota Fiscal deve ser preenchida!", "IN_SIT_NF"},
        {"retained above the value", [](Cursor& nf) { nf.set("VL_ISS_TOM", 1000.01); },
         "O valor do ISS retido não pode ser maior que o valor da Nota Fiscal!", "VL_ISS_TOM"},
        {"NFFS without taker",
         [](Cursor& nf) {
             // NFFS needs the series "-"; without that line the series check would refuse first
             // and the taker check would never be reached.
             nf.set("TP_NF", "NFFS");
             nf.set("TP_SERIE_NF", "-");
             // The NFFS row itself is accepted, so the only fault left is the empty taker.
             nf.set("CD_CNPJ_CPF_TOM", Value());
         },
         "O CNPJ/CPF do Tomador deve ser preenchido!", "CD_CNPJ_CPF_TOM"},
        {"cancelled without a reason", [](Cursor& nf) { nf.set("IN_SIT_NF", "C"); },
         "O motivo do cancelamento deve ser preenchido no campo de Observações!", "DC_OBS_NF"},
        {"coupon without its Z reduction",
         [](Cursor& nf) {
             // A coupon with a series it accepts but with no observation text, so only the Z
             // reduction check is left to refuse it.
             nf.set("TP_NF", "CF");
             nf.set("TP_SERIE_NF", "00001");
         },
         "O número de redução Z deve ser preenchido no campo de Observações!", "DC_OBS_NF"},
        {"a municipality that is no place category in 03/2006",
         [](Cursor& nf) {
             // Setting the municipality may already throw in the setter; the catch swallows that,
             // so the refusal and column checked below come from the post's own check.
             try {
                 nf.set("NM_MUNI_NF", "CAMPINAS");
             } catch (const erro&) {
             }
         },
         "Município do Tomador inválido!", "NM_MUNI_NF"},
    };
    // A fresh world for each case, so row counts and leftover return columns cannot carry over
    // from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZimWorld w;
        Cursor& nf = validInvoice(w);
        c.change(nf);
        // Comparing against the count taken before the post shows that the refused post wrote
        // nothing.
        const long long before = w.count("nf_emitida");
        const PostOutcome o = post(w, nf);
        EXPECT_EQ(o.refusal, c.refusal);
        EXPECT_EQ(o.column.value_or(""), c.column);
        EXPECT_TRUE(nf.inEdit()) << "a refused row stays in edit with the user's values";
        EXPECT_EQ(w.count("nf_emitida"), before);
    }
}

// A control character in any text of a document (a paste into a dialog's
// box, a program of the user's) is refused where it is stored, after the
// row's own checks, and nothing is written.
TEST(NF_emitidaRules, TextsWithControlCharactersAreNotStored) {
    // A newline, a tab and the control character 0x1F; each on its own is enough to refuse the
    // text.
    for (const char* obs : {"LINHA 1\nLINHA 2", "A\tB", "FIM\x1f"}) {
        SCOPED_TRACE(obs);
        ZimWorld w;
        Cursor& nf = validInvoice(w);
        nf.set("DC_OBS_NF", obs);
        // The message names the column (DC_OBS_NF) rather than a caption, and the same text is
        // expected for all three inputs.
        EXPECT_EQ(post(w, nf).refusal,
                  "O campo DC_OBS_NF contém caracteres inválidos (de controle, como tabulação ou quebra de linha, ou "
                  "fora do padrão UTF-8).\rDigite o valor de novo só com letras, números e sinais.");
        // Zero rows, because each world starts empty and the only row it had was refused.
        EXPECT_EQ(w.count("nf_emitida"), 0);
    }
}

// The stored rate follows type and series whatever the row held: NFS "A" stores 2, NFS "C1" and
// NFSS "C" store 0, and the deduction total is 0 in each case.
TEST(NF_emitidaRules, StoredRowTakesTheRateRuleAndItsDeductionTotal) {
    struct Case {
        const char *tipo, *serie, *situacao;
        double rate;
    };
    for (const Case& c : {Case{"NFS", "A", "T", 2}, Case{"NFS", "C1", "T", 0}, Case{"NFSS", "C", "T", 0}}) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.serie);
        ZimWorld w;
        Cursor& nf = validInvoice(w);
        nf.set("TP_NF", c.tipo);
        nf.set("TP_SERIE_NF", c.serie);
        nf.set("IN_SIT_NF", c.situacao);
        // 7.0 differs from every expected rate, so a match below can only come from the post.
        nf.set("PC_ISS_NF", 7.0);  // whatever was there, the post sets the rate
        ASSERT_EQ(post(w, nf).refusal, "");
        // A fresh world holds one invoice, so the single-value query reads that row.
        EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT PC_ISS_NF FROM nf_emitida").asDouble(), c.rate);
        EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT VL_DED_NF FROM nf_emitida").asDouble(), 0.0);
    }
}

// A missing taker on a plain taxed invoice is only a warning, so the row is stored in both modes;
// the mode decides only whether the warning is shown.
TEST(NF_emitidaRules, QuietModeLeavesOutTheTakerWarningsOnly) {
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "normal");
        ZimWorld w;
        Cursor& nf = validInvoice(w);
        nf.set("CD_CNPJ_CPF_TOM", Value());
        // Cleared after the edits, so the texts compared below come from the post alone.
        w.prompter.clear();
        w.session.ModoSilencioso = quiet;
        ASSERT_EQ(post(w, nf).refusal, "");
        if (quiet) EXPECT_TRUE(w.prompter.texts().empty());
        else EXPECT_EQ(w.prompter.texts(), std::vector<std::string>{"O CNPJ/CPF do Tomador deve ser preenchido!"});
        EXPECT_EQ(w.count("nf_emitida"), 1);
    }
}

TEST(NF_emitidaRules, PlacesFollowTheMonthOfTheStateColumn) {
    {  // 03/2006: the categories of place, without a state
        ZimWorld w;
        Cursor& nf = validInvoice(w);
        // In 03/2006 a category of place is a valid municipality without any state.
        nf.set("NM_MUNI_NF", "OUTROS MUNICIPIOS");
        EXPECT_EQ(post(w, nf).refusal, "");
    }
    {  // 04/2006: a municipality must be a known pair with its state
        ZimWorld w;
        Cursor& nf = validInvoice(w, 1, "04/2006");
        // From 04/2006 the refusal comes straight from the setter, before any post.
        EXPECT_THROW(nf.set("NM_MUNI_NF", "OUTROS MUNICIPIOS"), erro);
        EXPECT_EQ(nf.asString("NM_MUNI_NF"), "ÁGUA ROXA") << "the refused change keeps the value before";
        // The setter also leaves NM_MUNI_NF as the column to return to, just as a refused post
        // would.
        EXPECT_EQ(w.session.takeReturnColumn("grdNF_emitida").value_or(""), "NM_MUNI_NF");
    }
    {  // a service rendered outside cannot name the municipality: it is emptied
        ZimWorld w;
        Cursor& nf = validInvoice(w, 1, "04/2006");
        // With situation "F" the row is still stored; the post empties the municipality and only
        // warns.
        nf.set("IN_SIT_NF", "F");
        w.prompter.clear();
        ASSERT_EQ(post(w, nf).refusal, "");
        EXPECT_EQ(w.prompter.texts(),
                  std::vector<std::string>{"O Município selecionado está incompatível com a situação do documento "
                                           "fiscal."});
        EXPECT_TRUE(w.dtm->DBZIM.scalar("SELECT NM_MUNI_NF FROM nf_emitida").isNull());
    }
}

TEST(NF_emitidaRules, ComplementsFollowTheInvoicesTypeAndSituation) {
    ZimWorld w;
    std::vector<std::string> dialogs;
    // Counts each dialog the posts ask to open, by its form name.
    w.session.onShowRecordDialog = [&](const std::string& d) { dialogs.push_back(d); };
    auto complements = [&] {
        std::vector<std::string> kinds;
        Query q(w.dtm->DBZIM, "q",
                "SELECT IN_COMPL_NF || ':' || IFNULL(NR_NF_FINAL, '') AS k FROM nf_complemento ORDER BY 1");
        q.open();
        for (q.first(); !q.eof(); q.next()) kinds.push_back(q.field("k").asString());
        return kinds;
    };
    Cursor& nf = validInvoice(w, 40);
    nf.set("TP_NF", "NFSS");
    ASSERT_EQ(post(w, nf).refusal, "");
    // The NFSS invoice gets one complement whose final number is the invoice's number, 40, and its
    // dialog opens once.
    EXPECT_EQ(complements(), std::vector<std::string>{"NFSS:40"});
    EXPECT_EQ(dialogs, std::vector<std::string>{"TfrmNF_Complemento"});

    // Lost as well: its own complement and dialog follow.
    nf.edit();
    nf.set("IN_SIT_NF", "E");
    ASSERT_EQ(post(w, nf).refusal, "");
    // The lost situation adds its own complement beside the NFSS one; "E:40" sorts before
    // "NFSS:40".
    EXPECT_EQ(complements(), (std::vector<std::string>{"E:40", "NFSS:40"}));

    // Back to a plain taxed NFS: both go.
    nf.edit();
    nf.set("TP_NF", "NFS");
    nf.set("TP_SERIE_NF", "A");
    nf.set("IN_SIT_NF", "T");
    // With neither an NFSS type nor a lost situation, the post deletes both complements.
    ASSERT_EQ(post(w, nf).refusal, "");
    EXPECT_TRUE(complements().empty());
}

TEST(NF_emitidaRules, ACouponLosesItsDeductionsWithAMessage) {
    ZimWorld w;
    Cursor& nf = validInvoice(w, 3);
    ASSERT_EQ(post(w, nf).refusal, "");
    // The deduction is keyed to the stored invoice's type "NFS", series "A" and number 3, so it
    // belongs to that invoice.
    w.dtm->DBZIM.run(
        "INSERT INTO deducao (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, CD_CNPJ_CPF_DED, NR_DOC_DED, "
        "TP_DED, NM_RZSOC_DED, DT_EMIS_DED, VL_DOC_DED, VL_DED, NM_MUNI_DED) "
        "VALUES (?, ?, 'NFS', 'A', 3, '11444777000161', 1, 'E', 'OBRAS', '2006-03-01', 100, 100, 'ÁGUA ROXA')",
        {test::kDeclarantCnpj, test::kDeclarantCcm});
    w.prompter.clear();
    nf.edit();
    nf.set("TP_NF", "CF");
    // An observation is given so the coupon passes the Z reduction check and the post reaches the
    // deductions.
    nf.set("DC_OBS_NF", "Z 12");
    ASSERT_EQ(post(w, nf).refusal, "");
    EXPECT_EQ(w.count("deducao"), 0);
    // Only the first text is compared; other warnings may follow it.
    EXPECT_EQ(w.prompter.texts().front(),
              "Suas deduções foram excluídas. Preencha no campo \"Valor da Nota\" o montante das prestações de "
              "serviços realizadas no dia.");
}

TEST(NF_emitidaRules, TheSameNumberAndSeriesTwiceIsTheKeyViolationMessage) {
    ZimWorld w;
    Cursor& nf = validInvoice(w, 9);
    ASSERT_EQ(post(w, nf).refusal, "");
    // A second row with the same number 9 on another day; when the day is left out, fillInvoice
    // uses its default value.
    nf.append();
    test::fillInvoice(nf, 9, Date(2006, 3, 2));
    const PostOutcome o = post(w, nf);
    // The store's key error reaches the user as this sentence, and the row stays in edit so it can
    // be changed.
    EXPECT_EQ(o.refusal, "Já existe uma Nota Fiscal com este número e série cadastrada!");
    EXPECT_TRUE(nf.inEdit());
    EXPECT_EQ(w.count("nf_emitida"), 1);
}

// Another program deleted the month while the invoice was typed: the store
// refuses the orphan, and the user reads why, not SQLite's words.
TEST(NF_emitidaRules, AnInvoiceForAMonthAnotherProgramDeletedIsRefusedSayingSo) {
    ZimWorld w;
    Cursor& nf = validInvoice(w, 5);
    // A second connection to the same file stands for another program changing the data under the
    // open cursor.
    Database& outro = w.clone->DBZIMClone;
    for (const char* tabela : {"dado_fiscal", "declaracao_servico"})
        outro.run(std::string("DELETE FROM ") + tabela + " WHERE CD_CNPJ_CPF_DEC = ?", {test::kDeclarantCnpj});
    const PostOutcome o = post(w, nf);
    // rfind with position 0 tests only that the message starts with this text; whatever follows it
    // may vary.
    EXPECT_EQ(o.refusal.rfind("Ocorreu um erro na gravação da nota fiscal: Nada foi gravado: o declarante, o mês", 0),
              0u)
        << o.refusal;
    EXPECT_EQ(o.refusal.find("FOREIGN KEY"), std::string::npos) << o.refusal;
    EXPECT_EQ(w.count("nf_emitida"), 0);
}

}  // namespace
}  // namespace zim
