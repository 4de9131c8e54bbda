// The cursor layer: links between views, filters, positioning, the record
// buffer's cuts and limits, requiredness on post, key violations, refusals,
// event order and calculated fields.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "store/cursor.h"
#include "store/database.h"
#include "store/per_master_row.h"
#include "support/fixture.h"

namespace zim {
namespace {

using test::ZimWorld;

const std::string CNPJ = "11222333000181";
const std::string CCM = "12345678";
const std::string OTHER = "44555666000172";

Date month(int y, unsigned m) { return Date(y, m, 1); }

std::vector<std::string> column(Cursor& c, const std::string& field) {
    std::vector<std::string> out;
    for (c.first(); !c.eof(); c.next()) out.push_back(c.asString(field));
    return out;
}

void addInvoice(ZimWorld& w, const std::string& cnpj, const Date& mes, const std::string& serv, int nr,
                const std::string& tpNf = "NFS", const std::string& serie = "A") {
    w.ensureDeclaredService(cnpj, CCM, mes.monthText(), "N", serv);
    w.dtm->DBZIM.run(
        "INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, NR_SERV, "
        "IN_SIT_NF, DT_EMIS_NF, VL_NF, PC_ISS_NF, VL_ISS_TOM) VALUES (?, ?, ?, ?, ?, ?, 'N', ?, 'N', ?, 100, 5, 0)",
        {cnpj, CCM, tpNf, serie, nr, mes.iso(), serv, mes.iso()});
}

// Sets every field a stored invoice needs; `mes` and the service come from the
// linked declared service when the view follows one.
void fillInvoice(Cursor& c, int nr) {
    c.set("TP_NF", "NFS");
    c.set("TP_SERIE_NF", "A");
    c.set("NR_NF", nr);
    c.set("IN_SIT_NF", "N");
    c.set("VL_NF", 100.0);
    c.set("PC_ISS_NF", 5.0);
    c.set("VL_ISS_TOM", 0.0);
}

// Two months of one declarant: 03/2006 with services 01011 and 02011 (two
// invoices under 01011), 04/2006 with service 03011 and no invoice.
class LinkedViews : public ::testing::Test {
protected:
    void SetUp() override {
        w.addDeclarant(CNPJ, CCM);
        w.addMonth(CNPJ, CCM, "03/2006");
        w.addMonth(CNPJ, CCM, "04/2006");
        w.addDeclaredService(CNPJ, CCM, "03/2006", "N", "01011");
        w.addDeclaredService(CNPJ, CCM, "03/2006", "N", "02011");
        w.addDeclaredService(CNPJ, CCM, "04/2006", "N", "03011");
        addInvoice(w, CNPJ, month(2006, 3), "01011", 1);
        addInvoice(w, CNPJ, month(2006, 3), "01011", 2);
    }
    ZimWorld w{test::ModuleRules::None};
    Tdtm& d() { return *w.dtm; }
};

TEST_F(LinkedViews, DetailsFollowTheirMasterDownTheChain) {
    d().tblDeclaracao_Servico.open();
    d().tblDado_Fiscal.open();
    d().tblNF_emitida.open();

    EXPECT_EQ(column(d().tblDado_Fiscal, "NR_SERV"), (std::vector<std::string>{"01011", "02011"}));
    d().tblDado_Fiscal.first();
    EXPECT_EQ(column(d().tblNF_emitida, "NR_NF"), (std::vector<std::string>{"1", "2"}));

    d().tblDeclaracao_Servico.next();
    EXPECT_EQ(column(d().tblDado_Fiscal, "NR_SERV"), (std::vector<std::string>{"03011"}));
    EXPECT_TRUE(d().tblNF_emitida.isEmpty()) << "the grand-detail must follow the month too";

    d().tblDeclaracao_Servico.prior();
    EXPECT_EQ(d().tblDado_Fiscal.asString("NR_SERV"), "01011");
    EXPECT_EQ(d().tblNF_emitida.recordCount(), 2);
}

TEST_F(LinkedViews, NewDetailRowsTakeTheMastersLinkValues) {
    d().tblDeclaracao_Servico.open();
    d().tblDado_Fiscal.open();
    d().tblDado_Fiscal.last();  // 02011 of 03/2006
    d().tblNF_emitida.open();
    d().tblNF_emitida.insert();
    EXPECT_EQ(d().tblNF_emitida.asString("CD_CNPJ_CPF_DEC"), CNPJ);
    EXPECT_EQ(d().tblNF_emitida.asString("CD_CCM_DEC"), CCM);
    EXPECT_EQ(d().tblNF_emitida.field("DT_MES").asDate(), month(2006, 3));
    EXPECT_EQ(d().tblNF_emitida.asString("TP_DF"), "N");
    EXPECT_EQ(d().tblNF_emitida.asString("NR_SERV"), "02011");
    fillInvoice(d().tblNF_emitida, 7);
    d().tblNF_emitida.post();
    EXPECT_EQ(column(d().tblNF_emitida, "NR_NF"), (std::vector<std::string>{"7"}));
}

TEST_F(LinkedViews, InactiveOrEmptyMasterGivesAnEmptyDetail) {
    d().tblDado_Fiscal.open();
    EXPECT_TRUE(d().tblDado_Fiscal.isEmpty()) << "master closed";

    d().tblDeclaracao_Servico.open();
    EXPECT_EQ(d().tblDado_Fiscal.recordCount(), 2);

    d().tblDeclaracao_Servico.setFilter({{"DT_MES", "=", month(2010, 1)}});
    EXPECT_TRUE(d().tblDeclaracao_Servico.isEmpty());
    EXPECT_TRUE(d().tblDado_Fiscal.isEmpty()) << "master without rows";

    d().tblDeclaracao_Servico.clearFilter();
    EXPECT_EQ(d().tblDado_Fiscal.recordCount(), 2);
    d().tblDeclaracao_Servico.close();
    EXPECT_TRUE(d().tblDado_Fiscal.isEmpty()) << "master closed after the detail was open";
    EXPECT_TRUE(d().tblDado_Fiscal.isNull("NR_SERV"));
}

TEST_F(LinkedViews, MasterRowIsStoredBeforeADetailRowIsAddedOrTheMasterLeavesIt) {
    d().tblDeclaracao_Servico.open();
    d().tblDado_Fiscal.open();
    d().tblNF_emitida.open();

    // A declared service still being edited is stored when an invoice is added.
    d().tblDado_Fiscal.edit();
    d().tblDado_Fiscal.set("IN_DISP_DOC", "S");
    d().tblNF_emitida.insert();
    EXPECT_EQ(d().tblDado_Fiscal.state(), CursorState::Browse);
    EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT IN_DISP_DOC FROM dado_fiscal WHERE NR_SERV = '01011'").asString(), "S");
    d().tblNF_emitida.cancel();

    // Leaving a month row that is being edited stores it.
    d().tblDeclaracao_Servico.edit();
    d().tblDeclaracao_Servico.set("NM_RESP", "FULANO");
    d().tblDeclaracao_Servico.next();
    EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT NM_RESP FROM declaracao_servico WHERE DT_MES = '2006-03-01'").asString(),
              "FULANO");
}

TEST_F(LinkedViews, ModuleGoesAwayWithOpenViewsWithoutRunningEventsOrStoringEdits) {
    d().tblDeclaracao_Servico.open();
    d().tblDado_Fiscal.open();
    d().tblNF_emitida.open();
    d().tblDeducao.open();
    d().tblNF_emitida.insert();
    fillInvoice(d().tblNF_emitida, 9);
    w.dtm.reset();
    EXPECT_EQ(w.clone->DBZIMClone.scalar("SELECT count(*) FROM nf_emitida").asInt(), 2)
        << "an edit pending at the end is dropped, not stored";
}

TEST_F(LinkedViews, FilteredViewsOverOneTableShowOnlyTheirRowsAndWriteTheSameTable) {
    Date mar = month(2006, 3);
    w.addDeclaredService(CNPJ, CCM, "03/2006", "I", "04011");
    for (auto [tp, ini] : std::vector<std::pair<const char*, int>>{{"H", 1}, {"C", 10}, {"H", 20}, {"C", 30}})
        w.dtm->DBZIM.run(
            "INSERT INTO ingresso (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SEQ_ING, DT_MES, TP_DF, NR_SERV, TP_ING, DT_ING, "
            "NR_INI_ING, NR_FIM_ING, QT_ING, PC_ISS_ING) "
            "VALUES (?, ?, (SELECT COALESCE(MAX(NR_SEQ_ING), 0) + 1 FROM ingresso), ?, 'I', '04011', ?, ?, ?, ?, 1, 5)",
            {CNPJ, CCM, mar.iso(), tp, mar.iso(), ini, ini});
    // Deductions of invoices 1 and 2: subcontracting ("E") and materials ("M").
    for (auto [nr, tp, doc] : std::vector<std::tuple<int, const char*, int>>{{1, "E", 100}, {1, "M", 200}, {2, "E", 300}})
        w.dtm->DBZIM.run(
            "INSERT INTO deducao (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, NR_DOC_DED, TP_DED, "
            "NM_RZSOC_DED, DT_EMIS_DED, VL_DOC_DED, NM_MUNI_DED, VL_DED) "
            "VALUES (?, ?, 'NFS', 'A', ?, ?, ?, 'FORNECEDOR', '2006-03-05', 10, 'ÁGUA ROXA', 10)",
            {CNPJ, CCM, nr, doc, tp});

    d().tblDeclaracao_Servico.open();
    d().tblDado_Fiscal.open();
    d().tblIngressoChancelado.open();
    d().tblIngressoConsumido.open();
    ASSERT_TRUE(d().tblDado_Fiscal.locate({"TP_DF", "NR_SERV"}, {"I", "04011"}));
    EXPECT_EQ(column(d().tblIngressoChancelado, "NR_INI_ING"), (std::vector<std::string>{"1", "20"}));
    EXPECT_EQ(column(d().tblIngressoConsumido, "NR_INI_ING"), (std::vector<std::string>{"10", "30"}));

    ASSERT_TRUE(d().tblDado_Fiscal.locate({"TP_DF", "NR_SERV"}, {"N", "01011"}));
    d().tblNF_emitida.open();
    d().tbldeducaosubempreitadas.open();
    d().tbldeducaomateriais.open();
    EXPECT_EQ(column(d().tbldeducaosubempreitadas, "NR_DOC_DED"), (std::vector<std::string>{"100"}));
    EXPECT_EQ(column(d().tbldeducaomateriais, "NR_DOC_DED"), (std::vector<std::string>{"200"}));

    Cursor& m = d().tbldeducaomateriais;
    m.insert();
    m.set("NR_DOC_DED", 201);
    m.set("TP_DED", "M");
    m.set("NM_RZSOC_DED", "LOJA");
    m.set("DT_EMIS_DED", Date(2006, 3, 10));
    m.set("VL_DOC_DED", 5.0);
    m.set("NM_MUNI_DED", "ÁGUA ROXA");
    m.post();
    EXPECT_EQ(w.count("deducao"), 4);
    EXPECT_EQ(column(m, "NR_DOC_DED"), (std::vector<std::string>{"200", "201"}));
    d().tbldeducaosubempreitadas.refresh();
    EXPECT_EQ(column(d().tbldeducaosubempreitadas, "NR_DOC_DED"), (std::vector<std::string>{"100"}));

    d().tblNF_emitida.next();  // invoice 2
    EXPECT_EQ(column(d().tbldeducaosubempreitadas, "NR_DOC_DED"), (std::vector<std::string>{"300"}));
    EXPECT_TRUE(m.isEmpty());
}

TEST_F(LinkedViews, LocateFindsByKeyValuesWithinTheViewOnly) {
    Cursor& ds = d().tblDeclaracao_Servico;
    Cursor& df = d().tblDado_Fiscal;
    ds.open();
    df.open();

    // A typed date text and a padded text find the row as the stored values would.
    ASSERT_TRUE(ds.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES"}, {CNPJ, CCM, "01/04/2006"}));
    EXPECT_EQ(ds.field("DT_MES").asDate(), month(2006, 4));
    EXPECT_EQ(df.asString("NR_SERV"), "03011") << "the detail follows the located row";

    ASSERT_TRUE(ds.locate({"DT_MES"}, {month(2006, 3)}));
    EXPECT_TRUE(df.locate({"NR_SERV"}, {"02011   "}));
    EXPECT_EQ(df.asString("NR_SERV"), "02011");

    // 03011 exists, but in the other month: not found, and the view stays put.
    EXPECT_FALSE(df.locate({"NR_SERV"}, {"03011"}));
    EXPECT_EQ(df.asString("NR_SERV"), "02011");
}

// --- the record buffer ------------------------------------------------------------

struct WidthCase {
    const char* view;
    const char* field;
    std::string typed;
    std::string stored;  // empty: null
    bool refused = false;
};

Cursor& viewNamed(Tdtm& d, const std::string& name) {
    for (Cursor* c : d.views())
        if (c->name() == name) return *c;
    throw std::logic_error("no view " + name);
}

// Text wider than its field is refused naming the field, never cut (a cut
// value would be stored as another one); widths count characters, trailing
// blanks go, and a pick list's caption gives the field its code.
TEST(CursorBuffer, TextWiderThanItsFieldIsRefusedAndACaptionGivesItsCode) {
    const std::vector<WidthCase> cases = {
        {"tblNF_Complemento", "DC_COMPL_NF", std::string(100, 'x') + std::string(50, 'y'), "", true},
        {"tblNF_Complemento", "DC_COMPL_NF", std::string(100, 'x') + "    ", std::string(100, 'x')},
        {"tblNF_emitida", "TP_NF", "NFS    - Nota Fiscal Servico ", "NFS"},
        {"tblNF_emitida", "TP_NF", "MISTA  - Nota Fiscal conjugada", "MISTA"},
        {"tblNF_emitida", "TP_SERIE_NF", std::string(32, 'A'), "", true},
        {"tblNF_emitida", "TP_SERIE_NF", "AB - CD", "", true},  // typed, not a caption: the code would be "AB -"
        {"tblNF_emitida", "CD_CNPJ_CPF_TOM", "NÃO POSSUI", "NÃO POSSUI"},
        {"tblNF_emitida", "SG_ESTADO_NF", "ÁGUA", "", true},
        {"tblNF_emitida", "SG_ESTADO_NF", "ÁG", "ÁG"},
        {"tblNF_emitida", "DC_OBS_NF", "  recuo mantido   ", "  recuo mantido"},
        {"tblNF_emitida", "NM_MUNI_NF", "     ", ""},
        {"tblDado_Fiscal_Regime", "DC_PROC_AUT", "12345678901234567890 e o resto", "", true},
    };
    ZimWorld w{test::ModuleRules::None};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.view) + "." + k.field + "=" + k.typed);
        Cursor& c = viewNamed(*w.dtm, k.view);
        c.open();
        c.insert();
        for (const bool typed : {false, true}) {
            c.set(k.field, Value());
            try {
                if (typed) c.setText(k.field, k.typed);
                else c.set(k.field, k.typed);
                EXPECT_FALSE(k.refused);
            } catch (const RangeError& e) {
                EXPECT_TRUE(k.refused);
                const std::string largura = std::to_string(c.table().field(k.field)->width);
                EXPECT_EQ(std::string(e.what()),
                          "O campo " + std::string(k.field) + " aceita no máximo " + largura + " caracteres.");
            }
            if (k.stored.empty()) EXPECT_TRUE(c.isNull(k.field));
            else EXPECT_EQ(c.asString(k.field), k.stored);
        }
        c.cancel();
    }
}

