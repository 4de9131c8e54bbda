// The month analysis over months written straight into the tables: the
// result lines with their exact texts and numbering, the corrections it
// stores, the numbering breaks, the verdict of each mode and cancellation.
#include <gtest/gtest.h>

#include <functional>

#include "base/progress.h"
#include "declaration/analysis.h"
#include "support/analysis_month.h"
#include "support/synthetic_month.h"
#include "store/dtm.h"

namespace zim::test {
namespace {

// Suffixes that end most result texts and name the tab to check; the singular and plural note
// forms are different checks, so each case uses the one its message gets.
const std::string kAbaNotas = ", verifique na aba de Dados Fiscais -> Nota Fiscal Emitidas.";
const std::string kAbaNota = ", verifique na aba de Dados Fiscais -> Nota Fiscal Emitida.";
const std::string kAbaDeducoes = ", verifique na aba de Dados Fiscais -> Nota Fiscal Emitida, campo de deduções.";
const std::string kAbaComplemento =
    ", verifique na aba de Dados Fiscais -> Nota Fiscal Emitidas clicando no botão \"Complemento\".";
const std::string kAbaBilhetes = ", verifique a aba de Dados Fiscais -> Bilhetes de Diversão Pública.";
const std::string kAbaDocumentos = ", verifique na aba de Dados Fiscais -> Documentos relativos a Serviços Tomados.";

// A parameter of the month analysis: a name for the test, the setup of the month, and the expected
// result lines without their blank separators.
struct Caso {
    const char* nome;
    std::function<void(MesAnalisado&)> monta;
    std::vector<std::string> esperado;
    // Month analysed unless a case gives another; two cases use 03/2006.
    const char* mes = "04/2006";
};

// Declares service 01011 under type "N", which the note cases need so their notes have a declared
// service.
void notaDeServico(MesAnalisado& m) { m.servico("N", "01011"); }

// Built once as a function-local static so ValuesIn reads a vector that lives for the whole run;
// an empty expectation means the month gives no result.
const std::vector<Caso>& casos() {
    static const std::vector<Caso> c = {
        {"NotaValidaNaoDaResultado", [](MesAnalisado& m) { notaDeServico(m), m.nota(1); }, {}},
        {"SerieDeNFSInvalida",
         [](MesAnalisado& m) { notaDeServico(m), m.nota(1, {{"TP_SERIE_NF", "B"}}); },
         {"Erro : 1 - Série da Nota Fiscal Tipo NFS, número 1 inválida" + kAbaNotas}},
        {"SerieBDeDeclaranteDeForaNaoEhChecada",
         [](MesAnalisado& m) {
             // Adds the same key with qualification "2", after which series B is not checked.
             m.w.addDeclarant(kDeclarantCnpj, kDeclarantCcm, "2");
             notaDeServico(m), m.nota(1, {{"TP_SERIE_NF", "B"}});
         },
         {}},
        {"DataNulaDaTresErrosEZeraAliquota",
         [](MesAnalisado& m) { notaDeServico(m), m.nota(1, {{"DT_EMIS_NF", Value()}}); },
         {"Erro : 1 - Dia de emissão da Nota Fiscal Tipo NFS, Série A, número 1 deve ser preenchido" + kAbaNotas,
          "Erro : 2 - Dia de emissão da Nota Fiscal Tipo NFS, Série A, número 1 inválida" + kAbaNotas,
          "Erro : 3 - Dia de emissão da Nota Fiscal Tipo NFS, Série A, número 1 não está válido para o Serviço "
          "01011" + kAbaNotas,
          "Aviso : 1 - O valor da alíquota da Nota Fiscal Tipo NFS, Série A, número 1 está desatualizado e será "
          "atualizado automaticamente após a geração completa do arquivo."}},
        {"IssRetidoAbaixoDeUmCentavo",
         [](MesAnalisado& m) { notaDeServico(m), m.nota(1, {{"VL_ISS_TOM", 0.005}}), m.nota(2, {{"VL_ISS_TOM", 0.01}}); },
         {"Erro : 1 - Valor do Iss Retido da Nota Fiscal Tipo NFS, Série A, número 1 não aceito."}},
        {"TomadorIgualAoDeclarante",
         [](MesAnalisado& m) {
             notaDeServico(m);
             // M02 gives a warning and NFFS an error for the same tomador; errors and warnings are
             // numbered apart, so the result reads Aviso 1, Erro 1, Aviso 2.
             m.nota(1, {{"TP_NF", "M02"}, {"TP_SERIE_NF", "-"}, {"CD_CNPJ_CPF_TOM", kDeclarantCnpj}});
             m.nota(2, {{"TP_NF", "NFFS"}, {"TP_SERIE_NF", "-"}, {"CD_CNPJ_CPF_TOM", kDeclarantCnpj}});
         },
         {"Aviso : 1 - CNPJ ou CPF do tomador da Nota Fiscal Tipo M02, Série -, número 1 é igual ao CNPJ ou CPF do "
          "declarante.",
          "Erro : 1 - CNPJ ou CPF do tomador da Nota Fiscal Tipo NFFS, Série -, número 2 deve ser diferente do CNPJ "
          "ou CPF do declarante" + kAbaNota,
          "Aviso : 2 - Declarante não possui Regime Especial para emissão de NF Municipal/Estadual diferente dos "
          "modelos 1 e 1A para o serviço 01011, mas possui Nota declarada neste tipo."}},
        {"ParDeDeducoesComValoresDiferentes",
         [](MesAnalisado& m) {
             // Two deductions of note 1 with the same number, one typed "E" and one "M" with value
             // 60, produce two errors about the pair.
             notaDeServico(m), m.nota(1, {{"VL_DED_NF", 20.0}});
             m.deducao(1, {{"TP_DED", "E"}});
             m.deducao(1, {{"TP_DED", "M"}, {"VL_DOC_DED", 60.0}});
         },
         {"Erro : 1 - O valor da Nota de dedução subempreitadas número 7 e Nota de dedução materiais número 7 da "
          "Nota Fiscal Tipo NFS, Série A, número 1 devem ser iguais" + kAbaDeducoes,
          "Erro : 2 - O valor da Nota de dedução subempreitadas número 7 e Nota de dedução materiais número 7 da "
          "Nota Fiscal Tipo NFS, Série A, número 1 devem ter o mesmo valor" + kAbaDeducoes}},
        {"DeducaoNumeroZeroEPosteriorANota",
         [](MesAnalisado& m) { notaDeServico(m), m.nota(1), m.deducao(1, {{"NR_DOC_DED", 0}, {"DT_EMIS_DED", Date(2006, 4, 20)}}); },
         {"Erro : 1 - Número da Nota de dedução CNPJ ou CPF 60701190000104 da Nota Fiscal Tipo NFS, Série A, número 1"
          " deve ser maior que zero" + kAbaDeducoes,
          "Aviso : 1 - Data de emissão da Nota de dedução CNPJ ou CPF 60701190000104, Número 0 está maior que a data "
          "de emissão da Nota Fiscal Tipo NFS, Série A, número 1" + kAbaDeducoes}},
        {"IsentaComComplementoDeOutroTipoPassa",
         [](MesAnalisado& m) {
             // A complement of type "CF" is enough for an exempt NFFS note to pass.
             notaDeServico(m), m.nota(1, {{"TP_NF", "NFFS"}, {"TP_SERIE_NF", "-"}, {"IN_SIT_NF", "I"}});
             m.complemento(1, {{"TP_NF", "NFFS"}, {"TP_SERIE_NF", "-"}, {"IN_COMPL_NF", "CF"}, {"NR_NF_FINAL", 5}});
         },
         {}},
        {"IsentaSemComplemento",
         [](MesAnalisado& m) { notaDeServico(m), m.nota(1, {{"TP_NF", "NFFS"}, {"TP_SERIE_NF", "-"}, {"IN_SIT_NF", "I"}}); },
         {"Erro : 1 - Objeto da Isenção e número do Alvará da Nota Fiscal Tipo NFFS, Série -, número 1 Situação "
          "Isenta devem ser preenchidos" + kAbaComplemento}},
        {"ExtraviadaSemNumeroFinal",
         [](MesAnalisado& m) {
             // A lost note with a complement but no NR_NF_FINAL is refused.
             notaDeServico(m), m.nota(1, {{"IN_SIT_NF", "E"}});
             m.complemento(1, {{"IN_COMPL_NF", "E"}, {"DC_COMPL_NF", "LIVRO 57 PAG 3"}});
         },
         {"Erro : 1 - Número Final da Nota Fiscal Tipo NFS, Série A, número 1 Situação Extraviada deve ser "
          "preenchido" + kAbaComplemento}},
        {"RetencaoForaDoMunicipioAntesDoCorte",
         [](MesAnalisado& m) {
             // This case runs in 03/2006, given as its last field, and retained ISS outside the
             // municipality then only warns.
             notaDeServico(m), m.nota(1, {{"NM_MUNI_NF", "OUTROS MUNICÍPIOS"}, {"VL_ISS_TOM", 1.0}});
         },
         {"Aviso : 1 - ISS Retido do tomador da Nota Fiscal Tipo NFS, Série A, número 1 possui valor maior que zero. "
          "O campo \"ISS Retido Tomador\" deve ser informado APENAS nos casos de retenção previstos na legislação "
          "vigente.\rEste campo deve estar zerado quando tratar-se, conforme legislação vigente, de serviço cujo ISS "
          "deva ser pago pelo prestador do serviço ao Município de Água Roxa, seja o serviço prestado nele ou não."},
         "03/2006"},
        {"CupomSemRegimeEspecial",
         [](MesAnalisado& m) {
             // A coupon without a regime warns; adding the regime flag in the next case turns this
             // into an error about the missing regime number.
             notaDeServico(m), m.nota(1, {{"TP_NF", "CF"}, {"TP_SERIE_NF", "00001"}, {"DC_OBS_NF", "Z 12"}});
         },
         {"Aviso : 1 - Declarante não possui Regime Especial para emissão de Cupom Fiscal para o serviço 01011, mas "
          "possui Cupons Fiscais declarados."}},
        {"RegimeDeCupomSemNumero",
         [](MesAnalisado& m) {
             notaDeServico(m), m.nota(1, {{"TP_NF", "CF"}, {"TP_SERIE_NF", "00001"}, {"DC_OBS_NF", "Z 12"}});
             m.regime("01011", {{"IN_REG_ECF", "S"}});
         },
         {"Erro : 1 - Serviço 01011 possui regime especial de emissão de cupom fiscal. O número do regime deve ser "
          "preenchido, verifique aba de Dados Fiscais -> Notas Fiscais Emitidas clicando no botão \"Regime "
          "Especial/Isenções\"."}},
        {"RegimesSemSeusNumerosEIsencaoInvalida",
         [](MesAnalisado& m) {
             // The centralisation regime gives two errors (CCM code and number), the authorisation
             // regime one, and a reduction of 120 percent a fourth.
             notaDeServico(m), m.nota(1);
             m.regime("01011", {{"IN_REG_CCM_CENTRA", "S"}, {"IN_REG_AUT", "S"}, {"PC_ISEN_ISS", 120.0}});
         },
         {"Erro : 1 - Serviço 01011 possui regime especial de centralização de CCM. O código do CCM deve ser "
          "preenchido, verifique aba de Dados Fiscais -> Notas Fiscais Emitidas clicando no botão \"Regime "
          "Especial/Isenções\".",
          "Erro : 2 - Serviço 01011 possui regime especial de centralização de CCM. O número do regime deve ser "
          "preenchido, verifique aba de Dados Fiscais -> Notas Fiscais Emitidas clicando no botão \"Regime "
          "Especial/Isenções\".",
          "Erro : 3 - Serviço 01011 possui regime especial de autorização para emissão de NF Municipal/Estadual. O "
          "número do regime deve ser preenchido, verifique aba de Dados Fiscais -> Notas Fiscais Emitidas clicando "
          "no botão \"Regime Especial/Isenções\".",
          "Erro : 4 - Percentual de Redução (Isenção Parcial) para o Serviço 01011 está inválido, verifique aba de "
          "Dados Fiscais -> Notas Fiscais Emitidas clicando no botão \"Regime Especial/Isenções\"."}},
        {"DeducaoDoProprioTomador",
         [](MesAnalisado& m) {
             notaDeServico(m), m.nota(1);
             // The deduction carries the same CNPJ as the note's tomador, which is reported from
             // both sides.
             m.deducao(1, {{"CD_CNPJ_CPF_DED", "11444777000161"}});
         },
         {"Erro : 1 - CNPJ ou CPF do Tomador da Nota Fiscal Tipo NFS, Série A, número 1 deve ser diferente do CNPJ "
          "ou CPF das Notas de dedução" + kAbaNota,
          "Erro : 2 - CNPJ ou CPF da Nota de dedução Número 7 não deve ser igual ao CNPJ ou CPF do tomador da Nota "
          "Fiscal Tipo NFS, Série A, número 1" + kAbaDeducoes}},
        {"DocumentoForaDeAguaRoxa",
         [](MesAnalisado& m) { m.documento({{"TP_DOC", "FORA"}}); },
         {"Aviso : 1 - Município do documento recebido Tipo FORA, série , número  deve ser diferentes de ÁGUA ROXA "
          "para tipo FORA."}},
        {"ServicoCadastradoNaoDeclarado",
         [](MesAnalisado& m) { m.registra("01021"), m.registra("90010"); },
         {"Erro : 1 - Serviço 01021 consta no cadastro (FDC) e não está declarado para esta incidência, declare se "
          "houve ou não movimento para este serviço na aba de Dados Fiscais."}},
        {"ServicosDeclaradosSemMovimento",
         [](MesAnalisado& m) {
             // Marks every dado_fiscal row without movement, giving one error for received
             // documents and one per declared service, in the order of the expected lines.
             m.w.dtm->DBZIM.run("UPDATE dado_fiscal SET IN_MOV_DF = 'N'");
             notaDeServico(m), m.servico("I", "12021");
         },
         {"Erro : 1 - Não há movimento declarado. Declare os respectivos documentos relativos a Serviços Tomados ou "
          "informe que não houve movimento na aba de Dados Fiscais -> Documentos relativos a Serviços Tomados.",
          "Erro : 2 - Serviço 12021 está declarado mas não houve movimento. Declare os respectivos bilhetes ou "
          "informe que não houve movimento neste serviço na aba de Dados Fiscais -> Bilhetes de Diversão Pública.",
          "Erro : 3 - Serviço 01011 está declarado mas não houve movimento. Declare as respectivas notas ou informe "
          "que não houve movimento neste serviço na aba de Dados Fiscais -> Notas Fiscais Emitidas."}},
        {"BilheteComMaisIngressosQueONumeracao",
         [](MesAnalisado& m) {
             // The range 101 to 150 holds 150 - 101 + 1 = 50 numbers, so QT_ING 50 passes and 51
             // is the one error.
             m.servico("I", "12021");
             m.ingresso({{"NR_INI_ING", 101}, {"NR_FIM_ING", 150}, {"QT_ING", 50}});
             m.ingresso({{"NR_INI_ING", 101}, {"NR_FIM_ING", 150}, {"QT_ING", 51}});
         },
         {"Erro : 1 - Quantidade do Bilhete de número inícial 101 e final 150 não pode ser maior que o intervalo da "
          "numeração" + kAbaBilhetes}},
        {"BilheteAutorizadoSemAutorizacao",
         [](MesAnalisado& m) {
             // Two tickets, types "H" and "C", both priced zero, give two errors in all.
             m.servico("I", "12021");
             m.ingresso({{"TP_ING", "H"}, {"VL_ING", 0.0}});
             m.ingresso({{"TP_ING", "C"}, {"VL_ING", 0.0}});
         },
         {"Erro : 1 - Número da Autorização do Bilhete de número inícial 1 e final 10 deve ser prenchido" +
              kAbaBilhetes,
          "Erro : 2 - Preço do Bilhete de número inícial 1 e final 10 deve ser maior que zero" + kAbaBilhetes}},
        {"DocumentoNFSSemSerie",
         [](MesAnalisado& m) { m.documento({{"TP_DOC", "NFS"}, {"NR_DOC", 5}}); },
         {"Erro : 1 - Série do documento recebido Tipo NFS, número 5 deve ser preenchida" + kAbaDocumentos,
          "Erro : 2 - Série do documento recebido Tipo NFS, número 5 inválida" + kAbaDocumentos}},
        {"ReciboSemNumeroPassa", [](MesAnalisado& m) { m.documento(); }, {}},
        {"PrestadorVazioDeOutrosMunicipios",
         [](MesAnalisado& m) {
             // A blank provider is an error for OUTROS MUNICÍPIOS but only a warning for EXTERIOR.
             m.documento({{"CD_CNPJ_CPF_PRES", Value()}, {"NM_MUNI_DOC", "OUTROS MUNICÍPIOS"}, {"SG_ESTADO_DOC", Value()}});
             m.documento({{"CD_CNPJ_CPF_PRES", Value()}, {"NM_MUNI_DOC", "EXTERIOR"}, {"SG_ESTADO_DOC", Value()}});
         },
         {"Erro : 1 - CNPJ ou CPF do prestador do documento recebido Tipo RPA, série , número  deve ser preenchido" +
              kAbaDocumentos,
          "Aviso : 1 - CNPJ ou CPF do prestador do documento recebido Tipo RPA, série , número  inválido" +
              kAbaDocumentos},
         "03/2006"},
        {"CodigoDeRecolhimentoForaDoPeriodo",
         [](MesAnalisado& m) {
             // Collection code 90010 with a 2003 date is refused as unavailable for that date.
             m.documento({{"NR_SERV_DOC", "90010"}, {"DT_EMIS_DOC", Date(2003, 7, 1)}, {"PC_ISS_RET", 5.0}});
         },
         {"Erro : 1 - Código de recolhimento do documento recebido Tipo RPA, série , número  não está disponível para "
          "esta data" + kAbaDocumentos}},
        {"QuebraDeNumeracao",
         [](MesAnalisado& m) { notaDeServico(m), m.nota(1), m.nota(2), m.nota(5); },
         {"Aviso : 1 - Há quebra de sequência das notas fiscais do tipo NFS, série A, número da nota fiscal entre 2 "
          "e 5."}},
        {"ExtraviadaAteONumeroFinalNaoQuebra",
         [](MesAnalisado& m) {
             // Note 3 is lost up to final number 9, so the sequence 1, 2, 3..9, 10 has no gap; in
             // QuebraDeNumeracao 1, 2, 5 reports the gap between 2 and 5.
             notaDeServico(m), m.nota(1), m.nota(2), m.nota(3, {{"IN_SIT_NF", "E"}}), m.nota(10);
             m.complemento(3, {{"IN_COMPL_NF", "E"}, {"NR_NF_FINAL", 9}, {"DC_COMPL_NF", "LIVRO 57 PAG 3"}});
         },
         {}},
    };
    return c;
}

class AnaliseDoMes : public ::testing::TestWithParam<Caso> {};

// Builds the month of the case, runs its setup, analyses, and compares the numbered result texts.
TEST_P(AnaliseDoMes, EscreveOsResultadosNaOrdemComSeusTextos) {
    MesAnalisado m(GetParam().mes);
    GetParam().monta(m);
    m.analisa();
    EXPECT_EQ(m.resultados(), GetParam().esperado);
}

// Uses each case name as the test name, so names must stay unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Casos, AnaliseDoMes, ::testing::ValuesIn(casos()),
                         [](const auto& info) { return std::string(info.param.nome); });

// linhas holds each result followed by an empty line; with errors and outside a generation no
// closing line is added, as the verdict table also shows.
TEST(AnaliseDeclaracao, CadaResultadoEhSeguidoDeUmaLinhaVaziaEOVereditoFecha) {
    MesAnalisado m;
    notaDeServico(m);
    m.nota(1, {{"TP_SERIE_NF", "B"}});
    m.nota(2, {{"VL_NF", 0.0}});
    EXPECT_EQ(m.analisa(), VereditoAnalise::ComErros);
    EXPECT_EQ(m.linhas, (std::vector<std::string>{
                            "Erro : 1 - Série da Nota Fiscal Tipo NFS, número 1 inválida" + kAbaNotas, "",
                            "Aviso : 1 - O valor da Nota Fiscal Tipo NFS, Série A, número 2 está zerado" + kAbaNotas,
                            ""}));
}

// The corrections of documents left before the first error are stored; those
// of later documents are discarded.
TEST(AnaliseDeclaracao, GuardaAsCorrecoesAteOPrimeiroErro) {
    // The document is walked before the notes, so its correction is kept though note 2 has the
    // first error.
    MesAnalisado m;
    m.documento({{"TP_DOC", "NFFS"}, {"NR_DOC", 4}});  // family "D" is walked first
    notaDeServico(m);
    m.nota(1, {{"IN_GUIMU_NF", Value()}, {"PC_ISS_NF", 5.0}});
    m.nota(2, {{"IN_GUIMU_NF", Value()}, {"TP_SERIE_NF", "B"}});
    m.nota(3, {{"IN_GUIMU_NF", Value()}, {"PC_ISS_NF", 5.0}});
    m.analisa();
    EXPECT_EQ(m.campo("documento_recebido", "TP_SERIE_DOC", "NR_DOC = 4"), Value("-"));
    // Note 1 is checked before the first error, so its flag and its rate, corrected from 5 to 2,
    // are stored; notes 2 and 3 keep their values.
    EXPECT_EQ(m.campo("nf_emitida", "IN_GUIMU_NF", "NR_NF = 1"), Value("N"));
    EXPECT_EQ(m.campo("nf_emitida", "PC_ISS_NF", "NR_NF = 1"), Value(2.0));
    EXPECT_EQ(m.campo("nf_emitida", "IN_GUIMU_NF", "NR_NF = 2"), Value());
    EXPECT_EQ(m.campo("nf_emitida", "IN_GUIMU_NF", "NR_NF = 3"), Value());
    EXPECT_EQ(m.campo("nf_emitida", "PC_ISS_NF", "NR_NF = 3"), Value(5.0));
}

// The ticket's aliquot is stored whatever the errors; its flag is not.
TEST(AnaliseDeclaracao, AliquotaDoBilheteEhGuardadaMesmoComErro) {
    MesAnalisado m;
    m.servico("I", "12021");
    // QT_ING 0 gives the one error, yet the rate is stored corrected from 1 to 5 while the null
    // flag stays null.
    m.ingresso({{"PC_ISS_ING", 1.0}, {"IN_GUIMU_ING", Value()}, {"QT_ING", 0}});
    m.analisa();
    EXPECT_EQ(m.estado.QtdErros, 1);
    EXPECT_EQ(m.campo("ingresso", "PC_ISS_ING", "1 = 1"), Value(5.0));
    EXPECT_EQ(m.campo("ingresso", "IN_GUIMU_ING", "1 = 1"), Value());
}

// The authorised grid has no situation column: its batches are normal
// operations, not errors; a consumed batch without one still is.
TEST(AnaliseDeclaracao, LoteAutorizadoSemSituacaoPassaAGuardarT) {
    // A type "H" batch with no situation is stored as "T" and counts no error; a type "C" batch
    // without one counts an error.
    MesAnalisado m;
    m.servico("I", "12021");
    m.ingresso({{"TP_ING", "H"}, {"IN_SIT_ING", Value()}, {"NR_GUIA_ING", 77}});
    m.analisa();
    EXPECT_EQ(m.estado.QtdErros, 0);
    EXPECT_EQ(m.campo("ingresso", "IN_SIT_ING", "TP_ING = 'H'"), Value("T"));

    MesAnalisado consumido;
    consumido.servico("I", "12021");
    consumido.ingresso({{"TP_ING", "C"}, {"IN_SIT_ING", Value()}});
    consumido.analisa();
    EXPECT_EQ(consumido.estado.QtdErros, 1);
}

TEST(AnaliseDeclaracao, BilheteEmSituacaoFTemAliquotaZeroComQualquerRegime) {
    MesAnalisado m;
    m.servico("I", "12021");
    // Writes a regime row with PC_ISEN_ISS 3 for service 12021 in April 2006 straight into the
    // table.
    m.w.dtm->DBZIM.run(
        "INSERT INTO dado_fiscal_regime (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_REG_CONS_NF, "
        "PC_ISEN_ISS) VALUES (?, ?, '2006-04-01', 'I', '12021', 'N', 3)",
        {kDeclarantCnpj, kDeclarantCcm});
    // The "F" ticket gets a rate of 0 and the "T" ticket the 3 from the regime row.
    m.ingresso({{"IN_SIT_ING", "F"}, {"NR_INI_ING", 1}});
    m.ingresso({{"IN_SIT_ING", "T"}, {"NR_INI_ING", 2}, {"QT_ING", 9}});
    m.analisa();
    EXPECT_EQ(m.campo("ingresso", "PC_ISS_ING", "NR_INI_ING = 1"), Value(0.0));
    EXPECT_EQ(m.campo("ingresso", "PC_ISS_ING", "NR_INI_ING = 2"), Value(3.0));
}

// Error and warning counters preset before analysing, the generation mode, and the verdict and
// lines expected on a month with nothing to report.
struct CasoVeredito {
    int erros, avisos;
    bool geracao;
    VereditoAnalise veredito;
    std::vector<std::string> linhas;
};

class VereditoDaAnalise : public ::testing::TestWithParam<CasoVeredito> {};

// A month with nothing to report; the counters come from the caller's own
// checks, as in a generation.
TEST_P(VereditoDaAnalise, EscreveAsLinhasDoModo) {
    const CasoVeredito& c = GetParam();
    MesAnalisado m;
    m.estado.QtdErros = c.erros;
    m.estado.QtdAvisos = c.avisos;
    // Set beforehand so the test can see analisa clear it to "" when it completes.
    m.estado.RespostaAnalise = "gerar";
    EXPECT_EQ(m.analisa(c.geracao), c.veredito);
    EXPECT_EQ(m.linhas, c.linhas);
    EXPECT_EQ(m.estado.RespostaAnalise, "");
}

// Success is written only outside a generation, warnings write a blank and the alert line in both
// modes, and errors write the total only in a generation.
INSTANTIATE_TEST_SUITE_P(
    Modos, VereditoDaAnalise,
    ::testing::Values(
        CasoVeredito{0, 0, false, VereditoAnalise::SemResultados,
                     {"Análise concluída com sucesso. O arquivo desta incidência pode ser gerado."}},
        CasoVeredito{0, 0, true, VereditoAnalise::SemResultados, {}},
        CasoVeredito{0, 2, false, VereditoAnalise::ComAvisos,
                     {"", "Arquivo de declaração verificado com alertas, mas pode ser gerado!"}},
        CasoVeredito{0, 2, true, VereditoAnalise::ComAvisos,
                     {"", "Arquivo de declaração verificado com alertas, mas pode ser gerado!"}},
        CasoVeredito{3, 1, true, VereditoAnalise::ComErros,
                     {"Arquivo de declaração não pode ser gerado. Total de erros:3."}},
        CasoVeredito{3, 1, false, VereditoAnalise::ComErros, {}}));

// With two errors already counted, the series-B error becomes "Erro : 3" and the generation total
// reads 3.
TEST(AnaliseDeclaracao, NumeracaoContinuaDasVerificacoesDaGeracao) {
    MesAnalisado m;
    notaDeServico(m);
    m.nota(1, {{"TP_SERIE_NF", "B"}});
    m.estado.QtdErros = 2;
    m.analisa(true);
    ASSERT_FALSE(m.resultados().empty());
    EXPECT_EQ(m.resultados().front().rfind("Erro : 3 - ", 0), 0u);
    EXPECT_EQ(m.linhas.back(), "Arquivo de declaração não pode ser gerado. Total de erros:3.");
}

// The user stops the analysis as soon as its first warning shows.
class ParaNoPrimeiroAviso : public Progress {
public:
    // Keeps a reference to the analysis state, which must outlive this object; cancelled turns
    // true once a warning has been counted.
    explicit ParaNoPrimeiroAviso(const EstadoAnalise& estado) : estado_(estado) {}
    bool cancelled() override { return estado_.QtdAvisos > 0; }

private:
    const EstadoAnalise& estado_;
};

// Each of three notes has a null flag and a zero value; the first note's zero value gives warning
// 1, then the analysis stops.
TEST(AnaliseDeclaracao, CanceladaParaEGuardaOQueJaCorrigiu) {
    MesAnalisado m;
    notaDeServico(m);
    for (int n = 1; n <= 3; ++n) m.nota(n, {{"IN_GUIMU_NF", Value()}, {"VL_NF", 0.0}});
    ParaNoPrimeiroAviso progresso(m.estado);
    m.analisa(false, &progresso);
    // A cancelled run marks itself interrupted, answers "cancelar", keeps note 1's correction,
    // leaves note 3 untouched and writes no success line.
    EXPECT_TRUE(m.estado.Interrompida);
    EXPECT_EQ(m.estado.RespostaAnalise, "cancelar");
    EXPECT_EQ(m.estado.QtdAvisos, 1);
    EXPECT_EQ(m.campo("nf_emitida", "IN_GUIMU_NF", "NR_NF = 1"), Value("N"));
    EXPECT_EQ(m.campo("nf_emitida", "IN_GUIMU_NF", "NR_NF = 3"), Value());
    for (const std::string& l : m.linhas) EXPECT_EQ(l.find("Análise concluída"), std::string::npos);
}

}  // namespace
}  // namespace zim::test

