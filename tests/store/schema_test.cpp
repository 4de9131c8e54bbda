// What the schema gives the store beyond the tables: the indexes that keep
// numbering a new row from scanning its table, on new folders and on folders
// made before the index, once upgraded.
#include "store/schema.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/data_folder.h"
#include "store/database.h"
#include "support/earlier_layouts.h"
#include "support/fixture.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

std::string plan(Database& db, const std::string& sql) {
    Statement st(db, "EXPLAIN QUERY PLAN " + sql);
    std::string text;
    while (st.step()) text += st.column(3).asString() + "\n";
    return text;
}

TEST(Schema, TheNextRowNumberIsOneIndexSeekAlsoOnAnExistingDataFolder) {
    struct Caso {
        const char* tabela;
        const char* coluna;
        const char* indice;
    };
    for (const Caso& c : {Caso{"ingresso", "NR_SEQ_ING", "ingresso__i_ingresso_nr_seq_ing"},
                          Caso{"documento_recebido", "NR_SEQ_DOC", "documento_recebido__i_docto_recebido_nr_seq_doc"}}) {
        SCOPED_TRACE(c.tabela);
        test::TempDir dir;
        const std::string pasta = dir.str() + "/DB_ZIM/", arquivo = pasta + "zim.db";
        fs::create_directories(pasta);
        // A data folder made before the index existed.
        test::makeStoreOfLayout(arquivo, 1);
        PreparaPastaDados(pasta, arquivo);
        Database db(arquivo, false);
        const std::string proximo = std::string("SELECT COALESCE(MAX(") + c.coluna + "), 0) + 1 FROM " + c.tabela;
        EXPECT_NE(plan(db, proximo).find(std::string("SEARCH ") + c.tabela + " USING COVERING INDEX " + c.indice),
                  std::string::npos)
            << plan(db, proximo);
    }
}

}  // namespace
}  // namespace zim