// Amounts and rates typed as text take at most two decimals, as they are
// kept and declared; a value set as a number is taken as it is.
TEST(CursorBuffer, TypedAmountsTakeAtMostTwoDecimals) {
    ZimWorld w{test::ModuleRules::None};
    Cursor& c = viewNamed(*w.dtm, "tblNF_emitida");
    c.open();
    c.insert();
    c.setText("VL_NF", "1.234,56");
    EXPECT_EQ(c.asDouble("VL_NF"), 1234.56);
    c.setText("PC_ISS_NF", "2,5");
    EXPECT_EQ(c.asDouble("PC_ISS_NF"), 2.5);
    for (const char* typed : {"12,345", "0,001", "1.234,560"}) {
        try {
            c.setText("VL_NF", typed);
            ADD_FAILURE() << typed;
        } catch (const ValueTypeError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "O campo VL_NF aceita no máximo duas casas decimais: '" + std::string(typed) + "'.");
        }
        EXPECT_EQ(c.asDouble("VL_NF"), 1234.56) << "the value before stays";
    }
    EXPECT_THROW(c.setText("PC_ISS_NF", "2,125"), ValueTypeError);
    c.set("VL_NF", 0.12345);
    EXPECT_EQ(c.asDouble("VL_NF"), 0.12345);
    c.cancel();
}

