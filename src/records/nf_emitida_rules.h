#pragma once
// The record rules of the issued invoices (tblNF_emitida of the main data
// module): the type and series of the last invoice proposed for a new one,
// the normalisation and day entry of typed cells, the field rules with their
// warnings and return columns, the checks before a row is stored, the
// messages of a failed store, the complements kept in step with the
// invoice's type and situation after it is stored, and what deleting,
// scrolling and closing the view do.
#include <string>

#include "store/cursor.h"

namespace zim {

class Tdtm;

// The invoice kinds of complement (IN_COMPL_NF of nf_complemento).
namespace complemento {
inline constexpr const char* CupomFiscal = "CF";
inline constexpr const char* Extraviada = "E";
inline constexpr const char* Isenta = "I";
inline constexpr const char* Simplificada = "NFSS";
inline constexpr const char* SerieE = "NFS_E";
}  // namespace complemento

class RegrasNF_emitida : public CursorRules {
public:
    explicit RegrasNF_emitida(Tdtm& dtm) : dtm_(dtm) {}

    void beforeInsert(Cursor& nf) override;
    void afterInsert(Cursor& nf) override;
    bool setText(Cursor& nf, const std::string& field, const std::string& text) override;
    void validate(Cursor& nf, const std::string& field) override;
    void change(Cursor& nf, const std::string& field) override;
    void beforePost(Cursor& nf) override;
    void postError(Cursor& nf, const std::exception& error) override;
    void afterPost(Cursor& nf) override;
    void beforeDelete(Cursor& nf) override;
    void afterScroll(Cursor& nf) override;

private:
    Tdtm& dtm_;
};

// Attaches the invoice rules to the main module's invoice view.
void AnexaRegrasNF_emitida(Tdtm& dtm);

// Whether the "Complemento" button applies to an invoice of this type,
// series and situation.
bool ComplementoAplicavel(const std::string& tipo, const std::string& serie, const std::string& situacao);

}  // namespace zim
