// The deduction documents of an issued invoice: what typing does, the checks
// before a row is stored, the pairing of a subcontracted note with a
// materials note, the total, and the dialog's opening, OK and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "domain/grids.h"
#include "domain/places.h"
#include "records/deducao_rules.h"
#include "records/deductions.h"
#include "records/totals.h"
#include "support/document_rows.h"
#include "support/fixture.h"
#include "support/money_print.h"

namespace zim {
namespace {

using Campos = std::vector<std::pair<std::string, std::string>>;
// Short names for the two deduction kinds used in the case tables.
constexpr TipoDeducao E = TipoDeducao::Subempreitada;
constexpr TipoDeducao M = TipoDeducao::Materiais;

// Taker of the invoice, issuer of the deductions, and a second issuer that tests use where the
// issuer must differ.
constexpr const char* kTomador = "45997418000153";
constexpr const char* kEmitente = "11444777000161";
constexpr const char* kOutroEmitente = "22233344000183";

// Each text goes through setText in the given order, so each field's typing rules run as in the
// grid. Order matters because typing a state clears the municipality.
void digita(Cursor& c, const Campos& campos) {
    for (const auto& [campo, texto] : campos) c.setText(campo, texto);
}

// The refusal's message, or "" when nothing was refused.
template <class F>
std::string recusa(F&& acao) {
    // Only erro is caught and turned into its message; any other exception still reaches the test.
    try {
        acao();
    } catch (const erro& e) {
        return e.what();
    }
    return {};
}

// Replaces matching fields in place and appends new ones, so grid order is kept. For example, base
// {A:1, B:2} with trocas {B:3, C:4} gives {A:1, B:3, C:4}.
Campos com(Campos base, const Campos& trocas) {
    for (const auto& [campo, texto] : trocas) {
        bool trocado = false;
        for (auto& par : base)
            if (par.first == campo) par.second = texto, trocado = true;
        if (!trocado) base.emplace_back(campo, texto);
    }
    return base;
}

// A deduction of the 10th-of-the-month invoice below, typed in grid order
// (the state before the municipality, whose list it chooses).
bool comEstado(const std::string& mes) { return LocalComEstado(*Date::fromMonthText(mes)); }

Campos deducao(const std::string& mes) {
    // The local flag hides the function of the same name, so the function is called qualified.
    const bool comEstado = zim::comEstado(mes);
    // The deduction is dated the 5th, before the invoice's 10th. It deducts 600 of a 1.000,00
    // note. In a month without states, the state is empty and the municipality is a category.
    return {{"NM_RZSOC_DED", "construtora alfa"},
            {"CD_CNPJ_CPF_DED", kEmitente},
            {"DT_EMIS_DED", "05/" + mes},
            {"NR_DOC_DED", "15"},
            {"VL_DOC_DED", "1.000,00"},
            {"VL_DED", "600,00"},
            {"SG_ESTADO_DED", comEstado ? "SP" : ""},
            {"NM_MUNI_DED", comEstado ? "CAMPINAS" : "OUTROS MUNICÍPIOS"}};
}

// A declarant's month with an invoice of the 10th stored through its rules;
// the invoice view stays on it.
struct NotaEmitida {
    // The invoice's day is typed as the day alone; the month comes from newInvoice. The prompter
    // is cleared after the store so tests see only their own warnings.
    explicit NotaEmitida(const std::string& mes = "04/2006", const std::string& valor = "1.000,00") : mes(mes) {
        w.updateReference();
        Cursor& nf = test::newInvoice(w, mes);
        const bool estado = comEstado(mes);
        digita(nf, {{"DT_EMIS_NF", "10"}, {"TP_NF", "NFS"}, {"TP_SERIE_NF", "A"}, {"NR_NF", "1"}, {"VL_NF", valor},
                    {"CD_CNPJ_CPF_TOM", kTomador}, {"SG_ESTADO_NF", estado ? "SP" : ""},
                    {"NM_MUNI_NF", estado ? "CAMPINAS" : "OUTROS MUNICÍPIOS"}});
        nf.post();
        w.prompter.clear();
    }
    Cursor& nf() { return dtm.tblNF_emitida; }
    Cursor& visao(TipoDeducao t) { return VisaoDeducao(dtm, t); }
    // Types a new deduction of kind `t` and stores it.
    void inclui(TipoDeducao t, const Campos& campos) {
        // post throws erro when a rule refuses, leaving the row in edit with what was typed.
        Cursor& v = visao(t);
        if (!v.active()) v.open();
        v.append();
        digita(v, campos);
        v.post();
    }
    double vlDedNfGravado() {
        // Reads the value stored for invoice 1 from the table rather than the view.
        return dtm.DBZIM.scalar("SELECT VL_DED_NF FROM nf_emitida WHERE NR_NF = 1").asDouble();
    }