struct RangeCase {
    const char* view;
    const char* field;
    Value value;
    bool refused;
};

TEST(CursorBuffer, MaximumsAreRefusedWithRangeErrorAsTheValueIsSet) {
    const std::vector<RangeCase> cases = {
        {"tblNF_emitida", "NR_NF", 99999999, false},
        {"tblNF_emitida", "NR_NF", 100000000, true},
        {"tblNF_emitida", "NR_NF", -1, true},
        {"tblNF_emitida", "NR_NF", "100000000", true},
        {"tblNF_emitida", "VL_NF", 999999999.99, false},
        {"tblNF_emitida", "VL_NF", 1000000000.0, true},
        {"tblNF_emitida", "VL_NF", "1.000.000.000,00", true},
        {"tblNF_emitida", "PC_ISS_NF", 100.0, false},
        {"tblNF_emitida", "PC_ISS_NF", 100.5, true},
        {"tblDeclarante", "NR_LOGR_DEC", 100000000, true},
        {"tblDeclaracao_Servico", "PC_RED_ISS", 101.0, true},
        {"tblDado_Fiscal_Regime", "PC_ISEN_ISS", 100.01, true},
        {"tblNF_Complemento", "NR_NF_FINAL", 100000000, true},
        {"tblDocumento_recebido", "PC_ISS_RET", -0.5, true},
        // Limits that differ between views over the same table.
        {"tblIngressoChancelado", "VL_ING", 9999999999.99, false},
        {"tblIngressoConsumido", "VL_ING", 1000000000.0, true},
        {"tblIngressoChancelado", "NR_GUIA_ING", 99999999, false},
        {"tblIngressoConsumido", "NR_GUIA_ING", 10000000, true},
        {"tblIngressoConsumido", "NR_GUIA_ING", 9999999, false},
        {"tbldeducaosubempreitadas", "VL_DED", 9999999999.99, false},
        {"tbldeducaomateriais", "VL_DED", 1000000000.0, true},
    };
    ZimWorld w{test::ModuleRules::None};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.view) + "." + k.field + " = " + k.value.asString());
        Cursor& c = viewNamed(*w.dtm, k.view);
        c.open();
        c.insert();
        c.set(k.field, 1);
        if (k.refused) {
            EXPECT_THROW(c.set(k.field, k.value), RangeError);
            EXPECT_EQ(c.field(k.field).asDouble(), 1.0) << "the previous value stays";
        } else {
            EXPECT_NO_THROW(c.set(k.field, k.value));
            EXPECT_EQ(c.field(k.field).asDouble(), k.value.asDouble());
        }
        c.cancel();
    }
}

