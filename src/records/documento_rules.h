#pragma once
// The record rules of the documents of services taken (tblDocumento_recebido
// of the main data module): day entry and normalisation of typed cells, the
// type, series, collection-code, base and provider rules with their warnings
// and return columns, the retained ISS cut to cents, the checks before a row
// is stored, the message of a failed store, and what scrolling and closing
// the view tell the main window.
#include <optional>
#include <string>

#include "base/currency.h"
#include "base/date.h"
#include "base/value.h"
#include "store/cursor.h"

namespace zim {

class Database;
class Tdtm;

// Whether `codigo` is a collection code (service of kind "R", other than
// "0") with a period covering `primeiroDia`, the first day of the month of
// incidence.
bool CodigoRecolhimentoValido(Database& db, const std::string& codigo, const Date& primeiroDia);

// The ISS retained on a document: rate × base / 100 cut down to whole cents
// (TruncaValor's rule, Currency::hundredthsOf toward zero).
Currency IssRetidoDocumento(double aliquota, double base);

// VL_ISS_RET of a row from its PC_ISS_RET, VL_DOC and VL_BASE_DOC as stored:
// nothing unless the rate and the document's value are given.
std::optional<Currency> IssRetidoCalculado(const Value& aliquota, const Value& valor, const Value& base);

class RegrasDocumento_recebido : public CursorRules {
public:
    explicit RegrasDocumento_recebido(Tdtm& dtm) : dtm_(dtm) {}

    bool setText(Cursor& doc, const std::string& field, const std::string& text) override;
    void change(Cursor& doc, const std::string& field) override;
    void beforePost(Cursor& doc) override;
    void postError(Cursor& doc, const std::exception& error) override;
    void calcFields(Cursor& doc) override;

private:
    Tdtm& dtm_;
    // The checks before storing set fields themselves; the field rules, meant
    // for what the user types, stay quiet meanwhile.
    bool verificando_ = false;
};

// Attaches the document rules to the main module's documents view.
void AnexaRegrasDocumento_recebido(Tdtm& dtm);

}  // namespace zim