    std::string mes;
    test::ZimWorld w;
    // Declared after w because members are built in declaration order, and this reference needs
    // w's dtm to exist.
    Tdtm& dtm = *w.dtm;
};

// --- checks before storing ------------------------------------------------------------------

TEST(Deducoes, EachCheckBeforeStoringRefusesWithItsMessageAndSendsTheGridOfItsKindToTheColumn) {
    struct Caso {
        const char* mes;
        TipoDeducao tipo;
        Campos trocas;
        const char* mensagem;
        const char* coluna;
    };
    // Each row changes one field of a valid deduction and expects its message and return column.
    // The blank date is the mask's empty text. In March the municipality is still required but the
    // state is not checked. The two kinds word the 1899 date and the CNPJ/CPF messages
    // differently, and messages are compared exactly.
    const Caso casos[] = {
        {"04/2006", E, {{"NM_RZSOC_DED", "   "}}, "Razão Social deve ser preenchida!", "NM_RZSOC_DED"},
        {"04/2006", M, {{"DT_EMIS_DED", "  /  /    "}}, "Data deve ser preenchida!", "DT_EMIS_DED"},
        {"04/2006", E, {{"NR_DOC_DED", ""}}, "Número da nota deve ser preenchido!", "NR_DOC_DED"},
        {"04/2006", E, {{"VL_DOC_DED", "0"}, {"VL_DED", "10,00"}}, "Valor da nota deve ser maior que zero!",
         "VL_DOC_DED"},
        {"04/2006", M, {{"VL_DED", "0,00"}}, "Valor da dedução deve ser maior que zero!", "VL_DED"},
        {"04/2006", E, {{"SG_ESTADO_DED", ""}}, "Estado deve ser preenchido!", "SG_ESTADO_DED"},
        {"04/2006", E, {{"NM_MUNI_DED", ""}}, "Município deve ser preenchido!", "NM_MUNI_DED"},
        {"03/2006", M, {{"NM_MUNI_DED", ""}}, "Município deve ser preenchido!", "NM_MUNI_DED"},
        {"04/2006", M, {{"SG_ESTADO_DED", "XX"}}, "Estado inválido!", "SG_ESTADO_DED"},
        {"04/2006", E, {{"NM_MUNI_DED", "ÁGUA ROXA"}}, "Município inválido!", "NM_MUNI_DED"},
        {"03/2006", E, {{"NM_MUNI_DED", "CAMPINAS"}}, "Município inválido!", "NM_MUNI_DED"},
        {"04/2006", E, {{"DT_EMIS_DED", "11/04/2006"}},
         "Data da nota de dedução está superior à data de emissão da nota fiscal!", "DT_EMIS_DED"},
        {"04/2006", E, {{"DT_EMIS_DED", "31/12/1899"}}, "Data de dedução inválida!", "DT_EMIS_DED"},
        {"04/2006", M, {{"DT_EMIS_DED", "31/12/1899"}}, "Data da nota de dedução inválida!", "DT_EMIS_DED"},
        {"04/2006", M, {{"VL_DED", "1.000,01"}}, "O valor da dedução não pode ser maior que o valor da Nota de dedução!",
         "VL_DED"},
        {"03/2006", E, {{"CD_CNPJ_CPF_DED", ""}}, "O CNPJ/CPF deve ser preenchido!", "CD_CNPJ_CPF_DED"},
        {"04/2006", E, {{"CD_CNPJ_CPF_DED", "11444777000162"}}, "CNPJ /CPF inválido!", "CD_CNPJ_CPF_DED"},
        {"04/2006", M, {{"CD_CNPJ_CPF_DED", "11111111111"}}, "CNPJ / CPF inválido!", "CD_CNPJ_CPF_DED"},
        {"04/2006", M, {{"CD_CNPJ_CPF_DED", kTomador}},
         "O CNPJ/CPF da nota de dedução não pode ser igual ao CNPJ/CPF do Tomador da nota fiscal!", "CD_CNPJ_CPF_DED"},
    };
    // One invoice per month, each in its own world; each case picks the invoice of its month.
    NotaEmitida marco("03/2006"), abril("04/2006");
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.mes) + " " + CodigoDeducao(c.tipo) + ": " + c.mensagem);
        NotaEmitida& n = c.mes == marco.mes ? marco : abril;
        Cursor& v = n.visao(c.tipo);
        v.open();
        v.append();
        // Typing must not refuse anything; the refusal is expected only from post.
        ASSERT_NO_THROW(digita(v, com(deducao(c.mes), c.trocas)));
        EXPECT_EQ(recusa([&] { v.post(); }), c.mensagem);
        EXPECT_EQ(n.w.session.pendingReturnColumn(NomeDaGradeDeducao(c.tipo)), std::optional<std::string>(c.coluna));
        EXPECT_TRUE(v.inEdit()) << "the row keeps what was typed";
        // A refused row leaves the deduction table empty.
        EXPECT_EQ(n.w.count("deducao"), 0);
        // The row is cancelled and the return column taken, so the next case starts with no edit
        // and no pending column.
        v.cancel();
        n.w.session.takeReturnColumn(NomeDaGradeDeducao(c.tipo));
    }
}

