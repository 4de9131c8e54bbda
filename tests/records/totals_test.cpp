// "Calcular Imposto" of the invoices sub-tab adds, in SQL, exactly what the
// grid calculates invoice by invoice, whatever the month's regime and the
// service's exemption.
#include <gtest/gtest.h>

#include "records/nf_emitida_scan.h"
#include "records/totals.h"
#include "store/database.h"
#include "store/dtm.h"
#include "support/fixture.h"
#include "support/money_print.h"
#include "support/synthetic_month.h"

namespace zim {
namespace {

struct Caso {
    const char* regime;
    double reducao;
    std::optional<double> isencao;  // the service's partial exemption, if it has a regime row
};

class TotaisDasNotas : public ::testing::TestWithParam<Caso> {};

TEST_P(TotaisDasNotas, AreTheSumOfTheInvoicesAsTheGridCalculatesThem) {
    test::ZimWorld w;
    ASSERT_TRUE(w.updateReference());
    const test::MesSintetico mes{.notas = 400, .ingressos = 2, .documentos = 2};
    test::GeraMesSintetico(w.dtm->DBZIM, mes);
    Database& db = w.dtm->DBZIM;
    // Invoices of every kind the calculation tells apart: cancelled, retained
    // by the taker, without rate, and odd amounts that round at the fourth
    // decimal.
    db.run("UPDATE nf_emitida SET IN_SIT_NF = 'C' WHERE NR_NF % 7 = 0");
    db.run("UPDATE nf_emitida SET VL_ISS_TOM = 3.5 WHERE NR_NF % 11 = 0");
    db.run("UPDATE nf_emitida SET PC_ISS_NF = 0 WHERE NR_NF % 13 = 0");
    db.run("UPDATE nf_emitida SET VL_NF = VL_NF + 0.33 + (NR_NF % 3) * 0.005");
    const Caso c = GetParam();
    db.run("UPDATE declaracao_servico SET TP_REG_DS = ?, PC_RED_ISS = ?", {c.regime, c.reducao});
    if (c.isencao) {
        db.run("INSERT INTO dado_fiscal_regime (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_REG_CONS_NF, "
               "PC_ISEN_ISS) VALUES (?, ?, '2006-04-01', 'N', '01011', 'N', ?)",
               {mes.cnpj, mes.ccm, *c.isencao});
    }

    Tdtm& dtm = *w.dtm;
    dtm.tblDeclarante.open();
    ASSERT_TRUE(dtm.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {mes.cnpj, mes.ccm}));
    dtm.tblDeclaracao_Servico.open();
    ASSERT_TRUE(dtm.tblDeclaracao_Servico.locate({"DT_MES"}, {Date(2006, 4, 1)}));
    dtm.tblDado_Fiscal.open();
    ASSERT_TRUE(dtm.tblDado_Fiscal.locate({"TP_DF", "NR_SERV"}, {"N", "01011"}));
    dtm.tblNF_emitida.open();

    TotaisDocumentos esperado;
    int notas = 0;
    PercorreNotas(dtm, [&](const NotaCalculada& n) {
        esperado.soma(n.imposto);
        ++notas;
    });
    ASSERT_EQ(notas, 400);
    const TotaisDocumentos t = TotaisNF(dtm);
    EXPECT_EQ(t.base, esperado.base);
    EXPECT_EQ(t.iss, esperado.iss);
    if (std::string(c.regime) != "F") {
        EXPECT_GT(t.iss, Currency());
    }
}

INSTANTIATE_TEST_SUITE_P(Regimes, TotaisDasNotas,
                         ::testing::Values(Caso{"N", 0, std::nullopt}, Caso{"M", 40, std::nullopt},
                                           Caso{"M", 33.3, 12.5}, Caso{"N", 0, 50}, Caso{"F", 0, std::nullopt}));

}  // namespace
}  // namespace zim
