/*
 * Runs the generation of a month's declaration on the rows PosicionaMesGeracao positioned. The
 * responsible CPFs, the regional settings and the required entries are checked first, outside any
 * transaction. Then one store transaction holds the regime and declarant checks, the analysis, the
 * user's answer, the folder choice and the overwrite question, and the file write. The month is
 * marked as generated from the writer's callback, just before the rename, and the commit happens
 * only when geraNaTransacao returns true. When the transaction is left without a commit, the
 * values typed into the month row are put back. The detail cursors are closed in every ending.
 */
#include "declaration/generation.h"

#include <filesystem>
#include <vector>

#include "base/errors.h"
#include "base/progress.h"
#include "base/prompter.h"
#include "declaration/declaration_file.h"
#include "domain/identifiers.h"
#include "store/dtm.h"

namespace zim {

namespace {

// The order matters: PosicionaMesGeracao copies the previous month's values by index into this
// same list.
const std::vector<std::string> kResponsavel = {"NM_RESP", "CD_RG_RESP", "DC_RESP", "CD_CPF_RESP", "CD_TEL_RESP",
                                               "DC_EMAIL_RESP"};

void posicao(Progress* p, int n) {
    if (p) p->setPosition(n);
}

void emEdicao(Cursor& c) {
    if (!c.inEdit()) c.edit();
}

void gravaSeEmEdicao(Cursor& c) {
    if (c.inEdit()) c.post();
}

bool vazioOuBranco(const std::string& s) { return s.empty() || s == " "; }

// Called at both endings of GeraDeclaracao, whether the file was generated or not.
void fechaDetalhes(TdtmClone& clone) {
    for (Cursor* c : {&clone.tblDeducao, &clone.tblNF_Complemento, &clone.tblNF_emitida, &clone.tblIngresso,
                      &clone.tblDocumento_recebido, &clone.tblDado_Fiscal_Regime, &clone.tblDado_Fiscal,
                      &clone.tblServico_declarante})
        c->close();
}

// A check that stops the generation: its warning, the focus on its box.
struct Parada {
    PassosGeracao& passos;
    ResultadoGeracao& resultado;
    // The box is focused before the warning is shown, and the text becomes motivo so the caller
    // learns why nothing was generated.
    void operator()(const std::string& texto, const std::string& campo) {
        if (passos.focaCampo) passos.focaCampo(campo);
        passos.prompter.warning(texto);
        resultado.motivo = texto;
    }
};

// Stops at the first missing entry, in this order: the declarant's CNPJ/CPF, the month row, then
// the four responsible fields in listed order. Each has its own warning and focused box.
bool entradasPreenchidas(TdtmClone& clone, Parada& para) {
    Cursor& dec = clone.tblDeclarante;
    Cursor& ds = clone.tblDeclaracao_Servico;
    if (!dec.active() || dec.isEmpty() || dec.isNull("CD_CNPJ_CPF_DEC")) {
        para("Preencher o CPF/CNPJ para verificação!", "CD_CNPJ_CPF_DEC");
        return false;
    }
    if (!ds.active() || ds.isEmpty()) {
        para("Preencher mês de incidência para verificação!", "DT_MES");
        return false;
    }
    const std::pair<const char*, const char*> exigidos[] = {
        {"NM_RESP", "Preencher nome do responsável para geração!"},
        {"CD_CPF_RESP", "Preencher CPF do responsável para geração!"},
        {"CD_RG_RESP", "Preencher RG do responsável para geração!"},
        {"DC_RESP", "Preencher qualificação do responsável para geração!"},
    };
    for (const auto& [campo, texto] : exigidos) {
        if (ds.asString(campo).empty()) {
            para(texto, campo);
            return false;
        }
    }
    return true;
}

std::optional<std::string> perguntaSubstituir(PassosGeracao& passos, const std::string& caminho) {
    std::error_code ec;
    // An error from exists counts as "no file", so the path is used without asking.
    if (!std::filesystem::exists(caminho, ec)) return caminho;
    if (passos.prompter.question(
            "Já existe uma declaração desta incidência gravada neste diretório.\rDeseja substituir?"))
        return caminho;
    passos.prompter.information("Arquivo não gerado!");
    return std::nullopt;
}

}  // namespace

MesDaGeracao PosicionaMesGeracao(TdtmClone& clone, const std::string& cnpjCpf, const std::string& ccm,
                                 const Date& mes) {
    MesDaGeracao r;
    Cursor& dec = clone.tblDeclarante;
    Cursor& ds = clone.tblDeclaracao_Servico;
    if (!dec.active()) dec.open();
    // Without the declarant row the result stays all false and the month row is not touched.
    if (!dec.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {cnpjCpf, ccm})) return r;
    if (!ds.active()) ds.open();