TEST(Deducoes, BeforeTheCutOverAPlaceIsACategoryWithoutStateAndAbroadNeedsNoIssuer) {
    NotaEmitida n("03/2006");
    const Campos base = deducao("03/2006");
    int numero = 1;
    // Each variant gets its own document number so no duplicate-number refusal interferes. Abroad
    // is accepted with no issuer, and lower-case place names are accepted.
    for (const Campos& trocas : {Campos{{"NM_MUNI_DED", "EXTERIOR"}, {"CD_CNPJ_CPF_DED", ""}},
                                 Campos{{"NM_MUNI_DED", "agua roxa"}}, Campos{{"NM_MUNI_DED", "ÁGUA ROXA"}},
                                 Campos{{"NM_MUNI_DED", "OUTROS MUNICIPIOS"}}}) {
        SCOPED_TRACE(trocas.front().second);
        EXPECT_NO_THROW(n.inclui(E, com(base, com(trocas, {{"NR_DOC_DED", std::to_string(numero++)}}))));
    }
    EXPECT_EQ(n.w.count("deducao"), 4);
    // The abroad row is stored with a null state and a null CNPJ/CPF.
    EXPECT_EQ(n.dtm.DBZIM.scalar("SELECT count(*) FROM deducao WHERE TP_DED = 'E' AND SG_ESTADO_DED IS NULL "
                                 "AND CD_CNPJ_CPF_DED IS NULL AND NM_MUNI_DED = 'EXTERIOR'")
                  .asInt(),
              1);
}

// A subcontracted note and a materials note of the same day and number are
// one document, whichever is stored second.
TEST(Deducoes, PairedNotesMustHaveOneValueAndDeductNoMoreThanIt) {
    // Messages are compared exactly, including the \r line breaks and the double space.
    constexpr const char* kIguais =
        "O valor da Nota de dedução subempreitadas número 15 e  Nota de dedução materiais número 15 devem ser "
        "iguais.\rIgualar o valor destas notas de dedução.\r\rCaso as duas notas já estejam gravadas, apague a nota "
        "de materiais, altere o valor da nota de subempreitadas e redigite a nota de materiais.";
    constexpr const char* kSoma =
        "A soma das deduções da Nota de dedução subempreitadas número 15 e Nota de dedução materiais número 15 não "
        "pode ser maior que o valor da Nota de dedução.";
    struct Caso {
        TipoDeducao primeiro;
        Campos segundo;  // changes to the first note's values
        const char* mensagem;
    };
    // The first note is always 1.000,00 with 600 deducted. A second deduction of 500 makes 1.100 >
    // 1.000, which is refused; 400 makes exactly 1.000, which passes; 400,01 is refused whichever
    // kind came first. A different note value is refused as unequal. A different day or number is
    // a separate note.
    const Caso casos[] = {
        {E, {{"VL_DED", "500,00"}}, kSoma},
        {E, {{"VL_DED", "400,00"}}, nullptr},
        {M, {{"VL_DED", "400,01"}}, kSoma},
        {E, {{"VL_DOC_DED", "900,00"}, {"VL_DED", "100,00"}}, kIguais},
        {M, {{"VL_DOC_DED", "900,00"}, {"VL_DED", "100,00"}}, kIguais},
        {E, {{"DT_EMIS_DED", "06/04/2006"}, {"VL_DOC_DED", "900,00"}}, nullptr},  // another day: another note
        {E, {{"NR_DOC_DED", "16"}, {"VL_DOC_DED", "900,00"}}, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(CodigoDeducao(c.primeiro)) + " first, then " + c.segundo.front().second);
        NotaEmitida n;
        const TipoDeducao segundo = c.primeiro == E ? M : E;
        n.inclui(c.primeiro, deducao("04/2006"));
        // The issuer is not compared.
        const Campos nota = com(deducao("04/2006"), com({{"CD_CNPJ_CPF_DED", kOutroEmitente}}, c.segundo));
        EXPECT_EQ(recusa([&] { n.inclui(segundo, nota); }), c.mensagem ? c.mensagem : "");
        // A refused second note is not stored, so only the first row remains.
        EXPECT_EQ(n.w.count("deducao"), c.mensagem ? 1 : 2);
        if (c.mensagem) {
            EXPECT_EQ(n.w.session.pendingReturnColumn(NomeDaGradeDeducao(segundo)), "NM_RZSOC_DED");
        }
    }
}

