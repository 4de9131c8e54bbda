// Availability and rate of service codes on the edges of their periods, and
// the calculated fields of the report query of declared services.
#include <gtest/gtest.h>

#include "domain/services.h"
#include "support/fixture.h"

namespace zim::test {
namespace {

// Each test gets a fresh world whose reference data is loaded in SetUp. A failed load stops the
// test before any case runs.
class Services : public ::testing::Test {
protected:
    ZimWorld world;
    void SetUp() override { ASSERT_TRUE(world.updateReference()); }
};

// The shipped periods: 03011 ends 2005-12-31; 01101 starts 2007-01-01;
// 01011 changes its rate from 5 to 2 on 2006-01-01 and has no end.
TEST_F(Services, PeriodEdgesAndRates) {
    // One probe holds a service code, an ISO date, whether the service must be available on that
    // date, and the ISS rate the validation query must then hold. Unavailable probes expect a rate
    // of 0.
    struct Case {
        const char* codigo;
        const char* data;
        bool disponivel;
        double aliquota;
    } cases[] = {
        {"03011", "2003-08-01", true, 5},  {"03011", "2005-12-31", true, 5},  {"03011", "2006-01-01", false, 0},
        {"03011", "2003-07-31", false, 0}, {"01101", "2006-12-31", false, 0}, {"01101", "2007-01-01", true, 3},
        {"01011", "2005-12-31", true, 5},  {"01011", "2006-01-01", true, 2},  {"01011", "2099-12-31", true, 2},
        {"99999", "2006-01-01", false, 0}, {"", "2006-01-01", false, 0},      {"0", "2006-01-01", false, 0},
        {"01011' OR '1'='1", "2006-01-01", false, 0},
    };
    // The availability check leaves its result in this query, so the rate is read from it after
    // each call. The same reference serves every case.
    Query& q = world.dtm->qryValidaServico;
    for (const auto& c : cases) {
        // Dereferenced without a check, so every date in the table must be a valid ISO date.
        Date data = *Date::fromIso(c.data);
        // The code with quotes and an OR clause must be taken as a plain code and find no service,
        // like the empty and unknown codes.
        EXPECT_EQ(ServicoDisponivel(*world.dtm, c.codigo, data), c.disponivel) << c.codigo << " " << c.data;
        // Read right after each call because the query holds only the row of the last code and
        // date checked.
        EXPECT_DOUBLE_EQ(q.field("pc_iss_serv").asDouble(), c.aliquota) << c.codigo << " " << c.data;
    }
}

// 2006-03-15 falls in the period of 01011 that starts on 2006-01-01. After a hit the query must
// stay open on that period's row, so callers can read its other fields.
TEST_F(Services, QueryStaysOnTheFoundPeriod) {
    ASSERT_TRUE(ServicoDisponivel(*world.dtm, "01011", *Date::fromIso("2006-03-15")));
    Query& q = world.dtm->qryValidaServico;
    EXPECT_TRUE(q.active());
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.field("dt_venc_serv").asInt(), 10);
    EXPECT_EQ(q.field("in_isen_serv").asString(), "N");
    EXPECT_EQ(q.field("tp_serv").asString(), "M");
}

// Needs no fixture: each message carries the code it is given, unchanged.
TEST(ServiceMessages, NameTheCode) {
    EXPECT_EQ(MensagemServicoIndisponivel("01011"), "O servico 01011 não está disponível para esta data!");
    EXPECT_EQ(MensagemRecolhimentoIndisponivel("90010"),
              "O código de recolhimento 90010 não está disponível para esta data!");
}

// Keeps the reference-loading SetUp and adds helpers that store one declarant with one month and
// one declared service, then open the report query over them.
class DeclaredServicesReport : public Services {
protected:
    // The regime and reduction go into the month record. The service is always code 01011 with
    // type "N", which matches the type parameter that open passes.
    void declare(const std::string& month, const std::string& regime, double reduction) {
        world.addDeclarant("11222333000181", "12345679");
        world.addMonth("11222333000181", "12345679", month, regime, reduction);
        world.addDeclaredService("11222333000181", "12345679", month, "N", "01011");
    }
    // A month text such as "04/2006" becomes the ISO date of that month's first day for the date
    // parameter. The query is reopened on each call, so its calculated fields follow the session
    // mode at that moment.
    Query& open(const std::string& month) {
        Query& q = world.dtm->qryDado_Fiscal;
        q.setParam("p_dt_mes_de", Date::fromMonthText(month)->iso());
        q.setParam("p_cd_cnpj_cpf_dec", "11222333000181");
        q.setParam("p_cd_ccm_dec", "12345679");
        q.setParam("p_tp_df", "N");
        q.open();
        return q;
    }
};

TEST_F(DeclaredServicesReport, MonthTextAndRegimeCaptionOnlyInReportMode) {
    declare("04/2006", "M", 40);
    Query& q = open("04/2006");
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("mes_ano").asString(), "04/2006");
    // Outside report mode the regime caption is not calculated and stays null.
    EXPECT_TRUE(q.field("TP_REG_DS").isNull());

    // The mode is read when the query opens, so it is set before the second open. `q` still refers
    // to the same query object, which the second open refreshes.
    world.session.ModoRelatorio = true;
    open("04/2006");
    EXPECT_EQ(q.field("mes_ano").asString(), "04/2006");
    EXPECT_EQ(q.field("TP_REG_DS").asString(),
              "Enquadrado no Regime Microempresa Municipal. Percentual de redução do ISS:40 %");
}

// November checks a two-digit month. Regime F with a reduction of 0 gives a caption without any
// percentage.
TEST_F(DeclaredServicesReport, TwoDigitMonthAndPlainRegimeCaption) {
    declare("11/2007", "F", 0);
    world.session.ModoRelatorio = true;
    Query& q = open("11/2007");
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("mes_ano").asString(), "11/2007");
    EXPECT_EQ(q.field("TP_REG_DS").asString(),
              "Optante pelo Simples:  ou Nacional (após 07/2007) ou Federal (como ME -  até 06/2007)");
}

}  // namespace
}  // namespace zim::test
