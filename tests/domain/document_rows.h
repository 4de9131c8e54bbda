#pragma once
// A declarant with one month and its declared services, and the main data
// module's chain opened down to a new invoice or document being edited, as
// the fiscal-data tab leaves it while the user types a row.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"

namespace zim::test {

inline constexpr const char* kDeclarantCnpj = "11222333000181";
inline constexpr const char* kDeclarantCcm = "12345679";

class DocumentRows : public ::testing::Test {
protected:
    ZimWorld world;
    Tdtm& dtm = *world.dtm;

    void declareMonth(const std::string& month, const std::string& tpDec = "1", const std::string& regime = "N",
                      double reduction = 0) {
        world.addDeclarant(kDeclarantCnpj, kDeclarantCcm, tpDec);
        world.addMonth(kDeclarantCnpj, kDeclarantCcm, month, regime, reduction);
        world.addDeclaredService(kDeclarantCnpj, kDeclarantCcm, month, "N", "01011");
        world.addDeclaredService(kDeclarantCnpj, kDeclarantCcm, month, "D", "0");
        dtm.tblDeclarante.open();
        ASSERT_TRUE(dtm.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {kDeclarantCnpj, kDeclarantCcm}));
        dtm.tblDeclaracao_Servico.open();
        ASSERT_TRUE(dtm.tblDeclaracao_Servico.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES"},
                                                     {kDeclarantCnpj, kDeclarantCcm, *Date::fromMonthText(month)}));
        dtm.tblDado_Fiscal.open();
    }

    // A new invoice of the month's service 01011, being edited.
    Cursor& newInvoice(const std::string& month = "04/2006", const std::string& tpDec = "1") {
        declareMonth(month, tpDec);
        EXPECT_TRUE(dtm.tblDado_Fiscal.locate({"TP_DF"}, {"N"}));
        dtm.tblNF_emitida.open();
        dtm.tblNF_emitida.insert();
        return dtm.tblNF_emitida;
    }

    // A new document of services taken of the month, being edited.
    Cursor& newDocument(const std::string& month = "04/2006") {
        declareMonth(month);
        EXPECT_TRUE(dtm.tblDado_Fiscal.locate({"TP_DF"}, {"D"}));
        dtm.tblDocumento_recebido.open();
        dtm.tblDocumento_recebido.insert();
        return dtm.tblDocumento_recebido;
    }
};

}  // namespace zim::test
