/*
 * Creates and edits a declarant's months and their declared services. Opening a month writes its
 * declaracao_servico row and a dado_fiscal row for each registered code of the month, plus the "D"
 * row, in one transaction. The month row's regime and reduction go through the same checks whether
 * a month is opened or changed later. Other functions list the codes a month can still declare,
 * look up a code's period, set a service's indicators and open a declared service's document
 * views. The import helpers write the same rows straight through the database and leave existing
 * rows as they are.
 */
#include "declarants/months.h"

#include "base/errors.h"
#include "base/format.h"
#include "base/prompter.h"
#include "base/session.h"
#include "domain/services.h"
#include "store/database.h"
#include "store/dtm.h"

namespace zim {

namespace {

// A code's detail period covers the month when it started by then and ends on or after it, or has
// no end. Rows come ordered by code, then start, so a code with two covering periods comes twice
// in a row.
const char* const kServicosRegistradosDoMes =
    "select servico.NR_SERV, servico_detalhe.TP_SERV "
    "from servico, servico_declarante, servico_detalhe "
    "where servico.NR_SERV = servico_detalhe.NR_SERV "
    "and ((servico_detalhe.DT_INI_SERV <= :p_dt_mes and servico_detalhe.DT_FIM_SERV >= :p_dt_mes) "
    "or (servico_detalhe.DT_FIM_SERV is NULL and :p_dt_mes >= servico_detalhe.DT_INI_SERV)) "
    "and servico_declarante.cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec "
    "and servico_declarante.cd_ccm_dec = :p_cd_ccm_dec "
    "and servico.NR_SERV = servico_declarante.NR_SERV "
    "order by servico.NR_SERV, servico_detalhe.DT_INI_SERV";

// Closing these views makes them read the store again when next opened.
void fechaDocumentos(Tdtm& dtm) {
    for (Cursor* v : {&dtm.tblIngressoChancelado, &dtm.tblIngressoConsumido, &dtm.tblNF_emitida, &dtm.tblDado_Fiscal})
        v->close();
}

// Only family "D" has IN_DISP_DOC set; the two other flags start as "N" for every family. A
// refused post leaves the row in edit, so callers cancel it.
void appendService(Cursor& df, const std::string& tpDf, const std::string& nrServ) {
    df.append();
    df.set("TP_DF", tpDf);
    df.set("NR_SERV", nrServ);
    df.set("IN_MOV_DF", "N");
    df.set("IN_REG_ESTIM", "N");
    if (tpDf == "D") df.set("IN_DISP_DOC", "N");
    df.post();
}

// The family a registered code gets when a month is opened, or "" for none.
std::string familiaDoServico(const std::string& tpServ) {
    // Example: type "M" or "S" gives invoices ("N"), "B" gives tickets ("I"), and any other type,
    // such as "R", gives "" and no row.
    if (tpServ == "M" || tpServ == "S") return "N";
    if (tpServ == "B") return "I";
    return {};
}

// Runs inside the caller's transaction, on the open dado_fiscal view.
void criaServicosDoMes(Tdtm& dtm, const std::string& cnpj, const std::string& ccm, const Date& mes) {
    Statement st(dtm.DBZIM, kServicosRegistradosDoMes);
    st.bind("p_dt_mes", mes);
    st.bind("p_cd_cnpj_cpf_dec", cnpj);
    st.bind("p_cd_ccm_dec", ccm);
    // The key is family plus code, for example "N" + "1234" gives "N1234", so the second row of a
    // repeated code is skipped.
    std::set<std::string> criados;  // a code whose periods overlap is declared once
    Cursor& df = dtm.tblDado_Fiscal;
    df.open();
    while (st.step()) {
        std::string code = st.column(0).asString(), familia = familiaDoServico(st.column(1).asString());
        if (familia.empty() || !criados.insert(familia + code).second) continue;
        appendService(df, familia, code);
    }
    // The documents row ("D", "0") is added to every month, even when the query finds no code.
    appendService(df, "D", "0");
}

// Used with "SELECT 1" queries, which give 1 on a match and a null value otherwise.
bool temLinhas(Database& db, const std::string& sql, const std::vector<Value>& params) {
    return !db.scalar(sql, params).isNull();
}

// --- the month's regime ---

constexpr const char* kInformacaoSimples =
    "Quando o serviço for prestado com retenção de ISS, o campo \"Observação\" na aba \"Notas Fiscais Emitidas\" "
    "deverá ser preenchido com o valor do ISS retido.";

constexpr const char* kAvisoMicroempresa =
    "O declarante deverá observar os prazos e as condições (inclusive os serviços impeditivos) para ter direito ao "
    "enquadramento no regime de Microempresa.\r\rOs responsáveis tributários ficam desobrigados do pagamento e da "
    "retenção do Imposto quanto o prestador do serviço for microempresa, assim definida pela legislação municipal "
    "vigente, durante o período em que gozar do direito à redução do valor ISS.\r\rO pagamento do Imposto deve ser "
    "feito pelo prestador do serviço.";

// A qualification other than "1", "2" or "3" has an empty set, so every regime is refused for it.
void confereRegimePermitido(const std::string& tpDec, const std::string& regime) {
    if (!RegimesPermitidos(tpDec).count(regime)) throw erro("Regime não permitido para a qualificação do declarante.");
}

// The percentage as typed in the reduction combo. Its range is the store's
// own limit of PC_RED_ISS, refused as the value is set.
double percentualDigitado(const std::string& texto) {
    // Blank text, or text of only spaces and tabs, is refused before any parsing.
    if (texto.find_first_not_of(" \t") == std::string::npos) throw erro("Percentual de redução deve ser preenchido!");
    const auto pc = parseDecimal(texto);
    if (!pc) throw erro("Percentual de redução inválido: " + texto);
    // Example: "12.345" has three decimal places and is refused, while "12.34" passes.
    if (decimalPlaces(texto) > 2)
        throw erro("O percentual de redução aceita no máximo duas casas decimais: " + texto);
    return *pc;
}

// The store keeps the percentage within its range; the refusal names the
// box as the user reads it.
void defineReducaoNoMes(Cursor& ds, const std::string& texto, double reducao) {
    // The store refuses values out of range; the message is reworded with the store's maximum, or
    // 100 when it reports none.
    try {
        ds.set("PC_RED_ISS", reducao);
    } catch (const RangeError&) {
        throw erro("O valor " + texto + " não é válido para o campo \"Percentual de redução do ISS\". O intervalo "
                   "permitido é de 0 a " + formatDecimal(ds.maximumOf("PC_RED_ISS").value_or(100)) + ".");
    }
}

// A reduction of 0 under regime "M" gives no warning.
void avisaMicroempresa(Prompter& prompter, double reducao) {
    if (reducao > 0) prompter.warning(kAvisoMicroempresa);
}

void informaSimples(Prompter& prompter) { prompter.information(kInformacaoSimples, "Optante pelo simples"); }

// The percentage a month opens with under a regime, after the rules of the
// regime buttons and the reduction combo.
double reducaoDeAbertura(const std::string& tpDec, const EscolhaRegime& escolha) {
    // "N" returns before the permission check, so it is never refused.
    if (escolha.regime == "N") return 0.0;  // every month opens under "N", whatever the qualification
    confereRegimePermitido(tpDec, escolha.regime);
    // Only "M" reads the typed percentage; "F" opens with 0.
    return escolha.regime == "M" ? percentualDigitado(escolha.reducao) : 0.0;
}

// The messages of the regime buttons and the reduction combo, once the month
// is stored: none for a month refused, none while its transaction is open.
void informaRegimeDeAbertura(Prompter& prompter, const std::string& regime, double reducao) {
    // Called only after the month's commit, so no message box waits with the transaction open.
    if (regime == "F") informaSimples(prompter);
    if (regime == "M") avisaMicroempresa(prompter, reducao);
}

Cursor& mesCorrente(Tdtm& dtm) {
    Cursor& ds = dtm.tblDeclaracao_Servico;
    // Throws when the months view is closed or has no row.
    if (!ds.active() || ds.isEmpty()) throw erro("Nenhum mês de incidência selecionado.");
    return ds;
}

}  // namespace

// The digits are MMYYYY. Example: "032024" becomes "03/2024" and is parsed as "01/03/2024". Any
// other length is refused even when it parses.
ResultadoNovoMes DeclaraNovoMes(Tdtm& dtm, Prompter& prompter, const std::string& digitos,
                                const EscolhaRegime& regime) {
    std::string mesAno = digitos.size() == 6 ? digitos.substr(0, 2) + "/" + digitos.substr(2) : digitos;
    auto mes = Date::fromDisplay("01/" + mesAno);
    if (digitos.size() != 6 || !mes) {
        prompter.warning("Data inválida!");
        return ResultadoNovoMes::DataInvalida;
    }
    Cursor& declarante = dtm.tblDeclarante;
    std::string cnpj = declarante.asString("CD_CNPJ_CPF_DEC"), ccm = declarante.asString("CD_CCM_DEC");
    // An existing month is refused with a warning, and nothing is written.
    if (temLinhas(dtm.DBZIM,
                  "SELECT 1 FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?",
                  {cnpj, ccm, *mes})) {
        prompter.warning("Mês " + mesAno +
                         " já declarado, para selecioná-lo \rutilize o campo de meses de incidência já declarados");
        return ResultadoNovoMes::JaDeclarado;
    }
    // The regime and percentage are checked before any view is touched, so a refusal throws with
    // nothing changed.
    const double reducao = reducaoDeAbertura(declarante.asString("TP_DEC"), regime);
    fechaDocumentos(dtm);
    Cursor& ds = dtm.tblDeclaracao_Servico;
    ds.open();
    // The commit comes only after the month row and all its service rows have been posted.
    Transaction tx(dtm.DBZIM);
    try {
        ds.append();
        ds.set("CD_CNPJ_CPF_DEC", cnpj);
        ds.set("CD_CCM_DEC", ccm);
        ds.set("DT_MES", *mes);
        ds.set("TP_REG_DS", regime.regime);
        defineReducaoNoMes(ds, regime.reducao, reducao);
        ds.post();
        criaServicosDoMes(dtm, cnpj, ccm, *mes);
        tx.commit();
    } catch (...) {
        // Nothing of the month stays behind a failure: the views are re-read.
        if (ds.inEdit()) ds.cancel();
        if (dtm.tblDado_Fiscal.inEdit()) dtm.tblDado_Fiscal.cancel();
        fechaDocumentos(dtm);
        ds.close();
        throw;
    }
    // The view is re-read and placed on the new month before the messages are shown.
    ds.refresh();
    ds.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES"}, {cnpj, ccm, *mes});
    informaRegimeDeAbertura(prompter, regime.regime, reducao);
    return ResultadoNovoMes::Criado;
}

// Qualifications "1" and "2" allow all three regimes, "3" allows "N" and "M", and any other allows
// none.
std::set<std::string> RegimesPermitidos(const std::string& tpDec) {
    if (tpDec == "1" || tpDec == "2") return {"N", "F", "M"};
    if (tpDec == "3") return {"N", "M"};
    return {};
}

// The reduction is always reset to 0. For "M" the row is left in edit and true is returned, so the
// caller can ask for the percentage through DefineReducao. Any other regime is posted, and false
// is returned. A refused post cancels the edit and rethrows.
bool EscolheRegime(Tdtm& dtm, Prompter& prompter, const std::string& tpDec, const std::string& regime) {
    Cursor& ds = mesCorrente(dtm);
    confereRegimePermitido(tpDec, regime);
    if (!ds.inEdit()) ds.edit();
    ds.set("TP_REG_DS", regime);
    ds.set("PC_RED_ISS", 0.0);
    if (regime == "F") informaSimples(prompter);
    if (regime == "M") return true;
    try {
        ds.post();
    } catch (...) {
        ds.cancel();
        throw;
    }
    return false;
}

// Returns false when no edit is open and the typed value equals the stored one, so retyping the
// same percentage posts nothing. Otherwise the row is set, warned about when the value is above 0,
// posted, and true is returned.
bool DefineReducao(Tdtm& dtm, Prompter& prompter, const std::string& texto) {
    Cursor& ds = mesCorrente(dtm);
    const double reducao = percentualDigitado(texto);
    if (!ds.inEdit() && ds.asDouble("PC_RED_ISS") == reducao) return false;
    if (!ds.inEdit()) ds.edit();
    // An out-of-range value throws here, before any warning and before the post.
    defineReducaoNoMes(ds, texto, reducao);  // refused out of 0 to 100 before any warning
    avisaMicroempresa(prompter, reducao);
    ds.post();
    return true;
}

// Mode "D" lists codes of type "R" except "0", highest code first. Any other mode lists the codes
// not of type "R" that the month has not yet declared under family `modo`. Both lists keep only
// codes that start with `prefixo`.
std::vector<ServicoOferecido> ServicosOferecidos(Tdtm& dtm, const std::string& modo, const std::string& prefixo) {
    Cursor& ds = dtm.tblDeclaracao_Servico;
    std::string sql;
    if (modo == "D") {
        sql = "select s.NR_SERV, sd.DC_SERV, sd.TP_SERV, sd.DT_FIM_SERV from servico s, servico_detalhe sd "
              "where sd.TP_SERV = 'R' and s.NR_SERV <> '0' and s.NR_SERV = sd.NR_SERV "
              "and ((sd.DT_INI_SERV <= :p_dt_mes and sd.DT_FIM_SERV >= :p_dt_mes) or sd.DT_FIM_SERV is NULL) "
              "and substr(s.NR_SERV, 1, length(:p_prefixo)) = :p_prefixo "
              "order by s.NR_SERV desc";
    } else {
        sql = "select s.NR_SERV, sd.DC_SERV, sd.TP_SERV, sd.DT_FIM_SERV from servico s, servico_detalhe sd "
              "where s.NR_SERV = sd.NR_SERV "
              "and ((sd.DT_INI_SERV <= :p_dt_mes and sd.DT_FIM_SERV >= :p_dt_mes) or sd.DT_FIM_SERV is NULL) "
              "and s.NR_SERV not in (select NR_SERV from dado_fiscal "
              "where dado_fiscal.cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec and dado_fiscal.cd_ccm_dec = :p_cd_ccm_dec "
              "and dado_fiscal.dt_mes = :p_dt_mes and dado_fiscal.tp_df = :p_tp_df) "
              "and sd.TP_SERV <> 'R' "
              "and substr(s.NR_SERV, 1, length(:p_prefixo)) = :p_prefixo "
              "order by s.NR_SERV, sd.DT_INI_SERV";
    }
    Statement st(dtm.DBZIM, sql);
    // The month, and in the second query the declarant, come from the current row of the months
    // view.
    st.bind("p_dt_mes", ds.field("DT_MES"));
    st.bind("p_prefixo", prefixo);
    if (modo != "D") {
        st.bind("p_cd_cnpj_cpf_dec", ds.field("CD_CNPJ_CPF_DEC"));
        st.bind("p_cd_ccm_dec", ds.field("CD_CCM_DEC"));
        st.bind("p_tp_df", modo);
    }
    std::vector<ServicoOferecido> out;
    while (st.step())
        out.push_back({st.column(0).asString(), st.column(1).asString(), st.column(2).asString(), st.column(3).asDate()});
    return out;
}

namespace {
// A period covers the month when it started on or before its first day and
// has not ended before it.
const char* const kPeriodoValido =
    "((DT_INI_SERV <= :p_dt_mes and DT_FIM_SERV >= :p_dt_mes) or (DT_FIM_SERV is NULL and DT_INI_SERV <= :p_dt_mes))";
}  // namespace

// The descriptions of the codes whose collection code is `codigo`, for periods that cover the
// month, ordered by code.
std::vector<std::string> ServicosDoRecolhimento(Tdtm& dtm, const std::string& codigo, const Date& mes) {
    Statement st(dtm.DBZIM, std::string("select DC_SERV from servico_detalhe where NR_SERV_RECOL = :p_codigo and ") +
                                kPeriodoValido + " order by NR_SERV");
    st.bind("p_codigo", codigo);
    st.bind("p_dt_mes", mes);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.column(0).asString());
    return out;
}

