#pragma once
// The month's documents of services taken as text: a header line, one
// tab-separated line per document with its sequence number and every column
// of the documents grid as the grid shows it, and the totals as "Calcular
// Imposto" of the documents sub-tab shows them (after telling, as the
// button does, that they leave providers under the Simples Nacional aside).
#include <ostream>

namespace zim {

class Tdtm;

// The documents the main module's documents view follows.
void ListaDocumentosRecebidos(Tdtm& dtm, std::ostream& out);

}  // namespace zim
