/*
 * Tests how a declarant's month of incidence is opened from typed digits. They also cover choosing
 * the month's regime and ISS reduction, offering and declaring further service codes, marking a
 * service as without movement, and searching declarants by prefix. MesFixture provides a declarant
 * with eight registered codes, made current through AbreDeclarante. Each test drives the module
 * routines and checks both the cursors (tblDeclaracao_Servico, tblDado_Fiscal) and the stored
 * rows, because some choices stay in a pending edit until a later call confirms them. Refusals
 * arrive either as a prompter warning or as a thrown erro, and in both cases nothing is written.
 */
#include "declarants/months.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/format.h"
#include "declarants/declarant_list.h"
#include "support/fixture.h"

namespace zim {
namespace {

using test::ZimWorld;

const std::string kCnpj = "11222333000181";
const std::string kCcm = "12345679";

// A declarant of qualification 1 registered with codes of every kind and
// period, current in the main module.
struct MesFixture : ::testing::Test {
    ZimWorld w;
    void SetUp() override {
        // Must succeed before the codes are inserted and the declarant opened.
        ASSERT_TRUE(w.updateReference());
        w.addDeclarant(kCnpj, kCcm, "1");
        // M, S, B, A, D; ended 2005-12-31; open-ended from 2007-01-01; rate change at 2006-01-01.
        for (const char* code : {"17141", "17192", "12021", "21011", "11011", "03011", "01101", "01011"})
            w.dtm->DBZIM.run("INSERT INTO servico_declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SERV) VALUES (?, ?, ?)",
                             {kCnpj, kCcm, code});
        std::vector<std::string> servicos;
        // Makes this declarant current in the main module; the service list it fills is not
        // checked here.
        ASSERT_TRUE(AbreDeclarante(*w.dtm, kCnpj, kCcm, servicos));
    }
    // One string per service row of the month, sorted by kind then code. Each is kind/code
    // followed by the movement flag, the estimate flag and the document flag, with '-' when the
    // last is null; e.g. "N/17141/NN-".
    std::vector<std::string> declarados(const std::string& mes) {
        std::vector<std::string> out;
        Statement st(w.dtm->DBZIM,
                     "SELECT TP_DF || '/' || NR_SERV || '/' || IN_MOV_DF || IN_REG_ESTIM || coalesce(IN_DISP_DOC, '-') "
                     "FROM dado_fiscal WHERE DT_MES = ? ORDER BY TP_DF, NR_SERV");
        st.bind(1, *Date::fromMonthText(mes));
        while (st.step()) out.push_back(st.column(0).asString());
        return out;
    }
};

TEST_F(MesFixture, OpeningAMonthDeclaresTheRegisteredCodesValidInIt) {
    using V = std::vector<std::string>;
    struct Caso {
        std::string digitos, mes;
        V esperado;
    };
    const Caso casos[] = {
        // 03011 ended before; 01101 starts later; A and D kinds get no row.
        {"062006", "06/2006", {"D/0/NNN", "I/12021/NN-", "N/01011/NN-", "N/17141/NN-", "N/17192/NN-"}},
        {"122005", "12/2005", {"D/0/NNN", "I/12021/NN-", "N/01011/NN-", "N/03011/NN-", "N/17141/NN-", "N/17192/NN-"}},
        {"012007", "01/2007",
         {"D/0/NNN", "I/12021/NN-", "N/01011/NN-", "N/01101/NN-", "N/17141/NN-", "N/17192/NN-"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mes);
        // Digits are MMYYYY, so "062006" opens 06/2006.
        EXPECT_EQ(DeclaraNovoMes(*w.dtm, w.prompter, c.digitos), ResultadoNovoMes::Criado);
        EXPECT_EQ(declarados(c.mes), c.esperado);
        Cursor& ds = w.dtm->tblDeclaracao_Servico;
        EXPECT_EQ(ds.field("DT_MES").asDate(), Date::fromMonthText(c.mes));
        // A month opened without a regime choice is stored under "N".
        EXPECT_EQ(ds.asString("TP_REG_DS"), "N");
    }
    // Months come back newest first.
    EXPECT_EQ(MesesDoDeclarante(*w.dtm, kCnpj, kCcm),
              (std::vector<Date>{*Date::fromMonthText("01/2007"), *Date::fromMonthText("06/2006"),
                                 *Date::fromMonthText("12/2005")}));
}

TEST_F(MesFixture, RefusedMonthsWriteNothing) {
    w.addMonth(kCnpj, kCcm, "05/2006");
    struct Caso {
        std::string digitos;
        ResultadoNovoMes resultado;
        std::string mensagem;
    };
    const Caso casos[] = {
        {"132006", ResultadoNovoMes::DataInvalida, "Data inválida!"},
        {"002006", ResultadoNovoMes::DataInvalida, "Data inválida!"},
        {"0520", ResultadoNovoMes::DataInvalida, "Data inválida!"},
        {"052006", ResultadoNovoMes::JaDeclarado,
         "Mês 05/2006 já declarado, para selecioná-lo \rutilize o campo de meses de incidência já declarados"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitos);
        // Each refusal comes back as a result value with a warning, not as an exception.
        EXPECT_EQ(DeclaraNovoMes(*w.dtm, w.prompter, c.digitos), c.resultado);
        EXPECT_EQ(w.prompter.entries().back().kind, "warning");
        EXPECT_EQ(w.prompter.last(), c.mensagem);
    }
    // Only the month added by addMonth remains, and no service row was written.
    EXPECT_EQ(w.count("declaracao_servico"), 1);
    EXPECT_EQ(w.count("dado_fiscal"), 0);
}

TEST_F(MesFixture, AFailingServiceRowLeavesNoHalfOpenedMonth) {
    // Aborts only the D row, so the zero counts that follow show that the month row and any
    // service rows already written were undone with it.
    w.dtm->DBZIM.run(
        "CREATE TRIGGER falha BEFORE INSERT ON dado_fiscal WHEN new.TP_DF = 'D' "
        "BEGIN SELECT RAISE(ABORT, 'falha forçada'); END");
    // The regime is written with the month: it goes with it.
    EXPECT_THROW(DeclaraNovoMes(*w.dtm, w.prompter, "062006", {"M", "40"}), std::exception);
    EXPECT_EQ(w.count("declaracao_servico"), 0);
    EXPECT_EQ(w.count("dado_fiscal"), 0);
    w.dtm->DBZIM.run("DROP TRIGGER falha");
    EXPECT_EQ(DeclaraNovoMes(*w.dtm, w.prompter, "062006", {"M", "40"}), ResultadoNovoMes::Criado);
    // PC_RED_ISS comes back as a real, so the concatenation prints 40 as "40.0".
    EXPECT_EQ(w.dtm->DBZIM.scalar("SELECT TP_REG_DS || PC_RED_ISS FROM declaracao_servico").asString(), "M40.0");
}

// Exact information text shown when regime "F" is chosen.
const std::string kInformacaoSimples =
    "Quando o serviço for prestado com retenção de ISS, o campo \"Observação\" na aba \"Notas Fiscais Emitidas\" "
    "deverá ser preenchido com o valor do ISS retido.";
// Only the start of the micro-enterprise warning; tests compare it as a prefix with rfind(..., 0).
const std::string kInicioAvisoMicroempresa =
    "O declarante deverá observar os prazos e as condições (inclusive os serviços impeditivos) para ter direito ao "
    "enquadramento no regime de Microempresa.\r\rOs responsáveis tributários";

// Reads the stored row, not the cursor, so a pending edit still shows the previous regime.
std::string regimeGravado(ZimWorld& w) {
    return w.dtm->DBZIM.scalar("SELECT TP_REG_DS || '/' || PC_RED_ISS FROM declaracao_servico").asString();
}

// The regime buttons, as the fiscal tab runs them.
TEST_F(MesFixture, RegimeButtonsFollowTheQualification) {
    const std::pair<std::string, std::set<std::string>> casos[] = {
        {"1", {"N", "F", "M"}}, {"2", {"N", "F", "M"}}, {"3", {"N", "M"}}, {"4", {}}, {"5", {}}};
    ASSERT_EQ(DeclaraNovoMes(*w.dtm, w.prompter, "062006"), ResultadoNovoMes::Criado);
    Cursor& ds = w.dtm->tblDeclaracao_Servico;
    for (const auto& [tpDec, permitidos] : casos) {
        SCOPED_TRACE(tpDec);
        EXPECT_EQ(RegimesPermitidos(tpDec), permitidos);
        for (const std::string regime : {"F", "N", "M"}) {
            SCOPED_TRACE(regime);
            ds.checkBrowseMode();
            const std::string antes = regimeGravado(w);
            w.prompter.clear();
            if (!permitidos.count(regime)) {
                // A refused regime throws, keeps the stored value and leaves the cursor back in
                // Browse.
                EXPECT_THROW(EscolheRegime(*w.dtm, w.prompter, tpDec, regime), erro);
                EXPECT_EQ(regimeGravado(w), antes);
                EXPECT_EQ(ds.state(), CursorState::Browse);
                continue;
            }
            // True only for "M", which stays in edit waiting for a percentage; "F" and "N" are
            // stored at once with a reduction of 0.
            const bool aguardaPercentual = EscolheRegime(*w.dtm, w.prompter, tpDec, regime);
            EXPECT_EQ(aguardaPercentual, regime == "M");
            EXPECT_EQ(ds.inEdit(), regime == "M");
            EXPECT_EQ(ds.asString("TP_REG_DS"), regime);
            EXPECT_DOUBLE_EQ(ds.asDouble("PC_RED_ISS"), 0.0);
            if (regime != "M") {
                EXPECT_EQ(regimeGravado(w), regime + "/0.0");
            }
            using E = RecordingPrompter::Entry;
            // Only "F" shows a message.
            const std::vector<E> mensagens =
                regime == "F" ? std::vector<E>{{"information", kInformacaoSimples, "Optante pelo simples"}}
                              : std::vector<E>{};
            EXPECT_EQ(w.prompter.entries(), mensagens);
        }
    }
}

// The reduction combo after regime "M", as the fiscal tab runs it.
TEST_F(MesFixture, ReductionIsRequiredWithinItsRangeAndWarnsOfTheMicroEnterpriseConditions) {
    ASSERT_EQ(DeclaraNovoMes(*w.dtm, w.prompter, "062006"), ResultadoNovoMes::Criado);
    Cursor& ds = w.dtm->tblDeclaracao_Servico;
    // Leaves the month in edit under "M", the state the reduction box works on.
    ASSERT_TRUE(EscolheRegime(*w.dtm, w.prompter, "1", "M"));
    w.prompter.clear();
    // Refusals keep the month in edit under "M", nothing stored, nothing said.
    // The store's range refusal names the box by its caption.
    const std::pair<std::string, std::string> recusas[] = {
        {"", "Percentual de redução deve ser preenchido!"},
        {"  ", "Percentual de redução deve ser preenchido!"},
        {"abc", "Percentual de redução inválido: abc"},
        {"120", "O valor 120 não é válido para o campo \"Percentual de redução do ISS\". O intervalo permitido é de 0 "
                "a 100."}};
    for (const auto& [texto, mensagem] : recusas) {
        SCOPED_TRACE(texto);
        try {
            // Every refusal throws erro, and the message is compared in full.
            DefineReducao(*w.dtm, w.prompter, texto);
            ADD_FAILURE() << "accepted";
        } catch (const erro& e) {
            EXPECT_EQ(std::string(e.what()), mensagem);
        }
    }
    EXPECT_TRUE(ds.inEdit());
    EXPECT_EQ(ds.asString("TP_REG_DS"), "M");
    // Stored row still shows the month's opening regime with no reduction.
    EXPECT_EQ(regimeGravado(w), "N/0.0");
    EXPECT_TRUE(w.prompter.entries().empty());

    // Returns true when a new value is stored; 40 also brings the micro-enterprise warning.
    EXPECT_TRUE(DefineReducao(*w.dtm, w.prompter, "40"));
    EXPECT_EQ(regimeGravado(w), "M/40.0");
    ASSERT_EQ(w.prompter.entries().size(), 1u);
    EXPECT_EQ(w.prompter.entries()[0].kind, "warning");
    EXPECT_EQ(w.prompter.last().rfind(kInicioAvisoMicroempresa, 0), 0u);
    // The same percentage again changes nothing and says nothing; 0 is stored without the warning.
    EXPECT_FALSE(DefineReducao(*w.dtm, w.prompter, "40"));
    EXPECT_TRUE(DefineReducao(*w.dtm, w.prompter, "0"));
    EXPECT_EQ(w.prompter.entries().size(), 1u);
    EXPECT_EQ(regimeGravado(w), "M/0.0");
}

TEST_F(MesFixture, AMonthOpensUnderItsRegimeOrNotAtAll) {
    struct Caso {
        std::string digitos;
        EscolhaRegime regime;
        std::string gravado;  // "" when refused
        std::string mensagem;
    };
    // Refused cases all reuse 08/2006, since a refusal writes nothing.
    const Caso casos[] = {
        {"062006", {"M", "40"}, "M/40.0", kInicioAvisoMicroempresa},
        {"072006", {"F", ""}, "F/0.0", kInformacaoSimples},
        {"082006", {"M", ""}, "", "Percentual de redução deve ser preenchido!"},
        {"082006", {"M", "120"}, "", "O valor 120 não é válido para o campo \"Percentual de redução do ISS\""},
        {"082006", {"X", ""}, "", "Regime não permitido para a qualificação do declarante."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitos + c.regime.regime + c.regime.reducao);
        // Counts before each case, so a refusal is checked as writing no row at all.
        const long long meses = w.count("declaracao_servico"), servicos = w.count("dado_fiscal");
        w.prompter.clear();
        if (c.gravado.empty()) {
            try {
                DeclaraNovoMes(*w.dtm, w.prompter, c.digitos, c.regime);
                ADD_FAILURE() << "accepted";
            } catch (const std::exception& e) {
                // Compared as a prefix because a message may continue, e.g. the range refusal for
                // 120 goes on to name the allowed range.
                EXPECT_EQ(std::string(e.what()).rfind(c.mensagem, 0), 0u) << e.what();
            }
            EXPECT_TRUE(w.prompter.entries().empty());
            EXPECT_EQ(w.count("declaracao_servico"), meses);
            EXPECT_EQ(w.count("dado_fiscal"), servicos);
            continue;
        }
        ASSERT_EQ(DeclaraNovoMes(*w.dtm, w.prompter, c.digitos, c.regime), ResultadoNovoMes::Criado);
        Cursor& ds = w.dtm->tblDeclaracao_Servico;
        // formatDecimal prints 40 as "40" and 0 as "0".
        EXPECT_EQ(ds.asString("TP_REG_DS") + "/" + formatDecimal(ds.asDouble("PC_RED_ISS")),
                  c.regime.regime + "/" + (c.regime.regime == "M" ? "40" : "0"));
        EXPECT_EQ(w.dtm->DBZIM
                      .scalar("SELECT TP_REG_DS || '/' || PC_RED_ISS FROM declaracao_servico WHERE DT_MES = ?",
                              {*ds.field("DT_MES").asDate()})
                      .asString(),
                  c.gravado);
        // Each accepted month adds the same five service rows as 06/2006 in the first test.
        EXPECT_EQ(w.count("dado_fiscal"), servicos + 5);
        EXPECT_EQ(w.prompter.last().rfind(c.mensagem, 0), 0u);
    }
    // A qualification that cannot choose a regime opens its months under "N" only.
    w.dtm->DBZIM.run("UPDATE declarante SET TP_DEC = '3'");
    std::vector<std::string> servicos;
    // Reopened so the changed qualification is read.
    ASSERT_TRUE(AbreDeclarante(*w.dtm, kCnpj, kCcm, servicos));
    EXPECT_THROW(DeclaraNovoMes(*w.dtm, w.prompter, "092006", {"F", ""}), erro);
    EXPECT_EQ(DeclaraNovoMes(*w.dtm, w.prompter, "092006", {"M", "20"}), ResultadoNovoMes::Criado);
}

TEST_F(MesFixture, AnotherServiceIsOfferedByFamilyAndDeclared) {
    ASSERT_EQ(DeclaraNovoMes(*w.dtm, w.prompter, "062006"), ResultadoNovoMes::Criado);
    // Codes offered for a service kind and a typed prefix, in the order returned.
    auto codigos = [&](const std::string& modo, const std::string& prefixo) {
        std::vector<std::string> out;
        for (const auto& s : ServicosOferecidos(*w.dtm, modo, prefixo)) out.push_back(s.nrServ);
        return out;
    };
    auto temCodigo = [](const std::vector<std::string>& v, const std::string& c) {
        return std::find(v.begin(), v.end(), c) != v.end();
    };
    // Offers for invoices, with no prefix typed.
    auto notas = codigos("N", "");
    EXPECT_FALSE(temCodigo(notas, "17141"));  // already declared for invoices
    EXPECT_TRUE(temCodigo(notas, "01101"));   // open-ended period starting later
    EXPECT_TRUE(temCodigo(notas, "21011"));
    EXPECT_FALSE(temCodigo(notas, "90010"));  // collection codes only for documents
    EXPECT_TRUE(temCodigo(codigos("I", ""), "17141"));
    for (const auto& c : codigos("N", "17")) EXPECT_EQ(c.substr(0, 2), "17");
    EXPECT_TRUE(codigos("N", "%").empty());  // typed text is a literal prefix
    auto recolhimento = codigos("D", "");
    ASSERT_FALSE(recolhimento.empty());
    EXPECT_TRUE(temCodigo(recolhimento, "90010"));
    EXPECT_FALSE(temCodigo(recolhimento, "17141"));

    // Declares 21011 for invoices; the service cursor lands on the new row, and the code drops out
    // of later offers.
    DeclaraOutroServico(*w.dtm, "N", "21011");
    EXPECT_EQ(w.dtm->tblDado_Fiscal.asString("NR_SERV"), "21011");
    EXPECT_FALSE(temCodigo(codigos("N", ""), "21011"));
}

TEST_F(MesFixture, NoMovementIsRefusedWhileDocumentsExist) {
    ASSERT_EQ(DeclaraNovoMes(*w.dtm, w.prompter, "062006"), ResultadoNovoMes::Criado);
    Cursor& df = w.dtm->tblDado_Fiscal;
    // The month's invoice service for 17141 must be the current service row.
    ASSERT_TRUE(df.locate({"TP_DF", "NR_SERV"}, {"N", "17141"}));
    w.prompter.answer(true);
    // Confirmed with yes, the service is marked "S".
    EXPECT_EQ(MarcaSemMovimento(*w.dtm, w.prompter, "06/2006"), "S");
    EXPECT_EQ(w.prompter.last(),
              "Na incidência 06/2006, para o código de serviço 17141, \r foi declarado que não houve movimentação "
              "econômica.\r Confirma?");
    // Drops the cursor's pending change before the next case.
    df.cancel();

    w.dtm->DBZIM.run(
        "INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, NR_SERV, "
        "IN_SIT_NF, PC_ISS_NF, VL_ISS_TOM) VALUES (?, ?, 'NFS', 'A', 1, '2006-06-01', 'N', '17141', 'T', 5, 0)",
        {kCnpj, kCcm});
    // Once an invoice exists the mark is refused without a question and stays "N".
    EXPECT_EQ(MarcaSemMovimento(*w.dtm, w.prompter, "06/2006"), "N");
    EXPECT_EQ(w.prompter.last(), "Já existem movimentos para este serviço!");
    df.cancel();

    ASSERT_TRUE(df.locate({"TP_DF", "NR_SERV"}, {"D", "0"}));
    w.prompter.answer(false);
    // The D service asks a different question; answering no keeps "N".
    EXPECT_EQ(MarcaSemMovimento(*w.dtm, w.prompter, "06/2006"), "N");
    EXPECT_EQ(w.prompter.last(), "Na incidência 06/2006 foi declarado que não houve serviço tomado.\r Confirma?");
}

TEST(DeclarantSearch, PrefixFiltersCombineAndMatchLiterally) {
    ZimWorld w;
    w.addDeclarant("11222333000181", "12345679", "1", "ALFA SERVICOS");
    w.addDeclarant("12345678000195", "0", "2", "BETA_100% LTDA");
    w.addDeclarant("11144477735", "10000003", "3", "ALFREDO SILVA");
    // Filters are prefixes of name, CNPJ/CPF and CCM, joined so that every filled filter must
    // match.
    auto nomes = [&](const std::string& n, const std::string& c, const std::string& m) {
        std::vector<std::string> out;
        for (const auto& l : PesquisaDeclarantes(w.dtm->DBZIM, n, c, m)) out.push_back(l.nmRzSoc);
        return out;
    };
    using V = std::vector<std::string>;
    // Results come back ordered by name.
    EXPECT_EQ(nomes("", "", ""), (V{"ALFA SERVICOS", "ALFREDO SILVA", "BETA_100% LTDA"}));
    EXPECT_EQ(nomes("", "11", ""), (V{"ALFA SERVICOS", "ALFREDO SILVA"}));
    EXPECT_EQ(nomes("ALF", "", "1000"), (V{"ALFREDO SILVA"}));
    // "_" is matched as itself, so "BETA_1" finds the name containing it.
    EXPECT_EQ(nomes("BETA_1", "", ""), (V{"BETA_100% LTDA"}));
    // "%" is literal too, and no name starts with "BETA%".
    EXPECT_EQ(nomes("BETA%", "", ""), V{});
    EXPECT_EQ(nomes("%", "", ""), V{});
    // Quote and comment text are matched as plain name text.
    EXPECT_EQ(nomes("' OR 1=1 --", "", ""), V{});
}

}  // namespace
}  // namespace zim