    std::vector<Value> anteriores(kResponsavel.size());
    // The day before the month's first day lies in the previous month: 2024-03-01 gives
    // 2024-02-29, then 2024-02-01.
    const Date mesAnterior = mes.addDays(-1).firstOfMonth();
    // When the previous month has no row, anteriores keeps default-constructed Values, and those
    // are what gets copied.
    if (ds.locate({"DT_MES"}, {mesAnterior}))
        for (size_t i = 0; i < kResponsavel.size(); ++i) anteriores[i] = ds.field(kResponsavel[i]);

    if (!ds.locate({"DT_MES"}, {mes})) return r;
    r.declarado = true;
    const std::string trans = ds.asString("IN_TRANS_DS");
    // Only IN_TRANS_DS "S" or "R" counts as transmitted, and only an IN_RET_DS of exactly "N"
    // makes it "already sent".
    r.jaEnviado = (trans == "S" || trans == "R") && ds.asString("IN_RET_DS") == "N";
    // The row is left in edit and not posted; the copied values are stored only by a later post.
    if (ds.isNull("NM_RESP")) {
        ds.edit();
        for (size_t i = 0; i < kResponsavel.size(); ++i) ds.set(kResponsavel[i], anteriores[i]);
    }
    return r;
}

bool CpfResponsavelValido(TdtmClone& clone, const std::string& campo) {
    Cursor& ds = clone.tblDeclaracao_Servico;
    std::string cpf = ds.asString(campo);
    if (cpf.empty()) return false;
    // A short CPF is zero-padded and written back, which puts the row in edit: "1234567890"
    // becomes "01234567890".
    if (cpf.size() < 11) {
        cpf = std::string(11 - cpf.size(), '0') + cpf;
        emEdicao(ds);
        ds.set(campo, cpf);
    }
    // Padded all-zero and all-one CPFs are refused before the check digits are verified.
    return !(cpf == "00000000000" || cpf == "11111111111" || vazioOuBranco(cpf) || !VerificaCPF(cpf));
}

void VerificaRegime(TdtmClone& clone, EstadoAnalise& estado) {
    Cursor& ds = clone.tblDeclaracao_Servico;
    // Each regime error numbers itself by incrementing QtdErros and is followed by a blank line.
    const auto erroRegime = [&](const std::string& texto) {
        estado.linha("Erro: " + std::to_string(++estado.QtdErros) + texto);
        estado.linha("");
    };
    const std::string regime = ds.asString("TP_REG_DS");
    // A null percentage is never out of range; the accepted range is 0 to 100 inclusive.
    const bool foraDaFaixa = !ds.isNull("PC_RED_ISS") && (ds.asDouble("PC_RED_ISS") < 0 || ds.asDouble("PC_RED_ISS") > 100);
    if (regime != "N" && regime != "F" && regime != "M") {
        erroRegime(" - Tipo de regime enquadrado inválido para esta incidência, verifique na aba de Dados Fiscais.");
    } else if (regime == "M") {
        if (ds.isNull("PC_RED_ISS") || foraDaFaixa)
            erroRegime(" - Percentual de desconto do ISS inválido para regime Municipal microempresa, verifique na "
                       "aba de Dados Fiscais.");
    } else if (foraDaFaixa) {
        // For regimes N and F, an out-of-range percentage is reset to 0 instead of being reported.
        emEdicao(ds);
        ds.set("PC_RED_ISS", 0.0);
    }
}

