#pragma once
// The invoices of a declared service as text: a header line, one
// tab-separated line per invoice with every grid column as the grid shows it
// (dates dd/mm/aaaa, amounts "1.234,56"), and the service's totals as
// "Calcular Imposto" shows them.
#include <ostream>

namespace zim {

class Tdtm;

// The invoices of the declared service the main module's invoice view follows.
void ListaNotas(Tdtm& dtm, std::ostream& out);

}  // namespace zim
