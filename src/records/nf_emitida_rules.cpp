/*
 * Enforces the issued-invoice rules on tblNF_emitida. change sends each edited field to a helper
 * that warns, corrects it or resets the rate. beforePost runs the identification, value, taker and
 * place checks in that order, then copies VL_TOT_DED into VL_DED_NF. afterPost keeps the
 * nf_complemento rows in step with the invoice's type, series and situation, and records its type
 * and series in the session; afterInsert proposes these for the next new row. The rate helpers
 * read qryValidaServico as the last ServicoDisponivel call left it, so a search must come before
 * them.
 */
#include "records/nf_emitida_rules.h"


#include "base/errors.h"
#include "base/prompter.h"
#include "base/session.h"
#include "domain/cell_entry.h"
#include "domain/counterparts.h"
#include "domain/grids.h"
#include "domain/places.h"
#include "domain/services.h"
#include "domain/type_check.h"
#include "domain/vocabularies.h"
#include "records/grid_talk.h"
#include "records/complements.h"
#include "records/nf_emitida_calc.h"
#include "store/database.h"
#include "store/dtm.h"

namespace zim {

namespace {

// Shown when the taker's place is outside the municipality, ISS is retained and the declarant's
// qualification is not QualificacaoForaMunicipio.
constexpr const char* kAtencaoIssRetido =
    "Atenção: O campo \"ISS Retido Tomador\" deve ser informado APENAS nos casos de retenção previstos na legislação "
    "vigente.\rEste campo deve estar zerado quando tratar-se, conforme legislação vigente, de serviço cujo ISS deva "
    "ser pago pelo prestador do serviço ao Município de Água Roxa, seja o serviço prestado nele ou não.";
// Shown when the month's regime is "M" with a positive reduction and a retained ISS was typed; the
// retained value is then zeroed.
constexpr const char* kMicroempresaSemRetencao =
    "Os responsáveis tributários ficam desobrigados do pagamento e da retenção do Imposto \rquanto o prestador do "
    "serviço for microempresa, assim definida pela legislação municipal vigente, \rdurante o período em que gozar do "
    "direito à redução do valor ISS";
constexpr const char* kTomadorObrigatorio = "O CNPJ/CPF do Tomador deve ser preenchido!";
constexpr const char* kTomadorIgualDeclarante = "O CNPJ/CPF do Tomador deve ser diferente do CNPJ/CPF do Declarante!";
constexpr const char* kEstadoObrigatorio = "O Estado do Tomador deve ser preenchido!";
constexpr const char* kMunicipioObrigatorio = "O Município do Tomador deve ser preenchido!";
constexpr const char* kMunicipioIncompativel =
    "O Município selecionado está incompatível com a situação do documento fiscal.";

// The model types whose invoices are expected to name their taker and place.
bool TipoModeloComTomador(const std::string& tipo) {
    // A linear match against fifteen fixed model codes; any other type, including an empty one,
    // gives false.
    for (const char* t : {"M01", "M01F", "M01A", "M01AF", "M04", "M04F", "M06", "M07", "M07F", "M08", "M09", "M10",
                          "M11", "M21", "M21F"})
        if (tipo == t) return true;
    return false;
}

bool comeca(const std::string& texto, const char* letras) {
    // True when the text's first character is any of the given letters, so comeca("D1", "ACD")
    // holds; an empty text never matches.
    return !texto.empty() && std::string(letras).find(texto[0]) != std::string::npos;
}

bool semTomador(const Value& tomador) {
    const std::string t = tomador.asString();
    // A null value, or a string of fourteen or of eleven zeros, counts as no taker.
    return tomador.isNull() || t == "00000000000000" || t == "00000000000";
}

// The invoice in the buffer, read once per rule that needs several fields.
struct Nota {
    // A snapshot taken at construction. Later nf.set calls are not seen in it, so the rules build
    // a new Nota after they change the buffer.
    explicit Nota(Cursor& nf)
        : tipo(nf.asString("TP_NF")),
          serie(nf.asString("TP_SERIE_NF")),
          situacao(nf.asString("IN_SIT_NF")),
          servico(nf.asString("NR_SERV")),
          mes(nf.field("DT_MES").asDate()),
          vlNf(nf.asDouble("VL_NF")),
          vlTotDed(nf.asDouble("VL_TOT_DED")),
          vlIssTom(nf.asDouble("VL_ISS_TOM")) {}
    std::string tipo, serie, situacao, servico;
    std::optional<Date> mes;
    double vlNf, vlTotDed, vlIssTom;
    bool nfsDaSerie(const char* letras) const { return tipo == "NFS" && comeca(serie, letras); }
    // False when the month is null, so the state requirements are skipped for an invoice without a
    // month.
    bool mesComEstado() const { return mes && LocalComEstado(*mes); }
};

}  // namespace

bool ComplementoAplicavel(const std::string& tipo, const std::string& serie, const std::string& situacao) {
    // Series are matched on their first character, so an NFS of series "E1" qualifies, as does any
    // invoice in situation "E" or "I".
    return tipo == "CF" || tipo == "NFSS" || situacao == "E" || situacao == "I" || (tipo == "NFS" && comeca(serie, "E"));
}

namespace {

std::string qualificacao(Tdtm& dtm) {
    // Empty when the declarant view is closed; that never equals QualificacaoForaMunicipio, so the
    // in-municipality checks stay on.
    return dtm.tblDeclarante.active() ? dtm.tblDeclarante.asString("TP_DEC") : std::string();
}

// The declared service's special-regime flag of consolidated invoices, as stored.
bool regimeConsolidado(Tdtm& dtm, Cursor& nf, const char* flag = "IN_REG_CONS_NF") {
    // The caller's column name is spliced into the SQL: IN_REG_CONS_NF by default, IN_REG_AUT from
    // validate.
    auto st = dtm.DBZIM.prepared(std::string("SELECT ") + flag +
                                 " FROM dado_fiscal_regime WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? "
                                 "AND TP_DF = ? AND NR_SERV = ?");
    int i = 1;
    for (const char* f : {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES", "TP_DF", "NR_SERV"}) st->bind(i++, nf.field(f));
    // Only a stored "S" counts; a missing row or any other value gives false.
    return st->step() && st->column(0).asString() == "S";
}

// The rate of the service row last found by ServicoDisponivel; nullopt when
// no search has found one.
std::optional<double> aliquotaEncontrada(Tdtm& dtm) {
    Query& q = dtm.qryValidaServico;
    // The rate comes from whatever row qryValidaServico holds, so callers must run
    // ServicoDisponivel first. A closed or exhausted query gives nullopt.
    if (!q.active() || q.eof()) return std::nullopt;
    return q.field("pc_iss_serv").asDouble();
}

void aplicaAliquotaEncontrada(Tdtm& dtm, Cursor& nf, bool zero) {
    // A forced zero wins. Otherwise a found rate is written; when none was found, PC_ISS_NF keeps
    // its value.
    if (zero) nf.set("PC_ISS_NF", 0.0);
    else if (auto a = aliquotaEncontrada(dtm)) nf.set("PC_ISS_NF", *a);
}

// The invoice's ISS due held to ten-thousandths, as the totals take amounts.
Currency issDevidoQuatroCasas(const Nota& n, double pcIss, const EntradasServicoNF& e) {
    // A missing month or regime row counts as 0. Example: a net of 800 at rate 5, with a 40%
    // reduction and no exemption, gives 800 × 0.6 × 5/100 = 24.
    const double reducao = e.mesEncontrado ? e.reducao : 0, isencao = e.regimeServico ? e.isencao : 0;
    const double devido = (n.vlNf - n.vlTotDed) * (1 - reducao / 100) * pcIss / 100 * (1 - isencao / 100);
    return Currency::fromDouble(devido, Rounding::HalfToEven);
}

// --- field rules ------------------------------------------------------------------------

void serieMudou(Tdtm& dtm, Cursor& nf, Fala& fala) {
    fala.session.takeReturnColumn(grade::NF_emitida);
    const Nota n(nf);
    if (n.tipo.empty()) fala.avisa("TP_NF", "O Tipo da Nota Fiscal deve estar preenchido");
    // A declarant outside the municipality skips the series checks.
    if (qualificacao(dtm) != QualificacaoForaMunicipio) {
        if (n.tipo == "NFS" && !SerieNFSValida(n.serie)) fala.avisa("TP_SERIE_NF", "Série da Nota Fiscal inválida!");
        else if (n.tipo == "NFFS" && n.serie.empty()) nf.set("TP_SERIE_NF", SemSerie);
    }
    const Nota depois(nf);
    // The zero cases match AliquotaNF's series rules: an NFS of series C or D, or an NFSS of
    // series C.
    aplicaAliquotaEncontrada(dtm, nf, depois.nfsDaSerie("CD") || (depois.tipo == "NFSS" && comeca(depois.serie, "C")));
}

void situacaoMudou(Tdtm& dtm, Cursor& nf, Fala& fala) {
    const Nota n(nf);
    const std::string tpDec = qualificacao(dtm);
    // A CF is set to "T" here, so the situation is read again below before the rate is chosen.
    if (tpDec != QualificacaoForaMunicipio && n.tipo == "CF" && n.situacao != "T") {
        nf.set("IN_SIT_NF", "T");
        fala.avisa("IN_SIT_NF", "A Situação do Cupom Fiscal deve ser \"T\" (operação tributável)!");
    } else if (!SituacaoNFPermitida(n.tipo, n.situacao, tpDec)) {
        fala.avisa("IN_SIT_NF", "Situação da Nota Fiscal inválida!");
    }
    const std::string situacao = nf.asString("IN_SIT_NF");
    // The situations that AliquotaNF treats as untaxed force a zero rate.
    aplicaAliquotaEncontrada(dtm, nf, situacao == "C" || situacao == "I" || situacao == "F");
}

void diaMudou(Tdtm& dtm, Cursor& nf, Fala& fala) {
    auto dia = nf.field("DT_EMIS_NF").asDate();
    // A cleared day has no date to check the service against.
    if (!dia) return;
    const std::string servico = nf.asString("NR_SERV");
    if (!ServicoDisponivel(dtm, servico, *dia)) {
        fala.avisa("DT_EMIS_NF", MensagemServicoIndisponivel(servico));
        // The day is emptied so the invoice cannot keep a date on which its service is
        // unavailable; the rate is left as it was.
        nf.set("DT_EMIS_NF", Value());
        return;
    }
    // ServicoDisponivel has just positioned qryValidaServico, so its rate belongs to this service
    // and day.
    aplicaAliquotaEncontrada(dtm, nf, false);
}

void issRetidoMudou(Tdtm& dtm, Cursor& nf, Fala& fala) {
    const double retido = nf.asDouble("VL_ISS_TOM");
    // Any amount strictly between 0 and 0.01, such as 0.004, is rejected and reset to zero.
    if (retido > 0 && retido < 0.01) {
        fala.session.prompter().error("Valor do ISS Retido não aceito!");
        nf.set("VL_ISS_TOM", 0.0);
        return;
    }
    const EntradasServicoNF e = LeEntradasServicoNF(dtm);
    // A month in regime "M" with a positive reduction allows no retention, so any positive
    // retained value is zeroed.
    if (e.mesEncontrado && e.regime == "M" && e.reducao > 0 && retido > 0) {
        fala.avisa(nullptr, kMicroempresaSemRetencao);
        nf.set("VL_ISS_TOM", 0.0);
        return;
    }
    const Nota n(nf);
    // Both sides are held to ten-thousandths with half-to-even rounding. A retained 24.00004
    // becomes 24.0000 and does not exceed an ISS due of 24.
    if (Currency::fromDouble(retido, Rounding::HalfToEven) > issDevidoQuatroCasas(n, nf.asDouble("PC_ISS_NF"), e))
        fala.avisa(nullptr, "O valor do ISS Retido é maior que o valor do ISS Devido neste documento!");
}

void municipioMudou(Tdtm& dtm, Cursor& nf, Fala& fala) {
    const Nota n(nf);
    const std::string estado = nf.asString("SG_ESTADO_NF"), municipio = nf.asString("NM_MUNI_NF");
    // Without a month neither the state nor the municipality can be checked.
    if (!n.mes) return;
    if (!estado.empty() && ValidaLocal(dtm, estado, municipio, *n.mes) == ResultadoLocal::EstadoDesconhecido)
        fala.recusa("SG_ESTADO_NF", "Estado do Tomador inválido!");
    if (municipio.empty()) return;
    // When the month's places carry a state, the municipality is compared with MunicipioAguaRoxa;
    // otherwise ForaDoMunicipio decides from the name alone.
    const bool foraDoMunicipio = LocalComEstado(*n.mes) ? municipio != MunicipioAguaRoxa : ForaDoMunicipio(municipio);
    if (!LocalComEstado(*n.mes)) {
        // In a month without states an unknown place only warns; in a month with states an invalid
        // pair is refused.
        if (!CategoriaDeLocal(municipio)) fala.avisa("NM_MUNI_NF", "Município inválido!");
    } else if (ValidaLocal(dtm, estado, municipio, *n.mes) != ResultadoLocal::Valido) {
        fala.recusa("NM_MUNI_NF", "Município inválido!");
    }
    if (foraDoMunicipio && n.vlIssTom > 0 && qualificacao(dtm) != QualificacaoForaMunicipio)
        fala.avisa("VL_ISS_TOM", kAtencaoIssRetido);
}

}  // namespace

void RegrasNF_emitida::beforeInsert(Cursor&) {
    // The declared service's pending edit is stored by the module's link rules.
}

void RegrasNF_emitida::afterInsert(Cursor& nf) {
    AppSession& s = dtm_.session;
    // afterPost writes these session values, so a new row proposes the type and series of the last
    // stored invoice; empty values propose nothing.
    if (!s.UltimoTipoNF.empty()) nf.set("TP_NF", s.UltimoTipoNF);
    if (!s.UltimaSerieNF.empty()) nf.set("TP_SERIE_NF", s.UltimaSerieNF);
}

bool RegrasNF_emitida::setText(Cursor& nf, const std::string& field, const std::string& text) {
    auto mes = nf.field("DT_MES").asDate();
    // The emission day is entered against the month's text; without a month the field falls
    // through to the generic normalisation.
    if (field == "DT_EMIS_NF" && mes) return EntraDia(nf, field, text, mes->monthText(), dtm_.session);
    return NormalizaTextoDigitado(nf, field, text);
}

void RegrasNF_emitida::validate(Cursor& nf, const std::string& field) {
    // Only a change of situation on a TipoMista invoice can open the model list.
    if (field != "IN_SIT_NF" || nf.asString("TP_NF") != TipoMista) return;
    if (regimeConsolidado(dtm_, nf, "IN_REG_AUT")) {
        // The context is set before the callback runs; nothing is shown when no callback is
        // installed.
        dtm_.session.ContextoChamada = "NF";
        if (dtm_.session.onShowModelList) dtm_.session.onShowModelList();
    }
}

void RegrasNF_emitida::change(Cursor& nf, const std::string& field) {
    Fala fala{dtm_.session, grade::NF_emitida};
    // A refused type is cleared by the check itself; the cleared type has
    // nothing left to check.
    if (field == "TP_NF") {
        if (!nf.isNull("TP_NF")) VerificaTipoNF(dtm_);
    }
    else if (field == "TP_SERIE_NF") serieMudou(dtm_, nf, fala);
    else if (field == "IN_SIT_NF") situacaoMudou(dtm_, nf, fala);
    else if (field == "DT_EMIS_NF") diaMudou(dtm_, nf, fala);
    else if (field == "VL_NF") {
        const std::string situacao = nf.asString("IN_SIT_NF");
        // Situations "C" and "E" may have no value. !(x > 0) also flags a negative value.
        if (situacao != "C" && situacao != "E" && !(nf.asDouble("VL_NF") > 0))
            fala.avisa("VL_NF", "Valor da Nota Fiscal está zerado!");
    } else if (field == "VL_ISS_TOM") issRetidoMudou(dtm_, nf, fala);
    else if (field == "CD_CNPJ_CPF_TOM") VerificaTomadorNF(dtm_);
    else if (field == "SG_ESTADO_NF") nf.set("NM_MUNI_NF", Value());
    else if (field == "NM_MUNI_NF") municipioMudou(dtm_, nf, fala);
}

// --- before storing ------------------------------------------------------------------------

namespace {

void verificaIdentificacao(Tdtm& dtm, Cursor& nf, Fala& fala) {
    const Nota n(nf);
    const std::string tpDec = qualificacao(dtm);
    const bool foraDoMunicipio = tpDec == QualificacaoForaMunicipio;
    if (nf.isNull("DT_EMIS_NF")) fala.recusa("DT_EMIS_NF", "O Dia de Emissão deve ser preenchido!");
    if (n.tipo.empty()) fala.recusa("TP_NF", "O Tipo de Nota Fiscal deve ser preenchido!");
    // A declarant outside the municipality may use types that TipoNotaFiscalValido does not
    // accept.
    if (!TipoNotaFiscalValido(n.tipo) && !foraDoMunicipio) fala.recusa("TP_NF", "Tipo de Nota Fiscal inválido!");
    if (n.serie.empty()) fala.recusa("TP_SERIE_NF", "A série da Nota Fiscal deve ser preenchida!");
    if (!foraDoMunicipio && n.tipo == "NFS" && !SerieNFSValida(n.serie))
        fala.recusa("TP_SERIE_NF", "Série da Nota Fiscal inválida!");
    // A null number and any number below 1 get the same message.
    if (nf.isNull("NR_NF") || nf.asInt("NR_NF") < 1)
        fala.recusa("NR_NF", "O Número da Nota Fiscal deve ser maior que zero!");
    if (n.situacao.empty()) fala.recusa("IN_SIT_NF", "A Situação da Nota Fiscal deve ser preenchida!");
    // For an in-municipality TipoMista invoice the situation rules below are skipped.
    if (!foraDoMunicipio && n.tipo == TipoMista) return;
    if (!foraDoMunicipio && n.tipo == "CF" && n.situacao != "T") {
        // The situation is corrected to "T" before the refusal is reported.
        nf.set("IN_SIT_NF", "T");
        fala.recusa("IN_SIT_NF", "A Situação da Nota Fiscal deve ser \"T\" (operação tributável)!");
    }
    if (!SituacaoNFPermitida(n.tipo, n.situacao, tpDec)) fala.recusa("IN_SIT_NF", "Situação da Nota Fiscal inválida!");
}

void verificaValores(Tdtm& dtm, Cursor& nf, Fala& fala) {
    Nota n(nf);
    if (!ServicoDisponivel(dtm, n.servico, *nf.field("DT_EMIS_NF").asDate()))
        fala.recusa("DT_EMIS_NF", MensagemServicoIndisponivel(n.servico));
    // PC_ISS_NF is recomputed from the rate ServicoDisponivel just found, or 0 when none was
    // found; AliquotaNF's type, series and situation rules can still force it to 0.
    nf.set("PC_ISS_NF", AliquotaNF(n.tipo, n.serie, n.situacao, aliquotaEncontrada(dtm).value_or(0)));
    // VL_TOT_DED is the calculated total of the invoice's deductions, so the value is compared
    // against what the deductions summed to.
    if (n.vlNf < n.vlTotDed)
        fala.recusa("VL_NF", "Valor de deduções não pode ser maior que o valor da nota fiscal!");
    if (nf.isNull("VL_ISS_TOM")) nf.set("VL_ISS_TOM", 0.0);
    // The snapshot is taken again because VL_ISS_TOM may have just been set to 0.
    n = Nota(nf);
    if (n.vlNf < n.vlIssTom)
        fala.recusa("VL_ISS_TOM", "O valor do ISS retido não pode ser maior que o valor da Nota Fiscal!");
    const EntradasServicoNF e = LeEntradasServicoNF(dtm);
    if (e.mesEncontrado && e.regime == "M" && e.reducao > 0 && n.vlIssTom > 0) {
        // Silently: a micro-enterprise's taker retains nothing.
        nf.set("VL_ISS_TOM", 0.0);
        n = Nota(nf);
    }
    // This test runs after the micro-enterprise zeroing, so a zeroed value never reaches it.
    if (n.vlIssTom > 0 && n.vlIssTom < 0.01) fala.recusa("VL_ISS_TOM", "Valor do ISS Retido não aceito!");
}

void verificaTomador(Tdtm& dtm, Cursor& nf, Fala& fala, bool consolidado) {
    const Nota n(nf);
    const bool silencioso = dtm.session.ModoSilencioso;
    const Value tomador = nf.field("CD_CNPJ_CPF_TOM");
    const std::string marcador = tomador.asString();
    // A taker is required only when all of these hold: the municipality is not Exterior, the taker
    // field holds neither MesmoCnpjCpf nor NaoPossui, the service is not consolidated, and the
    // situation is neither "C" nor "E".
    const bool presencaExigida = nf.asString("NM_MUNI_NF") != Exterior && marcador != MesmoCnpjCpf &&
                                 marcador != NaoPossui && !consolidado && n.situacao != "C" && n.situacao != "E";
    if (presencaExigida && semTomador(tomador)) {
        // An NFFS without a taker is refused. An NFS of series A, C or D and the listed model
        // types only warn, and do not even warn in silent mode.
        if (n.tipo == "NFFS") fala.recusa("CD_CNPJ_CPF_TOM", kTomadorObrigatorio);
        if (!silencioso && (n.nfsDaSerie("ACD") || TipoModeloComTomador(n.tipo)))
            fala.avisa("CD_CNPJ_CPF_TOM", kTomadorObrigatorio);
    }
    if (!consolidado && !tomador.isNull() && marcador == nf.asString("CD_CNPJ_CPF_DEC")) {
        // A taker equal to the declarant only warns for an NFS of series D and for any type
        // starting with M; every other type is refused.
        if (n.nfsDaSerie("D") || comeca(n.tipo, "M")) {
            if (!silencioso) fala.avisa("CD_CNPJ_CPF_TOM", kTomadorIgualDeclarante);
        } else {
            fala.recusa("CD_CNPJ_CPF_TOM", kTomadorIgualDeclarante);
        }
    }
}

void verificaPresencaDoLocal(Tdtm& dtm, Cursor& nf, Fala& fala, bool consolidado) {
    const Nota n(nf);
    if (consolidado || n.situacao == "C" || n.situacao == "E") return;
    // A missing state counts only when the month's places carry states.
    const bool semEstado = nf.isNull("SG_ESTADO_NF") && n.mesComEstado();
    const bool semMunicipio = nf.isNull("NM_MUNI_NF");
    // An NFFS refuses missing places. An NFS of series A, C or D and the model types only warn,
    // and only outside silent mode.
    if (n.tipo == "NFFS") {
        if (semEstado) fala.recusa("SG_ESTADO_NF", kEstadoObrigatorio);
        if (semMunicipio) fala.recusa("NM_MUNI_NF", kMunicipioObrigatorio);
    } else if (!dtm.session.ModoSilencioso && (n.nfsDaSerie("ACD") || TipoModeloComTomador(n.tipo))) {
        if (semEstado) fala.avisa("SG_ESTADO_NF", kEstadoObrigatorio);
        if (semMunicipio) fala.avisa("NM_MUNI_NF", kMunicipioObrigatorio);
    }
}

void verificaValidadeDoLocal(Tdtm& dtm, Cursor& nf, Fala& fala) {
    const Nota n(nf);
    if (!n.mes) return;
    const std::string estado = nf.asString("SG_ESTADO_NF"), municipio = nf.asString("NM_MUNI_NF");
    if (!estado.empty() && ValidaLocal(dtm, estado, municipio, *n.mes) == ResultadoLocal::EstadoDesconhecido)
        fala.recusa("SG_ESTADO_NF", "Estado do Tomador inválido!");
    if (municipio.empty()) return;
    const bool comEstado = LocalComEstado(*n.mes);
    // With states, the state and municipality pair must validate; without states, the municipality
    // name must fall in a known category.
    if (comEstado ? ValidaLocal(dtm, estado, municipio, *n.mes) != ResultadoLocal::Valido : !CategoriaDeLocal(municipio))
        fala.recusa("NM_MUNI_NF", "Município do Tomador inválido!");
    const bool foraDoMunicipio = comEstado ? municipio != MunicipioAguaRoxa : ForaDoMunicipio(municipio);
    if (foraDoMunicipio && n.vlIssTom > 0 && qualificacao(dtm) != QualificacaoForaMunicipio)
        fala.avisa("VL_ISS_TOM", kAtencaoIssRetido);
    // An invoice of a service rendered outside the municipality cannot name it.
    if (n.situacao == "F" && !foraDoMunicipio) {
        // Example: a situation "F" invoice naming MunicipioAguaRoxa in a month with states returns
        // to the state, loses its municipality and gets the warning.
        fala.volta("SG_ESTADO_NF");
        nf.set("NM_MUNI_NF", Value());
        dtm.session.prompter().warning(kMunicipioIncompativel);
    }
}

}  // namespace

void RegrasNF_emitida::beforePost(Cursor& nf) {
    Fala fala{dtm_.session, grade::NF_emitida};
    // The order matters: verificaValores sets PC_ISS_NF and may zero VL_ISS_TOM before the taker
    // and place checks read the retained value.
    verificaIdentificacao(dtm_, nf, fala);
    verificaValores(dtm_, nf, fala);
    // The consolidated flag is read once here and exempts the invoice from both the taker and the
    // place presence checks.
    const bool consolidado = regimeConsolidado(dtm_, nf);
    verificaTomador(dtm_, nf, fala, consolidado);
    verificaPresencaDoLocal(dtm_, nf, fala, consolidado);
    verificaValidadeDoLocal(dtm_, nf, fala);
    // Taken after the checks, which may have changed IN_SIT_NF.
    const Nota n(nf);
    if (n.tipo == "CF" && nf.isNull("DC_OBS_NF"))
        fala.recusa("DC_OBS_NF", "O número de redução Z deve ser preenchido no campo de Observações!");
    if (n.situacao == "C" && nf.isNull("DC_OBS_NF"))
        fala.recusa("DC_OBS_NF", "O motivo do cancelamento deve ser preenchido no campo de Observações!");
    // The stored deduction total copies the calculated VL_TOT_DED.
    nf.set("VL_DED_NF", n.vlTotDed);
}

void RegrasNF_emitida::postError(Cursor&, const std::exception& error) {
    // A KeyViolation gets the duplicate-number message; any other failure is wrapped with its
    // text, so this method always throws.
    if (dynamic_cast<const KeyViolation*>(&error))
        throw erro("Já existe uma Nota Fiscal com este número e série cadastrada!");
    throw erro("Ocorreu um erro na gravação da nota fiscal: " + textOfFailure(error));
}

// --- after storing ------------------------------------------------------------------------

namespace {

// The invoice key shared by the deducao, nf_complemento and nf_emitida statements; bindChaveNota
// binds it in this field order.
constexpr const char* kChaveNota = "CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND TP_NF = ? AND TP_SERIE_NF = ? AND NR_NF = ?";

int bindChaveNota(Statement& st, Cursor& nf) {
    int i = 1;
    for (const char* f : {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "TP_NF", "TP_SERIE_NF", "NR_NF"}) st.bind(i++, nf.field(f));
    // Returns the next free placeholder index, 6 after the five key fields.
    return i;
}

// The complements of the current invoice, through the view that follows it
// (the complement dialogs edit its current row).
class Complementos {
public:
    Complementos(Tdtm& dtm, Cursor& nf) : dtm_(dtm), nf_(nf), view_(dtm.tblNF_Complemento) {}
    // A dialog closes the view when it is done with it (the exempt invoice's).
    bool localiza(const char* tipo) {
        // The view is reopened before each lookup in case a dialog has closed it.
        if (!view_.active()) view_.open();
        return view_.locate({"IN_COMPL_NF"}, {tipo});
    }
    void exclui(const char* tipo) {
        if (localiza(tipo)) view_.remove();
    }
    // Shows the dialog for a complement of `tipo`: the one there when its final
    // number is below `limite`, a new one (with `final` as its final number) when
    // there is none.
    void completa(const char* tipo, const char* dialogo, std::optional<std::int64_t> final, std::int64_t limite) {
        if (localiza(tipo)) {
            // Example: afterPost passes the invoice number as limite. An existing complement whose
            // NR_NF_FINAL is below that number reopens its dialog; one that reaches it shows
            // nothing.
            if (view_.asInt("NR_NF_FINAL") < limite) mostra(dialogo);
            return;
        }
        // With no complement of this kind, a row is appended and posted first, so the dialog edits
        // a stored row.
        view_.append();
        view_.set("IN_COMPL_NF", tipo);
        if (final) view_.set("NR_NF_FINAL", *final);
        view_.post();
        mostra(dialogo);
    }
    // The exempt-invoice complement: its dialog only when a new one is made.
    void completaIsenta() {
        // An existing exempt complement is left alone, and its dialog is not shown.
        if (localiza(complemento::Isenta)) return;
        view_.append();
        view_.set("IN_COMPL_NF", complemento::Isenta);
        view_.post();
        mostra(dialogo::Alvara);
    }

private:
    void mostra(const char* dialogo) {
        if (dtm_.session.onShowRecordDialog) dtm_.session.onShowRecordDialog(dialogo);
    }
    Tdtm& dtm_;
    Cursor& nf_;
    Cursor& view_;
};

void excluiDeducoes(Tdtm& dtm, Cursor& nf) {
    auto st = dtm.DBZIM.prepared(std::string("DELETE FROM deducao WHERE ") + kChaveNota);
    bindChaveNota(*st, nf);
    // Stepping until the statement reports no more rows completes the DELETE.
    while (st->step()) {}
}

bool temDeducoes(Tdtm& dtm, Cursor& nf) {
    auto st = dtm.DBZIM.prepared(std::string("SELECT 1 FROM deducao WHERE ") + kChaveNota + " LIMIT 1");
    bindChaveNota(*st, nf);
    return st->step();
}

void cupomFiscal(Tdtm& dtm, Cursor& nf, Complementos& c) {
    // Any non-CF invoice loses a coupon complement it may still have.
    if (nf.asString("TP_NF") != "CF") {
        c.exclui(complemento::CupomFiscal);
        return;
    }
    if (temDeducoes(dtm, nf)) {
        dtm.session.prompter().information(
            "Suas deduções foram excluídas. Preencha no campo \"Valor da Nota\" o montante das prestações de serviços "
            "realizadas no dia.");
        excluiDeducoes(dtm, nf);
        // Reloaded after the deletion, before the complement dialog reads the invoice.
        nf.refresh();
    }
    // No final number is written for a new coupon complement. An existing one whose NR_NF_FINAL is
    // below NR_NF reopens the dialog.
    c.completa(complemento::CupomFiscal, dialogo::CupomFiscal, std::nullopt, nf.asInt("NR_NF"));
}

void gravaTotalDeducoes(Tdtm& dtm, Cursor& nf) {
    const double total = nf.asDouble("VL_TOT_DED");
    // Nothing is written while the row is in edit, or when VL_DED_NF already equals the calculated
    // total.
    if (nf.inEdit() || total == nf.asDouble("VL_DED_NF")) return;
    auto st = dtm.DBZIM.prepared(std::string("UPDATE nf_emitida SET VL_DED_NF = ? WHERE ") + kChaveNota);
    st->bind(1, total);
    // Placeholder 1 holds the total, so the key starts at 2.
    int i = 2;
    for (const char* f : {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "TP_NF", "TP_SERIE_NF", "NR_NF"}) st->bind(i++, nf.field(f));
    while (st->step()) {}
    nf.refresh();
}

}  // namespace

void RegrasNF_emitida::afterPost(Cursor& nf) {
    AppSession& s = dtm_.session;
    // In silent mode no complement is touched, and the session's last type and series are not
    // updated.
    if (s.ModoSilencioso) return;
    Complementos c(dtm_, nf);
    cupomFiscal(dtm_, nf, c);
    // Read after cupomFiscal, whose refresh may have reloaded the row.
    const Nota n(nf);
    const std::int64_t numero = nf.asInt("NR_NF");
    // Each complement kind is made when the invoice qualifies and removed otherwise. The lost,
    // simplified and series E complements take the invoice number as both final number and limit.
    if (n.situacao != "E") c.exclui(complemento::Extraviada);
    else c.completa(complemento::Extraviada, dialogo::NFExtraviada, numero, numero);
    if (n.situacao != "I") c.exclui(complemento::Isenta);
    else c.completaIsenta();
    if (n.tipo != "NFSS") c.exclui(complemento::Simplificada);
    else c.completa(complemento::Simplificada, dialogo::NF_Complemento, numero, numero);
    if (!n.nfsDaSerie("E")) c.exclui(complemento::SerieE);
    else c.completa(complemento::SerieE, dialogo::NF_Complemento, numero, numero);
    s.UltimoTipoNF = n.tipo;
    s.UltimaSerieNF = n.serie;
    // Runs last, so the complement dialogs and refreshes above have finished before the deduction
    // total is compared and written.
    gravaTotalDeducoes(dtm_, nf);
}

void RegrasNF_emitida::beforeDelete(Cursor& nf) {
    // The dependent deductions and complements are deleted by the invoice key before the invoice
    // row itself is removed.
    excluiDeducoes(dtm_, nf);
    auto st = dtm_.DBZIM.prepared(std::string("DELETE FROM nf_complemento WHERE ") + kChaveNota);
    bindChaveNota(*st, nf);
    while (st->step()) {}
}

void RegrasNF_emitida::afterScroll(Cursor& nf) {
    // Tells the session callback whether the Complemento action applies to the row now current;
    // nothing happens when no callback is set.
    if (dtm_.session.onInvoiceComplementApplies)
        dtm_.session.onInvoiceComplementApplies(
            ComplementoAplicavel(nf.asString("TP_NF"), nf.asString("TP_SERIE_NF"), nf.asString("IN_SIT_NF")));
}

void AnexaRegrasNF_emitida(Tdtm& dtm) { dtm.tblNF_emitida.addRules(dtm.own<RegrasNF_emitida>(dtm)); }

}  // namespace zim