// --- posting ------------------------------------------------------------------------

struct RequiredCase {
    bool mainModule;
    const char* field;  // left null
    bool refused;
};

TEST(CursorPost, RequirednessOfTheStoreAndOfTheMainModule) {
    // IN_MOV_DF and PC_ISS_NF are required by the main module only; IN_SIT_NF
    // and NR_SERV by the stored tables.
    const std::vector<RequiredCase> cases = {
        {true, "IN_MOV_DF", true},  {false, "IN_MOV_DF", false}, {true, "NR_SERV", true},
        {false, "NR_SERV", true},   {true, "PC_ISS_NF", true},   {false, "PC_ISS_NF", false},
        {true, "IN_SIT_NF", true},  {false, "IN_SIT_NF", true},  {true, "DT_EMIS_NF", false},
    };
    ZimWorld w{test::ModuleRules::None};
    w.addDeclarant(CNPJ, CCM);
    w.addMonth(CNPJ, CCM, "03/2006");  // the month every row below belongs to
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.mainModule ? "Tdtm " : "TdtmClone ") + k.field);
        ++n;
        bool invoice = std::string(k.field) != "IN_MOV_DF" && std::string(k.field) != "NR_SERV";
        if (invoice) w.ensureDeclaredService(CNPJ, CCM, "03/2006", "N", "0" + std::to_string(1000 + n));
        Cursor& c = invoice ? (k.mainModule ? w.dtm->tblNF_emitida : w.clone->tblNF_emitida)
                            : (k.mainModule ? w.dtm->tblDado_Fiscal : w.clone->tblDado_Fiscal);
        c.clearMasterLink();
        c.open();
        c.insert();
        c.set("CD_CNPJ_CPF_DEC", CNPJ);
        c.set("CD_CCM_DEC", CCM);
        c.set("DT_MES", month(2006, 3));
        c.set("TP_DF", "N");
        c.set("NR_SERV", "0" + std::to_string(1000 + n));
        if (invoice) {
            fillInvoice(c, n);
            c.set("DT_EMIS_NF", month(2006, 3));
        } else {
            c.set("IN_MOV_DF", "N");
            c.set("IN_REG_ESTIM", "N");
        }
        c.set(k.field, Value());
        std::string table = invoice ? "nf_emitida" : "dado_fiscal";
        long long before = w.count(table);
        if (k.refused) {
            EXPECT_THROW(c.post(), RequiredFieldError);
            EXPECT_EQ(c.state(), CursorState::Insert);
            EXPECT_EQ(w.count(table), before);
            c.cancel();
        } else {
            EXPECT_NO_THROW(c.post());
            EXPECT_EQ(w.count(table), before + 1);
        }
    }
}

TEST(CursorPost, KeyViolationLeavesTheRowInEditWithTheUsersValues) {
    ZimWorld w{test::ModuleRules::None};
    w.addDeclarant(CNPJ, CCM);
    w.addMonth(CNPJ, CCM, "03/2006");
    w.addMonth(CNPJ, CCM, "04/2006");
    w.addDeclaredService(CNPJ, CCM, "04/2006", "N", "01011");
    addInvoice(w, CNPJ, month(2006, 3), "01011", 5);
    addInvoice(w, OTHER, month(2006, 4), "01011", 6);  // same number, another declarant

    Tdtm& d = *w.dtm;
    d.tblDeclaracao_Servico.open();
    ASSERT_TRUE(d.tblDeclaracao_Servico.locate({"DT_MES"}, {month(2006, 4)}));
    d.tblDado_Fiscal.open();
    d.tblNF_emitida.open();
    Cursor& nf = d.tblNF_emitida;

    // Invoice 5 of type NFS, series A already exists in March: refused in April.
    nf.insert();
    fillInvoice(nf, 5);
    nf.set("DC_OBS_NF", "digitado");
    try {
        nf.post();
        FAIL() << "the primary key must refuse the invoice";
    } catch (const KeyViolation& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Key violation.", 0), 0u) << e.what();
    }
    EXPECT_EQ(nf.state(), CursorState::Insert);
    EXPECT_EQ(nf.asInt("NR_NF"), 5);
    EXPECT_EQ(nf.asString("DC_OBS_NF"), "digitado");
    EXPECT_EQ(nf.field("DT_MES").asDate(), month(2006, 4));
    EXPECT_EQ(w.count("nf_emitida"), 2);

    // The same number in another series, or another declarant's number, is free.
    nf.set("NR_NF", 6);
    EXPECT_NO_THROW(nf.post());
    nf.insert();
    fillInvoice(nf, 5);
    nf.set("TP_SERIE_NF", "B");
    EXPECT_NO_THROW(nf.post());
    EXPECT_EQ(w.count("nf_emitida"), 4);

    // A second complement of the same kind for one invoice.
    d.tblNF_Complemento.open();
    for (int i = 0; i < 2; ++i) {
        d.tblNF_Complemento.insert();
        d.tblNF_Complemento.set("IN_COMPL_NF", "FAIXA");
        d.tblNF_Complemento.set("NR_NF_FINAL", 10 + i);
        if (i == 0) d.tblNF_Complemento.post();
    }
    EXPECT_THROW(d.tblNF_Complemento.post(), KeyViolation);
    EXPECT_EQ(d.tblNF_Complemento.state(), CursorState::Insert);
    EXPECT_EQ(d.tblNF_Complemento.asInt("NR_NF_FINAL"), 11);
}

