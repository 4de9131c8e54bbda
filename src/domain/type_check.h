#pragma once
// The type check with default series that runs when the type of an invoice
// (TP_NF of tblNF_emitida) or of a document of services taken (TP_DOC of
// tblDocumento_recebido) changes.
namespace zim {

class Tdtm;

// An invoice type outside the valid set is cleared with the warning "Tipo de
// Nota Fiscal inválido!" unless the declarant's qualification is "2", which
// accepts any type. "MISTA" shows the model list with ContextoChamada "NF".
// An empty series gets the type's default and the situation becomes "T".
void VerificaTipoNF(Tdtm& dtm);

// A document type outside the valid set is cleared with the warning "Tipo de
// documento inválido!". "MISTA" shows the model list with ContextoChamada
// "DR". An empty series gets the type's default.
void VerificaTipoDocumento(Tdtm& dtm);

}  // namespace zim
