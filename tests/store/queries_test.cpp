// The named queries of the main data module, on small hand-made data sets
// whose expected results are worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/query.h"
#include "support/fixture.h"

namespace zim {
namespace {

using test::ZimWorld;

// Every helper writes the same CCM, so OTHER differs from CNPJ only in its CNPJ; its rows must
// stay out of results asked for CNPJ.
const std::string CNPJ = "11222333000181";
const std::string CCM = "12345678";
const std::string OTHER = "44555666000172";

// One validity period of a service, written as one servico_detalhe row by addService; a null fim
// is stored as SQL NULL.
struct Period {
    const char* ini;
    const char* fim;  // nullptr: open-ended
    double rate;
    const char* desc;
};

// Each test gets a fresh ZimWorld and writes its rows straight through the main connection
// returned by db().
class Queries : public ::testing::Test {
protected:
    ZimWorld w;
    Database& db() { return w.dtm->DBZIM; }

    // Writes the servico row, described as "SERVIÇO " plus the code, then one detail row per
    // period. Each detail row gets book type '01', incidence '1', due day 10 and exemption 'N',
    // which the validity test later expects back.
    void addService(const std::string& code, const std::string& kind, const std::vector<Period>& periods) {
        db().run("INSERT INTO servico VALUES (?, ?, ?, '0')", {code, "SERVIÇO " + code, kind});
        for (const auto& p : periods)
            db().run(
                "INSERT INTO servico_detalhe (NR_SERV, DT_INI_SERV, DT_FIM_SERV, DC_SERV, TP_SERV, PC_ISS_SERV, "
                "TP_LIVRO_SERV, TP_INCID_SERV, DT_VENC_SERV, IN_ISEN_SERV) VALUES (?, ?, ?, ?, ?, ?, '01', '1', 10, 'N')",
                {code, p.ini, p.fim ? Value(p.fim) : Value(), p.desc, kind, p.rate});
    }

    // Fields after rate have defaults, so brace lists can stop early: tom is the ISS retained by
    // the taker (VL_ISS_TOM) and sit the invoice situation. An empty ded is stored as NULL.
    struct Invoice {
        int nr;
        const char* serv;
        double vl;
        std::optional<double> ded;
        double rate;
        double tom = 0;
        const char* sit = "N";
    };

    // Adds the declared service first so the invoice has its owning dado_fiscal row, then stores
    // the month as the ISO date of its first day. The month text must parse, since the optional
    // from Date::fromMonthText is dereferenced unchecked.
    void addInvoice(const std::string& cnpj, const std::string& mes, const Invoice& nf) {
        w.ensureDeclaredService(cnpj, CCM, mes, "N", nf.serv);
        db().run(
            "INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, NR_SERV, "
            "IN_SIT_NF, VL_NF, VL_DED_NF, PC_ISS_NF, VL_ISS_TOM) VALUES (?, ?, 'NFS', 'A', ?, ?, 'N', ?, ?, ?, ?, ?, ?)",
            {cnpj, CCM, nf.nr, Date::fromMonthText(mes)->iso(), nf.serv, nf.sit, nf.vl, Value(nf.ded), nf.rate,
             nf.tom});
    }

    // A month with its declared invoice services and the reduction as given.
    void addMonthWith(const std::string& cnpj, const std::string& mes, const std::string& regime,
                      std::optional<double> reduction, const std::vector<std::string>& services) {
        w.addMonth(cnpj, CCM, mes, regime);
        // Sets the reduction after the month exists. An empty optional writes NULL, which lets a
        // test cover a reduction never filled in.
        db().run("UPDATE declaracao_servico SET PC_RED_ISS = ? WHERE CD_CNPJ_CPF_DEC = ? AND DT_MES = ?",
                 {Value(reduction), cnpj, Date::fromMonthText(mes)->iso()});
        for (const auto& s : services) w.addDeclaredService(cnpj, CCM, mes, "N", s);
    }