// A view's post-error event puts a message of its own in place of the store's.
class OwnKeyMessage : public CursorRules {
public:
    void postError(Cursor&, const std::exception& e) override {
        if (dynamic_cast<const KeyViolation*>(&e)) throw erro("Já existe um serviço com este código!");
    }
};

TEST(CursorPost, PostErrorEventReplacesTheStoresMessage) {
    ZimWorld w{test::ModuleRules::None};
    OwnKeyMessage rules;
    Cursor c(w.dtm->DBZIM, tableDef("servico"), "tblTeste");
    c.addRules(&rules);
    c.open();
    for (int i = 0; i < 2; ++i) {
        c.insert();
        c.set("NR_SERV", "77777");
        c.set("DC_SERV", "TESTE");
        c.set("TP_SERV", "M");
        c.set("NR_SERV_RECOL", "0");
        if (i == 0) c.post();
    }
    try {
        c.post();
        FAIL() << "duplicate key accepted";
    } catch (const erro& e) {
        EXPECT_STREQ(e.what(), "Já existe um serviço com este código!");
    }
    EXPECT_EQ(c.state(), CursorState::Insert);
}

TEST(CursorPost, RuleRefusalLeavesTheRowInEditAndWritesNothing) {
    ZimWorld w;  // the month's own rule refuses
    w.addDeclarant(CNPJ, CCM);
    Cursor& ds = w.dtm->tblDeclaracao_Servico;
    ds.open();
    ds.insert();
    ds.set("CD_CNPJ_CPF_DEC", CNPJ);
    ds.set("CD_CCM_DEC", CCM);
    ds.set("DT_MES", month(2006, 5));
    ds.set("TP_REG_DS", "M");
    try {
        ds.post();
        FAIL() << "regime M without a reduction was stored";
    } catch (const erro& e) {
        EXPECT_STREQ(e.what(), "Percentual de redução de ISS deve ser preenchido");
    }
    EXPECT_EQ(ds.state(), CursorState::Insert);
    EXPECT_EQ(ds.asString("TP_REG_DS"), "M");
    EXPECT_EQ(w.count("declaracao_servico"), 0);

    ds.set("PC_RED_ISS", 40.0);
    ds.post();
    EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT PC_RED_ISS FROM declaracao_servico").asDouble(), 40.0);
}

// --- events ------------------------------------------------------------------------

// Records each event with what the table and the view look like at that moment.
class Recorder : public CursorRules {
public:
    explicit Recorder(Database& db) : db_(db) {}
    std::vector<std::string> log;
    std::string refuse;        // event name that throws
    std::string refuseValue;   // validate refuses this value

    void beforeInsert(Cursor& c) override { note("beforeInsert", c); }
    void afterInsert(Cursor& c) override { note("afterInsert", c); }
    void beforeEdit(Cursor& c) override { note("beforeEdit", c); }
    void afterEdit(Cursor& c) override { note("afterEdit", c); }
    void beforePost(Cursor& c) override { note("beforePost", c); }
    void afterPost(Cursor& c) override { note("afterPost", c); }
    void beforeCancel(Cursor& c) override { note("beforeCancel", c); }
    void afterCancel(Cursor& c) override { note("afterCancel", c); }
    void beforeDelete(Cursor& c) override { note("beforeDelete", c); }
    void afterDelete(Cursor& c) override { note("afterDelete", c); }
    void beforeScroll(Cursor& c) override { note("beforeScroll", c); }
    void afterScroll(Cursor& c) override { note("afterScroll", c); }
    void validate(Cursor& c, const std::string& f) override {
        note("validate " + f + "=" + c.asString(f), c);
        if (!refuseValue.empty() && c.asString(f) == refuseValue) throw erro("Valor recusado: " + refuseValue);
    }
    void change(Cursor& c, const std::string& f) override { note("change " + f + "=" + c.asString(f), c); }

private:
    void note(const std::string& event, Cursor& c) {
        static const char* states[] = {"closed", "browse", "insert", "edit"};
        log.push_back(event + " [" + states[int(c.state())] + " " + c.asString("NR_SERV") + " rows=" +
                      db_.scalar("SELECT count(*) FROM servico").asString() + "]");
        if (event == refuse) throw erro("recusado em " + event);
    }
    Database& db_;
};

class CursorEvents : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* code : {"70001", "70002"})
            w.dtm->DBZIM.run("INSERT INTO servico VALUES (?, 'SERVIÇO', 'M', '0')", {code});
        c.addRules(&rec);
        c.open();
        rec.log.clear();
    }
    void fill(const std::string& code) {
        c.set("NR_SERV", code);
        c.set("DC_SERV", "NOVO");
        c.set("TP_SERV", "M");
        c.set("NR_SERV_RECOL", "0");
    }
    ZimWorld w{test::ModuleRules::None};
    Recorder rec{w.dtm->DBZIM};
    Cursor c{w.dtm->DBZIM, tableDef("servico"), "tblTeste"};
};

TEST_F(CursorEvents, BeforeEventsSeeTheOldStateAndAfterEventsTheNew) {
    c.insert();
    c.set("NR_SERV", "70003");
    c.set("DC_SERV", "NOVO");
    c.set("TP_SERV", "M");
    c.set("NR_SERV_RECOL", "0");
    rec.log.clear();
    c.post();
    c.edit();
    c.cancel();
    EXPECT_EQ(rec.log, (std::vector<std::string>{
                           "beforePost [insert 70003 rows=2]",
                           "afterPost [browse 70003 rows=3]",
                           "beforeEdit [browse 70003 rows=3]",
                           "afterEdit [edit 70003 rows=3]",
                           "beforeCancel [edit 70003 rows=3]",
                           "afterCancel [browse 70003 rows=3]",
                       }));
    ASSERT_TRUE(c.locate({"NR_SERV"}, {"70001"}));
    rec.log.clear();
    c.next();
    c.remove();
    EXPECT_EQ(rec.log, (std::vector<std::string>{
                           "beforeScroll [browse 70001 rows=3]",
                           "afterScroll [browse 70002 rows=3]",
                           "beforeDelete [browse 70002 rows=3]",
                           "beforeScroll [browse 70002 rows=3]",
                           "afterDelete [browse 70003 rows=2]",
                           "afterScroll [browse 70003 rows=2]",
                       }));
}

