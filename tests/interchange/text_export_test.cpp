// The export: a month written in the import's layouts, read back into an
// empty store by the import itself, gives the same documents; the refusals
// and the boxes of a month with nothing to write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "interchange/text_export.h"
#include "interchange/text_import.h"
#include "store/dtm.h"
#include "support/fixture.h"
#include "support/synthetic_month.h"
#include "support/text_lines.h"

namespace zim {
namespace {

// The month's documents as one text per table, in key order, with the
// columns both stores must agree on. Two forms stand for the same value: a
// deduction total the import leaves empty, or a ticket without its
// authorisation number (written as zeros), is 0; and a CPF whose first digits
// are zeros, once zero-padded to 14, may also pass as a CNPJ, which the
// import's rule then keeps as 14 digits: identifiers are compared without
// their leading zeros.
std::string listagem(Database& db) {
    std::string s;
    for (const char* sql :
         {"SELECT TP_NF, TP_SERIE_NF, NR_NF, NR_SERV, IN_SIT_NF, DT_EMIS_NF, VL_NF, PC_ISS_NF, VL_ISS_TOM, "
          "ltrim(CD_CNPJ_CPF_TOM, '0'), SG_ESTADO_NF, NM_MUNI_NF, COALESCE(VL_DED_NF, 0) FROM nf_emitida ORDER BY 1, 2, 3",
          "SELECT TP_NF, TP_SERIE_NF, NR_NF, IN_COMPL_NF, NR_NF_FINAL, DC_COMPL_NF FROM nf_complemento ORDER BY 1, 2, 3",
          "SELECT TP_NF, NR_NF, TP_DED, NM_RZSOC_DED, DT_EMIS_DED, NR_DOC_DED, VL_DOC_DED, ltrim(CD_CNPJ_CPF_DED, '0'), VL_DED "
          "FROM deducao ORDER BY 1, 2, 3, 6",
          "SELECT NR_SERV, TP_ING, DT_ING, NR_INI_ING, NR_FIM_ING, QT_ING, VL_ING, PC_ISS_ING, COALESCE(NR_GUIA_ING, 0), "
          "IN_SIT_ING "
          "FROM ingresso ORDER BY NR_SEQ_ING",
          "SELECT TP_DOC, TP_SERIE_DOC, NR_DOC, DT_EMIS_DOC, VL_DOC, NR_SERV_DOC, VL_BASE_DOC, PC_ISS_RET, "
          "ltrim(CD_CNPJ_CPF_PRES, '0'), SG_ESTADO_DOC, NM_MUNI_DOC FROM documento_recebido ORDER BY NR_SEQ_DOC"}) {
        Statement st(db, sql);
        while (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i) s += st.column(i).asString() + "|";
            s += "\n";
        }
        s += "--\n";
    }
    return s;
}

TEST(TextExport, AMonthExportedAndImportedIntoAnEmptyStoreIsTheSame) {
    test::ZimWorld origem, destino;
    ASSERT_TRUE(origem.updateReference());
    ASSERT_TRUE(destino.updateReference());
    test::GeraMesSintetico(origem.dtm->DBZIM, {.notas = 200, .ingressos = 20, .documentos = 20});
    destino.addDeclarant("11222333000181", "12345679");
    const Date mes(2006, 4, 1);
    // Invoices first: deductions need them.
    const std::pair<TipoDeLinha, const char*> tipos[] = {{TipoDeLinha::NotaEmitida, "notas"},
                                                        {TipoDeLinha::Deducao, "deducoes"},
                                                        {TipoDeLinha::Bilhete, "bilhetes"},
                                                        {TipoDeLinha::DocumentoRecebido, "documentos"}};
    for (const auto& [tipo, nome] : tipos) {
        SCOPED_TRACE(nome);
        const auto r = ExportaMes(origem.dtm->DBZIM, tipo, "11222333000181", "12345679", mes,
                                  origem.dir.str() + "/" + nome);
        ASSERT_EQ(r.situacao, ResultadoDaExportacao::Situacao::Exportado) << r.mensagem;
        EXPECT_EQ(r.arquivo, origem.dir.str() + "/" + nome + ".txt");
        std::string relatorio;
        OpcoesDeImportacao o;
        o.tipo = tipo;
        o.escreve = [&](const std::string& t) { relatorio += t + "\n"; };
        const auto importado = ImportaArquivoTexto(destino.dtm->DBZIM, r.arquivo, o);
        EXPECT_TRUE(importado.importado) << relatorio.substr(0, 2000);
        EXPECT_EQ(importado.registros, r.linhas);
    }
    // Compared line by line, so a difference names its row.
    std::istringstream lidas(listagem(destino.dtm->DBZIM)), esperadas(listagem(origem.dtm->DBZIM));
    std::string lida, esperada;
    int diferencas = 0;
    while (std::getline(esperadas, esperada) && diferencas < 5) {
        std::getline(lidas, lida);
        if (lida != esperada) ++diferencas;
        EXPECT_EQ(lida, esperada);
    }
    EXPECT_FALSE(std::getline(lidas, lida)) << lida;
}

class TextExportMonth : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.updateReference());
        w.addDeclarant("11222333000181", "12345679");
    }
    ResultadoDaExportacao exporta(TipoDeLinha tipo, const Date& mes, const std::string& nome = "saida") {
        return ExportaMes(w.dtm->DBZIM, tipo, "11222333000181", "12345679", mes, w.dir.str() + "/" + nome);
    }
    test::ZimWorld w;
};

