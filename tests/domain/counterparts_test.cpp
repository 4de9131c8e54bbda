// Checks of the counterparts' identifiers when the field changes: the taker of
// an invoice, the provider of a document of services taken and the issuer of
// a deduction document.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "document_rows.h"
#include "domain/counterparts.h"

namespace zim::test {
namespace {

// The declarant's own CNPJ comes from the shared fixture, so the checks can compare each
// counterpart against it.
const std::string kDeclarante = kDeclarantCnpj;
// kOutroCnpj and kCpf are the cases' valid identifiers: TakerForms accepts both with no warning.
const std::string kOutroCnpj = "11444777000161";
const std::string kCpf = "52998224725";
// A wrong CNPJ check digit whose first 11 digits are a valid CPF.
const std::string kCnpjErradoComCpfValido = "11144477735000";

// Warnings are compared byte for byte, including the embedded \r\n, so any change to the wording
// breaks these tests.
const std::string kUsoNaoPossui =
    "Preencher \"NÃO POSSUI\" apenas nos casos em que o \r\ntomador do serviço não estiver inscrito no CNPJ e nem no "
    "CPF.";
const std::string kTomadorInvalido = "Valor do CNPJ ou CPF do tomador inválido!";
const std::string kTomadorIgualDeclarante = "O CNPJ/CPF do Tomador deve ser diferente do CNPJ/CPF do Declarante!";
const std::string kTomadorIgualDeducao = "O CNPJ/CPF do Tomador deve ser diferente do CNPJ/CPF da Nota de Deduçao!";

using Opt = std::optional<std::string>;

// What a check did: the warnings shown, the refusal thrown (empty when none)
// and the field the grid was asked to return to.
struct Outcome {
    // Texts of all prompts shown, in order; run also expects each one to be of kind "warning".
    std::vector<std::string> warnings;
    // Message of the caught erro, left empty when the check returns normally.
    std::string refusal;
    // Empty when the session holds no pending return column for the grid that run was given.
    std::optional<std::string> returnColumn;
};

// Each call builds a new prompter and session, so no prompt or pending column carries over between
// cases. A thrown erro becomes the refusal text instead of failing the test.
template <class Check>
Outcome run(const char* grid, Check check) {
    RecordingPrompter prompter;
    AppSession session(prompter);
    Outcome o;
    try {
        check(session);
    } catch (const erro& e) {
        o.refusal = e.what();
    }
    // Prompts are collected after a refusal too, so a case could show both a warning and a
    // refusal.
    for (const auto& e : prompter.entries()) {
        EXPECT_EQ(e.kind, "warning") << e.text;
        o.warnings.push_back(e.text);
    }
    // The column is read only for the grid the caller names; a column set for another grid reads
    // as none.
    o.returnColumn = session.pendingReturnColumn(grid);
    return o;
}

// Builds an invoice taker record with the declarant preset. The defaults give an NFS of series A
// in ÁGUA ROXA, the combination used where type, series and place do not matter.
TomadorDaNota nota(Opt tomador, std::string tipo = "NFS", std::string serie = "A", std::string municipio = "ÁGUA ROXA") {
    TomadorDaNota n;
    n.tomador = std::move(tomador);
    n.declarante = kDeclarante;
    n.tipo = std::move(tipo);
    n.serie = std::move(serie);
    n.municipio = std::move(municipio);
    return n;
}

TEST(Counterparts, TakerForms) {
    // A null taker and either marker pass silently, though "NÃO POSSUI" brings its usage note.
    // Markers are matched case-sensitively here. Any other text must be a valid CPF or CNPJ not
    // made of one repeated digit; otherwise there is one warning and a return to CD_CNPJ_CPF_TOM.
    struct Case {
        Opt tomador;
        std::vector<std::string> warnings;
        bool returns;
    } cases[] = {
        {"NÃO POSSUI", {kUsoNaoPossui}, false},
        {"MESMO CNPJ/CPF", {}, false},
        {std::nullopt, {}, false},
        {kOutroCnpj, {}, false},
        {kCpf, {}, false},
        {kCnpjErradoComCpfValido, {kTomadorInvalido}, true},
        {"00000000000", {kTomadorInvalido}, true},
        {"00000000000000", {kTomadorInvalido}, true},
        {"11111111111", {kTomadorInvalido}, true},
        {"11111111111111", {kTomadorInvalido}, true},
        {"\t\r", {kTomadorInvalido}, true},
        {"mesmo cnpj/cpf", {kTomadorInvalido}, true},
        {"NÃO", {kTomadorInvalido}, true},
        {"1144477700016", {kTomadorInvalido}, true},
        {std::string(5000, '9'), {kTomadorInvalido}, true},
    };
    for (const auto& c : cases) {
        Outcome o = run("grdNF_emitida", [&](AppSession& s) { VerificaTomadorNF(nota(c.tomador), s); });
        EXPECT_EQ(o.warnings, c.warnings) << c.tomador.value_or("(null)");
        // An invalid taker only warns: no row here is refused.
        EXPECT_EQ(o.refusal, "");
        EXPECT_EQ(o.returnColumn.has_value(), c.returns) << c.tomador.value_or("(null)");
        if (c.returns) {
            EXPECT_EQ(o.returnColumn, "CD_CNPJ_CPF_TOM");
        }
    }
}

TEST(Counterparts, TakerEqualToTheDeclarantByTypeAndSeries) {
    // A taker equal to the declarant is refused for NFS of series A, for NFFS and for CF. For
    // series D1, M01 and MISTA it is only warned about, and M01 and MISTA do not ask for a return.
    // Under the consolidated regime it passes silently.
    struct Case {
        const char* tipo;
        const char* serie;
        bool consolidado;
        std::vector<std::string> warnings;
        std::string refusal;
        bool returns;
    } cases[] = {
        {"NFS", "D1", false, {kTomadorIgualDeclarante}, "", true},
        {"NFS", "A", false, {}, kTomadorIgualDeclarante, true},
        {"NFFS", "-", false, {}, kTomadorIgualDeclarante, true},
        {"CF", "00001", false, {}, kTomadorIgualDeclarante, true},
        {"M01", "-", false, {kTomadorIgualDeclarante}, "", false},
        {"MISTA", "-", false, {kTomadorIgualDeclarante}, "", false},
        {"NFS", "A", true, {}, "", false},
    };
    for (const auto& c : cases) {
        TomadorDaNota n = nota(kDeclarante, c.tipo, c.serie);
        n.regimeConsolidado = c.consolidado;
        Outcome o = run("grdNF_emitida", [&](AppSession& s) { VerificaTomadorNF(n, s); });
        EXPECT_EQ(o.warnings, c.warnings) << c.tipo << " " << c.serie;
        EXPECT_EQ(o.refusal, c.refusal) << c.tipo << " " << c.serie;
        EXPECT_EQ(o.returnColumn.has_value(), c.returns) << c.tipo << " " << c.serie;
    }
}

TEST(Counterparts, TakerEqualToADeductionIssuerUnlessEitherIsAbroad) {
    // The taker is refused when it equals the issuer of a listed deduction, unless the invoice or
    // that deduction is in EXTERIOR. A null taker or null issuer never matches, and neither does a
    // different identifier.
    struct Case {
        Opt tomador;
        const char* municipioNota;
        Opt emitente;
        const char* municipioDeducao;
        bool refused;
    } cases[] = {
        {kOutroCnpj, "ÁGUA ROXA", kOutroCnpj, "OUTROS MUNICÍPIOS", true},
        {kOutroCnpj, "EXTERIOR", kOutroCnpj, "ÁGUA ROXA", false},
        {kOutroCnpj, "ÁGUA ROXA", kOutroCnpj, "EXTERIOR", false},
        {kOutroCnpj, "ÁGUA ROXA", kCpf, "ÁGUA ROXA", false},
        {std::nullopt, "ÁGUA ROXA", std::nullopt, "ÁGUA ROXA", false},
        {kOutroCnpj, "ÁGUA ROXA", std::nullopt, "ÁGUA ROXA", false},
    };
    for (const auto& c : cases) {
        TomadorDaNota n = nota(c.tomador, "NFS", "A", c.municipioNota);
        // The first deduction's issuer is always kCpf, so in rows whose taker is kOutroCnpj only
        // the second deduction can cause the refusal.
        n.deducoes = {{kCpf, "ÁGUA ROXA"}, {c.emitente, c.municipioDeducao}};
        Outcome o = run("grdNF_emitida", [&](AppSession& s) { VerificaTomadorNF(n, s); });
        EXPECT_EQ(o.refusal, c.refused ? kTomadorIgualDeducao : "") << c.municipioNota << " " << c.municipioDeducao;
        // No taker here is invalid or equal to the declarant, so no warning is expected alongside
        // a refusal.
        EXPECT_TRUE(o.warnings.empty());
    }
}

TEST(Counterparts, ProviderWarnsButNeverRefuses) {
    const std::string invalido = "Valor do CNPJ ou CPF inválido!";
    const std::string igual = "O CNPJ/CPF do Prestador deve ser diferente do CNPJ/CPF do Declarante!";
    // In EXTERIOR the identifier is not validated, so "ABC ç 123 \x01" and all zeros pass there.
    // Equality with the declarant still warns in EXTERIOR. Unlike for the taker, the marker passes
    // in either letter case.
    struct Case {
        Opt prestador;
        const char* municipio;
        std::vector<std::string> warnings;
    } cases[] = {
        {"MESMO CNPJ/CPF", "ÁGUA ROXA", {}},
        {"mesmo cnpj/cpf", "ÁGUA ROXA", {}},
        {std::nullopt, "ÁGUA ROXA", {}},
        {kCpf, "OUTROS MUNICÍPIOS", {}},
        {kCnpjErradoComCpfValido, "ÁGUA ROXA", {invalido}},
        {"00000000000000", "ÁGUA ROXA", {invalido}},
        {" ", "ÁGUA ROXA", {invalido}},
        {"ABC ç 123 \x01", "EXTERIOR", {}},
        {"00000000000", "EXTERIOR", {}},
        {kDeclarante, "ÁGUA ROXA", {igual}},
        {kDeclarante, "EXTERIOR", {igual}},
    };
    for (const auto& c : cases) {
        PrestadorDoDocumento d{c.prestador, kDeclarante, c.municipio};
        Outcome o = run("grdDocumento_recebido", [&](AppSession& s) { VerificaPrestadorDocumento(d, s); });
        EXPECT_EQ(o.warnings, c.warnings) << c.prestador.value_or("(null)") << " " << c.municipio;
        // Every warning here comes with a return request, so the expected flag is derived from the
        // warning list rather than given per row.
        EXPECT_EQ(o.returnColumn.has_value(), !c.warnings.empty());
    }
}

TEST(Counterparts, DeductionIssuerBySubcontractingAndMaterials) {
    const std::string invalido = "CNPJ /CPF inválido!";
    const std::string igualDeclarante = "O CNPJ/CPF da nota de dedução não pode ser igual ao CNPJ/CPF do declarante!";
    const std::string subempreitadaTomador =
        "O CNPJ/CPF da nota de dedução não pode ser igual ao CNPJ/CPF do tomador!";
    const std::string materiaisTomador =
        "O CNPJ/CPF da nota de dedução não pode ser igual ao CNPJ/CPF do Tomador da nota fiscal!";
    const auto E = TipoDeducao::Subempreitada;
    const auto M = TipoDeducao::Materiais;
    // Subcontracting (E) refuses an issuer equal to the declarant or to the invoice taker.
    // Materials (M) allows the declarant and only warns about the taker. An EXTERIOR deduction or
    // invoice skips those comparisons, a null issuer passes, and an invalid identifier warns under
    // both types.
    struct Case {
        TipoDeducao tipo;
        Opt emitente;
        const char* municipio;
        const char* municipioNota;
        std::vector<std::string> warnings;
        std::string refusal;
    } cases[] = {
        {E, kDeclarante, "EXTERIOR", "ÁGUA ROXA", {}, ""},
        {E, "123", "ÁGUA ROXA", "ÁGUA ROXA", {invalido}, ""},
        {M, "11111111111", "ÁGUA ROXA", "ÁGUA ROXA", {invalido}, ""},
        {E, kDeclarante, "ÁGUA ROXA", "ÁGUA ROXA", {}, igualDeclarante},
        {M, kDeclarante, "ÁGUA ROXA", "ÁGUA ROXA", {}, ""},
        {E, kOutroCnpj, "ÁGUA ROXA", "ÁGUA ROXA", {}, subempreitadaTomador},
        {M, kOutroCnpj, "ÁGUA ROXA", "ÁGUA ROXA", {materiaisTomador}, ""},
        {E, kOutroCnpj, "ÁGUA ROXA", "EXTERIOR", {}, ""},
        {M, kOutroCnpj, "ÁGUA ROXA", "EXTERIOR", {}, ""},
        {E, std::nullopt, "ÁGUA ROXA", "ÁGUA ROXA", {}, ""},
    };
    for (const auto& c : cases) {
        // Field order: type, issuer, issuer's municipality, declarant, invoice taker (kOutroCnpj
        // in every row) and invoice municipality.
        EmitenteDaDeducao d{c.tipo, c.emitente, c.municipio, kDeclarante, kOutroCnpj, c.municipioNota};
        // The grid that receives the return column depends on the deduction type.
        const char* grid = c.tipo == E ? "grdDeducoes_Subempreitadas" : "grdDeducoes_Materiais";
        Outcome o = run(grid, [&](AppSession& s) { VerificaEmitenteDeducao(d, s); });
        std::string what = c.emitente.value_or("(null)") + " " + c.municipioNota;
        EXPECT_EQ(o.warnings, c.warnings) << what;
        EXPECT_EQ(o.refusal, c.refusal) << what;
        EXPECT_EQ(o.returnColumn.has_value(), !c.warnings.empty()) << what;
    }
    // With no taker on the invoice an issuer is never "equal to the taker".
    EmitenteDaDeducao semTomador{E, kOutroCnpj, "ÁGUA ROXA", kDeclarante, std::nullopt, "ÁGUA ROXA"};
    EXPECT_EQ(run("grdDeducoes_Subempreitadas", [&](AppSession& s) { VerificaEmitenteDeducao(semTomador, s); }).refusal,
              "");
}

// Each odd text is fed to all three checks in every field: empty, control bytes, 10000 characters,
// a lone UTF-8 lead byte, a sign and quote-laden text. The checks may warn but must not throw.
TEST(Counterparts, ChecksNeverThrowOnOddTexts) {
    const std::string odd[] = {"", " ", "\t\r\n", "\x01\x02", "ÁÉÍÓÚ çã", std::string(10000, 'x'),
                               std::string(10000, '1'), "1122233300018\xC3", "-1", "' OR '1'='1"};
    for (const auto& t : odd) {
        TomadorDaNota n = nota(t);
        n.deducoes = {{t, "ÁGUA ROXA"}};
        n.tomador = t + "x";  // differs from the issuer: no refusal is due
        EXPECT_EQ(run("grdNF_emitida", [&](AppSession& s) { VerificaTomadorNF(n, s); }).refusal, "");
        PrestadorDoDocumento d{t, kDeclarante, "ÁGUA ROXA"};
        EXPECT_EQ(run("grdDocumento_recebido", [&](AppSession& s) { VerificaPrestadorDocumento(d, s); }).refusal, "");
        // Here the issuer equals the taker, and the same text stands for both municipalities, yet
        // materials only warns about the taker and never refuses.
        EmitenteDaDeducao m{TipoDeducao::Materiais, t, t, kDeclarante, t, t};
        EXPECT_EQ(run("grdDeducoes_Materiais", [&](AppSession& s) { VerificaEmitenteDeducao(m, s); }).refusal, "");
    }
}

TEST(Counterparts, TakerChoicesAreStoredAsTheirMarkers) {
    for (const auto& escolha : EscolhasTomador()) {
        // The marker is the caption up to the first " - ", with trailing blanks dropped. This is
        // the same reduction applied to typed pick-list captions, e.g. "NÃO POSSUI     - o
        // tomador..." gives "NÃO POSSUI".
        std::string stored = escolha.substr(0, escolha.find(" - "));
        while (stored.back() == ' ') stored.pop_back();
        EXPECT_TRUE(stored == MesmoCnpjCpf || stored == NaoPossui) << escolha;
    }
}

// The same checks read from the views of the main data module.
class CounterpartsOnViews : public DocumentRows {
protected:
    // Fills type, series, number, state and municipality before the taker, so the taker's change
    // rule, which runs on set, sees a complete row.
    Cursor& invoiceWithTaker(const std::string& tomador) {
        Cursor& n = newInvoice();
        n.set("TP_NF", Value("NFS"));
        n.set("TP_SERIE_NF", Value("A"));
        n.set("NR_NF", Value(7));
        n.set("SG_ESTADO_NF", Value("ZR"));
        n.set("NM_MUNI_NF", Value("ÁGUA ROXA"));
        n.set("CD_CNPJ_CPF_TOM", Value(tomador));
        return n;
    }
    void addDeduction(const std::string& emitente) {
        // A stored deduction belongs to a stored invoice of its key (here of
        // another month than the one the test declares afterwards).
        world.ensureInvoice(kDeclarantCnpj, kDeclarantCcm, "NFS", "A", 7, "03/2006", "01011");
        // The deduction row goes straight to the database with type E, hangs off invoice NFS A 7
        // ensured above, and takes its issuer as a parameter.
        world.dtm->DBZIM.run(
            "INSERT INTO deducao (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, CD_CNPJ_CPF_DED, NR_DOC_DED, "
            "TP_DED, NM_RZSOC_DED, DT_EMIS_DED, VL_DOC_DED, NM_MUNI_DED) "
            "VALUES (?, ?, 'NFS', 'A', 7, ?, 1, 'E', 'OBRAS LTDA', '2006-04-03', 100, 'OUTROS MUNICÍPIOS')",
            {kDeclarantCnpj, kDeclarantCcm, emitente});
    }
};

// The taker's change rule refuses the typed value and keeps the one before.
void expectTakerRefused(Cursor& nota, const std::string& tomador, const std::string& message) {
    try {
        // set runs the change rule, which throws erro on refusal; reaching FAIL means the value
        // was accepted.
        nota.set("CD_CNPJ_CPF_TOM", Value(tomador));
        FAIL() << "taker " << tomador << " was accepted";
    } catch (const erro& e) {
        EXPECT_EQ(e.what(), message);
    }
    // After a refusal the field must still hold something other than the refused value.
    EXPECT_NE(nota.asString("CD_CNPJ_CPF_TOM"), tomador);
}

TEST_F(CounterpartsOnViews, TakerEqualToTheDeclarantIsRefusedUnlessTheRegimeConsolidates) {
    Cursor& nota = invoiceWithTaker(kCpf);
    expectTakerRefused(nota, kDeclarantCnpj, kTomadorIgualDeclarante);
    // A regime row with IN_REG_CONS_NF = 'S' for April 2006 makes the regime consolidated. The
    // view is closed so the new row is read when it is next opened, and earlier prompts are
    // cleared so only this change is checked.
    world.dtm->DBZIM.run(
        "INSERT INTO dado_fiscal_regime (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_REG_CONS_NF) "
        "VALUES (?, ?, '2006-04-01', 'N', '01011', 'S')",
        {kDeclarantCnpj, kDeclarantCcm});
    dtm.tblDado_Fiscal_Regime.close();
    world.prompter.clear();
    EXPECT_NO_THROW(nota.set("CD_CNPJ_CPF_TOM", Value(kDeclarantCnpj)));
    EXPECT_TRUE(world.prompter.entries().empty());
}

TEST_F(CounterpartsOnViews, TakerEqualToAStoredDeductionIssuerIsRefused) {
    addDeduction(kOutroCnpj);
    Cursor& nota = invoiceWithTaker(kCpf);
    // The module-level check passes while the taker (kCpf) differs from the stored issuer.
    EXPECT_NO_THROW(VerificaTomadorNF(dtm));
    // Only changing the taker to the stored issuer's CNPJ brings the refusal.
    expectTakerRefused(nota, kOutroCnpj, kTomadorIgualDeducao);
}

TEST_F(CounterpartsOnViews, ProviderReadFromTheDocumentRow) {
    Cursor& d = newDocument();
    d.set("NM_MUNI_DOC", Value("ÁGUA ROXA"));
    // The provider's change rule runs the check on the row as typed.
    d.set("CD_CNPJ_CPF_PRES", Value(kDeclarantCnpj));
    // A provider equal to the declarant in ÁGUA ROXA gives only the warning, and the document grid
    // is sent back to the provider field.
    EXPECT_EQ(world.prompter.texts(),
              std::vector<std::string>{"O CNPJ/CPF do Prestador deve ser diferente do CNPJ/CPF do Declarante!"});
    EXPECT_EQ(world.session.pendingReturnColumn("grdDocumento_recebido"), "CD_CNPJ_CPF_PRES");
}

}  // namespace
}  // namespace zim::test