TEST(Deducoes, OneIssuerCannotDeclareANumberTwiceUnderAnInvoice) {
    NotaEmitida n;
    n.inclui(E, deducao("04/2006"));
    EXPECT_EQ(recusa([&] {
                  // Same issuer and number with a different day and value is still a duplicate
                  // under this invoice.
                  n.inclui(E, com(deducao("04/2006"), {{"DT_EMIS_DED", "01/04/2006"}, {"VL_DED", "10,00"}}));
              }),
              "Já existe uma Nota de dedução com este número e CNPJ ou CPF declarada!");
    // The refused row is cancelled so that inclui's append starts a fresh row.
    n.visao(E).cancel();
    EXPECT_NO_THROW(n.inclui(E, com(deducao("04/2006"), {{"CD_CNPJ_CPF_DED", kOutroEmitente}, {"VL_DED", "10,00"}})));
    EXPECT_EQ(n.w.count("deducao"), 2);
}

// --- typing ------------------------------------------------------------------------------------

TEST(Deducoes, TypingNormalisesAndWarnsWithoutRefusing) {
    NotaEmitida n;
    Cursor& v = n.visao(M);
    v.open();
    v.append();
    auto& prompter = n.w.prompter;

    // The note's value fills the deduction only while it is empty.
    digita(v, {{"VL_DOC_DED", "1.000,00"}});
    EXPECT_EQ(v.asDouble("VL_DED"), 1000.0);
    digita(v, {{"VL_DED", "250,00"}, {"VL_DOC_DED", "2000,00"}});
    EXPECT_EQ(v.asDouble("VL_DED"), 250.0);

    // Dates are typed in full; a text that is no date keeps the date there.
    digita(v, {{"DT_EMIS_DED", "05/04/2006"}, {"DT_EMIS_DED", "31/02/2006"}});
    EXPECT_EQ(v.field("DT_EMIS_DED").asDate(), Date(2006, 4, 5));
    EXPECT_EQ(prompter.last(), "Dia inválido!");
    EXPECT_EQ(n.w.session.takeReturnColumn(grade::Deducoes_Materiais), "DT_EMIS_DED");
    // A date in 1899 is kept at typing with only a warning; post refuses it, as in the check
    // table.
    digita(v, {{"DT_EMIS_DED", "01/01/1899"}});
    EXPECT_EQ(v.field("DT_EMIS_DED").asDate(), Date(1899, 1, 1));
    EXPECT_EQ(prompter.last(), "Data inválida!");

    // Names and places are trimmed and upper-cased (a to z only).
    digita(v, {{"NM_RZSOC_DED", "  depósito beta "}, {"SG_ESTADO_DED", "sp"}, {"NM_MUNI_DED", " campinas"}});
    // Only a to z are upper-cased, so the accented ó stays lower-case.
    EXPECT_EQ(v.asString("NM_RZSOC_DED"), "DEPóSITO BETA");
    EXPECT_EQ(v.asString("NM_MUNI_DED"), "CAMPINAS");

    // A new state clears the municipality; an unknown place warns about the
    // state and then the municipality, whose column the grid returns to.
    prompter.clear();
    // An unknown state empties the municipality. Typing a municipality then warns about the state
    // again and then about the municipality, but the typed text is kept.
    digita(v, {{"SG_ESTADO_DED", "XX"}});
    EXPECT_TRUE(v.isNull("NM_MUNI_DED"));
    digita(v, {{"NM_MUNI_DED", "CAMPINAS"}});
    EXPECT_EQ(prompter.texts(),
              (std::vector<std::string>{"Estado inválido!", "Estado inválido!", "Município inválido!"}));
    EXPECT_EQ(n.w.session.pendingReturnColumn(grade::Deducoes_Materiais), "NM_MUNI_DED");
    EXPECT_EQ(v.asString("NM_MUNI_DED"), "CAMPINAS");
}

TEST(Deducoes, PlaceListsFollowTheInvoicesMonth) {
    NotaEmitida marco("03/2006"), abril("04/2006");
    using V = std::vector<std::string>;
    EXPECT_FALSE(DeducoesComEstado(marco.dtm));
    // Before the cut-over the list is three fixed categories, whatever state is asked for.
    EXPECT_EQ(MunicipiosDeducao(marco.dtm, "SP"), (V{"ÁGUA ROXA", "OUTROS MUNICÍPIOS", "EXTERIOR"}));
    EXPECT_TRUE(DeducoesComEstado(abril.dtm));
    // The home place comes first and is not repeated; for SP the rest of the list follows it in
    // sorted order.
    EXPECT_EQ(MunicipiosDeducao(abril.dtm, "ZR"), V{"ÁGUA ROXA"}) << "named once, first";
    const V sp = MunicipiosDeducao(abril.dtm, "SP");
    EXPECT_EQ(sp.front(), "ÁGUA ROXA");
    EXPECT_NE(std::find(sp.begin(), sp.end(), "CAMPINAS"), sp.end());
    EXPECT_TRUE(std::is_sorted(sp.begin() + 1, sp.end()));
    const V estados = EstadosDeducao(abril.dtm);
    EXPECT_TRUE(std::is_sorted(estados.begin(), estados.end()));
    EXPECT_NE(std::find(estados.begin(), estados.end(), "ZR"), estados.end());
}