std::optional<PeriodoServico> PeriodoDoServico(Tdtm& dtm, const std::string& codigo, const Date& mes) {
    // Ordering by start date, newest first, makes the first row the period that started most
    // recently among those covering the month.
    Statement st(dtm.DBZIM, std::string("select TP_SERV, DC_SERV from servico_detalhe where NR_SERV = :p_codigo and ") +
                                kPeriodoValido + " order by DT_INI_SERV desc");
    st.bind("p_codigo", codigo);
    st.bind("p_dt_mes", mes);
    if (!st.step()) return std::nullopt;
    return PeriodoServico{st.column(0).asString(), st.column(1).asString()};
}

void DeclaraOutroServico(Tdtm& dtm, const std::string& tpDf, const std::string& nrServ) {
    Cursor& df = dtm.tblDado_Fiscal;
    // A pending edit on the view is posted, or refused, before the new row is appended.
    df.checkBrowseMode();
    df.open();
    try {
        appendService(df, tpDf, nrServ);
    } catch (...) {
        if (df.inEdit()) df.cancel();
        throw;
    }
}

bool PermiteIsencaoDeBilhetes(Tdtm& dtm, Prompter& prompter, const std::string& codigo, const Date& mes) {
    Query& q = dtm.qryValidaServico;
    // The fields are read only when ServicoDisponivel returns true, and the query is closed in
    // every case.
    const bool permitida = ServicoDisponivel(dtm, codigo, mes) && q.field("in_isen_serv").asString() == "S" &&
                           q.field("tp_serv").asString() == "B";
    q.close();
    if (!permitida) prompter.error("Percentual de isenção não permitido para este serviço");
    return permitida;
}

