#pragma once
// A declarant with one month and its declared services, and the main data
// module's chain opened down to a new invoice or document being edited, as
// the fiscal-data tab leaves it while the user types a row.
#include <stdexcept>
#include <string>

#include "support/fixture.h"

namespace zim::test {

inline constexpr const char* kDeclarantCnpj = "11222333000181";
inline constexpr const char* kDeclarantCcm = "12345679";

inline void require(bool found, const char* what) {
    if (!found) throw std::runtime_error(std::string("fixture: ") + what + " not found");
}

// Declares the month with service 01011 (family "N") and the documents of
// services taken ("D", "0"), and opens the chain down to the declared services.
// The reference tables are in place, so the rules find the services.
inline void declareMonth(ZimWorld& world, const std::string& month, const std::string& tpDec = "1") {
    Tdtm& dtm = *world.dtm;
    require(world.updateReference(), "reference tables");
    world.addDeclarant(kDeclarantCnpj, kDeclarantCcm, tpDec);
    world.addMonth(kDeclarantCnpj, kDeclarantCcm, month);
    world.addDeclaredService(kDeclarantCnpj, kDeclarantCcm, month, "N", "01011");
    world.addDeclaredService(kDeclarantCnpj, kDeclarantCcm, month, "D", "0");
    dtm.tblDeclarante.open();
    require(dtm.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {kDeclarantCnpj, kDeclarantCcm}), "declarant");
    dtm.tblDeclaracao_Servico.open();
    require(dtm.tblDeclaracao_Servico.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES"},
                                             {kDeclarantCnpj, kDeclarantCcm, *Date::fromMonthText(month)}),
            "month");
    dtm.tblDado_Fiscal.open();
}

// A new invoice of the month's service 01011, being edited.
inline Cursor& newInvoice(ZimWorld& world, const std::string& month = "04/2006", const std::string& tpDec = "1") {
    declareMonth(world, month, tpDec);
    Tdtm& dtm = *world.dtm;
    require(dtm.tblDado_Fiscal.locate({"TP_DF"}, {"N"}), "invoice service");
    dtm.tblNF_emitida.open();
    dtm.tblNF_emitida.insert();
    return dtm.tblNF_emitida;
}

// A new document of services taken of the month, being edited.
inline Cursor& newDocument(ZimWorld& world, const std::string& month = "04/2006") {
    declareMonth(world, month);
    Tdtm& dtm = *world.dtm;
    require(dtm.tblDado_Fiscal.locate({"TP_DF"}, {"D"}), "documents service");
    dtm.tblDocumento_recebido.open();
    dtm.tblDocumento_recebido.insert();
    return dtm.tblDocumento_recebido;
}

}  // namespace zim::test
