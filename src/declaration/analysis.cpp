/*
 * Runs the month's analysis over the second data module. It reads the declarant and the month's
 * regime, checks that each registered service of an analysed kind is declared, and walks the
 * month's declared services, checking regime numbers, documents by family and regime warnings; it
 * then looks for gaps in the invoice numbering. Results go through EstadoAnalise, which counts and
 * numbers errors and warnings and passes each line to its escreve callback. A Trabalho carries the
 * keys, the connection and the cancel state through the steps. AnalisaIncidencia places the module
 * on the declarant and month and resets the counters, then calls AnalisaDeclaracao, which ends
 * with a verdict.
 */
#include "declaration/analysis.h"

#include "base/progress.h"
#include "declaration/analysis_work.h"
#include "domain/places.h"
#include "domain/vocabularies.h"
#include "store/database.h"
#include "store/dtm.h"
#include "store/queries.h"

namespace zim {

void EstadoAnalise::linha(const std::string& texto) {
    // Without an escreve callback the lines are dropped, but erro and aviso still count.
    if (escreve) escreve(texto);
}

void EstadoAnalise::erro(const std::string& texto) {
    // The counter is incremented before it is written. Example: with QtdErros at 2 and texto " -
    // Serviço 0123 …", the line is "Erro : 3 - Serviço 0123 …".
    linha("Erro : " + std::to_string(++QtdErros) + texto);
    linha("");
}

void EstadoAnalise::aviso(const std::string& texto) {
    linha("Aviso : " + std::to_string(++QtdAvisos) + texto);
    linha("");
}

namespace {

using namespace analise;

const std::string kVerifiqueRegime =
    ", verifique aba de Dados Fiscais -> Notas Fiscais Emitidas clicando no botão \"Regime Especial/Isenções\".";

// Errors take precedence over warnings. The error verdict writes its count line only in generation
// mode; the warning lines are written in both modes; the success line only outside generation
// mode. RespostaAnalise is cleared in every case.
VereditoAnalise veredito(EstadoAnalise& e) {
    e.RespostaAnalise.clear();
    if (e.QtdErros > 0) {
        if (e.ModoGeracao)
            e.linha("Arquivo de declaração não pode ser gerado. Total de erros:" + std::to_string(e.QtdErros) + ".");
        return VereditoAnalise::ComErros;
    }
    if (e.QtdAvisos > 0) {
        e.linha("");
        e.linha("Arquivo de declaração verificado com alertas, mas pode ser gerado!");
        return VereditoAnalise::ComAvisos;
    }
    if (!e.ModoGeracao) e.linha("Análise concluída com sucesso. O arquivo desta incidência pode ser gerado.");
    return VereditoAnalise::SemResultados;
}

void avanca(Trabalho& t, Progress* progresso, int posicao) {
    // The bar moves only in generation mode and only when a Progress was given.
    if (progresso && t.estado.ModoGeracao) progresso->setPosition(posicao);
}

// The declarant, its qualification and the month's regime, from the rows the
// caller placed the second data module on.
void leDeclaranteEMes(TdtmClone& clone, Trabalho& t) {
    t.cnpj = clone.tblDeclarante.asString("CD_CNPJ_CPF_DEC");
    t.ccm = clone.tblDeclarante.asString("CD_CCM_DEC");
    t.tpDec = clone.tblDeclarante.asString("TP_DEC");
    auto st = t.db.prepared(
        "SELECT TP_REG_DS, PC_RED_ISS FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? "
        "AND DT_MES = ?");
    st->bind(1, t.cnpj);
    st->bind(2, t.ccm);
    st->bind(3, t.mes);
    // With no declaration row for the month, tpRegDs and pcRedIss keep the values Trabalho started
    // with.
    if (st->step()) {
        t.tpRegDs = st->column(0).asString();
        t.pcRedIss = st->column(1).asDouble();
    }
    // Decides whether places carry a state; the invoice checks switch between state plus
    // municipality and municipality category on this flag.
    t.localComEstado = LocalComEstado(t.mes);
}

// Step 1: every registered service of an analysed kind must be declared in
// the month, as invoices or as tickets.
void servicosNaoDeclarados(Trabalho& t) {
    // The codes are collected inside their own scope, so the first statement is finished before
    // the per-code queries run.
    std::vector<std::string> codigos;
    {
        auto st = t.db.prepared(
            "SELECT NR_SERV FROM servico_declarante WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? ORDER BY NR_SERV");
        st->bind(1, t.cnpj);
        st->bind(2, t.ccm);
        while (st->step()) codigos.push_back(st->column(0).asString());
    }
    for (const std::string& codigo : codigos) {
        auto periodo = t.servicos.periodoDoDetalhe(codigo, t.mes);
        // Codes with no detail period in the month, or whose type is not analysed, are skipped.
        if (!periodo || !ServicoAnalisadoNaDeclaracao(periodo->tpServ)) continue;
        auto st = t.db.prepared(
            "SELECT 1 FROM dado_fiscal WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? "
            "AND TP_DF IN ('N', 'I') AND NR_SERV = ?");
        st->bind(1, t.cnpj);
        st->bind(2, t.ccm);
        st->bind(3, t.mes);
        st->bind(4, codigo);
        if (st->step()) continue;
        t.estado.erro(" - Serviço " + codigo +
                      " consta no cadastro (FDC) e não está declarado para esta incidência, declare se houve ou não "
                      "movimento para este serviço na aba de Dados Fiscais.");
    }
}

// Reads all of the month's declared services at once, ordered by family and code. The LEFT JOIN
// leaves the regime columns null for a service without a regime row.
std::vector<ServicoDeclarado> servicosDoMes(Trabalho& t) {
    std::vector<ServicoDeclarado> servicos;
    auto st = t.db.prepared(
        "SELECT df.TP_DF, df.NR_SERV, df.IN_MOV_DF, df.IN_DISP_DOC, r.rowid, r.IN_REG_CONS_NF, r.DC_PROC_CONS_NF, "
        "r.IN_REG_ECF, r.DC_PROC_ECF, r.IN_REG_CCM_CENTRA, r.DC_PROC_CCM_CENTRA, r.CD_CCM_CENTRA, r.IN_REG_AUT, "
        "r.DC_PROC_AUT, r.PC_ISEN_ISS "
        "FROM dado_fiscal df LEFT JOIN dado_fiscal_regime r ON r.CD_CNPJ_CPF_DEC = df.CD_CNPJ_CPF_DEC "
        "AND r.CD_CCM_DEC = df.CD_CCM_DEC AND r.DT_MES = df.DT_MES AND r.TP_DF = df.TP_DF AND r.NR_SERV = df.NR_SERV "
        "WHERE df.CD_CNPJ_CPF_DEC = ? AND df.CD_CCM_DEC = ? AND df.DT_MES = ? ORDER BY df.TP_DF, df.NR_SERV");
    st->bind(1, t.cnpj);
    st->bind(2, t.ccm);
    st->bind(3, t.mes);
    while (st->step()) {
        ServicoDeclarado s;
        s.tpDf = st->column(0).asString();
        s.nrServ = st->column(1).asString();
        s.inMovDf = st->column(2).asString();
        s.inDispDoc = st->column(3).asString();
        // The regime row's rowid is null only when the join found no regime row, so it marks
        // whether a regime row exists.
        s.temRegime = !st->column(4).isNull();
        s.inRegConsNf = st->column(5);
        s.dcProcConsNf = st->column(6);
        s.inRegEcf = st->column(7);
        s.dcProcEcf = st->column(8);
        s.inRegCcmCentra = st->column(9);
        s.dcProcCcmCentra = st->column(10);
        s.cdCcmCentra = st->column(11);
        s.inRegAut = st->column(12);
        s.dcProcAut = st->column(13);
        s.pcIsenIss = st->column(14);
        servicos.push_back(std::move(s));
    }
    return servicos;
}

// Step 2.1: the numbers a claimed special regime needs.
void verificaRegime(Trabalho& t, const ServicoDeclarado& s) {
    // Without a regime row none of these checks apply.
    if (!s.temRegime) return;
    const std::string servico = " - Serviço " + s.nrServ;
    if (txt(s.inRegConsNf) == "S" && nulo(s.dcProcConsNf))
        t.estado.erro(servico + " possui regime especial de consolidação de notas. O número do regime deve ser "
                                "preenchido" + kVerifiqueRegime);
    if (txt(s.inRegEcf) == "S" && nulo(s.dcProcEcf))
        t.estado.erro(servico + " possui regime especial de emissão de cupom fiscal. O número do regime deve ser "
                                "preenchido" + kVerifiqueRegime);
    // Each of the two centralisation messages names the field it asks for:
    // a claimed centralisation needs the centralising CCM and the regime
    // number. A regime that is not claimed needs neither, so a number left
    // behind after unticking it is not a fault of the declaration.
    if (txt(s.inRegCcmCentra) == "S") {
        if (nulo(s.cdCcmCentra))
            t.estado.erro(servico + " possui regime especial de centralização de CCM. O código do CCM deve ser "
                                    "preenchido" + kVerifiqueRegime);
        if (nulo(s.dcProcCcmCentra))
            t.estado.erro(servico + " possui regime especial de centralização de CCM. O número do regime deve ser "
                                    "preenchido" + kVerifiqueRegime);
    }
    // Worded as the other regimes, after the regime's name on the regime dialog.
    if (txt(s.inRegAut) == "S" && nulo(s.dcProcAut))
        t.estado.erro(servico + " possui regime especial de autorização para emissão de NF Municipal/Estadual. O "
                                "número do regime deve ser preenchido" + kVerifiqueRegime);
    // Example: 120 or -5 is an error; 0 and 100 pass.
    if (num(s.pcIsenIss) > 100 || num(s.pcIsenIss) < 0)
        t.estado.erro(" - Percentual de Redução (Isenção Parcial) para o Serviço " + s.nrServ +
                      " está inválido" + kVerifiqueRegime);
}

// "Não houve movimento" not ticked and not dispensed from issuing documents.
// The dispensation flag is left empty on the invoice and ticket rows a new
// month creates, and empty means not dispensed: reading only "N" as such
// would never ask for the documents of those services.
bool semMovimentoDeclarado(const ServicoDeclarado& s) { return s.inMovDf == "N" && s.inDispDoc != "S"; }

// Step 2.2: the documents of the declared service, by family.
void analisaDocumentos(Trabalho& t, TdtmClone& clone, ServicoDeclarado& s, Progress* progresso) {
    if (s.tpDf == FamiliaNotaFiscal) {
        // The analyser returns the number of documents it read. Zero documents with movement
        // declared is an error, unless the walk was cancelled, so a walk cut short by a cancel is
        // not reported as empty.
        if (AnalisaNotasFiscais(t, s) == 0 && semMovimentoDeclarado(s) && !t.interrompida())
            t.estado.erro(" - Serviço " + s.nrServ +
                          " está declarado mas não houve movimento. Declare as respectivas notas ou informe que não "
                          "houve movimento neste serviço na aba de Dados Fiscais -> Notas Fiscais Emitidas.");
        // The bar goes to 3 after invoices and to 4 after tickets; received documents do not move
        // it.
        avanca(t, progresso, 3);
    } else if (s.tpDf == FamiliaIngresso) {
        if (AnalisaIngressos(t, s) == 0 && semMovimentoDeclarado(s) && !t.interrompida())
            t.estado.erro(" - Serviço " + s.nrServ +
                          " está declarado mas não houve movimento. Declare os respectivos bilhetes ou informe que "
                          "não houve movimento neste serviço na aba de Dados Fiscais -> Bilhetes de Diversão "
                          "Pública.");
        avanca(t, progresso, 4);
    } else if (s.tpDf == FamiliaDocumentoRecebido) {
        // A pending edit of the received documents is ended before the stored rows are read.
        if (clone.tblDocumento_recebido.inEdit()) clone.tblDocumento_recebido.checkBrowseMode();
        // Declarant types "2" and "3" are never asked for received documents, even when none are
        // declared.
        const bool obrigado = t.tpDec != "2" && t.tpDec != "3";
        if (AnalisaDocumentosRecebidos(t, s) == 0 && obrigado && semMovimentoDeclarado(s) && !t.interrompida())
            t.estado.erro(" - Não há movimento declarado. Declare os respectivos documentos relativos a Serviços "
                          "Tomados ou informe que não houve movimento na aba de Dados Fiscais -> Documentos "
                          "relativos a Serviços Tomados.");
    }
}

// Step 2.3: an edit of the declared service left pending in the second
// module follows the rule of the corrections.
void deixaServico(Trabalho& t, TdtmClone& clone) {
    Cursor& df = clone.tblDado_Fiscal;
    // QtdErros counts the whole analysis, including earlier services and the generation's own
    // checks, so one earlier error cancels this pending edit.
    if (!df.inEdit()) return;
    if (t.estado.QtdErros == 0)
        df.checkBrowseMode();
    else
        df.cancel();
}

// Step 2.4.
void avisosDeRegime(Trabalho& t, ServicoDeclarado& s) {
    // TemCupom and TemOutroModelo were set while this service's invoices were analysed.
    if (txt(s.inRegEcf) != "S" && s.TemCupom)
        t.estado.aviso(" - Declarante não possui Regime Especial para emissão de Cupom Fiscal para o serviço " +
                       s.nrServ + ", mas possui Cupons Fiscais declarados.");
    if (txt(s.inRegAut) != "S" && s.TemOutroModelo)
        t.estado.aviso(" - Declarante não possui Regime Especial para emissão de NF Municipal/Estadual diferente dos "
                       "modelos 1 e 1A para o serviço " + s.nrServ + ", mas possui Nota declarada neste tipo.");
    s.TemCupom = false;
    s.TemOutroModelo = false;
}

// Step 3: gaps in the numbering of the month's invoices of each type and
// series, a lost invoice or a range counting up to its final number.
void quebrasDeSequencia(Trabalho& t) {
    // Columns are type, series, number, situation and final number. A gap is found only when the
    // query returns each type and series together, in ascending number order.
    auto st = t.db.prepared(sql::qryVerificaQuebraNF);
    st->bind("p_cd_cnpj_cpf_dec", t.cnpj);
    st->bind("p_cd_ccm_dec", t.ccm);
    st->bind("p_dt_mes", t.mes);
    std::string tipoAnterior, serieAnterior;
    std::int64_t ultimoNumero = 0;
    bool primeira = true;
    while (st->step()) {
        const std::string tipo = st->column(0).asString(), serie = st->column(1).asString();
        const std::int64_t numero = st->column(2).asInt(), numeroFinal = st->column(4).asInt();
        const std::string situacao = st->column(3).asString();
        // The first row overall, and the first row of each new type or series, never warn.
        if (!primeira && tipo == tipoAnterior && serie == serieAnterior && numero != ultimoNumero + 1)
            t.estado.aviso(" - Há quebra de sequência das notas fiscais do tipo " + tipo + ", série " + serie +
                           ", número da nota fiscal entre " + std::to_string(ultimoNumero) + " e " +
                           std::to_string(numero) + ".");
        primeira = false;
        tipoAnterior = tipo;
        serieAnterior = serie;
        const bool vaiAteOFinal = situacao == "E" || tipo == "NFSS" || (tipo == "NFS" && comeca(serie, "E"));
        // Example: a lost invoice ("E") numbered 10 with final 14 makes 15 the next expected
        // number; a row numbered 17 then warns "entre 14 e 17". A final number below 1 is ignored.
        ultimoNumero = (numeroFinal >= 1 && vaiAteOFinal) ? numeroFinal : numero;
    }
}

// The second module's document views were read before the corrections were
// written; they show the stored rows again.
void releVisoes(TdtmClone& clone) {
    // Only open cursors that are not being edited are refreshed, so a pending edit is left as it
    // is.
    for (Cursor* c : {&clone.tblNF_emitida, &clone.tblIngresso, &clone.tblDocumento_recebido})
        if (c->active() && !c->inEdit()) c->refresh();
}

}  // namespace

VereditoAnalise AnalisaDeclaracao(TdtmClone& clone, const Date& mes, EstadoAnalise& estado, Progress* progresso) {
    // Cleared on each call; only a cancel in this run sets it again.
    estado.Interrompida = false;
    Trabalho t(clone.DBZIMClone, estado, progresso);
    // Any day of the month names the month; the keys use its first day.
    t.mes = mes.firstOfMonth();
    leDeclaranteEMes(clone, t);

    servicosNaoDeclarados(t);
    avanca(t, progresso, 2);
    // The declared services are read in full before the walk, and the cancel is checked before and
    // after each service's documents.
    for (ServicoDeclarado& s : servicosDoMes(t)) {
        if (t.interrompida()) break;
        verificaRegime(t, s);
        analisaDocumentos(t, clone, s, progresso);
        // After a cancel during the documents, the pending edit and the regime warnings of that
        // service are not handled.
        if (t.interrompida()) break;
        deixaServico(t, clone);
        avisosDeRegime(t, s);
    }
    if (!t.interrompida()) {
        avanca(t, progresso, 5);
        quebrasDeSequencia(t);
        avanca(t, progresso, 6);
    }
    // encerra runs on both the cancelled and the completed path, before the views are read again.
    t.encerra();
    releVisoes(clone);
    if (t.interrompida()) {
        estado.Interrompida = true;
        estado.RespostaAnalise = "cancelar";
        // The cancel verdict is worked out here rather than by veredito, so no verdict line is
        // written and RespostaAnalise stays "cancelar".
        return estado.QtdErros > 0 ? VereditoAnalise::ComErros
                                   : (estado.QtdAvisos > 0 ? VereditoAnalise::ComAvisos : VereditoAnalise::SemResultados);
    }
    return veredito(estado);
}

std::optional<VereditoAnalise> AnalisaIncidencia(TdtmClone& clone, const std::string& cnpjCpf, std::string ccm,
                                                 const Date& mes, EstadoAnalise& estado, Progress* progresso,
                                                 const std::function<void()>& limpaTexto) {
    // An empty CCM is looked up as "0".
    if (ccm.empty()) ccm = "0";
    clone.tblDeclarante.open();
    // When the declarant is not found, nothing else is done; tblDeclarante is left open.
    if (!clone.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {cnpjCpf, ccm})) return std::nullopt;
    clone.tblDeclaracao_Servico.open();
    // limpaTexto runs only when the month's declaration row exists and a callback was given; the
    // analysis itself runs either way.
    if (clone.tblDeclaracao_Servico.locate({"DT_MES"}, {mes.firstOfMonth()}) && limpaTexto) limpaTexto();
    estado.linha("Analisando incidência...\r\r");
    // The counters are reset here; AnalisaDeclaracao alone adds to whatever `estado` already
    // holds.
    estado.QtdErros = 0;
    estado.QtdAvisos = 0;
    estado.ModoGeracao = false;
    return AnalisaDeclaracao(clone, mes, estado, progresso);
}

}  // namespace zim