void VerificaDeclarante(TdtmClone& clone, EstadoAnalise& e) {
    Cursor& dec = clone.tblDeclarante;
    const std::string cadastro = ", verifique as informações cadastrais.";
    const std::string invalido = " - CNPJ ou CPF do declarante inválido" + cadastro;
    // The checks do not stop at the first failure, so one identifier can add several identical
    // error lines.
    if (dec.isNull("CD_CNPJ_CPF_DEC")) {
        e.erro(" - CNPJ ou CPF do declarante não preenchido" + cadastro);
    } else {
        const std::string id = dec.asString("CD_CNPJ_CPF_DEC");
        if (id == "00000000000000" || id == "00000000000" || id == "11111111111" || id == "11111111111111")
            e.erro(invalido);
        if (vazioOuBranco(id)) e.erro(invalido);
        if (!VerificaCNPJ(id) && !VerificaCPF(id)) e.erro(invalido);
    }
    const std::string ccm = dec.asString("CD_CCM_DEC");
    // A null CCM or "0" means a declarant without CCM, so every CCM check is skipped.
    if (!dec.isNull("CD_CCM_DEC") && ccm != "0") {
        const std::string ccmInvalido = " - CCM do declarante inválido" + cadastro;
        if (ccm == "00000000" || ccm == "11111111") e.erro(ccmInvalido);
        if (vazioOuBranco(ccm)) e.erro(ccmInvalido);
        if (ccm[0] == '0' || ccm[0] == '5') e.erro(" - CCM do declarante não pode iniciar com 0 ou 5" + cadastro);
        if (VerificaCCM(ccm) != 1) e.erro(ccmInvalido);
    }
    const std::string tpDec = dec.asString("TP_DEC");
    // TP_DEC must be exactly one digit from 1 to 5.
    if (tpDec.size() != 1 || tpDec[0] < '1' || tpDec[0] > '5')
        e.erro(" - Qualificação do declarante inválida" + cadastro);
    // For types 1 and 3 only a null CCM is an error here; "0" passes this test.
    if ((tpDec == "1" || tpDec == "3") && dec.isNull("CD_CCM_DEC"))
        e.erro(" - Código de CCM deve ser preenchido" + cadastro);
    const std::pair<const char*, const char*> exigidos[] = {
        {"NM_RZSOC_DEC", " - Nome ou Razão Social do declarante deve ser preenchida"},
        {"CD_LOGR_DEC", " - Tipo de Logradouro do declarante deve ser preenchido"},
        {"NM_LOGR_DEC", " - Nome do Logradouro do declarante deve ser preenchido"},
        {"NR_LOGR_DEC", " - Número do Logradouro do declarante deve ser preenchido"},
        {"NM_BAIR_DEC", " - Bairro do declarantedeve ser preenchido"},
        {"NM_MUNI_DEC", " - Município do declarante deve ser preenchido"},
        {"CD_EST_DEC", " - Estado do declarante deve ser preenchido"},
        {"CD_CEP_DEC", " - CEP do declarante deve ser preenchido"},
    };
    // Only null counts as missing; an empty or blank text passes these checks.
    for (const auto& [campo, texto] : exigidos)
        if (dec.isNull(campo)) e.erro(texto + cadastro);
}

namespace {

// The boxes of the window the user types into, kept across a generation that
// stores nothing: the row goes back to edit with them, as before the click.
const std::vector<std::string> kDigitaveis = {"NM_RESP",       "CD_RG_RESP",     "DC_RESP",
                                              "CD_CPF_RESP",   "CD_TEL_RESP",    "DC_EMAIL_RESP",
                                              "CD_RG_RESP_ANT", "CD_CPF_RESP_ANT", "IN_RET_DS"};

// The snapshot is taken only when the row is in edit, because a row not in edit holds nothing
// unposted. devolve writes back only the fields that differ from the re-read row.
struct Digitados {
    std::vector<Value> valores;
    explicit Digitados(const Cursor& ds) {
        if (!ds.inEdit()) return;
        for (const std::string& campo : kDigitaveis) valores.push_back(ds.field(campo));
    }
    void devolve(Cursor& ds) const {
        if (valores.empty() || !ds.active() || ds.isEmpty()) return;
        emEdicao(ds);
        for (size_t i = 0; i < kDigitaveis.size(); ++i)
            if (ds.field(kDigitaveis[i]) != valores[i]) ds.set(kDigitaveis[i], valores[i]);
    }
};

// Steps 5 to 17, inside the caller's transaction: true once the file is in
// place and the month is marked (not yet committed).
bool geraNaTransacao(TdtmClone& clone, PassosGeracao& passos, ResultadoGeracao& resultado) {
    Cursor& ds = clone.tblDeclaracao_Servico;
    Progress* progresso = passos.progresso;

    // 5 to 8: the checks and the analysis, their lines numbered together.
    gravaSeEmEdicao(ds);
    EstadoAnalise estado;
    // The first line beginning with "Erro" becomes motivo unless a message already set it, and
    // every line still goes on to the window.
    estado.escreve = [&](const std::string& linha) {
        if (resultado.motivo.empty() && linha.rfind("Erro", 0) == 0) resultado.motivo = linha;
        if (passos.escreve) passos.escreve(linha);
    };
    posicao(progresso, 0);
    VerificaRegime(clone, estado);
    posicao(progresso, 1);
    VerificaDeclarante(clone, estado);
    estado.ModoGeracao = true;
    // A null month becomes a default Date, which then drives both the analysis and the file name.
    const Date mes = ds.field("DT_MES").asDate().value_or(Date());
    // With analisaEmJanela, the window runs the analysis and gives the answer. Otherwise
    // AnalisaDeclaracao runs here, and mostraAnalise answers only when there are results.
    if (passos.analisaEmJanela) {
        estado.RespostaAnalise = passos.analisaEmJanela(estado, mes);
    } else {
        const VereditoAnalise veredito = AnalisaDeclaracao(clone, mes, estado, progresso);
        if (veredito != VereditoAnalise::SemResultados && passos.mostraAnalise)
            estado.RespostaAnalise = passos.mostraAnalise(veredito, estado);
    }
    // Errors leave only "Cancela", whatever the window answered.
    if (estado.QtdErros > 0) estado.RespostaAnalise = "cancelar";
    posicao(progresso, 0);
    resultado.erros = estado.QtdErros;
    resultado.avisos = estado.QtdAvisos;

    // 9 to 12: the answer, the folder, the name, the question.
    if (estado.RespostaAnalise == "cancelar") {
        if (resultado.motivo.empty()) resultado.motivo = "Geração cancelada.";
        return false;
    }
    // Posts any edit the checks left, such as PC_RED_ISS reset to 0, so the writer reading the
    // database sees it.
    gravaSeEmEdicao(ds);
    // A missing escolhePasta callback is treated like a cancelled folder choice.
    const std::optional<std::string> pasta = passos.escolhePasta ? passos.escolhePasta() : std::nullopt;
    if (!pasta) {
        resultado.motivo = "Nenhuma pasta escolhida.";
        return false;
    }
    const ChaveDeclaracao chave{ds.asString("CD_CNPJ_CPF_DEC"), ds.asString("CD_CCM_DEC"), mes};
    const auto caminho =
        perguntaSubstituir(passos, CaminhoArquivoDeclaracao(*pasta, chave, ds.asString("IN_RET_DS") == "S"));
    if (!caminho) {
        resultado.motivo = "Arquivo não gerado!";
        return false;
    }

    // 13 to 17: the file, and the mark of the month just before the file
    // takes its name, so that both come into being with the commit.
    const auto marcaOMes = [&] {
        // Runs inside the writer after the temporary file is synced and before the rename. The
        // mark is posted in the same transaction, so any throw before the commit leaves it
        // unstored.
        if (passos.antesDeRenomear) passos.antesDeRenomear();
        emEdicao(ds);
        ds.set("IN_GER_DS", "S");
        ds.post();
    };
    // A refused text or a write failure throws out of this function and is handled by
    // GeraDeclaracao's catch.
    GravaDeclaracao(clone.DBZIMClone, chave, *caminho, {progresso, marcaOMes});
    resultado.arquivo = *caminho;
    return true;
}

}  // namespace