    // Writes a special-regime row for one service of the month; an empty pc leaves PC_ISEN_ISS
    // NULL.
    void addExemption(const std::string& cnpj, const std::string& mes, const std::string& serv,
                      std::optional<double> pc) {
        w.ensureDeclaredService(cnpj, CCM, mes, "N", serv);
        db().run(
            "INSERT INTO dado_fiscal_regime (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_REG_CONS_NF, "
            "PC_ISEN_ISS) VALUES (?, ?, ?, 'N', ?, 'N', ?)",
            {cnpj, CCM, Date::fromMonthText(mes)->iso(), serv, Value(pc)});
    }

    // Returns the data module's own query object, so each call reopens it with new parameters and
    // earlier results are gone.
    Query& issDue(const std::string& mes) {
        Query& q = w.dtm->qryIssNF_emitida;
        q.setParam("p_cd_cnpj_cpf_dec", CNPJ);
        q.setParam("p_cd_ccm_dec", CCM);
        q.setParam("p_dt_mes", *Date::fromMonthText(mes));
        q.open();
        return q;
    }
};

// Amounts in ten-thousandths, as the query adds them.
struct IssRow {
    std::string serv;
    double rate;
    // Whole ten-thousandths, so 1233.33 is read as 12333300 and the checks compare integers
    // exactly.
    std::int64_t totNf, totDed, base, iss;
};

// Keyed by service and rate, because one service at two rates yields two rows. A repeated key
// would overwrite a row, so the callers' size checks count distinct groups. Each row is also
// checked to belong to CNPJ, to be of type N, and to carry a base and an ISS.
std::map<std::pair<std::string, double>, IssRow> issRows(Query& q) {
    std::map<std::pair<std::string, double>, IssRow> out;
    for (q.first(); !q.eof(); q.next()) {
        EXPECT_EQ(q.field("cd_cnpj_cpf_dec").asString(), CNPJ);
        EXPECT_EQ(q.field("tp_df").asString(), "N");
        IssRow r{q.field("nr_serv").asString(), q.field("pc_iss").asDouble(),    q.field("vl_tot_nf").asInt(),
                 q.field("vl_tot_ded").asInt(),  q.field("vl_base_nf").asInt(), q.field("vl_iss_dev").asInt()};
        EXPECT_FALSE(q.field("vl_iss_dev").isNull()) << r.serv;
        EXPECT_FALSE(q.field("vl_base_nf").isNull()) << r.serv;
        out[{r.serv, r.rate}] = r;
    }
    return out;
}

TEST_F(Queries, IssDueCountsTaxedInvoicesPerServiceAndRate) {
    addService("99001", "M", {{"2006-01-01", nullptr, 5, "COM NOTA"}});
    addService("99002", "M", {{"2006-01-01", nullptr, 3, "COM REGIME"}});
    // Services of kinds A and S get invoices below, yet only three groups, all of kind M, are
    // expected, so their invoices are left out.
    addService("99003", "A", {{"2006-01-01", nullptr, 5, "TIPO A"}});
    addService("99004", "S", {{"2006-01-01", nullptr, 5, "TIPO S"}});
    // Regime "N" whose reduction was never filled in; 99001 has no special-
    // regime row, 99002 has one without an exemption percentage.
    addMonthWith(CNPJ, "03/2006", "N", std::nullopt, {"99001", "99002", "99003", "99004"});
    addExemption(CNPJ, "03/2006", "99002", std::nullopt);
    addMonthWith(CNPJ, "04/2006", "N", 0.0, {"99001"});
    addMonthWith(OTHER, "03/2006", "N", 0.0, {"99001"});

    // A NULL deduction adds nothing: the deduction total below is just the 100 of invoice 2.
    addInvoice(CNPJ, "03/2006", {1, "99001", 1000, std::nullopt, 5});
    addInvoice(CNPJ, "03/2006", {2, "99001", 333.33, 100, 5});
    addInvoice(CNPJ, "03/2006", {3, "99001", 500, 0, 5, 0, "C"});  // cancelled
    addInvoice(CNPJ, "03/2006", {4, "99001", 700, 0, 5, 10});      // ISS retained by the taker
    addInvoice(CNPJ, "03/2006", {5, "99001", 800, 0, 0});          // rate 0
    addInvoice(CNPJ, "03/2006", {6, "99001", 100.5, 0, 2});
    addInvoice(CNPJ, "03/2006", {7, "99003", 1000, 0, 5});
    addInvoice(CNPJ, "03/2006", {8, "99004", 1000, 0, 5});
    addInvoice(CNPJ, "03/2006", {9, "99002", 200, 0, 3});
    // Another month and another declarant, with taxed invoices that must not reach the March
    // result for CNPJ.
    addInvoice(CNPJ, "04/2006", {10, "99001", 1000, 0, 5});
    addInvoice(OTHER, "03/2006", {1, "99001", 1000, 0, 5});

    auto rows = issRows(issDue("03/2006"));
    ASSERT_EQ(rows.size(), 3u);
    // 1000 + (333.33 - 100) = 1233.33; ISS 5% = 50 + 11.6665.
    const IssRow& r5 = rows.at({"99001", 5.0});
    // The gross 1333.33 is 1000 + 333.33 only; the cancelled, retained and zero-rate invoices add
    // nothing.
    EXPECT_EQ(r5.totNf, 13333300);
    EXPECT_EQ(r5.totDed, 1000000);
    EXPECT_EQ(r5.base, 12333300);
    EXPECT_EQ(r5.iss, 616665);
    // The same service at another rate is a group of its own: 2% of 100.50 = 2.01 exactly.
    const IssRow& r2 = rows.at({"99001", 2.0});
    EXPECT_EQ(r2.base, 1005000);
    EXPECT_EQ(r2.iss, 20100);
    // A regime row without an exemption percentage exempts nothing: 3% of 200.
    const IssRow& r3 = rows.at({"99002", 3.0});
    EXPECT_EQ(r3.base, 2000000);
    EXPECT_EQ(r3.iss, 60000);
}

TEST_F(Queries, IssDueAppliesTheMonthsReductionAndTheServicesExemptionToEachInvoice) {
    addService("99001", "M", {{"2006-01-01", nullptr, 5, "COM NOTA"}});
    // Regime M with a 40% reduction, so each invoice's base is 60% of its value.
    addMonthWith(CNPJ, "05/2006", "M", 40.0, {"99001"});
    addExemption(CNPJ, "05/2006", "99001", 50.0);
    addInvoice(CNPJ, "05/2006", {1, "99001", 1000, 0, 5});
    addInvoice(CNPJ, "05/2006", {2, "99001", 333.33, 0, 5});

    auto rows = issRows(issDue("05/2006"));
    ASSERT_EQ(rows.size(), 1u);
    const IssRow& r = rows.at({"99001", 5.0});
    // Bases 0.6 x 1000 = 600 and 0.6 x 333.33 = 199.998; ISS x 5% x 50% = 15
    // and 4.99995, a tie that each invoice's ten-thousandths take to the even
    // 5.0000, as "Calcular Imposto" adds them.
    EXPECT_EQ(r.base, 7999980);
    // 15.0000 + 5.0000 = 20.0000, read as 200000.
    EXPECT_EQ(r.iss, 200000);
}

TEST_F(Queries, IssDueLeavesOutMonthsOfRegimeF) {
    addService("99001", "M", {{"2006-01-01", nullptr, 5, "COM NOTA"}});
    // The regime F month has a taxed invoice of a kind M service, so the empty result comes from
    // the regime alone.
    addMonthWith(CNPJ, "06/2006", "F", 0.0, {"99001"});
    addInvoice(CNPJ, "06/2006", {1, "99001", 1000, 0, 5});
    EXPECT_TRUE(issDue("06/2006").isEmpty());
}

struct ValidityCase {
    const char* serv;
    const char* date;
    // rate is also the PC_ISS_SERV expected back when the service is valid.
    std::optional<double> rate;  // nullopt: not available on that date
};

// Both ends of a period count as valid and the next day falls in the next period or nowhere. An
// open-ended period is still valid far ahead, as the 2030 case shows.
TEST_F(Queries, ServiceValidityOnTheFirstAndLastDayOfAPeriodAndTheDayAfter) {
    addService("99001", "M",
               {{"2006-01-01", "2006-06-30", 5, "PRIMEIRO"}, {"2006-07-01", nullptr, 2, "SEGUNDO"}});
    addService("99002", "R", {{"2004-01-01", "2004-12-31", 3, "FECHADO"}});
    // 99009 has a detail row but no servico row, and no due day or exemption; the query must not
    // return it.
    db().run(
        "INSERT INTO servico_detalhe (NR_SERV, DT_INI_SERV, DC_SERV, TP_SERV, PC_ISS_SERV, TP_LIVRO_SERV, "
        "TP_INCID_SERV) VALUES ('99009', '2004-01-01', 'SEM CADASTRO', 'M', 5, '01', '1')");
    const std::vector<ValidityCase> cases = {
        {"99001", "31/12/2005", std::nullopt}, {"99001", "01/01/2006", 5},  {"99001", "30/06/2006", 5},
        {"99001", "01/07/2006", 2},            {"99001", "31/12/2030", 2},  {"99002", "01/01/2004", 3},
        {"99002", "31/12/2004", 3},            {"99002", "01/01/2005", std::nullopt},
        {"99009", "01/01/2005", std::nullopt},  // a period whose code is not in servico
    };
    // One query object is reopened with new parameters for each case.
    Query& q = w.dtm->qryValidaServico;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.serv) + " on " + k.date);
        q.setParam("p_nr_serv", k.serv);
        q.setParam("p_dt_emis", *Date::fromDisplay(k.date));
        q.open();
        if (!k.rate) {
            EXPECT_TRUE(q.isEmpty());
            continue;
        }
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.field("pc_iss_serv").asDouble(), *k.rate);
        EXPECT_EQ(q.field("dt_venc_serv").asInt(), 10);
        EXPECT_EQ(q.field("in_isen_serv").asString(), "N");
        // The kind comes from what addService wrote for each code.
        EXPECT_EQ(q.field("tp_serv").asString(), k.serv == std::string("99002") ? "R" : "M");
    }
}

