#pragma once
// The tickets of a declared service as text: a header line, one
// tab-separated line per ticket (the authorised batches, then the consumed
// tickets) with its type, its sequence number and every column of its
// grid as the grid shows it, the columns of the other grid left empty, and
// the consumed tickets' totals as "Calcular Imposto" shows them.
#include <ostream>

namespace zim {

class Tdtm;

// The tickets of the declared service the main module's ticket views follow.
void ListaIngressos(Tdtm& dtm, std::ostream& out);

}  // namespace zim
