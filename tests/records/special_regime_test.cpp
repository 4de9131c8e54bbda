// The special regimes of a declared service: what "Regime Especial e
// Isenções" prepares, the dialog's check boxes, the centralising CCM, the
// exemption box, "Confirma" and "Cancela".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "declarants/months.h"
#include "records/special_regime.h"
#include "store/database.h"
#include "support/document_rows.h"

namespace zim::test {
namespace {

constexpr const char* kComIsencao = "04031";  // kind "M" with partial exemption
constexpr const char* kSemIsencao = "01011";  // kind "M" without

class RegimeEspecialTest : public ::testing::Test {
protected:
    // Every test starts from the reference tables, the declared month 04/2006 and the service with
    // exemption declared under kind "N", with no messages left over.
    void SetUp() override {
        ASSERT_TRUE(w.updateReference());
        declareMonth(w, "04/2006");
        w.addDeclaredService(kDeclarantCnpj, kDeclarantCcm, "04/2006", "N", kComIsencao);
        w.prompter.clear();
    }

    // Opens the declared service, which must succeed, and then prepares the regime row, returning
    // which boxes the dialog enables.
    AberturaRegime abre(const std::string& servico = kComIsencao) {
        const Date mes = *Date::fromMonthText("04/2006");
        EXPECT_EQ(AbreServicoDeclarado(*w.dtm, mes, "N", servico), AberturaServico::Aberto);
        return PreparaRegime(*w.dtm);
    }

    Cursor& regime() { return w.dtm->tblDado_Fiscal_Regime; }

    // The stored regime rows of the service: its flags and process numbers.
    std::vector<std::string> gravado(const std::string& servico = kComIsencao) {
        std::vector<std::string> linhas;
        // The four flags are joined into one word in the order consolidated, coupon, centralising
        // CCM, conjugated; ifnull turns a NULL into an empty field between the bars, so empty
        // fields still keep their places.
        auto st = w.dtm->DBZIM.prepared(
            "SELECT IN_REG_CONS_NF || IN_REG_ECF || IN_REG_CCM_CENTRA || IN_REG_AUT, "
            "ifnull(DC_PROC_CONS_NF, '') || '|' || ifnull(DC_PROC_ECF, '') || '|' || ifnull(DC_PROC_CCM_CENTRA, '') "
            "|| '|' || ifnull(CD_CCM_CENTRA, '') || '|' || ifnull(DC_PROC_AUT, '') || '|' || "
            "ifnull(PC_ISEN_ISS, '') FROM dado_fiscal_regime WHERE NR_SERV = ?");
        st->bind(1, servico);
        while (st->step()) linhas.push_back(st->column(0).asString() + " " + st->column(1).asString());
        return linhas;
    }

    // Each character of flags fills one flag column, in the same order gravado reads them; an
    // empty ecf stores NULL.
    void grava(const std::string& servico, const std::string& flags, const std::string& ecf) {
        w.dtm->DBZIM.run(
            "INSERT INTO dado_fiscal_regime (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_REG_CONS_NF, "
            "IN_REG_ECF, IN_REG_CCM_CENTRA, IN_REG_AUT, DC_PROC_ECF) VALUES (?, ?, '2006-04-01', 'N', ?, ?, ?, ?, ?, ?)",
            {kDeclarantCnpj, kDeclarantCcm, servico, flags.substr(0, 1), flags.substr(1, 1), flags.substr(2, 1),
             flags.substr(3, 1), ecf.empty() ? Value() : Value(ecf)});
    }

