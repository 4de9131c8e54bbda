// The ticket exemption of a declared ticket service: the rate kept in its
// special-regime row and carried into every consumed ticket.
#include <gtest/gtest.h>

#include "records/ticket_exemption.h"
#include "support/document_rows.h"

namespace zim {
namespace {

using test::kDeclarantCcm;
using test::kDeclarantCnpj;

// Service 12011 (kind "B", partial exemption allowed, 2 %) in 03/2006 with
// one consumed ticket row stored.
struct ServicoDeIngressos {
    test::ZimWorld w;
    Tdtm& dtm = *w.dtm;
    ServicoDeIngressos() {
        test::require(w.updateReference(), "reference tables");
        w.addDeclarant(kDeclarantCnpj, kDeclarantCcm);
        w.addDeclaredService(kDeclarantCnpj, kDeclarantCcm, "03/2006", "I", "12011");
        dtm.tblDeclarante.open();
        dtm.tblDeclaracao_Servico.open();
        dtm.tblDado_Fiscal.open();
        test::require(dtm.tblDado_Fiscal.locate({"NR_SERV"}, {"12011"}), "ticket service");
        Cursor& ing = dtm.tblIngressoConsumido;
        ing.open();
        ing.insert();
        ing.setText("DT_ING", "2");
        ing.set("NR_INI_ING", 1);
        ing.set("NR_FIM_ING", 10);
        ing.set("QT_ING", 10);
        ing.setText("IN_SIT_ING", "T");
        ing.set("VL_ING", 10.0);
        ing.post();
    }
    double taxaDoIngresso() { return dtm.DBZIM.scalar("SELECT PC_ISS_ING FROM ingresso").asDouble(); }
    Value isencaoGravada() { return dtm.DBZIM.scalar("SELECT PC_ISEN_ISS FROM dado_fiscal_regime"); }
};

TEST(TicketExemption, TheRateGoesIntoTheRegimeRowAndEveryConsumedTicket) {
    ServicoDeIngressos s;
    EXPECT_EQ(s.taxaDoIngresso(), 2.0);
    EXPECT_FALSE(IsencaoGravadaBilhetes(s.dtm));

    ASSERT_TRUE(ConfirmaIsencaoBilhetes(s.dtm, s.w.prompter, "1"));
    EXPECT_EQ(s.isencaoGravada().asDouble(), 1.0);
    EXPECT_EQ(s.taxaDoIngresso(), 1.0);
    EXPECT_EQ(IsencaoGravadaBilhetes(s.dtm).value_or(""), "1");

    // Without partial exemption the row goes and the service's rate comes back.
    ASSERT_TRUE(ConfirmaIsencaoBilhetes(s.dtm, s.w.prompter, SemIsencaoParcial));
    EXPECT_TRUE(s.isencaoGravada().isNull());
    EXPECT_EQ(s.taxaDoIngresso(), 2.0);
    EXPECT_TRUE(s.w.prompter.entries().empty());
}

TEST(TicketExemption, ARateOutOfRangeKeepsTheDialogOpenAndChangesNothing) {
    for (const char* texto : {"101", "", "x"}) {
        SCOPED_TRACE(texto);
        ServicoDeIngressos s;
        EXPECT_FALSE(ConfirmaIsencaoBilhetes(s.dtm, s.w.prompter, texto));
        EXPECT_EQ(s.w.prompter.texts(), std::vector<std::string>{"Alíquota inválida!"});
        EXPECT_TRUE(s.isencaoGravada().isNull());
        EXPECT_EQ(s.taxaDoIngresso(), 2.0);
    }
}

}  // namespace
}  // namespace zim
