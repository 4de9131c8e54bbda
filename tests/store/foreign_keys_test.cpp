// Rows of the declarant tables never outlive their owners, whatever
// connection writes them.
#include <gtest/gtest.h>

#include <functional>

#include "base/errors.h"
#include "base/progress.h"
#include "declarants/declarant_list.h"
#include "declarants/deletion.h"
#include "declarants/months.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/fixture.h"

namespace zim {
namespace {

using test::ZimWorld;

const std::string kCnpj = "11222333000181";
const std::string kCcm = "12345679";

StoreFault faultOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const StoreError& e) {
        return e.fault();
    }
    return StoreFault::Other;
}

// The two data modules are two connections, as two programs are: the month
// one opens after the other deleted its declarant is refused with a message
// that says so, and nothing of it is written.
TEST(ForeignKeys, MonthOpenedForADeclarantAnotherConnectionDeletedIsRefused) {
    ZimWorld w;
    ASSERT_TRUE(w.updateReference());
    w.addDeclarant(kCnpj, kCcm);
    w.dtm->DBZIM.run("INSERT INTO servico_declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SERV) VALUES (?, ?, '17141')",
                     {kCnpj, kCcm});
    std::vector<std::string> servicos;
    ASSERT_TRUE(AbreDeclarante(*w.dtm, kCnpj, kCcm, servicos));

    Progress progresso;
    ASSERT_TRUE(ExcluiDeclarante(*w.clone, w.prompter, progresso, kCnpj, kCcm));
    try {
        DeclaraNovoMes(*w.dtm, w.prompter, "062006");
        ADD_FAILURE() << "a month was opened for a declarant that is gone";
    } catch (...) {
        const std::string text = textOfCurrentException();
        EXPECT_NE(text.find("foi excluído por outro programa"), std::string::npos) << text;
    }
    for (const auto& table : declarantTables()) EXPECT_EQ(w.count(table), 0) << table;
}

// Every owner, through any connection: a child without its owner is refused,
// and so is an owner deleted before what it owns (as a deletion racing a
// program that just added a month meets it).
TEST(ForeignKeys, NoConnectionCanWriteAnOrphanOrDeleteAnOwnerFirst) {
    ZimWorld w;
    w.ensureInvoice(kCnpj, kCcm, "NFS", "A", 1, "06/2006", "17141");
    Database& other = w.clone->DBZIMClone;
    const std::string key = " WHERE CD_CNPJ_CPF_DEC = '" + kCnpj + "'";
    struct Case {
        std::string sql;
        StoreFault fault;
    };
    const Case cases[] = {
        {"INSERT INTO declaracao_servico (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES) VALUES ('45997418000153', '0', "
         "'2006-06-01')", StoreFault::OwnerGone},
        {"INSERT INTO servico_declarante VALUES ('45997418000153', '0', '17141')", StoreFault::OwnerGone},
        {"INSERT INTO dado_fiscal (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV) VALUES ('" + kCnpj + "', '" +
             kCcm + "', '2006-07-01', 'N', '17141')", StoreFault::OwnerGone},
        {"INSERT INTO ingresso (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SEQ_ING, DT_MES, TP_DF, NR_SERV, TP_ING, DT_ING, "
         "NR_INI_ING, NR_FIM_ING) VALUES ('" + kCnpj + "', '0', 1, '2006-06-01', 'N', '17141', 'H', '2006-06-02', 1, 1)",
         StoreFault::OwnerGone},  // the CCM is one of the five fields that link it
        {"INSERT INTO nf_complemento (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, IN_COMPL_NF) VALUES ('" +
             kCnpj + "', '" + kCcm + "', 'NFS', 'A', 2, 'X')", StoreFault::OwnerGone},
        {"UPDATE nf_emitida SET NR_SERV = '99999'" + key, StoreFault::OwnerGone},
        {"DELETE FROM declarante" + key, StoreFault::StillOwned},
        {"DELETE FROM declaracao_servico" + key, StoreFault::StillOwned},
        {"DELETE FROM dado_fiscal" + key, StoreFault::StillOwned},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(faultOf([&] { other.run(c.sql); }), c.fault) << c.sql;
        EXPECT_EQ(faultOf([&] { w.dtm->DBZIM.run(c.sql); }), c.fault) << c.sql;
    }
    EXPECT_EQ(w.count("nf_emitida"), 1);
    EXPECT_EQ(w.count("declarante"), 1);
}

// An invoice's complements and deductions follow it when its type, series or
// number is corrected (stores of layouts where they did not: schema_versions_test).
TEST(ForeignKeys, InvoiceChildrenFollowACorrectedInvoiceKey) {
    ZimWorld w;
    w.ensureInvoice(kCnpj, kCcm, "NFSS", "A", 1, "06/2006", "17141");
    Database& db = w.dtm->DBZIM;
    db.run("INSERT INTO nf_complemento (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, IN_COMPL_NF) "
           "VALUES (?, ?, 'NFSS', 'A', 1, 'NFSS')",
           {kCnpj, kCcm});
    db.run("UPDATE nf_emitida SET TP_NF = 'NFS', NR_NF = 2");
    EXPECT_EQ(db.scalar("SELECT TP_NF || NR_NF FROM nf_complemento").asString(), "NFS2");
}

}  // namespace
}  // namespace zim
