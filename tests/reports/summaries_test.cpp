// The month's summaries: what "ISS Devido" and "ISS Retido por Terceiros"
// add up from the stored rows, cut to cents and never raised.
#include <gtest/gtest.h>

#include <sstream>

#include "base/errors.h"
#include "base/format.h"
#include "records/totals.h"
#include "reports/summaries.h"
#include "store/database.h"
#include "store/dtm.h"
#include "support/fixture.h"
#include "support/money_print.h"
#include "support/synthetic_month.h"

namespace zim {
namespace {

const char* const CNPJ = "11222333000181";
const char* const CCM = "12345679";

struct Summaries : ::testing::Test {
    test::ZimWorld w;
    Database& db() { return w.dtm->DBZIM; }
    const ChaveResumo abril{CNPJ, CCM, Date(2006, 4, 1)};

    void SetUp() override {
        ASSERT_TRUE(w.updateReference());
        w.addDeclarant(CNPJ, CCM, "1", "EMPRESA RESUMO LTDA");
        w.addMonth(CNPJ, CCM, "04/2006", "M", 40);
        w.addDeclaredService(CNPJ, CCM, "04/2006", "N", "01011");
        w.addDeclaredService(CNPJ, CCM, "04/2006", "I", "12021");
        w.addDeclaredService(CNPJ, CCM, "04/2006", "D", "0");
    }

    void invoice(int nr, double value, double rate, double retained = 0, const char* sit = "T") {
        db().run("INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, "
                 "NR_SERV, IN_SIT_NF, DT_EMIS_NF, VL_NF, PC_ISS_NF, VL_ISS_TOM) VALUES (?, ?, 'NFS', 'A', ?, "
                 "'2006-04-01', 'N', '01011', ?, '2006-04-10', ?, ?, ?)",
                 {CNPJ, CCM, std::int64_t(nr), sit, value, rate, retained});
    }

    void tickets(int seq, const char* type, int first, int quantity, double price, double rate) {
        db().run("INSERT INTO ingresso (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SEQ_ING, DT_MES, TP_DF, NR_SERV, TP_ING, DT_ING, "
                 "NR_INI_ING, NR_FIM_ING, QT_ING, VL_ING, PC_ISS_ING, IN_SIT_ING) VALUES (?, ?, ?, '2006-04-01', 'I', "
                 "'12021', ?, '2006-04-05', ?, ?, ?, ?, ?, 'T')",
                 {CNPJ, CCM, std::int64_t(seq), type, std::int64_t(first), std::int64_t(first + quantity - 1), std::int64_t(quantity),
                  price, rate});
    }

    void document(int nr, double base, double rate, const char* code = "90010") {
        db().run("INSERT INTO documento_recebido (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SEQ_DOC, DT_MES, TP_DF, NR_SERV, TP_DOC, "
                 "TP_SERIE_DOC, NR_DOC, DT_EMIS_DOC, VL_DOC, NR_SERV_DOC, VL_BASE_DOC, PC_ISS_RET, NM_MUNI_DOC) "
                 "VALUES (?, ?, ?, '2006-04-01', 'D', '0', 'NFS', 'A', ?, '2006-04-03', 1000, ?, ?, ?, 'ÁGUA ROXA')",
                 {CNPJ, CCM, std::int64_t(nr), std::int64_t(nr), code, base, rate});
    }

