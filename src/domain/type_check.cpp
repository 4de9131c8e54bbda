/*
 * Checks the type of an invoice, or of a document of services taken, after it changes. An invalid
 * type is cleared and refused with a warning, "MISTA" opens the model list, and an empty series
 * gets the type's default. Both checks share the helpers below, which read the field names and
 * texts of either kind from an EspecieTipo.
 */
#include "domain/type_check.h"

#include "base/prompter.h"
#include "base/session.h"
#include "domain/grids.h"
#include "domain/vocabularies.h"
#include "store/dtm.h"

namespace zim {

namespace {

// The fields and texts that differ between invoices and documents.
struct EspecieTipo {
    const char* grade;
    const char* campoTipo;
    const char* campoSerie;
    const char* mensagemInvalido;
    const char* contexto;
};

const EspecieTipo kNotaFiscal = {grade::NF_emitida, "TP_NF", "TP_SERIE_NF", "Tipo de Nota Fiscal inválido!", "NF"};
const EspecieTipo kDocumento = {grade::Documento_recebido, "TP_DOC", "TP_SERIE_DOC", "Tipo de documento inválido!",
                                "DR"};

// With the declarant table closed the qualification is empty, so the out-of-municipality exception
// does not apply.
std::string qualificacaoDoDeclarante(Tdtm& dtm) {
    return dtm.tblDeclarante.active() ? dtm.tblDeclarante.asString("TP_DEC") : std::string();
}

// Clears the type, asks the session to return to that grid column, and only then shows the
// warning.
void recusaTipo(Cursor& visao, const EspecieTipo& especie, AppSession& session) {
    visao.set(especie.campoTipo, Value());
    session.requestReturnColumn(especie.grade, especie.campoTipo);
    session.prompter().warning(especie.mensagemInvalido);
}

void mostraListaModelos(const EspecieTipo& especie, AppSession& session) {
    // The context is set before the callback so the model list knows which record it is serving.
    // With no callback set, only the context changes.
    session.ContextoChamada = especie.contexto;
    if (session.onShowModelList) session.onShowModelList();
}

void propoeSeriePadrao(Cursor& visao, const EspecieTipo& especie) {
    // An existing series is kept. A type with no default, such as "CF" or an empty type, leaves
    // the series null.
    if (!visao.isNull(especie.campoSerie)) return;
    std::string serie = SeriePadrao(visao.asString(especie.campoTipo));
    if (!serie.empty()) visao.set(especie.campoSerie, Value(serie));
}

}  // namespace

void VerificaTipoNF(Tdtm& dtm) {
    Cursor& nota = dtm.tblNF_emitida;
    std::string tipo = nota.asString("TP_NF");
    // Qualification "2" skips only the validity check; "MISTA" still opens the model list
    // afterwards.
    bool aceitaQualquerTipo = qualificacaoDoDeclarante(dtm) == QualificacaoForaMunicipio;
    if (!tipo.empty() && !aceitaQualquerTipo && !TipoNotaFiscalValido(tipo)) {
        recusaTipo(nota, kNotaFiscal, dtm.session);
        return;
    }
    if (tipo == TipoMista) {
        if (!dtm.tblDado_Fiscal_Regime.active()) dtm.tblDado_Fiscal_Regime.open();
        mostraListaModelos(kNotaFiscal, dtm.session);
    }
    propoeSeriePadrao(nota, kNotaFiscal);
    // Reached for every accepted type, including an empty one, so the situation becomes "T" on
    // each accepted change.
    nota.set("IN_SIT_NF", Value("T"));
}

void VerificaTipoDocumento(Tdtm& dtm) {
    Cursor& documento = dtm.tblDocumento_recebido;
    std::string tipo = documento.asString("TP_DOC");
    if (!tipo.empty() && !TipoDocumentoValido(tipo)) {
        recusaTipo(documento, kDocumento, dtm.session);
        return;
    }
    if (tipo == TipoMista) mostraListaModelos(kDocumento, dtm.session);
    propoeSeriePadrao(documento, kDocumento);
}

}  // namespace zim