ResultadoGeracao GeraDeclaracao(TdtmClone& clone, PassosGeracao& passos) {
    ResultadoGeracao resultado;
    Parada para{passos, resultado};
    Cursor& ds = clone.tblDeclaracao_Servico;
    Progress* progresso = passos.progresso;

    // 1 to 4: the person responsible, the regional settings, the entries.
    const bool temMes = ds.active() && !ds.isEmpty();
    // These CPF checks run only when a month row is open; without one, entradasPreenchidas stops
    // later.
    if (temMes && !CpfResponsavelValido(clone, "CD_CPF_RESP")) {
        para("CPF inválido", "CD_CPF_RESP");
        return resultado;
    }
    // The previous responsible's CPF is optional and is checked only when it is filled.
    if (temMes && !ds.asString("CD_CPF_RESP_ANT").empty() && !CpfResponsavelValido(clone, "CD_CPF_RESP_ANT")) {
        para("CPF inválido", "CD_CPF_RESP_ANT");
        return resultado;
    }
    // The regional check shows its own message, so only motivo is set here.
    if (passos.configuracaoRegional && !passos.configuracaoRegional()) {
        resultado.motivo = "Configurações regionais divergentes.";
        return resultado;
    }
    if (!entradasPreenchidas(clone, para)) return resultado;

    // From the analysis to the file's rename one transaction holds the
    // store's write lock: the file holds exactly the month the analysis
    // approved (another program waits, told the store is in use), and a
    // generation that ends without its file stores nothing, the person
    // responsible included.
    const Digitados digitados(ds);
    try {
        // Scoped to the try block: leaving it without commit, by a false return or by an
        // exception, stores nothing of the generation.
        Transaction transacao(clone.DBZIMClone);
        if (geraNaTransacao(clone, passos, resultado)) {
            transacao.commit();
            resultado.gerado = true;
        }
    } catch (...) {
        // A refused text, a full disk, a store another program holds.
        resultado.motivo = textOfCurrentException();
        // A throw from the commit comes after arquivo was set; clearing it keeps arquivo empty
        // whenever gerado is false.
        resultado.arquivo.clear();
        passos.prompter.error(resultado.motivo);
    }
    // Progress returns to 0 on every ending, generated or not.
    posicao(progresso, 0);
    if (!resultado.gerado) {
        // The rollback re-read the row; what was typed goes back into it.
        digitados.devolve(ds);
        fechaDetalhes(clone);
        return resultado;
    }
    passos.prompter.information("Geração concluída com sucesso em \r" + resultado.arquivo +
                                "\rO arquivo pode ser transmitido!");
    fechaDetalhes(clone);
    return resultado;
}

}  // namespace zim