// --- the total and the dialog -----------------------------------------------------------------

TEST(Deducoes, TheTotalCountsTenThousandthsSoSmallAmountsAddUpExactly) {
    // The invoice's value is 0,60, exactly what the three deductions sum to, so OK must not
    // refuse. With doubles, 0.1 + 0.2 + 0.3 comes out slightly above 0.6.
    NotaEmitida n("04/2006", "0,60");
    PreparaDeducoes(n.dtm);
    std::vector<std::int64_t> mostrados;
    // The hook receives each total the dialog shows, in ten-thousandths.
    n.w.session.onDeductionTotal = [&](Currency t) { mostrados.push_back(t.tenThousandths()); };
    AbreVisoesDeducoes(n.dtm);
    const Campos base = com(deducao("04/2006"), {{"VL_DOC_DED", "1,00"}});
    n.inclui(E, com(base, {{"NR_DOC_DED", "1"}, {"VL_DED", "0,10"}}));
    n.inclui(E, com(base, {{"NR_DOC_DED", "2"}, {"VL_DED", "0,20"}}));
    n.inclui(M, com(base, {{"NR_DOC_DED", "3"}, {"VL_DED", "0,30"}}));
    // Zero is shown twice before the first deduction counts. Then the totals run 1000, 3000 and
    // 6000, that is 0,10, 0,30 and 0,60.
    EXPECT_EQ(mostrados, (std::vector<std::int64_t>{0, 0, 1000, 3000, 6000}));
    EXPECT_EQ(TotalDeducoes(n.dtm), Currency::fromTenThousandths(6000));
    EXPECT_EQ(TextoTotalDeducoes(Currency::fromTenThousandths(6000)), "0,60");

    // OK puts the total in the invoice view; closing stores it in VL_DED_NF and leaves the invoice
    // out of edit.
    ASSERT_TRUE(ConfirmaDeducoes(n.dtm));
    EXPECT_EQ(n.nf().asDouble("VL_TOT_DED"), 0.6) << "the invoice shows the new total";
    EncerraDeducoes(n.dtm);
    EXPECT_EQ(n.vlDedNfGravado(), 0.6);
    EXPECT_FALSE(n.nf().inEdit());
}

// 0,12345 is a tie at the fourth decimal: the dialog's total, the invoice's
// calculated total, its stored VL_DED_NF (the file's) and "Calcular Imposto"
// all take it by one rule, to the even 0,1234. Typed, it is refused (two
// decimals at most); a store can still hold it (written by another program,
// or before typed amounts were limited), so it is put in the row as a value.
TEST(Deducoes, ATieAtTheFourthDecimalCountsTheSameInTheDialogTheInvoiceAndTheTotals) {
    NotaEmitida n("04/2006", "1,00");
    PreparaDeducoes(n.dtm);
    std::vector<std::int64_t> mostrados;
    n.w.session.onDeductionTotal = [&](Currency t) { mostrados.push_back(t.tenThousandths()); };
    AbreVisoesDeducoes(n.dtm);
    Cursor& v = n.visao(E);
    if (!v.active()) v.open();
    v.append();
    // Typed text allows at most two decimals, so five are refused with ValueTypeError.
    EXPECT_THROW(v.setText("VL_DED", "0,12345"), ValueTypeError);
    digita(v, com(deducao("04/2006"), {{"VL_DOC_DED", "1,00"}, {"VL_DED", "0,12"}}));
    // The row is typed valid, then the five-decimal amount is put in as a value before the store.
    v.set("VL_DED", 0.12345);
    v.post();
    ASSERT_EQ(n.visao(E).asDouble("VL_DED"), 0.12345);
    // 0,12345 is counted by the half-to-even rule as 1234 ten-thousandths.
    EXPECT_EQ(mostrados.back(), 1234);

    ASSERT_TRUE(ConfirmaDeducoes(n.dtm));
    EXPECT_EQ(n.nf().asDouble("VL_TOT_DED"), 0.1234);
    EncerraDeducoes(n.dtm);
    EXPECT_EQ(n.vlDedNfGravado(), 0.1234);
    // The base for the tax is the invoice's 10000 minus 1234, that is 8766 ten-thousandths.
    EXPECT_EQ(TotaisNF(n.dtm).base, Currency::fromTenThousandths(10000 - 1234));
}