namespace zim::test {
namespace {

// What the benchmarks analyse must be a clean month, or they time the
// writing of results instead of the checks.
TEST(MesSinteticoGerado, AnalisaSemErrosNemAvisos) {
    ZimWorld w;
    ASSERT_TRUE(w.updateReference());
    MesSintetico mes;
    mes.notas = 120;
    mes.ingressos = mes.documentos = 12;
    // The generator writes 120 notes, 12 tickets and 12 documents, plus the 20 deductions and 2
    // complements the test expects.
    GeraMesSintetico(w.dtm->DBZIM, mes);
    EXPECT_EQ(w.count("nf_emitida"), 120);
    EXPECT_EQ(w.count("deducao"), 20);
    EXPECT_EQ(w.count("nf_complemento"), 2);
    EstadoAnalise estado;
    std::vector<std::string> linhas;
    // Collects every line the analysis writes, so the single success line can be compared.
    estado.escreve = [&linhas](const std::string& l) { linhas.push_back(l); };
    TdtmClone& c = *w.clone;
    c.tblDeclarante.open();
    // The clone's declarant cursor must sit on the generated key before AnalisaDeclaracao runs;
    // the assertion stops the test if the key is absent.
    ASSERT_TRUE(c.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {mes.cnpj, mes.ccm}));
    EXPECT_EQ(AnalisaDeclaracao(c, *Date::fromMonthText(mes.mes), estado), VereditoAnalise::SemResultados);
    EXPECT_EQ(linhas, std::vector<std::string>{"Análise concluída com sucesso. O arquivo desta incidência pode ser gerado."});
}

}  // namespace
}  // namespace zim::test
