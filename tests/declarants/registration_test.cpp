/*
 * Tests the declarant register through ConfirmaDeclarante, driven by confirma, which puts a new
 * record into insertion on the declarant cursor, queues a yes answer and passes the key edits and
 * service codes as EntradasCadastro. The cases check the message and focus of each refusal, the
 * confirmation question and CCM padding, what each qualification stores, CNPJ and CCM uniqueness
 * against declarants already present, and that editing keeps the key. They also cover the helpers
 * RegraDaQualificacao, TemServicoDispensado and TextoFaixaDeclarante. Every case builds its own
 * ZimWorld, so no table or prompter state carries from one case to the next.
 */
#include "declarants/registration.h"

#include <gtest/gtest.h>

#include <map>

#include "support/fixture.h"

namespace zim {
namespace {

using test::ZimWorld;

// A declarant being inserted through the register tab: the bound fields are
// set on the record, the key edits and the code list go in the entries.
struct NovoDeclarante {
    // Qualification code written to TP_DEC; confirma skips the set when it is empty.
    std::string tpDec = "1";
    // Accepted CNPJ; the "cnpj dígito" case changes only its last digit, from 1 to 2, and is
    // refused.
    std::string cnpjCpf = "11222333000181";
    std::string ccm = "12345679";
    // Bound fields written with setText in key order; a refusal case removes one to make it empty,
    // and QualificationRules shows which of them each qualification enables.
    std::map<std::string, std::string> campos = {
        {"NM_RZSOC_DEC", "EMPRESA ALFA LTDA"}, {"CD_LOGR_DEC", "RUA"},        {"NM_LOGR_DEC", "DAS FLORES"},
        {"NR_LOGR_DEC", "10"},                 {"NM_BAIR_DEC", "CENTRO"},     {"NM_MUNI_DEC", "ÁGUA ROXA"},
        {"CD_EST_DEC", "ZR"},                  {"CD_CEP_DEC", "01001000"},
    };
    // Empty by default, so refusal cases send no codes; the storing tests set two.
    std::vector<std::string> servicos;
};

// Opens the declarant cursor and appends, so the record is in insertion when ConfirmaDeclarante
// runs. The yes answer is queued before the call because the question is asked inside it. The
// entries are copied to saida only after the call, so a caller sees what ConfirmaDeclarante left
// in them, such as the padded CCM.
ResultadoConfirmacao confirma(ZimWorld& w, const NovoDeclarante& n, EntradasCadastro* saida = nullptr) {
    Cursor& dec = w.dtm->tblDeclarante;
    dec.open();
    dec.append();
    if (!n.tpDec.empty()) dec.set("TP_DEC", n.tpDec);
    for (const auto& [campo, valor] : n.campos) dec.setText(campo, valor);
    EntradasCadastro e{n.cnpjCpf, n.ccm, n.servicos};
    w.prompter.answer(true);
    auto r = ConfirmaDeclarante(*w.dtm, w.prompter, e);
    if (saida) *saida = e;
    return r;
}

// The first message after the confirmation question.
std::string primeiraMensagem(const ZimWorld& w) {
    // Entry 0 is the confirmation question, so index 1 is the first check's message; with only the
    // question recorded an empty string comes back.
    const auto& e = w.prompter.entries();
    return e.size() > 1 ? e[1].text : std::string();
}

// Each case changes one input of a valid declarant and expects a refusal with that field's message
// and focus, the cursor still in Insert and no declarante row written.
TEST(Registration, EachRefusalShowsItsMessageAndKeepsTheRecordInInsertion) {
    struct Caso {
        const char* nome;
        std::function<void(NovoDeclarante&)> ajusta;
        std::string mensagem;
        std::string foco;
    };
    // "ccm curto" gives 2000008, padded to 02000008, so it fails on the leading 0 rather than on
    // its length; "ccm 5 opcional" shows a seven-digit code is still refused under qualification
    // 5, where the CCM is optional.
    const Caso casos[] = {
        {"cnpj vazio", [](auto& n) { n.cnpjCpf = ""; }, "Campo CNPJ deve ser preenchido", "mskCD_CNPJ_CPF_DEC"},
        {"cnpj curto", [](auto& n) { n.cnpjCpf = "1122233300018"; }, "CNPJ inválido", "mskCD_CNPJ_CPF_DEC"},
        {"cnpj zeros", [](auto& n) { n.cnpjCpf = "00000000000000"; }, "CNPJ inválido", "mskCD_CNPJ_CPF_DEC"},
        {"cnpj dígito", [](auto& n) { n.cnpjCpf = "11222333000182"; }, "CNPJ inválido", "mskCD_CNPJ_CPF_DEC"},
        {"cpf errado", [](auto& n) { n.tpDec = "3"; n.cnpjCpf = "11144477736"; }, "CPF inválido", "mskCD_CNPJ_CPF_DEC"},
        {"cnpj num cpf", [](auto& n) { n.tpDec = "3"; }, "CPF inválido", "mskCD_CNPJ_CPF_DEC"},
        {"cpf uns", [](auto& n) { n.tpDec = "4"; n.cnpjCpf = "11111111111"; }, "CPF inválido", "mskCD_CNPJ_CPF_DEC"},
        {"ccm vazio", [](auto& n) { n.ccm = ""; }, "Campo CCM deve ser preenchido", "mskCD_CCM_DEC"},
        {"ccm zeros", [](auto& n) { n.ccm = "0"; }, "CCM inválido.", "mskCD_CCM_DEC"},
        {"ccm curto", [](auto& n) { n.ccm = "2000008"; }, "CCM não pode iniciar com 0 ou 5", "mskCD_CCM_DEC"},
        {"ccm com 5", [](auto& n) { n.ccm = "50000005"; }, "CCM não pode iniciar com 0 ou 5", "mskCD_CCM_DEC"},
        {"ccm dígito", [](auto& n) { n.ccm = "12345678"; }, "CCM inválido.", "mskCD_CCM_DEC"},
        {"ccm 5 opcional", [](auto& n) { n.tpDec = "5"; n.ccm = "1234567"; }, "CCM inválido.", "mskCD_CCM_DEC"},
        {"nome", [](auto& n) { n.campos.erase("NM_RZSOC_DEC"); }, "Campo Nome ou Razão Social deve ser preenchido",
         "edtNM_RZSOC_DEC"},
        {"nome em branco", [](auto& n) { n.campos["NM_RZSOC_DEC"] = "   "; },
         "Campo Nome ou Razão Social deve ser preenchido", "edtNM_RZSOC_DEC"},
        {"logradouro", [](auto& n) { n.campos.erase("CD_LOGR_DEC"); },
         "Campo Tipo de Logradouro (Rua, Avenida) deve ser preenchido", "edtCD_LOGR_DEC"},
        {"rua", [](auto& n) { n.campos.erase("NM_LOGR_DEC"); }, "Campo Logradouro deve ser preenchido", "edtNM_LOGR_DEC"},
        {"número", [](auto& n) { n.campos.erase("NR_LOGR_DEC"); }, "Campo Número do Logradouro deve ser preenchido",
         "edtNR_LOGR_DEC"},
        {"bairro", [](auto& n) { n.campos.erase("NM_BAIR_DEC"); }, "Campo Bairro deve ser preenchido", "edtNM_BAIR_DEC"},
        {"município", [](auto& n) { n.tpDec = "2"; n.campos.erase("NM_MUNI_DEC"); },
         "Campo Município deve ser preenchido", "edtNM_MUNI_DEC"},
        {"uf", [](auto& n) { n.tpDec = "4"; n.cnpjCpf = "11144477735"; n.campos.erase("CD_EST_DEC"); },
         "Campo UF deve ser preenchido", "edtCD_EST_DEC"},
        {"cep", [](auto& n) { n.campos["CD_CEP_DEC"] = "0100100"; }, "Campo CEP deve ser preenchido corretamente",
         "edtCD_CEP_DEC"},
    };
    // A fresh ZimWorld per case keeps the prompter entries and table counts of one case out of the
    // next.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ZimWorld w;
        NovoDeclarante n;
        c.ajusta(n);
        auto r = confirma(w, n);
        EXPECT_FALSE(r.confirmado);
        EXPECT_EQ(primeiraMensagem(w), c.mensagem);
        EXPECT_EQ(r.foco, c.foco);
        EXPECT_EQ(w.dtm->tblDeclarante.state(), CursorState::Insert);
        EXPECT_EQ(w.count("declarante"), 0);
        // Only a name with a non-blank character is compared, to show the refusal leaves the typed
        // name on the record; an erased or all-space name is skipped.
        if (n.campos.count("NM_RZSOC_DEC") && n.campos["NM_RZSOC_DEC"].find_first_not_of(' ') != std::string::npos) {
            EXPECT_EQ(w.dtm->tblDeclarante.asString("NM_RZSOC_DEC"), n.campos["NM_RZSOC_DEC"]);
        }
    }
}

// The first half reads the entries copied out by confirma: 2000008 comes back as 02000008.
TEST(Registration, ShortCcmComesBackPaddedAndTheQuestionCanStopEverything) {
    ZimWorld w;
    NovoDeclarante n;
    n.ccm = "2000008";
    EntradasCadastro e;
    confirma(w, n, &e);
    EXPECT_EQ(e.ccm, "02000008");
    EXPECT_EQ(w.prompter.entries().front().caption, "CONFIRMAÇÃO");
    EXPECT_EQ(w.prompter.entries().front().text,
              "Após confirmação dos dados, a qualificação,\n\r o CNPJ e o CCM não poderão ser modificados\n\rConfirma");

    // Answering no with empty entries still records only the question, so the question comes
    // before any field check; otherwise the empty CNPJ would add its message.
    ZimWorld nao;
    Cursor& dec = nao.dtm->tblDeclarante;
    dec.open();
    dec.append();
    dec.set("TP_DEC", "1");
    EntradasCadastro vazio;
    nao.prompter.answer(false);
    EXPECT_FALSE(ConfirmaDeclarante(*nao.dtm, nao.prompter, vazio).confirmado);
    EXPECT_EQ(nao.prompter.entries().size(), 1u);  // the question only
}

// ccmGravado shows that qualification 2 stores "0" even when a CCM is typed, and that an empty CCM
// is stored as "0". aviso is expected only for qualifications 1 and 3.
TEST(Registration, ConfirmedQualificationsStoreTheirKeyAndCodes) {
    struct Caso {
        std::string tpDec, id, ccm, ccmGravado;
        bool aviso;
    };
    const Caso casos[] = {
        {"1", "11222333000181", "12345679", "12345679", true},
        {"2", "11222333000181", "12345679", "0", false},  // CCM disabled for this qualification
        {"3", "11144477735", "23456787", "23456787", true},
        {"4", "11144477735", "", "0", false},
        {"5", "11222333000181", "", "0", false},
        {"5", "11222333000181", "34567895", "34567895", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("qualificação " + c.tpDec + " CCM " + c.ccm);
        ZimWorld w;
        // Every case needs the reference update to succeed before confirming.
        ASSERT_TRUE(w.updateReference());
        NovoDeclarante n;
        n.tpDec = c.tpDec;
        n.cnpjCpf = c.id;
        n.ccm = c.ccm;
        // The same two codes are sent under every qualification and expected back unchanged from
        // ServicosDoDeclarante.
        n.servicos = {"17141", "12021"};
        auto r = confirma(w, n);
        ASSERT_TRUE(r.confirmado) << w.prompter.last();
        Cursor& dec = w.dtm->tblDeclarante;
        EXPECT_EQ(dec.state(), CursorState::Browse);
        EXPECT_EQ(dec.asString("CD_CNPJ_CPF_DEC"), c.id);
        EXPECT_EQ(dec.asString("CD_CCM_DEC"), c.ccmGravado);
        EXPECT_EQ(ServicosDoDeclarante(*w.dtm), n.servicos);
        // The warning is recognised by the ATENÇÃO caption of the last prompter entry.
        bool avisou = w.prompter.entries().back().caption == "ATENÇÃO";
        EXPECT_EQ(avisou, c.aviso);
        if (avisou) {
            EXPECT_NE(w.prompter.last().find("\"Cadastro de Contribuintes Mobiliários\" (CCM)."), std::string::npos);
        }
    }
}

// With 11222333000181/12345679 and 45997418000153/"0" present, the same CNPJ with another CCM is
// accepted, any reuse of 12345679 is refused, and a CNPJ without CCM clashes only with the same
// CNPJ stored under "0".
TEST(Registration, UniquenessOfTheKeyAndOfTheCcm) {
    struct Caso {
        const char* nome;
        std::string tpDec, id, ccm;
        bool aceito;
        std::string mensagem;
    };
    // Already registered: 11222333000181 with CCM 12345679, and 45997418000153 without CCM.
    const Caso casos[] = {
        {"mesmo CNPJ, outro CCM", "1", "11222333000181", "10000003", true, ""},
        {"mesmo CNPJ e CCM", "1", "11222333000181", "12345679", false, "Já existe um declarante com este CCM cadastrado"},
        {"outro CNPJ, mesmo CCM", "1", "45997418000153", "12345679", false,
         "Já existe um declarante com este CCM cadastrado"},
        {"sem CCM repetido", "2", "45997418000153", "", false, "Já existe um declarante com este CNPJ cadastrado"},
        {"sem CCM, outro CNPJ", "2", "11222333000181", "", true, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ZimWorld w;
        w.addDeclarant("11222333000181", "12345679", "1");
        w.addDeclarant("45997418000153", "0", "2");
        NovoDeclarante n;
        n.tpDec = c.tpDec;
        n.cnpjCpf = c.id;
        n.ccm = c.ccm;
        auto r = confirma(w, n);
        EXPECT_EQ(r.confirmado, c.aceito) << w.prompter.last();
        if (!c.aceito) {
            EXPECT_EQ(w.prompter.entries().back().kind, "error");
            EXPECT_EQ(w.prompter.last(), c.mensagem);
            EXPECT_EQ(w.dtm->tblDeclarante.state(), CursorState::Insert);
        }
        // An accepted case adds one row to the two seeded ones; a refusal writes none.
        EXPECT_EQ(w.count("declarante"), c.aceito ? 3 : 2);
    }
}

// After confirmation and a month recorded for the key, the record is edited with different key
// edits and one code.
TEST(Registration, EditingReplacesTheCodesAndKeepsTheKey) {
    ZimWorld w;
    ASSERT_TRUE(w.updateReference());
    NovoDeclarante n;
    n.servicos = {"17141", "12021"};
    ASSERT_TRUE(confirma(w, n).confirmado);
    w.addMonth(n.cnpjCpf, n.ccm, "05/2006");

    Cursor& dec = w.dtm->tblDeclarante;
    dec.edit();
    dec.setText("NM_FANT_DEC", "ALFA");
    // The locked key edits cannot move a confirmed declarant away from its months.
    EntradasCadastro e{"45997418000153", "10000003", {"17192"}};
    // Confirming an edit still succeeds, though the entries carry another CNPJ and CCM.
    ASSERT_TRUE(ConfirmaDeclarante(*w.dtm, w.prompter, e).confirmado);
    EXPECT_EQ(dec.asString("CD_CNPJ_CPF_DEC"), n.cnpjCpf);
    EXPECT_EQ(dec.asString("CD_CCM_DEC"), n.ccm);
    EXPECT_EQ(dec.asString("NM_FANT_DEC"), "ALFA");
    // The code list is replaced, not merged: one row remains in servico_declarante instead of
    // three.
    EXPECT_EQ(ServicosDoDeclarante(*w.dtm), std::vector<std::string>{"17192"});
    EXPECT_EQ(w.count("servico_declarante"), 1);
    // Editing asks nothing.
    EXPECT_NE(w.prompter.entries().back().kind, "question");
}

// Table of what RegraDaQualificacao returns for each of the five qualification codes; only 1 and 3
// require a CCM and enable the codes, and only 5 keeps the location.
TEST(Registration, QualificationRules) {
    using L = RegraQualificacao::Local;
    struct Caso {
        std::string tp, rotulo;
        int digitos;
        bool ccm, ccmObrigatorio;
        std::string nome;
        bool fantasia;
        L local;
        bool servicos;
    };
    const Caso casos[] = {
        {"1", "CNPJ", 14, true, true, "Razão Social", true, L::FixoNoMunicipio, true},
        {"2", "CNPJ", 14, false, false, "Razão Social", true, L::Livre, false},
        {"3", "CPF", 11, true, true, "Nome", false, L::FixoNoMunicipio, true},
        {"4", "CPF", 11, false, false, "Nome", false, L::Livre, false},
        {"5", "CNPJ", 14, true, false, "Razão Social", true, L::Mantido, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tp);
        auto r = RegraDaQualificacao(c.tp);
        EXPECT_EQ(r.rotuloIdentificador, c.rotulo);
        EXPECT_EQ(r.digitosIdentificador, c.digitos);
        EXPECT_EQ(r.ccmHabilitado, c.ccm);
        EXPECT_EQ(r.ccmObrigatorio, c.ccmObrigatorio);
        EXPECT_EQ(r.rotuloNome, c.nome);
        EXPECT_EQ(r.nomeFantasiaHabilitado, c.fantasia);
        EXPECT_EQ(r.local, c.local);
        EXPECT_EQ(r.servicosHabilitados, c.servicos);
    }
}

// Two codes without a dispensed kind give false; one dispensed code anywhere in the list gives
// true.
TEST(Registration, DispensedKindsAreFoundAmongTheCodes) {
    ZimWorld w;
    ASSERT_TRUE(w.updateReference());
    EXPECT_FALSE(TemServicoDispensado(*w.dtm, {"17141", "12021"}));
    EXPECT_TRUE(TemServicoDispensado(*w.dtm, {"17141", "21011"}));  // kind A
    EXPECT_TRUE(TemServicoDispensado(*w.dtm, {"11011"}));           // kind D
}

}  // namespace
}  // namespace zim

namespace zim {
namespace {

// The CNPJ and CPF go through their masks; a CCM of "0" is left out with its label, and parts are
// joined by three spaces.
TEST(Registration, BannerShowsNameIdentifierAndCcmThroughTheirMasks) {
    struct Caso {
        std::string nome, tpDec, id, ccm, esperado;
    };
    const Caso casos[] = {
        {"EMPRESA ALFA LTDA", "1", "12345678000195", "12345679",
         "EMPRESA ALFA LTDA   CNPJ: 12.345.678/0001-95   CCM: 1.234.567-9"},
        {"ANA", "4", "11144477735", "0", "ANA   CPF: 111.444.777-35"},
        // Names are cut at 38 characters, accented letters counted once.
        {"ÁGUA ROXA SERVIÇOS DE LIMPEZA E CONSERVAÇÃO LTDA", "2", "11222333000181", "0",
         "ÁGUA ROXA SERVIÇOS DE LIMPEZA E CONSER   CNPJ: 11.222.333/0001-81"},
    };
    // Example: 12345679 becomes "1.234.567-9"; the 48-character name keeps its first 38
    // characters, ending at "CONSER".
    for (const auto& c : casos) EXPECT_EQ(TextoFaixaDeclarante(c.nome, c.tpDec, c.id, c.ccm), c.esperado);
}

}  // namespace
}  // namespace zim