    ZimWorld w;
};

TEST_F(RegimeEspecialTest, OpeningAppendsARowWithoutRegimesOrEditsTheStoredOne) {
    // The service with exemption and no stored row: the exemption box is enabled, no process box
    // is, and the row is appended with every flag "N".
    const AberturaRegime nova = abre();
    EXPECT_TRUE(nova.isencaoHabilitada);
    EXPECT_EQ(nova.processoHabilitado, (std::array<bool, 4>{false, false, false, false}));
    EXPECT_EQ(regime().state(), CursorState::Insert);
    EXPECT_EQ(regime().asString("IN_REG_CONS_NF") + regime().asString("IN_REG_ECF") +
                  regime().asString("IN_REG_CCM_CENTRA") + regime().asString("IN_REG_AUT"),
              "NNNN");
    EXPECT_EQ(regime().asString("NR_SERV"), kComIsencao) << "its key from the declared service";
    // Cancelled so the next opening starts without a pending row.
    CancelaRegime(*w.dtm);

    // A stored row with coupon and conjugated checked, but only the coupon's process number
    // filled.
    grava(kSemIsencao, "NSNS", "PROC 1");
    // A pending edit of the declared service is stored before the regime opens.
    const Date mes = *Date::fromMonthText("04/2006");
    ASSERT_EQ(AbreServicoDeclarado(*w.dtm, mes, "N", kSemIsencao), AberturaServico::Aberto);
    w.dtm->tblDado_Fiscal.edit();
    // Left pending on purpose, to show that PreparaRegime stores it before opening the regime.
    w.dtm->tblDado_Fiscal.set("IN_REG_ESTIM", "S");
    const AberturaRegime existente = PreparaRegime(*w.dtm);
    EXPECT_FALSE(w.dtm->tblDado_Fiscal.inEdit());
    EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT IN_REG_ESTIM FROM dado_fiscal WHERE NR_SERV = ?", {kSemIsencao}).asString(),
              "S");
    // The service without exemption keeps its exemption box disabled.
    EXPECT_FALSE(existente.isencaoHabilitada);
    EXPECT_EQ(regime().state(), CursorState::Edit);
    // The coupon regime holds its number; the conjugated one is checked with
    // none yet, so its box opens for it.
    EXPECT_EQ(existente.processoHabilitado, (std::array<bool, 4>{false, true, false, true}));
}

TEST_F(RegimeEspecialTest, CheckBoxesOpenTheirBoxesAndUncheckingEmptiesThem) {
    abre();
    struct Caso {
        RegimeEspecial regime;
        const char* foco;
    };
    // Each regime paired with the box that should receive focus when it is checked.
    for (const Caso& c : {Caso{RegimeEspecial::ConsolidacaoNF, "edtDC_PROC_CONS_NF"},
                          Caso{RegimeEspecial::CupomFiscal, "edtDC_PROC_ECF"},
                          Caso{RegimeEspecial::CcmCentralizador, "mskCD_CCM_CENTRA"},
                          Caso{RegimeEspecial::Conjugada, "edtDC_PROC_AUT"}}) {
        // The definition gives the flag and process column names used below.
        const DefinicaoRegime& d = DefinicaoDe(c.regime);
        SCOPED_TRACE(d.legenda);
        const MarcacaoRegime m = MarcaRegime(*w.dtm, c.regime, true);
        EXPECT_TRUE(m.agiu);
        EXPECT_EQ(m.foco, c.foco);
        EXPECT_EQ(regime().asString(d.flag), "S");
        regime().set(d.processo, "123/2006");
        // The centralising regime also fills CD_CCM_CENTRA, so unchecking it must empty that
        // column too.
        if (c.regime == RegimeEspecial::CcmCentralizador) CcmCentralizadorDigitado(*w.dtm, "1.234.567.9");

        EXPECT_TRUE(MarcaRegime(*w.dtm, c.regime, false).agiu);
        EXPECT_EQ(regime().asString(d.flag), "N");
        // Unchecking sets the flag to "N" and empties the regime's process number along with it.
        EXPECT_TRUE(regime().isNull(d.processo));
        EXPECT_TRUE(regime().isNull("CD_CCM_CENTRA"));
    }
    CancelaRegime(*w.dtm);
    // Once cancelled, no row is in edit, so checking a box does nothing.
    EXPECT_FALSE(MarcaRegime(*w.dtm, RegimeEspecial::CupomFiscal, true).agiu) << "only while the row is edited";
}

TEST_F(RegimeEspecialTest, CentralisingCcmMirrorsItsDigitsAndIsCheckedWhenLeft) {
    abre();
    MarcaRegime(*w.dtm, RegimeEspecial::CcmCentralizador, true);
    // Only digits are copied from the masked box: "1.234.5  " becomes "12345".
    CcmCentralizadorDigitado(*w.dtm, "1.234.5  ");
    EXPECT_EQ(regime().asString("CD_CCM_CENTRA"), "12345");
    struct Caso {
        std::string caixa;
        bool aceito;
        std::string gravado;
        std::vector<std::string> avisos;
    };
    // A refused value is still written to the row: "2000008" is padded to eight digits,
    // "02000008", and refused for its leading 0, while a mask with no digits is accepted and keeps
    // "12345".
    const Caso casos[] = {
        {"   .   .   . ", true, "12345", {}},  // an empty box is not checked
        {"2000008", false, "02000008", {"CCM não pode iniciar com 0 ou 5"}},
        {"12345678", false, "12345678", {"CCM inválido."}},
        {"1.234.567.9", true, "12345679", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caixa);
        w.prompter.clear();
        // The return value tells whether leaving the box is allowed, and every refusal is shown
        // through the prompter.
        EXPECT_EQ(SaiCcmCentralizador(*w.dtm, w.prompter, c.caixa), c.aceito);
        EXPECT_EQ(regime().asString("CD_CCM_CENTRA"), c.gravado);
        EXPECT_EQ(w.prompter.texts(), c.avisos);
    }
}

// Blank text means no exemption; the text is trimmed, and anything else must be a whole number
// from 0 to 100, otherwise erro is thrown with the message.
TEST(PartialExemption, WholeNumbersFromZeroToHundredOrNothing) {
    const std::string faixa = "Percentual de redução não pode ser maior que 100 (cem) nem menor que 0 (zero)!";
    struct Caso {
        std::string texto;
        std::optional<int> valor;
        std::string recusa;
    };
    const Caso casos[] = {
        {"", std::nullopt, ""},   {"0", 0, ""},     {"100", 100, ""},  {" 30 ", 30, ""},
        {"101", std::nullopt, faixa}, {"-1", std::nullopt, faixa},
        {"abc", std::nullopt, "'abc' não é um número inteiro válido."},
        {"50,5", std::nullopt, "'50,5' não é um número inteiro válido."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // When no error is thrown, the case must expect no refusal; a case that expects a refusal
        // but gets a value fails on the second check.
        try {
            EXPECT_EQ(IsencaoDigitada(c.texto), c.valor);
            EXPECT_EQ(c.recusa, "");
        } catch (const erro& e) {
            EXPECT_EQ(e.what(), c.recusa);
        }
    }
}

TEST_F(RegimeEspecialTest, ConfirmaDemandsProcessNumbersInTheDialogsOrder) {
    const std::string cons = "Emissão Consolidada de Nota Fiscal", ccm = "CCM Centralizador para Recolhimento";
    struct Caso {
        const char* oque;
        std::vector<RegimeEspecial> marcados;
        // The dialog's boxes: four process texts in the flag order, then the CCM mask, then the
        // exemption.
        CaixasRegime caixas;
        std::string aviso, foco;
    };
    using R = RegimeEspecial;
    // Only the first missing item is reported: consolidated before conjugated, a blank " " counts
    // as missing, and the CCM number is asked for before the conjugated's process.
    const Caso casos[] = {
        {"consolidated before the conjugated", {R::ConsolidacaoNF, R::Conjugada}, {},
         "Número(s) do(s) Regime(s) " + cons + " deve ser preenchido", "edtDC_PROC_CONS_NF"},
        {"coupon", {R::CupomFiscal}, {{"", " ", "", ""}, "", ""},
         "Número(s) do(s) Regime(s) Emissão de Cupom Fiscal deve ser preenchido", "edtDC_PROC_ECF"},
        {"centralising CCM missing before the conjugated's number", {R::CcmCentralizador, R::Conjugada},
         {{"", "", "77/2006", ""}, "", ""}, "Número do CCM centralizador " + ccm + " deve ser preenchido",
         "mskCD_CCM_CENTRA"},
        {"conjugated", {R::Conjugada}, {},
         "Número(s) do(s) Regime(s) Emissão de Nota Fiscal conjugada Estadual/Municipal diferente  deve ser "
         "preenchido",
         "edtDC_PROC_AUT"},
        {"an invalid centralising CCM", {R::CcmCentralizador}, {{"", "", "77/2006", ""}, "12345678", ""},
         "CCM inválido.", "mskCD_CCM_CENTRA"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        // Each case opens a new row and cancels it at the end, so none of them is stored.
        abre();
        for (R r : c.marcados) MarcaRegime(*w.dtm, r, true);
        w.prompter.clear();
        const DesfechoDialogo d = ConfirmaRegime(*w.dtm, w.prompter, c.caixas);
        EXPECT_FALSE(d.fecha);
        EXPECT_EQ(d.foco, c.foco);
        EXPECT_EQ(w.prompter.texts(), std::vector<std::string>{c.aviso});
        EXPECT_TRUE(regime().inEdit()) << "the dialog stays open on its row";
        CancelaRegime(*w.dtm);
    }
    EXPECT_TRUE(gravado().empty());
}

TEST_F(RegimeEspecialTest, ConfirmaStoresARowWithARegimeOrExemptionAndDeletesAnEmptyOne) {
    abre();
    MarcaRegime(*w.dtm, RegimeEspecial::CcmCentralizador, true);
    MarcaRegime(*w.dtm, RegimeEspecial::Conjugada, true);
    // The process number is stored in upper case ("proc 9" becomes "PROC 9"), the CCM as digits
    // only, and the exemption "40" as 40.0.
    EXPECT_TRUE(ConfirmaRegime(*w.dtm, w.prompter, {{"", "", "12/2006, 13/2006", "proc 9"}, "1.234.567.9", "40"}).fecha);
    EXPECT_FALSE(regime().active()) << "the regime view closes";
    EXPECT_EQ(gravado(), std::vector<std::string>{"NNSS ||12/2006, 13/2006|12345679|PROC 9|40.0"});
    // A confirmation that is accepted shows no message at all.
    EXPECT_TRUE(w.prompter.entries().empty());

    // Every box unchecked and the exemption kept: the row stays, flags "N".
    abre();
    MarcaRegime(*w.dtm, RegimeEspecial::CcmCentralizador, false);
    MarcaRegime(*w.dtm, RegimeEspecial::Conjugada, false);
    // The boxes are unchecked, but an exemption keeps the row stored with flags "NNNN".
    EXPECT_TRUE(ConfirmaRegime(*w.dtm, w.prompter, {{}, "", "30"}).fecha);
    EXPECT_EQ(gravado(), std::vector<std::string>{"NNNN |||||30.0"});

    // Nor any exemption: the month's regime row of the service goes.
    abre();
    // With no regime and no exemption, the stored row of the service is deleted.
    EXPECT_TRUE(ConfirmaRegime(*w.dtm, w.prompter, {{}, "", ""}).fecha);
    EXPECT_TRUE(gravado().empty());

    // A new row left empty is never stored.
    abre();
    // A blank exemption on a new row counts as none, so nothing is inserted.
    EXPECT_TRUE(ConfirmaRegime(*w.dtm, w.prompter, {{}, "", " "}).fecha);
    EXPECT_TRUE(gravado().empty());

    // The exemption box's refusal is an error and keeps the row in edit.
    abre();
    // Unlike the process checks, a bad exemption throws instead of returning a result that keeps
    // the dialog open.
    EXPECT_THROW(ConfirmaRegime(*w.dtm, w.prompter, {{}, "", "101"}), erro);
    EXPECT_TRUE(regime().inEdit());
}

TEST_F(RegimeEspecialTest, CancelaAbandonsTheChanges) {
    grava(kComIsencao, "NSNN", "PROC 1");
    abre();
    // The coupon flag is unchecked and the change is then cancelled, so the stored row must come
    // back unchanged.
    MarcaRegime(*w.dtm, RegimeEspecial::CupomFiscal, false);
    CancelaRegime(*w.dtm);
    EXPECT_FALSE(regime().active());
    EXPECT_EQ(gravado(), std::vector<std::string>{"NSNN |PROC 1||||"});
}

TEST_F(RegimeEspecialTest, BoxesShowTheStoredRow) {
    grava(kComIsencao, "NSNN", "PROC 1");
    w.dtm->DBZIM.run("UPDATE dado_fiscal_regime SET PC_ISEN_ISS = 25, CD_CCM_CENTRA = '12345679'");
    abre();
    // The boxes are read from the row the dialog opened: a stored exemption of 25 is shown as
    // "25".
    const CaixasRegime c = CaixasDoRegime(*w.dtm);
    EXPECT_EQ(c.processos, (std::array<std::string, 4>{"", "PROC 1", "", ""}));
    EXPECT_EQ(c.ccm, "12345679");
    EXPECT_EQ(c.isencao, "25");
    // Confirmed untouched, the row is stored as it was.
    EXPECT_TRUE(ConfirmaRegime(*w.dtm, w.prompter, c).fecha);
    EXPECT_EQ(gravado(), std::vector<std::string>{"NSNN |PROC 1||12345679||25.0"});
}

}  // namespace
}  // namespace zim::test