// Only NFS, NFFS and NFSS invoices of this declarant and month are listed. An invoice appears once
// per complement, or once with a null final number when it has none.
TEST_F(Queries, InvoiceNumberingGivesOneRowPerComplementOfTheMonthsNumberedInvoices) {
    auto nf = [&](const std::string& cnpj, const std::string& mes, const std::string& tp, const std::string& serie,
                  int nr, const std::string& sit) {
        w.ensureDeclaredService(cnpj, CCM, mes, "N", "01011");
        db().run(
            "INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, NR_SERV, "
            "IN_SIT_NF, VL_NF, PC_ISS_NF, VL_ISS_TOM) VALUES (?, ?, ?, ?, ?, ?, 'N', '01011', ?, 10, 5, 0)",
            {cnpj, CCM, tp, serie, nr, Date::fromMonthText(mes)->iso(), sit});
    };
    // A complement names its invoice by declarant, CCM, type, series and number, plus the final
    // number of its range.
    auto compl_ = [&](const std::string& cnpj, const std::string& tp, const std::string& serie, int nr,
                      const std::string& kind, int final) {
        db().run(
            "INSERT INTO nf_complemento (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, IN_COMPL_NF, "
            "NR_NF_FINAL) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {cnpj, CCM, tp, serie, nr, kind, final});
    };
    nf(CNPJ, "03/2006", "NFS", "A", 11, "N");
    // A cancelled invoice is still listed (NFS|A|10|C|null).
    nf(CNPJ, "03/2006", "NFS", "A", 10, "C");
    nf(CNPJ, "03/2006", "NFFS", "B", 5, "N");
    nf(CNPJ, "03/2006", "NFSS", "U", 1, "N");
    nf(CNPJ, "03/2006", "NFE", "A", 7, "N");    // another type: not numbered here
    nf(CNPJ, "04/2006", "NFS", "A", 12, "N");   // another month
    nf(OTHER, "03/2006", "NFS", "A", 10, "N");  // another declarant
    // Two complements of invoice 11 give it two rows.
    compl_(CNPJ, "NFS", "A", 11, "FAIXA", 20);
    compl_(CNPJ, "NFS", "A", 11, "EXTRA", 15);
    // Same type, series and number as a CNPJ invoice, but it must not join it because the
    // declarant differs.
    compl_(OTHER, "NFS", "A", 10, "FAIXA", 99);  // same invoice key, other declarant

    Query& q = w.dtm->qryVerificaQuebraNF;
    q.setParam("p_cd_cnpj_cpf_dec", CNPJ);
    q.setParam("p_cd_ccm_dec", CCM);
    q.setParam("p_dt_mes", *Date::fromMonthText("03/2006"));
    q.open();
    std::vector<std::string> got;
    for (q.first(); !q.eof(); q.next())
        got.push_back(q.field("tp_nf").asString() + "|" + q.field("tp_serie_nf").asString() + "|" +
                      q.field("nr_nf").asString() + "|" + q.field("in_sit_nf").asString() + "|" +
                      (q.field("nr_nf_final").isNull() ? "null" : q.field("nr_nf_final").asString()));
    // Rows of one invoice come in no particular order among themselves.
    ASSERT_EQ(got.size(), 5u);
    // Sorts only the two rows of invoice 11 at positions 2 and 3, whose order the query leaves
    // open; as strings, "…|15" comes before "…|20".
    std::sort(got.begin() + 2, got.begin() + 4);
    EXPECT_EQ(got, (std::vector<std::string>{"NFFS|B|5|N|null", "NFS|A|10|C|null", "NFS|A|11|N|15",
                                             "NFS|A|11|N|20", "NFSS|U|1|N|null"}))
        << "ordered by type, series and number";
}

TEST_F(Queries, DeductionTotalOfAnInvoiceIsNullWithoutDeductions) {
    // Invoice 1 has two deductions summing 100 + 50.5 = 150.5, invoice 2 one of 70; ensureInvoice
    // runs once per deduction, so twice for invoice 1.
    for (auto [nr, tp, doc, vl] : std::vector<std::tuple<int, const char*, int, double>>{
             {1, "E", 1, 100}, {1, "M", 2, 50.5}, {2, "E", 3, 70}}) {
        w.ensureInvoice(CNPJ, CCM, "NFS", "A", nr, "03/2006", "01011");
        db().run(
            "INSERT INTO deducao (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, NR_DOC_DED, TP_DED, "
            "NM_RZSOC_DED, DT_EMIS_DED, VL_DOC_DED, NM_MUNI_DED, VL_DED) "
            "VALUES (?, ?, 'NFS', 'A', ?, ?, ?, 'FORNECEDOR', '2006-03-05', 10, 'ÁGUA ROXA', ?)",
            {CNPJ, CCM, nr, doc, tp, vl});
    }
    Query& q = w.dtm->qryDeducaoNF;
    q.setParam("p_cd_cnpj_cpf_dec", CNPJ);
    q.setParam("p_cd_ccm_dec", CCM);
    q.setParam("p_tp_serie_nf", "A");
    q.setParam("p_tp_nf", "NFS");
    // Invoice 3 was never written, yet the query still gives one row, with a NULL total rather
    // than zero.
    for (auto [nr, total] : std::vector<std::pair<int, std::optional<double>>>{{1, 150.5}, {2, 70}, {3, std::nullopt}}) {
        q.setParam("p_nr_nf", nr);
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        if (total) EXPECT_EQ(q.field("vl_ded").asDouble(), *total) << nr;
        else EXPECT_TRUE(q.field("vl_ded").isNull()) << nr;
    }
}

// 99001's description changes on 2006-03-01. 99002's only period ends that day and still counts
// for March, so the period holding the month's first day supplies the description.
TEST_F(Queries, DeclaredServicesOfAMonthCarryTheDescriptionValidInThatMonth) {
    addService("99001", "M", {{"2005-01-01", "2006-02-28", 5, "DESCRIÇÃO ANTIGA"},
                              {"2006-03-01", nullptr, 5, "DESCRIÇÃO NOVA"}});
    addService("99002", "M", {{"2006-01-01", "2006-03-01", 2, "TERMINA NO DIA 1º"}});
    w.addMonth(CNPJ, CCM, "03/2006");
    w.addMonth(CNPJ, CCM, "02/2006");
    w.addDeclaredService(CNPJ, CCM, "03/2006", "N", "99002");
    w.addDeclaredService(CNPJ, CCM, "03/2006", "N", "99001");
    // A row of type I, which the p_tp_df parameter of N must keep out.
    w.addDeclaredService(CNPJ, CCM, "03/2006", "I", "99001");
    w.addDeclaredService(CNPJ, CCM, "02/2006", "N", "99001");

    Query& q = w.dtm->qryDado_Fiscal;
    q.setParam("p_cd_cnpj_cpf_dec", CNPJ);
    q.setParam("p_cd_ccm_dec", CCM);
    q.setParam("p_tp_df", "N");
    auto run = [&](const char* mes) {
        q.setParam("p_dt_mes_de", *Date::fromMonthText(mes));
        q.open();
        std::vector<std::string> out;
        for (q.first(); !q.eof(); q.next())
            out.push_back(q.field("nr_serv").asString() + " " + q.field("dc_serv").asString() + " " +
                          q.field("mes").asString() + " " + q.field("ano").asString() + " " +
                          q.field("in_mov_df").asString());
        return out;
    };
    // March lists 99001 before 99002 and shows 99001's new description; February shows only its
    // old one.
    EXPECT_EQ(run("03/2006"), (std::vector<std::string>{"99001 DESCRIÇÃO NOVA 3 2006 N",
                                                        "99002 TERMINA NO DIA 1º 3 2006 N"}));
    EXPECT_EQ(run("02/2006"), (std::vector<std::string>{"99001 DESCRIÇÃO ANTIGA 2 2006 N"}));
    q.setParam("p_dt_mes_de", *Date::fromMonthText("03/2006"));
    q.open();
    // mes comes back as an integer and ano as four characters, for 2006.
    EXPECT_TRUE(q.field("mes").isInt());
    EXPECT_EQ(q.field("ano").asString().size(), 4u);
}

TEST_F(Queries, DeclarantListIsOrderedByName) {
    // The names are inserted out of order and the codes do not follow name order, so only sorting
    // by nm_rzsoc_dec gives the list below.
    w.addDeclarant("11222333000181", "0", "1", "ZETA SERVIÇOS LTDA");
    w.addDeclarant("12345678909", "87654321", "3", "ALFA CONSULTORIA");
    w.addDeclarant("44555666000172", "12345678", "1", "MEIO ENGENHARIA SA");
    Query& q = w.dtm->qryListaDeclarante;
    q.open();
    std::vector<std::string> got;
    for (q.first(); !q.eof(); q.next())
        got.push_back(q.field("nm_rzsoc_dec").asString() + "|" + q.field("cd_cnpj_cpf_dec").asString() + "|" +
                      q.field("cd_ccm_dec").asString());
    EXPECT_EQ(got, (std::vector<std::string>{"ALFA CONSULTORIA|12345678909|87654321",
                                             "MEIO ENGENHARIA SA|44555666000172|12345678",
                                             "ZETA SERVIÇOS LTDA|11222333000181|0"}));
}

TEST_F(Queries, StateAndMunicipalityLookUpIgnoresLetterCase) {
    struct Case {
        const char* uf;
        const char* muni;
        bool found;
    };
    // Both state and municipality match whatever their letter case. "CAMPINAS DO SUL" shows the
    // match is whole rather than a prefix, and RS/campinas that the municipality must belong to
    // the state.
    const std::vector<Case> cases = {
        {"mg", "-1", true},         {"Mg", "-1", true},           {"ZZ", "-1", false},
        {"sp", "campinas", true},   {"SP", "CamPinas", true},     {"SP", "CAMPINAS DO SUL", false},
        {"RS", "campinas", false},
    };
    Query& q = w.dtm->qryEstado_Municipio;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.uf) + "/" + k.muni);
        q.setParam("sg_estado", k.uf);
        q.setParam("nm_municipio", k.muni);
        q.open();
        EXPECT_EQ(!q.isEmpty(), k.found);
        if (k.found) {
            std::string uf = k.uf;
            // The state is compared upper-cased because the query returns the stored code, not the
            // parameter as given.
            for (auto& ch : uf) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(q.field("sg_estado").asString(), uf);
        }
    }
}

}  // namespace
}  // namespace zim