TEST_F(CursorEvents, InsertRunsItsEventsAroundTheNewEmptyRow) {
    c.first();
    rec.log.clear();
    c.insert();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"beforeInsert [browse 70001 rows=2]", "afterInsert [insert  rows=2]"}));
}

TEST_F(CursorEvents, ARefusingBeforeEventStopsItsStep) {
    struct Step {
        const char* event;
        std::function<void(Cursor&)> run;
        CursorState stateAfter;
        long long rowsAfter;
    };
    const std::vector<Step> steps = {
        {"beforeInsert", [](Cursor& c) { c.insert(); }, CursorState::Browse, 2},
        {"beforeEdit", [](Cursor& c) { c.edit(); }, CursorState::Browse, 2},
        {"beforeDelete", [](Cursor& c) { c.remove(); }, CursorState::Browse, 2},
        {"beforeScroll", [](Cursor& c) { c.next(); }, CursorState::Browse, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.event);
        c.first();
        rec.refuse = s.event;
        EXPECT_THROW(s.run(c), erro);
        rec.refuse.clear();
        EXPECT_EQ(c.state(), s.stateAfter);
        EXPECT_EQ(c.asString("NR_SERV"), "70001");
        EXPECT_EQ(w.count("servico"), s.rowsAfter);
    }

    c.insert();
    fill("70009");
    rec.refuse = "beforePost";
    EXPECT_THROW(c.post(), erro);
    EXPECT_EQ(c.state(), CursorState::Insert);
    EXPECT_EQ(c.asString("NR_SERV"), "70009");
    EXPECT_EQ(w.count("servico"), 2);
}

TEST_F(CursorEvents, ValidateRefusalRestoresThePreviousValue) {
    c.insert();
    fill("70004");
    rec.refuseValue = "X";
    rec.log.clear();
    try {
        c.set("TP_SERV", "X");
        FAIL() << "validate did not refuse";
    } catch (const erro& e) {
        EXPECT_STREQ(e.what(), "Valor recusado: X");
    }
    EXPECT_EQ(c.asString("TP_SERV"), "M");
    // Validate saw the new value; change never ran for the refused one.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"validate TP_SERV=X [insert 70004 rows=2]"}));

    c.set("TP_SERV", "S");
    c.post();
    EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT TP_SERV FROM servico WHERE NR_SERV = '70004'").asString(), "S");

    // Typed text goes through the same validation.
    c.edit();
    EXPECT_THROW(c.setText("TP_SERV", "X"), erro);
    EXPECT_EQ(c.asString("TP_SERV"), "S");
}

// --- calculated fields --------------------------------------------------------------

// Base of an invoice as a calculated field: value less deductions.
class BaseCalc : public CursorRules {
public:
    int runs = 0;
    void calcFields(Cursor& c) override {
        ++runs;
        if (c.isNull("VL_NF")) return;
        c.set("VL_BASE_TESTE", c.asDouble("VL_NF") - c.asDouble("VL_DED_NF"));
    }
};

TEST(CursorCalc, CalculatedFieldsFollowTheRowAndItsEditsAndAreNotStored) {
    ZimWorld w{test::ModuleRules::None};
    w.addDeclarant(CNPJ, CCM);
    addInvoice(w, CNPJ, month(2006, 3), "01011", 1);
    addInvoice(w, CNPJ, month(2006, 3), "01011", 2);
    w.dtm->DBZIM.run("UPDATE nf_emitida SET VL_NF = 250, VL_DED_NF = 50 WHERE NR_NF = 2");

    BaseCalc calc;
    Cursor c(w.dtm->DBZIM, tableDef("nf_emitida"), "tblTeste");
    c.addCalcField("VL_BASE_TESTE");
    c.addRules(&calc);
    c.open();
    EXPECT_TRUE(c.hasField("VL_BASE_TESTE"));
    EXPECT_EQ(c.asDouble("VL_BASE_TESTE"), 100.0);
    c.next();
    EXPECT_EQ(c.asDouble("VL_BASE_TESTE"), 200.0);

    c.edit();
    c.set("VL_DED_NF", 75.0);
    EXPECT_EQ(c.asDouble("VL_BASE_TESTE"), 175.0);
    c.cancel();
    EXPECT_EQ(c.asDouble("VL_BASE_TESTE"), 200.0);

    c.insert();
    EXPECT_TRUE(c.isNull("VL_BASE_TESTE"));
    c.cancel();

    // Calculated fields are the rules' to write and never reach the table.
    c.edit();
    EXPECT_THROW(c.set("VL_BASE_TESTE", 1.0), std::logic_error);
    c.cancel();
    for (const auto& f : c.fieldNames()) EXPECT_NE(f, "VL_BASE_TESTE");
}

// --- the view under grids and other writers -----------------------------------------

// What a grid model holds of a view, kept only from the row-level notices.
struct NoticeMirror {
    Cursor& c;
    FieldHandle field;
    std::vector<std::string> rows;
    Subscription sub;

    NoticeMirror(Cursor& cursor, const std::string& name) : c(cursor), field(cursor.handle(name)) {
        reread();
        sub = c.subscribe([this](Cursor&, const CursorNotice& n) { apply(n); });
    }
    void reread() {
        rows.clear();
        for (int i = 0; i < c.viewRowCount(); ++i) rows.push_back(c.viewValue(i, field).asString());
    }
    void apply(const CursorNotice& n) {
        switch (n.event) {
            case CursorEvent::RowInserted: rows.insert(rows.begin() + n.row, c.viewValue(n.row, field).asString()); break;
            case CursorEvent::RowRemoved: rows.erase(rows.begin() + n.row); break;
            case CursorEvent::RecordChanged:
                if (n.row >= 0) rows.at(size_t(n.row)) = c.viewValue(n.row, field).asString();
                break;
            case CursorEvent::Opened:
            case CursorEvent::Closed:
            case CursorEvent::DataSetChanged: reread(); break;
            default: break;
        }
    }
};