TEST(Deducoes, OkRefusesATotalAboveTheInvoiceAndClosingThenLeavesTheInvoiceAlone) {
    constexpr const char* kAcima =
        "O valor total das deduções não pode ultrapassar o valor da nota fiscal que está sendo deduzida.\rAlterar o "
        "valor de dedução da(s) nota(s) de dedução";
    NotaEmitida n;
    ASSERT_TRUE(PreparaDeducoes(n.dtm));
    AbreVisoesDeducoes(n.dtm);
    // 700,00 plus 300,01 is 1.000,01, above the invoice's 1.000,00. The two notes have different
    // numbers, so they are not paired.
    n.inclui(E, com(deducao("04/2006"), {{"VL_DED", "700,00"}}));
    n.inclui(M, com(deducao("04/2006"), {{"NR_DOC_DED", "16"}, {"VL_DOC_DED", "400,00"}, {"VL_DED", "300,01"}}));

    EXPECT_FALSE(ConfirmaDeducoes(n.dtm));
    // The error is given with an empty title.
    EXPECT_EQ(n.w.prompter.entries().back(), (RecordingPrompter::Entry{"error", kAcima, ""}));
    EXPECT_TRUE(n.visao(E).active() && n.visao(M).active()) << "the dialog stays open";
    EXPECT_EQ(n.w.count("deducao"), 2) << "stored rows stay stored";
    EXPECT_FALSE(n.nf().inEdit());

    n.w.prompter.clear();
    // Closing repeats the refusal, closes both views, turns quiet mode off and leaves the invoice
    // and its stored total untouched.
    EncerraDeducoes(n.dtm);
    EXPECT_EQ(n.w.prompter.texts(), std::vector<std::string>{kAcima});
    EXPECT_FALSE(n.visao(E).active() || n.visao(M).active());
    EXPECT_FALSE(n.w.session.ModoSilencioso);
    EXPECT_FALSE(n.nf().inEdit());
    EXPECT_EQ(n.vlDedNfGravado(), 0.0);
}

// The whole way through, as the invoice grid's button runs it: the invoice
// being typed is stored without its warnings, the deductions are typed, OK
// hands the invoice its total and closing stores it with its warnings.
TEST(Deducoes, OpeningStoresTheInvoiceQuietlyAndClosingStoresItWithItsTotal) {
    NotaEmitida n;
    Cursor& nf = n.nf();
    // A second invoice is typed without a taker, so its taker warning would normally appear when
    // it is stored.
    nf.append();
    digita(nf, {{"DT_EMIS_NF", "20"}, {"NR_NF", "2"}, {"VL_NF", "2.000,00"}, {"SG_ESTADO_NF", "SP"},
                {"NM_MUNI_NF", "CAMPINAS"}});
    n.w.prompter.clear();

    // Preparing stores the invoice in quiet mode, so that warning is held back.
    ASSERT_TRUE(PreparaDeducoes(n.dtm));
    EXPECT_TRUE(n.w.session.ModoSilencioso);
    EXPECT_TRUE(n.w.prompter.entries().empty()) << "no taker warning while quiet";
    EXPECT_FALSE(nf.inEdit());

    AbreVisoesDeducoes(n.dtm);
    // The maximum shown is the invoice's own value, with its type, series and number.
    EXPECT_EQ(TextoValorMaximoDeducoes(n.dtm),
              "Valor máximo para deduções na NFS série A, número 2 é de R$: 2.000,00");
    const Campos nota = com(deducao("04/2006"), {{"DT_EMIS_DED", "20/04/2006"}});
    n.inclui(E, nota);
    // Same day and number make the two notes a pair: each note's value is 1.000,00 and together
    // they deduct 600 + 400 = 1.000.
    n.inclui(M, com(nota, {{"VL_DED", "400,00"}}));
    // OK puts the invoice back in edit with the new total.
    EXPECT_TRUE(ConfirmaDeducoes(n.dtm));
    EXPECT_TRUE(nf.inEdit());
    EXPECT_EQ(nf.asDouble("VL_TOT_DED"), 1000.0);

    // Closing stores the invoice, ends quiet mode, and only now gives the taker warning.
    EncerraDeducoes(n.dtm);
    EXPECT_FALSE(n.w.session.ModoSilencioso);
    EXPECT_FALSE(nf.inEdit());
    EXPECT_EQ(n.dtm.DBZIM.scalar("SELECT VL_DED_NF FROM nf_emitida WHERE NR_NF = 2").asDouble(), 1000.0);
    EXPECT_EQ(n.w.prompter.texts(), std::vector<std::string>{"O CNPJ/CPF do Tomador deve ser preenchido!"});

    // Closing again changes nothing.
    EXPECT_NO_THROW(EncerraDeducoes(n.dtm));
    EXPECT_EQ(n.w.count("deducao"), 2);
}

