// The tax of an issued invoice: the rate rule, the base and ISS due under
// the month's regime and the service's exemption, and the calculated fields
// as a grid reads them.
#include <gtest/gtest.h>

#include "records/nf_emitida_calc.h"
#include "support/fixture.h"

namespace zim {
namespace {

TEST(NF_emitidaTax, RateRule) {
    struct Case {
        const char *tipo, *serie, *situacao;
        double rate;
    };
    for (const Case& c : {Case{"NFS", "A", "T", 5}, Case{"NFS", "C1", "T", 0}, Case{"NFS", "D", "T", 0},
                          Case{"NFS", "E", "T", 5}, Case{"NFSS", "C", "T", 0}, Case{"NFSS", "D", "T", 5},
                          Case{"NFFS", "-", "C", 0}, Case{"NFFS", "-", "I", 0}, Case{"NFFS", "-", "F", 0},
                          Case{"NFFS", "-", "E", 5}}) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.serie + " " + c.situacao);
        EXPECT_EQ(AliquotaNF(c.tipo, c.serie, c.situacao, 5), c.rate);
    }
}

TEST(NF_emitidaTax, BaseAndIssUnderRegimesAndExemption) {
    // Four service entries: a normal month, a month under M with 40% reduction and an exemption of
    // 50, one under F, and a default with no month row.
    const EntradasServicoNF normal{true, "N", 0, false, 0};
    const EntradasServicoNF micro{true, "M", 40, true, 50};
    const EntradasServicoNF fixo{true, "F", 0, true, 50};
    const EntradasServicoNF semMes{};
    struct Case {
        const char* what;
        ValoresNF nota;
        EntradasServicoNF servico;
        double base, iss;
    };
    // Traced: 1000 − 200 = 800 at 5% gives 40. Under M, 800 × 60% = 480, with 480 × 5% × 50% = 12.
    // Without a month row, 1000 at 2.5% gives 25. An ISS retained by the taker, cancellation, or
    // rate 0 give base and ISS 0.
    for (const Case& c : {
             Case{"regime N", {1000, 200, 5, "T", 0}, normal, 800, 40},
             Case{"regime M 40 with exemption 50", {1000, 200, 5, "T", 0}, micro, 480, 12},
             Case{"regime F", {1000, 200, 5, "T", 0}, fixo, 0, 0},
             Case{"no month row", {1000, 0, 2.5, "T", 0}, semMes, 1000, 25},
             Case{"ISS retained by the taker", {1000, 0, 5, "T", 10}, normal, 0, 0},
             Case{"cancelled", {1000, 0, 5, "C", 0}, normal, 0, 0},
             Case{"rate 0", {1000, 0, 0, "T", 0}, normal, 0, 0},
         }) {
        SCOPED_TRACE(c.what);
        const BaseEIssNF r = CalculaNF(c.nota, c.servico);
        EXPECT_DOUBLE_EQ(r.base, c.base);
        EXPECT_DOUBLE_EQ(r.iss, c.iss);
    }
}

// An invoice of 1000 with 200 of deductions at 5 % in a month of regime M
// with 40 % of reduction and a service exempt by half.
TEST(NF_emitidaTax, CalculatedFieldsOfTheInvoiceViewReadTheMonthOncePerService) {
    const std::string CNPJ = "11222333000181", CCM = "12345678";
    test::ZimWorld w;
    w.addDeclarant(CNPJ, CCM);
    w.addMonth(CNPJ, CCM, "03/2006", "M", 40);
    w.addDeclaredService(CNPJ, CCM, "03/2006", "N", "01011");
    auto& db = w.dtm->DBZIM;
    db.run("INSERT INTO dado_fiscal_regime (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, PC_ISEN_ISS) "
           "VALUES (?, ?, '2006-03-01', 'N', '01011', 50)",
           {CNPJ, CCM});
    // Three invoices of 1000 at 5%. Only invoice 2 gets the two deductions of 100 below, so rows 0
    // and 2 give 1000 × 60% = 600 with ISS 600 × 5% × 50% = 15. Row 1 gives 800 × 60% = 480 with
    // ISS 12.
    for (int nr : {1, 2, 3})
        db.run("INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, "
               "NR_SERV, IN_SIT_NF, DT_EMIS_NF, VL_NF, PC_ISS_NF, VL_ISS_TOM) "
               "VALUES (?, ?, 'NFS', 'A', ?, '2006-03-01', 'N', '01011', 'T', '2006-03-02', 1000, 5, 0)",
               {CNPJ, CCM, nr});
    for (int doc : {1, 2})
        db.run("INSERT INTO deducao (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, CD_CNPJ_CPF_DED, "
               "NR_DOC_DED, TP_DED, NM_RZSOC_DED, DT_EMIS_DED, VL_DOC_DED, NM_MUNI_DED, VL_DED) "
               "VALUES (?, ?, 'NFS', 'A', 2, '44555666000172', ?, 'M', 'FORNECEDOR', '2006-03-01', 100, 'ÁGUA ROXA', "
               "100)",
               {CNPJ, CCM, doc});
    Tdtm& d = *w.dtm;
    d.tblDeclaracao_Servico.open();
    d.tblDado_Fiscal.open();
    d.tblDado_Fiscal_Regime.open();
    Cursor& nf = d.tblNF_emitida;
    nf.open();

    int statements = 0;
    // The trace counts each statement naming declaracao_servico run while the calculated fields
    // are read, through a pointer to `statements`.
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* n, void* stmt, void*) {
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
            if (std::string(sql).find("declaracao_servico") != std::string::npos) ++*static_cast<int*>(n);
            return 0;
        },
        &statements);
    const FieldHandle base = nf.handle("VL_BASE_NF"), iss = nf.handle("VL_ISS_NF"), ded = nf.handle("VL_TOT_DED");
    EXPECT_DOUBLE_EQ(nf.viewValue(0, base).asDouble(), 600.0);
    EXPECT_DOUBLE_EQ(nf.viewValue(0, iss).asDouble(), 15.0);
    EXPECT_DOUBLE_EQ(nf.viewValue(1, ded).asDouble(), 200.0);
    EXPECT_DOUBLE_EQ(nf.viewValue(1, base).asDouble(), 480.0);
    EXPECT_DOUBLE_EQ(nf.viewValue(1, iss).asDouble(), 12.0);
    EXPECT_DOUBLE_EQ(nf.viewValue(2, iss).asDouble(), 15.0);
    // The trace is removed before the count is checked, so the callback never outlives the local
    // it writes to.
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    EXPECT_EQ(statements, 0) << "the month was read when the view opened, not per row";

    // The month turns to regime F: stored, the view's rows follow.
    d.tblDeclaracao_Servico.edit();
    // Posting regime F on the declaration is expected to reach the view. After moving the fiscal
    // data to its first row, invoice 1 reads base and ISS 0.
    d.tblDeclaracao_Servico.set("TP_REG_DS", "F");
    d.tblDeclaracao_Servico.post();
    d.tblDado_Fiscal.first();
    EXPECT_DOUBLE_EQ(nf.viewValue(1, base).asDouble(), 0.0);
    EXPECT_DOUBLE_EQ(nf.viewValue(1, iss).asDouble(), 0.0);
}

}  // namespace
}  // namespace zim