std::vector<std::string> storedOrder(ZimWorld& w, const std::string& service) {
    std::vector<std::string> out;
    Statement st(w.dtm->DBZIM,
                 "SELECT NR_NF FROM nf_emitida WHERE NR_SERV = ? ORDER BY CD_CNPJ_CPF_DEC COLLATE NOCASE, "
                 "CD_CCM_DEC COLLATE NOCASE, DT_MES COLLATE NOCASE, TP_DF COLLATE NOCASE, NR_SERV COLLATE NOCASE, "
                 "DT_EMIS_NF COLLATE NOCASE, TP_NF COLLATE NOCASE, TP_SERIE_NF COLLATE NOCASE, NR_NF, rowid");
    st.bind(1, service);
    while (st.step()) out.push_back(st.column(0).asString());
    return out;
}

std::vector<std::string> viewColumn(Cursor& c, const std::string& field) {
    std::vector<std::string> out;
    for (int i = 0; i < c.viewRowCount(); ++i) out.push_back(c.viewValue(i, c.handle(field)).asString());
    return out;
}

TEST_F(LinkedViews, PostedRowsTakeTheirOrderedPlaceAndNoticesCarryThePositions) {
    d().tblDeclaracao_Servico.open();
    d().tblDado_Fiscal.open();
    Cursor& nf = d().tblNF_emitida;
    nf.open();
    NoticeMirror mirror(nf, "NR_NF");

    std::mt19937 rng(20061);
    const char* types[] = {"NFS", "nfe", "ABC"};  // lower case sorts among upper case: the order is NOCASE
    for (int k = 0; k < 60; ++k) {
        if (k % 3 == 0) nf.insert();
        else nf.append();
        fillInvoice(nf, 100 + k);
        nf.set("TP_NF", types[rng() % 3]);
        // A day left empty sorts first, as ORDER BY puts nulls.
        if (rng() % 6 == 0) nf.set("DT_EMIS_NF", Value());
        else nf.set("DT_EMIS_NF", Date(2006, 3, unsigned(1 + rng() % 28)));
        nf.post();
        if (k % 5 == 4) {  // an edit that moves the row
            nf.moveTo(int(rng() % unsigned(nf.recordCount())));
            nf.edit();
            nf.set("DT_EMIS_NF", Date(2006, 3, unsigned(1 + rng() % 28)));
            nf.post();
        }
        ASSERT_EQ(viewColumn(nf, "NR_NF"), storedOrder(w, "01011")) << "after row " << k;
    }
    EXPECT_EQ(mirror.rows, storedOrder(w, "01011"));

    // A row typed and dropped comes and goes at the place it was typed.
    nf.moveTo(10);
    nf.insert();
    EXPECT_EQ(nf.viewPosition(), 10);
    EXPECT_EQ(mirror.rows.size(), size_t(nf.recordCount() + 1));
    nf.cancel();
    EXPECT_EQ(mirror.rows, storedOrder(w, "01011"));

    nf.moveTo(3);
    nf.remove();
    EXPECT_EQ(mirror.rows, storedOrder(w, "01011"));
    EXPECT_EQ(viewColumn(nf, "NR_NF"), storedOrder(w, "01011"));
}

TEST_F(LinkedViews, ReadingRowsForAGridMovesNothingAndRunsNoEvent) {
    Recorder rec(w.dtm->DBZIM);
    BaseCalc calc;
    Cursor c(w.dtm->DBZIM, tableDef("nf_emitida"), "tblTeste");
    c.addCalcField("VL_BASE_TESTE");
    c.addRules(&rec);
    c.addRules(&calc);
    c.open();
    w.dtm->DBZIM.run("UPDATE nf_emitida SET VL_NF = 250, VL_DED_NF = 50 WHERE NR_NF = 2");
    c.refresh();
    c.edit();
    c.set("VL_DED_NF", 30.0);  // the current row, edited, not stored
    rec.log.clear();

    const FieldHandle base = c.handle("VL_BASE_TESTE");
    EXPECT_EQ(c.viewValue(1, base).asDouble(), 200.0) << "calculated fields of another row";
    EXPECT_EQ(c.viewValue(0, base).asDouble(), 70.0) << "the current row shows its edit";
    EXPECT_TRUE(rec.log.empty()) << rec.log.front();
    EXPECT_EQ(c.state(), CursorState::Edit);
    EXPECT_EQ(c.recNo(), 0);
    EXPECT_EQ(c.asDouble("VL_BASE_TESTE"), 70.0) << "the buffer's calculated fields are untouched";
    EXPECT_TRUE(c.viewRow(2).empty()) << "past the end";
}

// The ISS of an invoice under the month's reduction: the reduction is read
// from the month's view once per month row, however many rows a grid shows.
class IssUnderReduction : public CursorRules {
public:
    explicit IssUnderReduction(Cursor& month) : month_(month) {}
    int reads = 0;
    void calcFields(Cursor& c) override {
        const double reduction = reductionOfMonth.get({&month_});
        c.set("VL_ISS_TESTE", c.asDouble("VL_NF") * 0.05 * (1 - reduction / 100));
    }

private:
    Cursor& month_;
    PerMasterRow<double> reductionOfMonth{[this] {
        ++reads;
        return month_.asDouble("PC_RED_ISS");
    }};
};

