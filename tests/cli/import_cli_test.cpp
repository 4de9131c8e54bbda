// zim-cli importar notas through the real binary: the report on standard
// output, the status, and --ccm checked before any file is read.
#include <gtest/gtest.h>

#include "store/dtm.h"
#include "support/fixture.h"
#include "support/run_program.h"
#include "support/text_lines.h"

namespace zim {
namespace {

TEST(ImportCli, ImportsInvoiceFilesAndSaysSo) {
    test::ZimWorld w;
    ASSERT_TRUE(w.updateReference());
    w.addDeclarant("11222333000181", "12345679");
    const std::string boa = w.dir.str() + "/boa.txt", ruim = w.dir.str() + "/ruim.txt";
    test::GravaLinhas(boa, {test::LinhaDe(kLinhaNotaEmitida, test::NotaBoa(1), true)});
    test::GravaLinhas(ruim, {"curta"});
    const auto cli = [&](std::vector<std::string> args) {
        return test::runProgram(ZIM_CLI, args, {{"ZIM_DIR", w.dir.str() + "/"}});
    };
    auto r = cli({"importar", "notas", boa});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Importação executada com sucesso. Total de registros importados: 1"), std::string::npos);
    EXPECT_EQ(w.count("nf_emitida"), 1);

    r = cli({"importar", "notas", ruim, boa});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Registro: 1 Erro: 1- Contém 5 caracteres"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Nota Fiscal já cadastrada."), std::string::npos) << r.out;

    for (const std::vector<std::string>& args : {std::vector<std::string>{"importar", "notas"},
                                                 {"importar", "notas", boa, "--ccm", "99999999"},
                                                 {"importar", "recibos", boa}})
        EXPECT_EQ(cli(args).status, 2) << args.back();
    EXPECT_EQ(w.count("nf_emitida"), 1);

    // The month back out, as the import reads it.
    const std::string saida = w.dir.str() + "/exportadas";
    r = cli({"exportar", "notas", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "04/2006", "--arquivo", saida});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Exportação concluída com sucesso\n" + saida + ".txt\n");
    // The same line, but for the retained ISS, which the export writes left-aligned.
    std::string esperada = test::readAll(boa);
    esperada.replace(63, 15, "0" + std::string(14, ' '));
    EXPECT_EQ(test::readAll(saida + ".txt"), esperada);
    r = cli({"exportar", "bilhetes", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", "04/2006", "--arquivo",
             saida});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zim-cli: Não houve movimento nesta incidência.\n");
}

}  // namespace
}  // namespace zim