TEST_F(TextExportMonth, TheMonthChoosesTheVariantAndNothingToWriteSaysSo) {
    w.addMonth("11222333000181", "12345679", "03/2006");
    w.addDeclaredService("11222333000181", "12345679", "03/2006", "N", "01011");
    w.ensureInvoice("11222333000181", "12345679", "NFS", "A", 7, "03/2006", "01011");
    w.dtm->DBZIM.run("UPDATE nf_emitida SET CD_CNPJ_CPF_TOM = 'não possui'");
    const auto r = exporta(TipoDeLinha::NotaEmitida, Date(2006, 3, 1), "notas.TXT");
    ASSERT_EQ(r.situacao, ResultadoDaExportacao::Situacao::Exportado) << r.mensagem;
    EXPECT_EQ(r.mensagem, "Exportação concluída com sucesso");
    EXPECT_EQ(r.arquivo, w.dir.str() + "/notas.TXT");
    const std::string bytes = test::readAll(r.arquivo);
    ASSERT_EQ(bytes.size(), 455u + 2);
    EXPECT_EQ(bytes.substr(78, 14), "N\xC3O POSSUI    ");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

    const auto semDocumentos = exporta(TipoDeLinha::Bilhete, Date(2006, 3, 1));
    EXPECT_EQ(semDocumentos.situacao, ResultadoDaExportacao::Situacao::SemMovimento);
    EXPECT_EQ(semDocumentos.mensagem, "Não houve movimento nesta incidência.");
    EXPECT_FALSE(std::filesystem::exists(w.dir.path() / "saida.txt"));
    const auto vazio = exporta(TipoDeLinha::Deducao, Date(2006, 3, 1));
    EXPECT_EQ(vazio.mensagem, "Não há deduções a serem exportadas.");
    EXPECT_EQ(test::readAll(vazio.arquivo), "");
}

// A value wider than its field would make a line the import refuses: the
// export is refused naming it, and no file is left.
TEST_F(TextExportMonth, AValueThatDoesNotFitRefusesTheWholeFile) {
    w.ensureInvoice("11222333000181", "12345679", "NFS", "A", 7, "04/2006", "01011");
    w.dtm->DBZIM.run("UPDATE nf_emitida SET NM_MUNI_NF = ?", {std::string(51, 'X')});
    try {
        exporta(TipoDeLinha::NotaEmitida, Date(2006, 4, 1));
        FAIL() << "exported";
    } catch (const erro& e) {
        EXPECT_NE(std::string(e.what()).find("Nota Fiscal da linha 1 do arquivo, campo NM_MUNI_NF"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(test::namesIn(w.dir.str()).size(), test::namesIn(w.dir.str()).size());
    for (const std::string& nome : test::namesIn(w.dir.str())) EXPECT_EQ(nome.rfind("saida", 0), std::string::npos) << nome;
}

}  // namespace
}  // namespace zim