TEST_F(LinkedViews, InputsOfCalculatedFieldsAreReadOncePerMasterRow) {
    for (int n = 3; n <= 40; ++n) addInvoice(w, CNPJ, month(2006, 3), "01011", n);
    w.dtm->DBZIM.run("UPDATE declaracao_servico SET PC_RED_ISS = 40 WHERE DT_MES = '2006-03-01'");
    Cursor& mes = d().tblDeclaracao_Servico;
    mes.open();
    d().tblDado_Fiscal.open();
    Cursor nf(w.dtm->DBZIM, tableDef("nf_emitida"), "tblTeste");
    nf.setMasterLink(&d().tblDado_Fiscal, {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES", "TP_DF", "NR_SERV"},
                     {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES", "TP_DF", "NR_SERV"});
    nf.addCalcField("VL_ISS_TESTE");
    IssUnderReduction calc(mes);
    nf.addRules(&calc);
    nf.open();

    const FieldHandle iss = nf.handle("VL_ISS_TESTE");
    for (int r = 0; r < nf.viewRowCount(); ++r) EXPECT_DOUBLE_EQ(nf.viewValue(r, iss).asDouble(), 3.0);
    EXPECT_EQ(nf.viewRowCount(), 40);
    EXPECT_EQ(calc.reads, 1);

    mes.edit();
    mes.set("PC_RED_ISS", 20.0);
    nf.invalidateRows();
    EXPECT_DOUBLE_EQ(nf.viewValue(5, iss).asDouble(), 4.0);
    EXPECT_DOUBLE_EQ(nf.viewValue(6, iss).asDouble(), 4.0);
    EXPECT_EQ(calc.reads, 2);
}

class OtherWriters : public ::testing::Test {
protected:
    void SetUp() override {
        w.addDeclarant(CNPJ, CCM, "1", "ALFA");
        w.addDeclarant(OTHER, CCM, "1", "BETA");
        d().tblDeclarante.open();
        ASSERT_TRUE(d().tblDeclarante.locate({"CD_CNPJ_CPF_DEC"}, {CNPJ}));
    }
    ZimWorld w{test::ModuleRules::None};
    Tdtm& d() { return *w.dtm; }
};

TEST_F(OtherWriters, APostOverARowChangedOrDeletedElsewhereRefusesAndKeepsTheTyping) {
    struct Case {
        const char* what;
        const char* otherWrite;
    };
    for (const Case& k : {Case{"deleted", "DELETE FROM declarante WHERE CD_CNPJ_CPF_DEC = ?"},
                          Case{"changed", "UPDATE declarante SET NM_RZSOC_DEC = 'GAMA' WHERE CD_CNPJ_CPF_DEC = ?"}}) {
        SCOPED_TRACE(k.what);
        if (w.count("declarante") == 1) {
            w.addDeclarant(CNPJ, CCM, "1", "ALFA");
            d().tblDeclarante.refresh();
            ASSERT_TRUE(d().tblDeclarante.locate({"CD_CNPJ_CPF_DEC"}, {CNPJ}));
        }
        Cursor& dec = d().tblDeclarante;
        dec.edit();
        dec.set("NM_RZSOC_DEC", "ALFA DIGITADA");
        w.clone->DBZIMClone.run(k.otherWrite, {CNPJ});
        EXPECT_THROW(dec.post(), RowChangedError);
        EXPECT_EQ(dec.state(), CursorState::Edit);
        EXPECT_EQ(dec.asString("NM_RZSOC_DEC"), "ALFA DIGITADA");
        EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT count(*) FROM declarante WHERE NM_RZSOC_DEC = 'ALFA DIGITADA'").asInt(), 0);
        dec.cancel();
    }
}

TEST_F(OtherWriters, DeletingARowAlreadyGoneSaysSoAndTakesItOutOfTheView) {
    Cursor& dec = d().tblDeclarante;
    w.clone->DBZIMClone.run("DELETE FROM declarante WHERE CD_CNPJ_CPF_DEC = ?", {CNPJ});
    try {
        dec.remove();
        FAIL() << "no refusal";
    } catch (const RowChangedError& e) {
        EXPECT_STREQ(e.what(), "Este registro foi excluído por outro programa.");
    }
    EXPECT_EQ(dec.recordCount(), 1);
    EXPECT_EQ(dec.asString("CD_CNPJ_CPF_DEC"), OTHER);
}

TEST_F(OtherWriters, ADeleteRefusedByARuleLeavesTheEditAsItWas) {
    struct RefuseDelete : CursorRules {
        bool refuse = true;
        void beforeDelete(Cursor&) override {
            if (refuse) throw erro("Exclusão recusada");
        }
    } rule;
    Cursor& dec = d().tblDeclarante;
    dec.addRules(&rule);
    dec.edit();
    dec.set("NM_RZSOC_DEC", "ALFA DIGITADA");
    EXPECT_THROW(dec.remove(), erro);
    EXPECT_EQ(dec.state(), CursorState::Edit);
    EXPECT_TRUE(dec.modified());
    EXPECT_EQ(dec.asString("NM_RZSOC_DEC"), "ALFA DIGITADA");
    rule.refuse = false;
    dec.post();
    EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT NM_RZSOC_DEC FROM declarante WHERE CD_CNPJ_CPF_DEC = ?", {CNPJ}).asString(),
              "ALFA DIGITADA");
}

TEST_F(OtherWriters, AfterARollbackTheViewShowsOnlyRowsThatExist) {
    Cursor& dec = d().tblDeclarante;
    NoticeMirror mirror(dec, "NM_RZSOC_DEC");
    {
        Transaction tx(w.dtm->DBZIM);
        dec.append();
        dec.set("CD_CNPJ_CPF_DEC", "99888777000166");
        dec.set("CD_CCM_DEC", CCM);
        dec.set("TP_DEC", "1");
        dec.set("NM_RZSOC_DEC", "ZETA");
        for (const char* f : {"CD_LOGR_DEC", "NM_LOGR_DEC", "NR_LOGR_DEC", "NM_BAIR_DEC", "NM_MUNI_DEC",
                              "CD_EST_DEC", "CD_CEP_DEC"})
            if (dec.isNull(f)) dec.set(f, "1");
        dec.post();
        ASSERT_EQ(dec.recordCount(), 3);
        EXPECT_EQ(dec.asString("NM_RZSOC_DEC"), "ZETA");
    }  // not committed
    EXPECT_EQ(dec.recordCount(), 2);
    EXPECT_EQ(viewColumn(dec, "NM_RZSOC_DEC"), (std::vector<std::string>{"ALFA", "BETA"}));
    EXPECT_EQ(mirror.rows, (std::vector<std::string>{"ALFA", "BETA"}));
    EXPECT_NE(dec.currentRowid(), 0);
    EXPECT_NE(dec.asString("NM_RZSOC_DEC"), "ZETA");
}

TEST(Subscriptions, EndWithTheirOwnerOrWithTheCursor) {
    ZimWorld w{test::ModuleRules::None};
    int heard = 0;
    {
        Subscription s = w.dtm->tblDeclarante.subscribe([&](Cursor&, const CursorNotice&) { ++heard; });
        w.dtm->tblDeclarante.open();
        EXPECT_GT(heard, 0);
    }
    heard = 0;
    w.dtm->tblDeclarante.close();
    EXPECT_EQ(heard, 0);

    Subscription outlived;
    {
        Cursor c(w.dtm->DBZIM, tableDef("servico"), "tblTeste");
        outlived = c.subscribe([&](Cursor&, const CursorNotice&) { ++heard; });
    }
    outlived.reset();  // the cursor went first: nothing to detach, nothing to crash
    EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace zim