TEST(Deducoes, TheButtonDoesNotOpenTheDialogForAnInvoiceThatCannotHaveDeductions) {
    struct Caso {
        const char* caso;
        void (*prepara)(NotaEmitida&);
        const char* aviso;
        bool voltaAoDia;
    };
    // Cancelled and coupon invoices are refused outright. A missing day, or a day on which the
    // service is not offered, also sends the invoice grid back to the day.
    const Caso casos[] = {
        {"cancelled", [](NotaEmitida& n) { digita(n.nf(), {{"IN_SIT_NF", "C"}}); },
         "Nota Fiscal cancelada não permite deduções!", false},
        {"coupon", [](NotaEmitida& n) { digita(n.nf(), {{"TP_NF", "CF"}}); },
         "Preencha no campo \"Valor da Nota\" o montante das prestações de serviços realizadas no dia.", false},
        {"no day", [](NotaEmitida& n) { n.nf().set("DT_EMIS_NF", Value()); }, "O dia deve estar preenchido!", true},
        {"service not available on the day",
         [](NotaEmitida& n) {
             // The stored date is rewritten directly and the view refreshed, so the invoice has a
             // day on which service 01011 is not offered.
             n.dtm.DBZIM.run("UPDATE nf_emitida SET DT_EMIS_NF = '2003-07-10'");
             n.nf().refresh();
         },
         "O servico 01011 não está disponível para esta data!", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // A fresh invoice is put in edit for each case before prepara changes it.
        NotaEmitida n;
        n.nf().edit();
        c.prepara(n);
        n.w.prompter.clear();
        EXPECT_FALSE(PreparaDeducoes(n.dtm));
        EXPECT_EQ(n.w.prompter.entries(), (std::vector<RecordingPrompter::Entry>{{"warning", c.aviso, ""}}));
        // A refusal must never leave quiet mode on.
        EXPECT_FALSE(n.w.session.ModoSilencioso);
        EXPECT_EQ(n.w.session.pendingReturnColumn(grade::NF_emitida).has_value(), c.voltaAoDia);
    }
}

TEST(Deducoes, AnInvoiceItsRulesRefuseDoesNotOpenTheDialogAndLeavesNoQuietModeBehind) {
    NotaEmitida n;
    Cursor& nf = n.nf();
    nf.edit();
    // A null number makes the invoice's own rules refuse the store that opening the dialog needs.
    nf.set("NR_NF", Value());
    n.w.prompter.clear();
    EXPECT_FALSE(PreparaDeducoes(n.dtm));
    // The rule's message follows a fixed prefix, shown as an error under the ATENÇÃO title.
    EXPECT_EQ(n.w.prompter.entries(),
              (std::vector<RecordingPrompter::Entry>{
                  {"error",
                   "Para incluir deduções, é necessário concluir o preenchimento de todos os dados da Nota "
                   "Fiscal.\rO Número da Nota Fiscal deve ser maior que zero!",
                   "ATENÇÃO"}}));
    EXPECT_FALSE(n.w.session.ModoSilencioso);

    // The invoice's warnings and after-store effects work as usual afterwards.
    n.w.prompter.clear();
    // Cleared so the after-store effect, which sets the last invoice type, can be seen.
    n.w.session.UltimoTipoNF.clear();
    digita(nf, {{"NR_NF", "3"}, {"CD_CNPJ_CPF_TOM", ""}});
    nf.post();
    EXPECT_EQ(n.w.prompter.texts(), std::vector<std::string>{"O CNPJ/CPF do Tomador deve ser preenchido!"});
    EXPECT_EQ(n.w.session.UltimoTipoNF, "NFS");
}

// --- the party search ---------------------------------------------------------------------

FiltroParteDeducao filtro(std::string nome, std::string cnpjCpf = {}, std::string estado = {},
                          std::string municipio = {}) {
    return {std::move(nome), std::move(cnpjCpf), std::move(estado), std::move(municipio)};
}

TEST(Deducoes, PartySearchMatchesLiteralPrefixesOfTheDeclarantsParties) {
    NotaEmitida n;
    // Names with %, _ and an apostrophe check that the filter text is matched literally, not as a
    // pattern, and that quotes are handled.
    const char* nomes[] = {"ALFA CONSTRUCOES", "ALFAIATARIA", "AL%FA", "AL_FA", "AXFA", "D'AVILA", "BETA"};
    int numero = 1;
    for (const char* nome : nomes)
        n.inclui(E, com(deducao("04/2006"), {{"NM_RZSOC_DED", nome}, {"NR_DOC_DED", std::to_string(numero++)},
                                              {"VL_DED", "1,00"}}));
    // BETA is stored under both kinds but appears once in the results.
    n.inclui(M, com(deducao("04/2006"), {{"NM_RZSOC_DED", "BETA"}, {"NR_DOC_DED", "99"}, {"VL_DED", "1,00"}}));
    // ZETA is the only party with another issuer and another state.
    n.inclui(M, com(deducao("04/2006"), {{"NM_RZSOC_DED", "ZETA"}, {"CD_CNPJ_CPF_DED", kOutroEmitente},
                                          {"SG_ESTADO_DED", "ZR"}, {"NM_MUNI_DED", "ÁGUA ROXA"}, {"VL_DED", "1,00"}}));

    auto nomesAchados = [&](const FiltroParteDeducao& f) {
        std::vector<std::string> achados;
        for (const auto& p : PesquisaRazaoDed(n.dtm, f)) achados.push_back(p.nome);
        return achados;
    };
    using V = std::vector<std::string>;
    struct Caso {
        FiltroParteDeducao filtro;
        V nomes;
    };
    // Order is byte order, so "AL%FA" sorts before "ALFA…" and "AL_FA" after "ALFAIATARIA". Name
    // matching is case-sensitive, so "alfa" finds nothing. The CNPJ/CPF, state and municipality
    // filters match prefixes too. With "ÁGUA" only ZETA is in that municipality, and its name does
    // not start with "A".
    const Caso casos[] = {
        // In the store's order: state, then name, character by character.
        {filtro(""), {"AL%FA", "ALFA CONSTRUCOES", "ALFAIATARIA", "AL_FA", "AXFA", "BETA", "D'AVILA", "ZETA"}},
        {filtro("ALFA"), {"ALFA CONSTRUCOES", "ALFAIATARIA"}},
        {filtro("AL%"), {"AL%FA"}},
        {filtro("AL_"), {"AL_FA"}},
        {filtro("D'"), {"D'AVILA"}},
        {filtro("alfa"), {}},
        {filtro("", "2223"), {"ZETA"}},
        {filtro("", "", "Z"), {"ZETA"}},
        {filtro("", "", "", "CAMP"), {"AL%FA", "ALFA CONSTRUCOES", "ALFAIATARIA", "AL_FA", "AXFA", "BETA", "D'AVILA"}},
        {filtro("B", "114", "SP", "CAMPINAS"), {"BETA"}},
        {filtro("A", "", "", "ÁGUA"), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.filtro.nome + "|" + c.filtro.cnpjCpf + "|" + c.filtro.estado + "|" + c.filtro.municipio);
        EXPECT_EQ(nomesAchados(c.filtro), c.nomes);
    }
    // Each result carries CNPJ/CPF, name, state and municipality as stored.
    EXPECT_EQ(PesquisaRazaoDed(n.dtm, filtro("ZETA")),
              (std::vector<ParteDeducao>{{kOutroEmitente, "ZETA", "ZR", "ÁGUA ROXA"}}));

    // Before the cut-over only the parties without a state are offered, and
    // the (hidden) state box does not filter.
    const std::string cnpj = test::kDeclarantCnpj, ccm = test::kDeclarantCcm;
    // A March invoice is added for the same declarant, with a party abroad and no state.
    n.w.ensureInvoice(cnpj, ccm, "NFS", "A", 7, "03/2006", "01011");
    n.dtm.DBZIM.run("INSERT INTO deducao (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, CD_CNPJ_CPF_DED, "
                    "NR_DOC_DED, TP_DED, NM_RZSOC_DED, DT_EMIS_DED, VL_DOC_DED, NM_MUNI_DED, VL_DED) VALUES "
                    "(?, ?, 'NFS', 'A', 7, NULL, 1, 'E', 'GAMA', '2006-03-01', 1, 'EXTERIOR', 1)",
                    {cnpj, ccm});
    const Date marco(2006, 3, 1);
    // For March only stateless parties are offered, so the April parties with SP or ZR are left
    // out, and the SP state filter is ignored.
    EXPECT_EQ(PesquisaRazaoDed(n.dtm.DBZIM, cnpj, ccm, marco, filtro("", "", "SP")),
              (std::vector<ParteDeducao>{{"", "GAMA", "", "EXTERIOR"}}));
}

TEST(Deducoes, APartyChosenFillsTheTargetRowThroughItsRules) {
    NotaEmitida n;
    Cursor& v = n.visao(M);
    v.open();
    // A party without a state does not fit an April row: nothing is copied and no edit is started.
    EXPECT_FALSE(CopiaParteDeducao(n.dtm, M, {"", "GAMA", "", "EXTERIOR"}));
    EXPECT_FALSE(v.inEdit());

    ASSERT_TRUE(CopiaParteDeducao(n.dtm, M, {kOutroEmitente, "ZETA", "ZR", "ÁGUA ROXA"}));
    // The view had no rows, so the copy begins a new insert.
    EXPECT_EQ(v.state(), CursorState::Insert) << "an empty view starts a new row";
    EXPECT_EQ(v.asString("NM_RZSOC_DED"), "ZETA");
    EXPECT_EQ(v.asString("CD_CNPJ_CPF_DED"), kOutroEmitente);
    EXPECT_EQ(v.asString("SG_ESTADO_DED"), "ZR");
    EXPECT_EQ(v.asString("NM_MUNI_DED"), "ÁGUA ROXA") << "set after the state, whose change clears it";
    EXPECT_TRUE(n.w.prompter.entries().empty());

    // The subcontracted issuer's rules refuse the declarant itself.
    n.visao(E).open();
    // The subcontracted kind's issuer rules refuse the declarant's own CNPJ, and the refusal
    // throws out of the copy.
    EXPECT_THROW(CopiaParteDeducao(n.dtm, E, {test::kDeclarantCnpj, "NÓS", "SP", "CAMPINAS"}), erro);
}

}  // namespace
}  // namespace zim
