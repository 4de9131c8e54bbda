// The record rules of the ticket views as the grids meet them: the rate of
// a consumed ticket and its base and ISS, the day checked against the
// service's periods, and the checks before storing in their order, each
// refusal sending the grid of its kind to its column.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/errors.h"
#include "domain/grids.h"
#include "records/totals.h"
#include "support/document_rows.h"
#include "support/money_print.h"

namespace zim {
namespace {

using test::kDeclarantCcm;
using test::kDeclarantCnpj;
using test::ZimWorld;

// Exhibitions of films: kind "B", 5% from 2003-08-01 on.
constexpr const char* kServicoIngresso = "12021";

// The month handed to addMonth: by default 03/2006 under regime "N" with no reduction; the cases
// of the tax test pass "M" with 40% or "F".
struct Mes {
    const char* mes = "03/2006";
    const char* regime = "N";
    double reducao = 0;
};

// The month with the ticket service declared, and the main module's chain
// opened down to it, with the ticket view of `grade` open.
Cursor& abreIngressos(ZimWorld& w, const char* grade, const Mes& m = {}) {
    Tdtm& dtm = *w.dtm;
    // The reference tables must be in place before the declared service names kServicoIngresso;
    // require stops the test with the given label when a step fails.
    test::require(w.updateReference(), "reference tables");
    w.addDeclarant(kDeclarantCnpj, kDeclarantCcm);
    w.addMonth(kDeclarantCnpj, kDeclarantCcm, m.mes, m.regime, m.reducao);
    w.addDeclaredService(kDeclarantCnpj, kDeclarantCcm, m.mes, "I", kServicoIngresso);
    // The chain is opened from declarant down to fiscal data, each table before the ones under it.
    // The locate then sets the ticket service's row, under which the ticket view opens.
    dtm.tblDeclarante.open();
    dtm.tblDeclaracao_Servico.open();
    dtm.tblDado_Fiscal.open();
    test::require(dtm.tblDado_Fiscal.locate({"NR_SERV"}, {kServicoIngresso}), "ticket service");
    // Any grid name other than IngressoChancelado gets the consumed tickets' view.
    Cursor& ing = std::string(grade) == grade::IngressoChancelado ? dtm.tblIngressoChancelado : dtm.tblIngressoConsumido;
    ing.open();
    return ing;
}

// A row every rule accepts: tickets 1 to 100, all of them, on day 2.
void preencheIngresso(Cursor& ing, const char* grade) {
    // insert starts a new row each time, so a second call after a post adds a second row.
    ing.insert();
    ing.setText("DT_ING", "2");
    ing.set("NR_INI_ING", 1);
    ing.set("NR_FIM_ING", 100);
    ing.set("QT_ING", 100);
    // The authorised grid needs an authorisation number. The consumed one needs a situation, typed
    // in lowercase as "t", and a price of 10.00, which over 100 tickets makes a value of 1000.
    if (std::string(grade) == grade::IngressoChancelado) {
        ing.set("NR_GUIA_ING", 123);
    } else {
        ing.setText("IN_SIT_ING", "t");
        ing.set("VL_ING", 10.0);
    }
}

struct Recusa {
    std::string texto;
    std::optional<std::string> coluna;
};

// Same as the document test's grava, but the stale column and the refusal's column are taken for
// the grid named by `grade`.
Recusa grava(ZimWorld& w, Cursor& ing, const char* grade) {
    Recusa r;
    w.session.takeReturnColumn(grade);
    try {
        ing.post();
    } catch (const erro& e) {
        r.texto = e.what();
        r.coluna = w.session.takeReturnColumn(grade);
    }
    return r;
}

TEST(IngressoRules, ConsumedTicketsCarryTheRateOfTheirSituationAndExemptionAndTheirBaseFollowsTheMonth) {
    struct Case {
        const char* what;
        Mes mes;
        const char* situacao;
        std::optional<double> isencao;  // PC_ISEN_ISS of the service's regime row
        double aliquota;
        std::optional<double> base;
        double iss;
    };
    // Traced with 100 × 10.00 = 1000: regime M with 40% gives 600 and 5% ISS 30; regime F gives
    // base 0; a normal month gives 1000 and 50. Situation F gives rate 0 with no base. An
    // exemption rate of 2 gives 600 × 2% = 12.
    const std::vector<Case> cases = {
        {"micro-enterprise month with a 40% reduction", {"03/2006", "M", 40}, "T", {}, 5, 600.0, 30.0},
        {"fixed-amount month", {"03/2006", "F", 0}, "T", {}, 5, 0.0, 0.0},
        {"normal month", {}, "T", {}, 5, 1000.0, 50.0},
        {"situation F pays nothing", {"03/2006", "M", 40}, "F", {}, 0, std::nullopt, 0.0},
        {"the exemption row's rate replaces the service's", {"03/2006", "M", 40}, "T", 2.0, 2, 600.0, 12.0},
        {"situation F even with an exemption row", {}, "F", 2.0, 0, std::nullopt, 0.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ZimWorld w;
        Cursor& ing = abreIngressos(w, grade::IngressoConsumido, k.mes);
        // The exemption row is inserted after the view opened but before the row is filled and
        // posted; its PC_ISEN_ISS is what replaces the service's rate.
        if (k.isencao)
            w.dtm->DBZIM.run(
                "INSERT INTO dado_fiscal_regime (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, PC_ISEN_ISS) "
                "VALUES (?, ?, '2006-03-01', 'I', ?, ?)",
                {kDeclarantCnpj, kDeclarantCcm, kServicoIngresso, *k.isencao});
        preencheIngresso(ing, grade::IngressoConsumido);
        ing.setText("IN_SIT_ING", k.situacao);
        ASSERT_EQ(grava(w, ing, grade::IngressoConsumido).texto, "");
        // Rate and kind are read back from the stored ingresso table; a consumed ticket is stored
        // with TP_ING "C".
        EXPECT_DOUBLE_EQ(w.dtm->DBZIM.scalar("SELECT PC_ISS_ING FROM ingresso").asDouble(), k.aliquota);
        EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT TP_ING FROM ingresso").asString(), "C");
        // Situation F leaves the base null, which the cases mark with std::nullopt.
        if (k.base) EXPECT_NEAR(ing.asDouble("VL_BASE_ING"), *k.base, 1e-9);
        else EXPECT_TRUE(ing.isNull("VL_BASE_ING"));
        EXPECT_NEAR(ing.asDouble("VL_ISS_ING"), k.iss, 1e-9);
    }
}

TEST(IngressoRules, SituationChangesWarnOnAnUnknownCodeAndSetTheRate) {
    ZimWorld w;
    Cursor& ing = abreIngressos(w, grade::IngressoConsumido);
    preencheIngresso(ing, grade::IngressoConsumido);
    w.prompter.clear();
    // Situation F sets the rate to 0 at once, with no prompt.
    ing.setText("IN_SIT_ING", "f");
    EXPECT_EQ(ing.asDouble("PC_ISS_ING"), 0.0);
    // An unknown situation warns once, sends the grid to IN_SIT_ING, and gives the rate back the
    // service's 5%.
    ing.setText("IN_SIT_ING", "x");
    EXPECT_EQ(w.prompter.entries(),
              (std::vector<RecordingPrompter::Entry>{{"warning", "Situação de ingresso inválida!", ""}}));
    EXPECT_EQ(w.session.takeReturnColumn(grade::IngressoConsumido), "IN_SIT_ING");
    EXPECT_EQ(ing.asDouble("PC_ISS_ING"), 5.0);
}

TEST(IngressoRules, ADayWithoutAPeriodOfTheServiceIsClearedWithAWarningInBothGrids) {
    for (const char* grade : {grade::IngressoChancelado, grade::IngressoConsumido}) {
        SCOPED_TRACE(grade);
        ZimWorld w;
        // The service's first period starts on 2003-08-01.
        Cursor& ing = abreIngressos(w, grade, {"07/2003"});
        ing.insert();
        // The rate is set first so the test can show that the refused day leaves it untouched.
        ing.set("PC_ISS_ING", 7.0);
        ing.setText("DT_ING", "15");
        // The refused day is cleared from the row, with the service's warning and a return to
        // DT_ING.
        EXPECT_TRUE(ing.isNull("DT_ING"));
        EXPECT_EQ(w.prompter.texts(), std::vector<std::string>{"O servico 12021 não está disponível para esta data!"});
        EXPECT_EQ(w.session.takeReturnColumn(grade), "DT_ING");
        EXPECT_EQ(ing.asDouble("PC_ISS_ING"), 7.0) << "an unavailable day sets no rate";
    }
}

TEST(IngressoRules, ChecksBeforeStoringRefuseInTheirOrderAtTheColumnOfTheRowsGrid) {
    struct Case {
        const char* grade;
        const char* what;
        std::function<void(Cursor&)> change;
        const char* refusal;  // empty: stored
        const char* column;
    };
    const char* H = grade::IngressoChancelado;
    const char* C = grade::IngressoConsumido;
    // Builds a change setting first number, last number and quantity. The range counts both ends,
    // so 1 to 50 holds 50 tickets and 51 is refused.
    auto numeros = [](std::int64_t ini, std::int64_t fim, std::int64_t qt) {
        return [=](Cursor& ing) {
            ing.set("NR_INI_ING", ini);
            ing.set("NR_FIM_ING", fim);
            ing.set("QT_ING", qt);
        };
    };
    // Each case breaks its rules in an order that shows which check comes first. In the authorised
    // grid: day, then first number, then last, then range, then quantity, then authorisation. In
    // the consumed grid: day, then numbers, then situation, then quantity, then price. The
    // consumed first-number message has no "!".
    const std::vector<Case> cases = {
        {H, "no day and no authorisation", [](Cursor& i) { i.set("DT_ING", Value()); i.set("NR_GUIA_ING", Value()); },
         "O Dia deve ser preenchido!", "DT_ING"},
        {H, "first number 0 and last number empty",
         [](Cursor& i) { i.set("NR_INI_ING", 0); i.set("NR_FIM_ING", Value()); },
         "O Número Inicial deve ser maior que zero!", "NR_INI_ING"},
        {H, "no last number", [](Cursor& i) { i.set("NR_FIM_ING", Value()); }, "O Número Final deve ser maior que zero!",
         "NR_FIM_ING"},
        {H, "10 to 9 with no quantity", numeros(10, 9, 0), "O Número Final deve ser maior que o Número Inicial!",
         "NR_FIM_ING"},
        {H, "no quantity", [](Cursor& i) { i.set("QT_ING", Value()); },
         "A Quantidade de Ingresso deve ser maior que zero!", "QT_ING"},
        {H, "51 tickets numbered 1 to 50", numeros(1, 50, 51),
         "A Quantidade de Ingresso não pode ser maior que o intervalo da numeração!", "QT_ING"},
        {H, "no authorisation", [](Cursor& i) { i.set("NR_GUIA_ING", Value()); },
         "O número da autorização deve ser preenchido!", "NR_GUIA_ING"},
        {H, "50 tickets numbered 1 to 50", numeros(1, 50, 50), "", ""},
        {C, "no day and no price", [](Cursor& i) { i.set("DT_ING", Value()); i.set("VL_ING", Value()); },
         "O Dia deve ser preenchido!", "DT_ING"},
        {C, "first number 0", [](Cursor& i) { i.set("NR_INI_ING", 0); }, "O Número Inicial deve ser maior que zero",
         "NR_INI_ING"},
        {C, "10 to 9 and no situation",
         [&](Cursor& i) { numeros(10, 9, 1)(i); i.set("IN_SIT_ING", Value()); },
         "O Número Final deve ser maior que o Número Inicial!", "NR_FIM_ING"},
        {C, "no situation and no quantity", [](Cursor& i) { i.set("IN_SIT_ING", Value()); i.set("QT_ING", 0); },
         "Situação de ingresso inválida!", "IN_SIT_ING"},
        {C, "situation X", [](Cursor& i) { i.set("IN_SIT_ING", "X"); }, "Situação de ingresso inválida!", "IN_SIT_ING"},
        {C, "51 tickets numbered 1 to 50 at no price", [&](Cursor& i) { numeros(1, 50, 51)(i); i.set("VL_ING", 0.0); },
         "A Quantidade de Ingresso não pode ser maior que o intervalo da numeração!", "QT_ING"},
        {C, "price 0", [](Cursor& i) { i.set("VL_ING", 0.0); }, "O Preço de Ingresso deve ser maior que zero!", "VL_ING"},
        {C, "50 tickets numbered 1 to 50", numeros(1, 50, 50), "", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.grade) + ": " + k.what);
        ZimWorld w;
        Cursor& ing = abreIngressos(w, k.grade);
        preencheIngresso(ing, k.grade);
        k.change(ing);
        const Recusa r = grava(w, ing, k.grade);
        EXPECT_EQ(r.texto, k.refusal);
        // A non-empty refusal means the post failed: its column must match, the row stays in edit,
        // and nothing is stored.
        if (*k.refusal) {
            EXPECT_EQ(r.coluna, k.column);
            EXPECT_TRUE(ing.inEdit()) << "the row keeps the user's values";
            EXPECT_EQ(w.count("ingresso"), 0);
        } else {
            EXPECT_EQ(w.count("ingresso"), 1);
            // The authorised grid has no situation column: its batches are stored as normal operations.
            if (k.grade == H) {
                EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT IN_SIT_ING FROM ingresso").asString(), "T");
            }
        }
    }
}

// "Calcular Imposto" of the tickets sub-tab: the consumed tickets' base and
// ISS added in ten-thousandths and cut to cents, as the grid shows each row.
TEST(IngressoRules, TotalsAddTheConsumedTicketsOfTheServiceAndCutToCents) {
    // Row one is 100 × 10.00 = 1000, reduced by 40% to 600, with 30 of ISS at 5%. Row two is 3 ×
    // 3.33 = 9.99, reduced to 5.994, with 0.2997 of ISS.
    ZimWorld w;
    Cursor& ing = abreIngressos(w, grade::IngressoConsumido, {"03/2006", "M", 40});
    preencheIngresso(ing, grade::IngressoConsumido);  // 100 x 10.00 at 5 %, reduced by 40 %
    ing.post();
    // A second insert after the post adds the second row, with numbers following on from the first
    // row's last number.
    preencheIngresso(ing, grade::IngressoConsumido);
    ing.set("NR_INI_ING", 101);
    ing.set("NR_FIM_ING", 103);
    ing.set("QT_ING", 3);
    ing.set("VL_ING", 3.33);  // base 5.994, ISS 0.2997
    ing.post();
    const TotaisDocumentos t = TotaisIngressos(*w.dtm);
    // The totals are summed in ten-thousandths: 600.0000 + 5.9940 and 30.0000 + 0.2997. Cut toward
    // zero they give 605.99 and 30.29, not rounded.
    EXPECT_EQ(t.base, Currency::fromTenThousandths(6000000 + 59940));
    EXPECT_EQ(t.iss, Currency::fromTenThousandths(300000 + 2997));
    EXPECT_EQ(t.base.toHundredths(Rounding::TowardZero), Currency::fromHundredths(60599));
    EXPECT_EQ(t.iss.toHundredths(Rounding::TowardZero), Currency::fromHundredths(3029));
}

}  // namespace
}  // namespace zim