std::string MarcaIndicadorDoServico(Tdtm& dtm, Prompter& prompter, const std::string& campo, bool marcado,
                                    const std::string& mes) {
    Cursor& df = dtm.tblDado_Fiscal;
    if (!df.active() || df.isEmpty()) throw erro("Nenhum serviço declarado está selecionado.");
    // Checking "no movement" goes through MarcaSemMovimento, which may ask first. Unchecking it,
    // or setting the other two indicators, leaves the row in edit for the caller to post.
    if (campo == "IN_MOV_DF" && marcado) return MarcaSemMovimento(dtm, prompter, mes);
    if (campo != "IN_MOV_DF" && campo != "IN_REG_ESTIM" && campo != "IN_DISP_DOC")
        throw erro("Indicador desconhecido: " + campo);
    // Example: IN_REG_ESTIM on a "D" row is refused.
    if (campo != "IN_MOV_DF" && df.asString("TP_DF") == "D")
        throw erro(campo + " não se aplica aos documentos relativos a serviços tomados.");
    if (!df.inEdit()) df.edit();
    df.set(campo, marcado ? "S" : "N");
    return marcado ? "S" : "N";
}

// Invoices ("N") and tickets ("I") are checked for this service only. Any other family checks the
// documents received in the whole month. When documents exist, a warning is shown and "N" is
// written. Otherwise the answer to the question decides between "S" and "N". The value is always
// written, and the row is left in edit.
std::string MarcaSemMovimento(Tdtm& dtm, Prompter& prompter, const std::string& mes) {
    Cursor& df = dtm.tblDado_Fiscal;
    std::string tpDf = df.asString("TP_DF"), code = df.asString("NR_SERV");
    std::vector<Value> servico = {df.field("CD_CNPJ_CPF_DEC"), df.field("CD_CCM_DEC"), df.field("DT_MES"), tpDf, code};
    const std::string chaveServico =
        " WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? AND TP_DF = ? AND NR_SERV = ?";
    bool temDocumentos = false;
    std::string recusa = "Já existem movimentos para este serviço!", pergunta;
    if (tpDf == "N") {
        temDocumentos = temLinhas(dtm.DBZIM, "SELECT 1 FROM nf_emitida" + chaveServico, servico);
        pergunta = "Na incidência " + mes + ", para o código de serviço " + code +
                   ", \r foi declarado que não houve movimentação econômica.\r Confirma?";
    } else if (tpDf == "I") {
        temDocumentos = temLinhas(dtm.DBZIM, "SELECT 1 FROM ingresso" + chaveServico, servico);
        pergunta = "Na incidência " + mes + ", para o código de serviço " + code +
                   ", \r foi declarado que não houve movimentação.\r Confirma?";
    } else {
        temDocumentos = temLinhas(dtm.DBZIM,
                                  "SELECT 1 FROM documento_recebido WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? "
                                  "AND DT_MES = ?",
                                  {servico[0], servico[1], servico[2]});
        recusa = "Já existem movimentos nesta incidência!";
        pergunta = "Na incidência " + mes + " foi declarado que não houve serviço tomado.\r Confirma?";
    }
    std::string valor = "N";
    if (temDocumentos) prompter.warning(recusa);
    else if (prompter.question(pergunta)) valor = "S";
    df.edit();
    df.set("IN_MOV_DF", valor);
    return valor;
}

