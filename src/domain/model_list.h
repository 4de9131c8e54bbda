#pragma once
// The rules of the model list TfrmTipos_Docto_Fiscal, which replaces the
// placeholder type "MISTA" by one of the fiscal models. ContextoChamada says
// whose type it is: "DR" a document of services taken (TP_DOC of
// tblDocumento_recebido), anything else an invoice (TP_NF of tblNF_emitida).
#include <string>

namespace zim {

class Cursor;
class Tdtm;

inline constexpr const char* TituloListaModelos = "Tipos de Nota Fiscal";
inline constexpr const char* InstrucaoListaModelos =
    "Selecione o tipo de Nota Fiscal conjugada Estadual e do Município de Água Roxa:";
inline constexpr int AjudaListaModelos = 1016;

// Stores "M" followed by the model key in the caller's type at once.
void SelecionaModeloFiscal(Tdtm& dtm, const std::string& chave);

// The OK button: while the type is still "MISTA" it warns "Nenhum modelo
// selecionado!" and returns false (the list stays open); true lets it close.
bool ConfirmaModeloFiscal(Tdtm& dtm);

}  // namespace zim