    static std::string text(const Relatorio& r) {
        std::ostringstream out;
        EscreveTextoTabulado(r, out);
        return out.str();
    }
};

TEST_F(Summaries, IssDueAddsInvoicesTicketsAndRetentionsCutToCents) {
    // 01011 at 5%: (1000 + 333.33) * 0.6 = 799.998, and a 50% exemption: ISS
    // 15 and 4.99995, which in ten-thousandths is the even 5.0000.
    invoice(1, 1000, 5);
    invoice(2, 333.33, 5);
    invoice(3, 500, 5, 0, "C");  // cancelled
    invoice(4, 700, 5, 35);      // retained by the taker
    db().run("INSERT INTO dado_fiscal_regime (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_REG_CONS_NF, "
             "PC_ISEN_ISS) VALUES (?, ?, '2006-04-01', 'N', '01011', 'N', 50), (?, ?, '2006-04-01', 'I', '12021', "
             "'N', 2)",
             {CNPJ, CCM, CNPJ, CCM});
    // 100 tickets of 10.00 at 5% under a 40% reduction: base 600.00, ISS 30.00;
    // the ticket service's reduced rate of 2 is listed as a rate, not an exemption.
    tickets(1, "C", 1, 100, 10, 5);
    tickets(2, "H", 1, 500, 10, 5);  // authorised, not consumed
    // 333.33 at 5% retains 16.6665, cut to 16.66; the 0% document is left out.
    document(1, 333.33, 5);
    document(2, 100, 5);
    document(3, 900, 0);

    EXPECT_EQ(text(ResumoIssDevido(*w.dtm, abril)),
              "ISS Devido\n"
              "Razão Social:\tEMPRESA RESUMO LTDA\n"
              "CNPJ:\t11.222.333/0001-81\n"
              "CCM:\t1.234.567-9\n"
              "Mês de incidência:\t04/2006\n"
              "Regime:\tEnquadrado no Regime Microempresa Municipal. Percentual de redução do ISS:40 %\n"
              "[Notas Fiscais Emitidas]\n"
              "Serviço\tDescrição\tAlíquota (%)\tValor das Notas\tDeduções\tBase de Cálculo\tISS Devido\n"
              "01011\tAnálise e desenvolvimento de sistemas\t5\t1.333,33\t0,00\t799,99\t20,00\n"
              "Total\t\t\t1.333,33\t0,00\t799,99\t20,00\n"
              "[Bilhetes de Ingresso Consumidos]\n"
              "Serviço\tDescrição\tAlíquota (%)\tQuantidade\tBase de Cálculo\tISS Devido\n"
              "12021\tExibições cinematográficas\t5\t100\t600,00\t30,00\n"
              "Total\t\t\t100\t600,00\t30,00\n"
              "[Serviços Tomados com ISS Retido na Fonte]\n"
              "Código de Recolhimento\tAlíquota (%)\tDocumentos\tBase de Cálculo\tISS Retido\n"
              "90010\t5\t2\t433,33\t21,66\n"
              "Total\t\t2\t433,33\t21,66\n"
              "[Serviços com Isenção Parcial do ISS]\n"
              "Serviço\tDescrição\tIsenção (%)\tAlíquota (%)\n"
              "01011\tAnálise e desenvolvimento de sistemas\t50\t\n"
              "12021\tExibições cinematográficas\t\t2\n"
              "[Totais]\n"
              "ISS Devido sobre Notas Fiscais Emitidas\t20,00\n"
              "ISS Devido sobre Bilhetes de Ingresso\t30,00\n"
              "Total do ISS Devido\t50,00\n"
              "ISS Retido na Fonte sobre Serviços Tomados\t21,66\n");
}

TEST_F(Summaries, IssRetainedAddsWhatTakersRetainedPerService) {
    invoice(1, 1000, 5, 50);
    invoice(2, 700, 5, 35.05);
    invoice(3, 100, 5);  // nothing retained
    const std::string t = text(ResumoIssRetido(*w.dtm, abril));
    EXPECT_NE(t.find("01011\tAnálise e desenvolvimento de sistemas\t85,05\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Total do ISS Retido por Terceiros\t85,05\n"), std::string::npos) << t;
}

// "Calcular Imposto" of one declared service of the April month (its views
// placed as the fiscal tab leaves them) and of its consumed tickets.
TotaisDocumentos calculaImposto(Tdtm& dtm, const std::string& cnpj, const std::string& ccm, const char* tpDf,
                                const char* servico) {
    dtm.tblDeclarante.open();
    EXPECT_TRUE(dtm.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {cnpj, ccm}));
    dtm.tblDeclaracao_Servico.open();
    EXPECT_TRUE(dtm.tblDeclaracao_Servico.locate({"DT_MES"}, {Date(2006, 4, 1)}));
    dtm.tblDado_Fiscal.open();
    EXPECT_TRUE(dtm.tblDado_Fiscal.locate({"TP_DF", "NR_SERV"}, {tpDf, servico}));
    if (std::string(tpDf) == "I") {
        dtm.tblIngressoConsumido.open();
        return TotaisIngressos(dtm);
    }
    dtm.tblNF_emitida.open();
    return TotaisNF(dtm);
}

std::string centavos(Currency v) { return formatMoney(v, Rounding::TowardZero); }

// Two thousand invoices whose ISS has a part below the centavo, and a
// hundred ticket batches whose ISS has a part below the ten-thousandth: a
// sum of doubles cut to cents loses what adding each one's ten-thousandths
// keeps. The summary, "Calcular Imposto" and the exact sum agree.
TEST_F(Summaries, IssDueAddsEachDocumentsTenThousandthsAsCalcularImpostoDoes) {
    const std::string mil =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, NR_SERV, "
        "IN_SIT_NF, DT_EMIS_NF, VL_NF, PC_ISS_NF, VL_ISS_TOM) SELECT ?, ?, 'NFS', 'A', i + ?, '2006-04-01', 'N', "
        "'01011', 'T', '2006-04-10', ?, ?, 0 FROM n";
    // Under the month's 40% reduction: 0,37 owes 0,0111 at 5%; 0,13 owes
    // 0,00156 at 2%, which is 0,0016 in ten-thousandths.
    db().run(mil, {CNPJ, CCM, 0, 0.37, 5.0});
    db().run(mil, {CNPJ, CCM, 1000, 0.13, 2.0});
    for (int seq = 1; seq <= 100; ++seq) tickets(seq, "C", seq, 1, 0.13, 2);

    const std::string t = text(ResumoIssDevido(*w.dtm, abril));
    EXPECT_NE(t.find("01011\tAnálise e desenvolvimento de sistemas\t2\t130,00\t0,00\t78,00\t1,60\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("01011\tAnálise e desenvolvimento de sistemas\t5\t370,00\t0,00\t222,00\t11,10\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("12021\tExibições cinematográficas\t2\t100\t7,80\t0,16\n"), std::string::npos) << t;
    EXPECT_NE(t.find("ISS Devido sobre Notas Fiscais Emitidas\t12,70\n"), std::string::npos) << t;
    EXPECT_NE(t.find("ISS Devido sobre Bilhetes de Ingresso\t0,16\n"), std::string::npos) << t;

    const TotaisDocumentos notas = calculaImposto(*w.dtm, CNPJ, CCM, "N", "01011");
    EXPECT_EQ(notas.iss, Currency::fromTenThousandths(1000 * 111 + 1000 * 16));
    EXPECT_EQ(notas.base, Currency::fromTenThousandths(1000 * 2220 + 1000 * 780));
    const TotaisDocumentos ingressos = calculaImposto(*w.dtm, CNPJ, CCM, "I", "12021");
    EXPECT_EQ(ingressos.iss, Currency::fromTenThousandths(100 * 16));
    EXPECT_EQ(ingressos.base, Currency::fromTenThousandths(100 * 780));
}

// A synthetic month with amounts that round at the fourth decimal, under
// every regime: the summary's invoice totals are "Calcular Imposto"'s.
struct RegimeCaso {
    const char* regime;
    double reducao;
    std::optional<double> isencao;
};

void PrintTo(const RegimeCaso& c, std::ostream* os) {
    *os << "regime " << c.regime << ", reduction " << c.reducao << ", exemption ";
    if (c.isencao) *os << *c.isencao;
    else *os << "none";
}

class SummaryAndTotals : public ::testing::TestWithParam<RegimeCaso> {};

TEST_P(SummaryAndTotals, AgreeToTheCentavo) {
    test::ZimWorld w;
    ASSERT_TRUE(w.updateReference());
    const test::MesSintetico mes{.notas = 3000, .ingressos = 2, .documentos = 2};
    test::GeraMesSintetico(w.dtm->DBZIM, mes);
    Database& db = w.dtm->DBZIM;
    db.run("UPDATE nf_emitida SET VL_NF = VL_NF + 0.33 + (NR_NF % 3) * 0.005 + (NR_NF % 7) * 0.00005");
    const RegimeCaso c = GetParam();
    db.run("UPDATE declaracao_servico SET TP_REG_DS = ?, PC_RED_ISS = ?", {c.regime, c.reducao});
    if (c.isencao)
        db.run("INSERT INTO dado_fiscal_regime (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_REG_CONS_NF, "
               "PC_ISEN_ISS) VALUES (?, ?, '2006-04-01', 'N', '01011', 'N', ?)",
               {mes.cnpj, mes.ccm, *c.isencao});

    const Relatorio r = ResumoIssDevido(*w.dtm, {mes.cnpj, mes.ccm, Date(2006, 4, 1)});
    const TotaisDocumentos t = calculaImposto(*w.dtm, mes.cnpj, mes.ccm, "N", "01011");
    ASSERT_FALSE(r.totais.empty());
    EXPECT_EQ(r.totais[0].second, centavos(t.iss));
    if (std::string(c.regime) == "F") return;  // no invoice group: nothing is due
    EXPECT_GT(t.iss, Currency());
    const GrupoRelatorio& notas = r.grupos.at(0);
    ASSERT_EQ(notas.totais.size(), 1u);
    EXPECT_EQ(notas.totais[0].celulas.at(5), centavos(t.base));
    EXPECT_EQ(notas.totais[0].celulas.at(6), centavos(t.iss));
}

INSTANTIATE_TEST_SUITE_P(Regimes, SummaryAndTotals,
                         ::testing::Values(RegimeCaso{"N", 0, std::nullopt}, RegimeCaso{"M", 40, std::nullopt},
                                           RegimeCaso{"M", 33.3, 12.5}, RegimeCaso{"N", 0, 50},
                                           RegimeCaso{"F", 0, std::nullopt}));

TEST_F(Summaries, AMonthWithoutItsRowIsRefusedWithTheMessage) {
    const ChaveResumo maio{CNPJ, CCM, Date(2006, 5, 1)};
    for (auto resumo : {&ResumoIssDevido, &ResumoIssRetido}) {
        try {
            resumo(*w.dtm, maio);
            ADD_FAILURE() << "no refusal";
        } catch (const erro& e) {
            EXPECT_STREQ(e.what(), "Não há declarações para este declarante!");
        }
    }
    EXPECT_FALSE(RegimeDoMes(*w.dtm, maio));
    EXPECT_EQ(RegimeDoMes(*w.dtm, abril), "M");
}

TEST(SummaryRules, RegimeCaptionOfTheIssDueReport) {
    EXPECT_EQ(DescricaoRegimeResumo("M", 40),
              "Enquadrado no Regime Microempresa Municipal. Percentual de redução do ISS:40 %");
    EXPECT_EQ(DescricaoRegimeResumo("M", 12.5),
              "Enquadrado no Regime Microempresa Municipal. Percentual de redução do ISS:12.5 %");
    EXPECT_EQ(DescricaoRegimeResumo("F", std::nullopt),
              "Optante pelo Simples:  ou Nacional (após 07/2007) ou Federal (como ME -  até 06/2007)");
    EXPECT_EQ(DescricaoRegimeResumo("N", 0),
              "Não optante pelo Simples (Nacional ou Federal), nem enquadrado no Regime Microempresa Municipal");
}

TEST(SummaryRules, ButtonsFollowQualificationAndRegime) {
    struct Case {
        const char* tpDec;
        std::optional<std::string> regime;
        bool retido;
    } cases[] = {{"1", "N", true}, {"2", std::nullopt, true}, {"3", "M", true}, {"1", "F", false},
                 {"4", "N", false}, {"5", std::nullopt, false}};
    for (const auto& c : cases) {
        const BotoesResumo b = BotoesDoResumo(c.tpDec, c.regime);
        EXPECT_TRUE(b.devido) << c.tpDec;
        EXPECT_EQ(b.retido, c.retido) << c.tpDec << " " << c.regime.value_or("-");
    }
}

}  // namespace
}  // namespace zim