AberturaServico AbreServicoDeclarado(Tdtm& dtm, const Date& mes, const std::string& familia, const std::string& codigo) {
    Cursor& dec = dtm.tblDeclarante;
    Cursor& ds = dtm.tblDeclaracao_Servico;
    ds.open();
    if (!ds.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES"},
                   {dec.field("CD_CNPJ_CPF_DEC"), dec.field("CD_CCM_DEC"), mes}))
        return AberturaServico::MesNaoDeclarado;
    dtm.session.selection.MesIncidenciaAtual = mes;
    Cursor& df = dtm.tblDado_Fiscal;
    df.open();
    const std::string nrServ = familia == "D" ? "0" : codigo;
    if (!df.locate({"TP_DF", "NR_SERV"}, {familia, nrServ})) return AberturaServico::ServicoNaoDeclarado;
    std::vector<Cursor*> views;
    if (familia == "N") views = {&dtm.tblNF_emitida};
    else if (familia == "I") views = {&dtm.tblIngressoChancelado, &dtm.tblIngressoConsumido};
    else views = {&dtm.tblDocumento_recebido};
    for (Cursor* v : views) {
        v->close();
        v->open();
    }
    if (familia == "N") dtm.session.selection.ServicoNFAtual = codigo;
    else if (familia == "I") dtm.session.selection.ServicoINGAtual = codigo;
    dtm.session.selection.TipoDFAtual = familia;
    return AberturaServico::Aberto;
}

