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

// The total of the current invoice's deductions as a whole count of
// ten-thousandths of a real: every VL_DED of the subcontracted view, then of
// the materials view, each added as VL_DED x 10000 and rounded to the nearest
// whole number (halves to even), so 0.10 + 0.20 + 0.30 make exactly 0.60. A
// pending row of each open view is settled first: a changed row is stored,
// with its checks (a refusal stops here), an untouched new row is dropped.
// Closed views count nothing; no view moves from its row.
std::int64_t TotalDeducoesDezMilesimos(Tdtm& dtm);

}  // namespace zim
