#pragma once
// The stored invoices of a declared service with their calculated fields, as
// the grid shows them, for work over the whole service (the listing, the
// totals): one statement reads the invoices, one the deductions of the
// declarant, and the month's and service's inputs are read once, so 100k
// invoices cost what reading them from SQLite costs.
#include <functional>
#include <optional>
#include <vector>

#include "base/value.h"
#include "records/nf_emitida_calc.h"

namespace zim {

class Tdtm;

struct NotaCalculada {
    const std::vector<Value>& campos;  // the stored fields, in the table's order
    std::optional<double> vlTotDed;    // VL_TOT_DED; none without type, series and number
    BaseEIssNF imposto;                // VL_BASE_NF and VL_ISS_NF
};

// The invoices of the declared service the main module's invoice view
// follows, in the view's order.
void PercorreNotas(Tdtm& dtm, const std::function<void(const NotaCalculada&)>& cada);

}  // namespace zim