namespace {

// Binds the values in order to placeholders 1, 2, 3 and so on. True when the query yields a row.
bool existe(Database& db, const char* sql, std::initializer_list<Value> chave) {
    auto st = db.prepared(sql);
    int i = 1;
    for (const Value& v : chave) st->bind(i++, v);
    return st->step();
}

void insereDadoFiscal(Database& db, const std::string& cnpjCpf, const std::string& ccm, const Date& mes,
                      const std::string& tpDf, const std::string& nrServ, bool comDispensa) {
    // `comDispensa` also writes IN_DISP_DOC as "N", as appendService does for the "D" row.
    auto st = db.prepared(comDispensa ? "INSERT INTO dado_fiscal (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, "
                                        "IN_MOV_DF, IN_REG_ESTIM, IN_DISP_DOC) VALUES (?, ?, ?, ?, ?, 'N', 'N', 'N')"
                                      : "INSERT INTO dado_fiscal (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, "
                                        "IN_MOV_DF, IN_REG_ESTIM) VALUES (?, ?, ?, ?, ?, 'N', 'N')");
    st->bind(1, cnpjCpf);
    st->bind(2, ccm);
    st->bind(3, mes);
    st->bind(4, tpDf);
    st->bind(5, nrServ);
    st->step();
}

}  // namespace

