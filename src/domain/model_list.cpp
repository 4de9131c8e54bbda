/*
 * Finds through ContextoChamada the cursor and field that hold the caller's type. It then either
 * writes the chosen model there, or blocks the list from closing while that type is still the
 * placeholder.
 */
#include "domain/model_list.h"

#include "base/prompter.h"
#include "base/session.h"
#include "domain/vocabularies.h"
#include "store/dtm.h"

namespace zim {

namespace {

struct TipoDoChamador {
    Cursor& visao;
    const char* campo;
};

TipoDoChamador tipoDoChamador(Tdtm& dtm) {
    if (dtm.session.ContextoChamada == "DR") return {dtm.tblDocumento_recebido, "TP_DOC"};
    return {dtm.tblNF_emitida, "TP_NF"};
}

}  // namespace

void SelecionaModeloFiscal(Tdtm& dtm, const std::string& chave) {
    TipoDoChamador chamador = tipoDoChamador(dtm);
    if (!chamador.visao.inEdit()) chamador.visao.edit();
    chamador.visao.set(chamador.campo, Value(TipoDoModelo(chave)));
}

bool ConfirmaModeloFiscal(Tdtm& dtm) {
    TipoDoChamador chamador = tipoDoChamador(dtm);
    // An inactive cursor skips the check, so OK then closes the list.
    if (chamador.visao.active() && chamador.visao.asString(chamador.campo) == TipoMista) {
        dtm.session.prompter().warning("Nenhum modelo selecionado!");
        return false;
    }
    return true;
}

}  // namespace zim
