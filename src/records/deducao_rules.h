#pragma once
// The record rules of the deduction documents of an issued invoice: the
// subcontracted works (tbldeducaosubempreitadas, TP_DED "E") and the
// materials (tbldeducaomateriais, TP_DED "M"), two filtered views of the one
// table deducao that follow the current invoice. One rules class serves both
// kinds: typed text is normalised and dates are typed in full, the issuer,
// place, date and amounts are checked as they change, the checks before a
// row is stored refuse it with the grid of its kind sent to the offending
// column, a subcontracted note and a materials note of the same number and
// day are checked as a pair, and every row stored or deleted brings the
// deduction total up to date for whoever shows it.
#include "base/currency.h"
#include <cstdint>
#include <string>

#include "domain/counterparts.h"
#include "store/cursor.h"

namespace zim {

class Tdtm;

class RegrasDeducao : public CursorRules {
public:
    RegrasDeducao(Tdtm& dtm, TipoDeducao tipo) : dtm_(dtm), tipo_(tipo) {}

    void afterOpen(Cursor& ded) override;
    bool setText(Cursor& ded, const std::string& field, const std::string& text) override;
    void change(Cursor& ded, const std::string& field) override;
    void beforePost(Cursor& ded) override;
    void postError(Cursor& ded, const std::exception& error) override;
    void afterPost(Cursor& ded) override;
    void afterDelete(Cursor& ded) override;

private:
    Tdtm& dtm_;
    TipoDeducao tipo_;
};

// Attaches the deduction rules to both deduction views of the main module.
void AnexaRegrasDeducao(Tdtm& dtm);

// TP_DED of a kind: "E" or "M".
const char* CodigoDeducao(TipoDeducao tipo);
// The view of a kind in the main module, and the grid that shows it.
Cursor& VisaoDeducao(Tdtm& dtm, TipoDeducao tipo);
const char* NomeDaGradeDeducao(TipoDeducao tipo);

// The total of an invoice's deductions, one rule wherever it is taken: each
// VL_DED to ten-thousandths, ties to even (Currency::fromDouble), and the
// results added exactly, so 0.10 + 0.20 + 0.30 make 0.60 and 0.12345 counts
// 0.1234 in the dialog, in VL_TOT_DED, in VL_DED_NF and in the file.
//
// The current invoice's total from its two deduction views: every row of the
// subcontracted view, then of the materials view. A pending row of each open
// view is settled first: a changed row is stored, with its checks (a refusal
// stops here), an untouched new row is dropped. Closed views count nothing;
// no view moves from its row.
Currency TotalDeducoes(Tdtm& dtm);
// The same total over the deducao rows an SQL query groups, as a whole
// number of ten-thousandths (NULL for none): dez_milesimos() is
// Currency::fromDouble with ties to even, registered on every connection.
inline constexpr const char* TotalDeducoesSql = "SUM(dez_milesimos(VL_DED))";

}  // namespace zim