// Returns false and writes nothing when the month already exists. Otherwise it inserts the month
// under regime "N" with reduction 0 and its flags set to "N", adds the "D" row when asked, and
// returns true. Unlike DeclaraNovoMes, it adds no registered codes and writes through the database
// rather than the views.
bool GaranteMesImportado(Database& db, const std::string& cnpjCpf, const std::string& ccm, const Date& mes,
                         bool comServicosTomados) {
    if (existe(db, "SELECT 1 FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?",
               {cnpjCpf, ccm, mes}))
        return false;
    auto st = db.prepared("INSERT INTO declaracao_servico (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_REG_DS, PC_RED_ISS, "
                          "IN_GER_DS, IN_RET_DS, IN_TRANS_DS) VALUES (?, ?, ?, 'N', 0, 'N', 'N', 'N')");
    st->bind(1, cnpjCpf);
    st->bind(2, ccm);
    st->bind(3, mes);
    st->step();
    if (comServicosTomados) insereDadoFiscal(db, cnpjCpf, ccm, mes, "D", "0", true);
    return true;
}

// Inserts the service without IN_DISP_DOC, and only when that key is not already stored.
void GaranteServicoImportado(Database& db, const std::string& cnpjCpf, const std::string& ccm, const Date& mes,
                             const std::string& tpDf, const std::string& nrServ) {
    if (!existe(db, "SELECT 1 FROM dado_fiscal WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? AND "
                    "TP_DF = ? AND NR_SERV = ?",
                {cnpjCpf, ccm, mes, tpDf, nrServ}))
        insereDadoFiscal(db, cnpjCpf, ccm, mes, tpDf, nrServ, false);
}

}  // namespace zim
