// Importing issued-invoice files: the report of the analysis, the limits
// that stop it, and the loading pass that writes a file whole or not at all.
#include <gtest/gtest.h>

#include "interchange/text_import.h"
#include "store/dtm.h"
#include "support/fixture.h"
#include "support/text_lines.h"

namespace zim {
namespace {

// Fixture for issued-invoice imports: each test gets its own world with reference data updated and
// declarant 11222333000181, CCM 12345679, registered. Every run goes through one file path and one
// report string, so what a test checks is always the last run.
class TextImport : public ::testing::Test {
protected:
    // An ASSERT that fails here skips the test body, so no case runs against a world without
    // reference data.
    void SetUp() override {
        ASSERT_TRUE(w.updateReference());
        w.addDeclarant("11222333000181", "12345679");
    }
    Database& db() { return w.dtm->DBZIM; }

    // Writes the lines to the fixture's file and imports it. The report is cleared first, so a
    // find() never matches text left by an earlier run in the same test.
    ResultadoDaImportacao importa(const std::vector<std::string>& linhas) {
        test::GravaLinhas(arquivo, linhas);
        relatorio.clear();
        OpcoesDeImportacao o;
        o.escreve = [this](const std::string& t) { relatorio += t + "\n"; };
        // The CNPJ argument is ignored. The offered list is kept for comparison, and whatever
        // `escolha` holds is the answer. An empty `escolha` gives no choice, and the import then
        // cancels (see SeveralDeclarantsOfOneCnpjAskForTheCcm).
        o.escolheCcm = [this](const std::string&, const std::vector<std::string>& ccms) -> std::optional<std::string> {
            ccmsOferecidos = ccms;
            return escolha;
        };
        return ImportaArquivoTexto(db(), arquivo, o);
    }
    // Starts from a valid invoice numbered `numero` and overrides only the named fields. `true`
    // asks LinhaDe for the layout with state fields, which is 457 characters: dropping the first
    // one gives the 456-character line of the length case below.
    static std::string nota(int numero, std::map<std::string, std::string> mudancas = {}) {
        auto campos = test::NotaBoa(numero);
        for (auto& [c, v] : mudancas) campos[c] = v;
        return test::LinhaDe(kLinhaNotaEmitida, campos, true);
    }
    // Rows in nf_emitida; 0 after a refused run shows the file left nothing behind.
    long long notas() { return w.count("nf_emitida"); }

    test::ZimWorld w;
    // Members are built in declaration order, so `w` and its temporary directory already exist
    // when this path is formed.
    std::string arquivo = w.dir.str() + "/notas.txt";
    std::string relatorio;
    // Empty by default, meaning escolheCcm answers with no CCM.
    std::optional<std::string> escolha;
    std::vector<std::string> ccmsOferecidos;
};

// Four lines, one of them blank, give 3 records, so a blank line is not counted. The NFSS invoice
// with a final number of 9 is the only one that produces an nf_complemento row.
TEST_F(TextImport, ACleanFileIsLoadedWithItsMonthAndServices) {
    const auto r = importa({nota(1), "", nota(2), nota(3, {{"TP_NF", "NFSS"}, {"NR_NF_FINAL", "00000009"}})});
    EXPECT_TRUE(r.importado) << relatorio;
    EXPECT_EQ(r.registros, 3);
    EXPECT_EQ(notas(), 3);
    EXPECT_EQ(w.count("nf_complemento"), 1);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM dado_fiscal WHERE DT_MES = '2006-04-01'").asInt(), 2);  // N/01011 and D/0
    // Compared whole, so any added or reworded line of the report fails here.
    EXPECT_EQ(relatorio, "Analisando arquivo ...\n\nAnalise concluída!\n\nCarregando arquivo ...\n\n\n"
                         "Importação executada com sucesso. Total de registros importados: 3\n");
}

TEST_F(TextImport, TheAnalysisStopsAndNothingIsWritten) {
    // 52 copies of a line whose declarant is not registered, one error per line. Error 51 exceeds
    // the limit of 50, so the report ends with the cancellation after record 51.
    std::vector<std::string> semDeclarante(52, nota(1, {{"CD_CNPJ_CPF_DEC", "11444777000161"}}));
    const struct {
        const char* nome;
        std::vector<std::string> linhas;
        std::string trecho;  // the report holds it
    } casos[] = {
        {"456 characters", {nota(1).substr(1)},
         "Registro: 1 Erro: 1- Contém 456 caracteres e deverá conter 455 caracteres para incidência inferior à "
         "04/2006, ou 457 caracteres  para incidência superiores.\r\rO arquivo selecionado não corresponde à um "
         "arquivo de Notas Fiscais Emitidas.\n"},
        {"error after ten clean lines",
         {nota(1), nota(2), nota(3), nota(4), nota(5), nota(6), nota(7), nota(8), nota(9), nota(10),
          nota(11, {{"TP_NF", ""}})},
         "Registro: 11 Erro: 1- Tipo da Nota Fiscal deve ser preenchido.\n\nRegistro: 11 Erro: 2- Tipo da Nota "
         "Fiscal inválido.\n\n\rArquivo não pode ser importado. Total de erros:2\n"},
        {"unregistered declarant", {nota(1, {{"CD_CNPJ_CPF_DEC", "11444777000161"}})},
         "Registro: 1 Erro: 1- Declarante não está cadastrado. Cadastre este declarante no sistema antes de importar "
         "os dados.\n\n- Importação não poderá ser feita.\n"},
        {"more than fifty errors", semDeclarante,
         "Registro: 51 Erro: 51- Declarante não está cadastrado. Cadastre este declarante no sistema antes de "
         "importar os dados.\n\nImportação cancelada! Total de erros superior a 50.\n"},
        {"a binary line", {nota(1), std::string("\x01\x02", 2)}, "Registro: 2 Erro: 1- A linha contém o caractere"},
    };
    // All cases share the one world built by SetUp. The zero counts after each case also show that
    // earlier refused cases wrote nothing. The absence of "Carregando" shows the loading pass
    // never started.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_FALSE(importa(c.linhas).importado);
        EXPECT_NE(relatorio.find(c.trecho), std::string::npos) << relatorio;
        EXPECT_EQ(relatorio.find("Carregando"), std::string::npos);
        EXPECT_EQ(notas(), 0);
        EXPECT_EQ(w.count("declaracao_servico"), 0);
    }
}

// Invoice 1 appears twice: the second copy (record 3) is skipped with a note, so 3 of the 4
// records are stored.
TEST_F(TextImport, DuplicatesInsideTheFileAreSkippedAndEarlierOnesFailIt) {
    auto r = importa({nota(1), nota(2), nota(1), nota(3)});
    EXPECT_TRUE(r.importado);
    EXPECT_EQ(r.registros, 3);
    EXPECT_NE(relatorio.find("Registro 3 com dados duplicados no arquivo, foi ignorado.\n"), std::string::npos);
    // Any of them again, even in another month, fails the whole file.
    r = importa({nota(4), nota(2, {{"DT_EMIS_NF", "15/05/2006"}})});
    // A number already stored refuses the file even when its date falls in May.
    EXPECT_FALSE(r.importado);
    EXPECT_NE(relatorio.find("Registro: 2 - Importação não poderá ser feita. Nota Fiscal já cadastrada."),
              std::string::npos)
        << relatorio;
    // Still 3: invoice 4 of the refused file was not written either.
    EXPECT_EQ(notas(), 3);
}

TEST_F(TextImport, AFailureWhileLoadingLeavesNothingOfTheFile) {
    // Makes the store fail in the middle of the loading pass, on the insert of invoice 150 of 200.
    // This comes after the analysis has accepted every line.
    db().exec("CREATE TRIGGER falha BEFORE INSERT ON nf_emitida WHEN NEW.NR_NF = 150 "
              "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    std::vector<std::string> linhas;
    for (int i = 1; i <= 200; ++i) linhas.push_back(nota(i));
    EXPECT_FALSE(importa(linhas).importado);
    EXPECT_NE(relatorio.find("Ocorreu um erro na importação do arquivo: "), std::string::npos) << relatorio;
    // Invoices 1 to 149 were inserted before the failure; 0 here shows they were all undone with
    // it.
    EXPECT_EQ(notas(), 0);
    EXPECT_EQ(w.count("declaracao_servico"), 0);
}

// A second declarant with the same CNPJ and CCM "0" forces the question. The offered list is
// SemCcm followed by the registered CCM. Choosing SemCcm stores CD_CCM_DEC as "0". Answering
// nothing afterwards cancels the import and keeps the count at 1.
TEST_F(TextImport, SeveralDeclarantsOfOneCnpjAskForTheCcm) {
    w.addDeclarant("11222333000181", "0");
    escolha = SemCcm;
    EXPECT_TRUE(importa({nota(1)}).importado) << relatorio;
    EXPECT_EQ(ccmsOferecidos, (std::vector<std::string>{SemCcm, "12345679"}));
    EXPECT_EQ(db().scalar("SELECT CD_CCM_DEC FROM nf_emitida").asString(), "0");
    escolha.reset();
    EXPECT_FALSE(importa({nota(2)}).importado);
    EXPECT_NE(relatorio.find("Importação cancelada!\r\r"), std::string::npos);
    EXPECT_EQ(notas(), 1);
}

}  // namespace
}  // namespace zim

namespace zim {
namespace {

// A batch of tickets of the company's ticket service 12021 ("dd/mm/aaaa").
std::string bilhete(std::map<std::string, std::string> mudancas = {}) {
    // Defaults: kind C, ten tickets numbered 10 to 19 with quantity 10, price 000000000001000
    // (10,00 with the last two digits as decimals), authorisation 0, situation T. `false` builds
    // the layout without state fields, 278 characters.
    std::map<std::string, std::string> campos = {
        {"CD_CNPJ_CPF_DEC", "11222333000181"}, {"NR_SERV", "12021"},     {"TP_ING", "C"},
        {"DT_ING", "15/04/2006"},              {"NR_INI_ING", "00000010"}, {"NR_FIM_ING", "00000019"},
        {"QT_ING", "00000010"},                {"VL_ING", "000000000001000"}, {"NR_GUIA_ING", "00000000"},
        {"IN_SIT_ING", "T"}};
    // A named field replaces its default, or is added when it has none.
    for (auto& [c, v] : mudancas) campos[c] = v;
    return test::LinhaDe(kLinhaBilhete, campos, false);
}

// Reuses TextImport's world, file and report, and adds the question callback that the ticket and
// document imports use.
class TicketImport : public TextImport {
protected:
    // Sets the line type to tickets. Each question is recorded and answered with `resposta`.
    ResultadoDaImportacao importaBilhetes(const std::vector<std::string>& linhas) {
        test::GravaLinhas(arquivo, linhas);
        relatorio.clear();
        OpcoesDeImportacao o;
        o.tipo = TipoDeLinha::Bilhete;
        o.escreve = [this](const std::string& t) { relatorio += t + "\n"; };
        o.pergunta = [this](const std::string& p) {
            perguntas.push_back(p);
            return resposta;
        };
        return ImportaArquivoTexto(db(), arquivo, o);
    }
    // Accumulates across runs until a test clears it, so its size counts questions over several
    // imports.
    std::vector<std::string> perguntas;
    // True by default, so tickets already in a month are imported again unless a test says
    // otherwise.
    bool resposta = true;
};

// Each case imports one line, with the default line changed by the case's fields. A case passes
// when the import result matches whether an error is expected.
TEST_F(TicketImport, EachLineIsCheckedThenTheBatchesAreStored) {
    const struct {
        const char* nome;
        std::map<std::string, std::string> mudancas;
        std::string erro;  // the report's first error, or empty when the line passes
    } casos[] = {
        {"authorised, price 0", {{"TP_ING", "H"}, {"VL_ING", "000000000000000"}, {"NR_GUIA_ING", "00000077"}}, ""},
        {"consumed, authorisation 0", {}, ""},
        {"consumed, price 0", {{"VL_ING", "000000000000000"}}, "- Preço do bilhete deve ser maior que zero."},
        {"quantity 11 for 10 numbers", {{"QT_ING", "00000011"}},
         "- Quantidade de bilhete não pode ser maior que o intervalo da numeração."},
        {"authorised without authorisation", {{"TP_ING", "H"}},
         "- Número da Autorização do bilhete deve ser maior que zero."},
        {"unknown kind", {{"TP_ING", "X"}}, "- Tipo de bilhete inválido."},
        {"last before first", {{"NR_FIM_ING", "00000009"}, {"QT_ING", "00000001"}},
         "- Número final do bilhete deve ser maior que o número inicial."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Emptying ingresso keeps one case's stored batch from making the next case's month
        // already hold tickets.
        db().exec("DELETE FROM ingresso");
        const bool importado = importaBilhetes({bilhete(c.mudancas)}).importado;
        EXPECT_EQ(importado, c.erro.empty()) << relatorio;
        if (!c.erro.empty()) {
            // Prefixing "Erro: 1" checks that the expected message is the first error of the line,
            // not a later one.
            EXPECT_NE(relatorio.find("Erro: 1" + c.erro), std::string::npos) << relatorio;
        }
    }
    // One character short: 277 against the 278 that tickets require, with no variant by month.
    EXPECT_FALSE(importaBilhetes({bilhete().substr(1)}).importado);
    EXPECT_NE(relatorio.find("- Contém 277 caracteres e deverá conter 278 caracteres."), std::string::npos);
}

TEST_F(TicketImport, TicketsAlreadyInTheMonthAreAskedAboutOncePerRun) {
    // April with situation T and May with situation F. The first run shows T stores a positive
    // rate and F stores 0.
    const std::string abril = bilhete(), maio = bilhete({{"DT_ING", "15/05/2006"}, {"IN_SIT_ING", "F"}});
    EXPECT_TRUE(importaBilhetes({abril, maio}).importado) << relatorio;
    // No question: neither month held tickets before this run.
    EXPECT_TRUE(perguntas.empty());
    EXPECT_EQ(db().scalar("SELECT PC_ISS_ING FROM ingresso WHERE DT_MES = '2006-05-01'").asDouble(), 0.0);
    EXPECT_GT(db().scalar("SELECT PC_ISS_ING FROM ingresso WHERE DT_MES = '2006-04-01'").asDouble(), 0.0);

    // Both months now hold tickets, yet only one question is asked for the whole run. Answering
    // yes stores all four batches.
    EXPECT_TRUE(importaBilhetes({abril, maio}).importado);  // Yes: the tickets are there twice
    EXPECT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(w.count("ingresso"), 4);

    perguntas.clear();
    // Answering no refuses the whole file, reported on record 1, and leaves the 4 stored batches
    // as they were.
    resposta = false;
    EXPECT_FALSE(importaBilhetes({abril, maio}).importado);
    EXPECT_EQ(perguntas.size(), 1u);
    EXPECT_NE(relatorio.find("Registro: 1 Erro: 1- Importação não poderá ser feita. Bilhetes deste mês já cadastrados."),
              std::string::npos)
        << relatorio;
    EXPECT_EQ(w.count("ingresso"), 4);
}

}  // namespace
}  // namespace zim

namespace zim {
namespace {

// A document of services taken from a provider of another municipality, in 04/2006.
std::string documento(std::map<std::string, std::string> mudancas = {}, bool comEstado = true) {
    // Defaults: NFS A 15 of 10/04/2006 with value 1.000,00, collection code 00000 with base 0, and
    // a provider other than the declarant. `comEstado` chooses the layout with state fields.
    std::map<std::string, std::string> campos = {
        {"CD_CNPJ_CPF_DEC", "11222333000181"}, {"TP_DOC", "NFS"},  {"TP_SERIE_DOC", "A"},
        {"NR_DOC", "00000015"},                {"DT_EMIS_DOC", "10/04/2006"}, {"VL_DOC", "000000000100000"},
        {"NR_SERV_DOC", "00000"},              {"VL_BASE_DOC", "000000000000000"},
        {"CD_CNPJ_CPF_PRES", "11444777000161"}, {"SG_ESTADO_DOC", "ZR"}, {"NM_MUNI_DOC", "ÁGUA ROXA"}};
    for (auto& [c, v] : mudancas) campos[c] = v;
    return test::LinhaDe(kLinhaDocumentoRecebido, campos, comEstado);
}

// Derives from TicketImport only for its question recording and `resposta`, and sets the line type
// to received documents.
class DocumentImport : public TicketImport {
protected:
    ResultadoDaImportacao importaDocumentos(const std::vector<std::string>& linhas) {
        test::GravaLinhas(arquivo, linhas);
        relatorio.clear();
        OpcoesDeImportacao o;
        o.tipo = TipoDeLinha::DocumentoRecebido;
        o.escreve = [this](const std::string& t) { relatorio += t + "\n"; };
        o.pergunta = [this](const std::string& p) {
            perguntas.push_back(p);
            return resposta;
        };
        return ImportaArquivoTexto(db(), arquivo, o);
    }
};

// Note the two spellings "Aviso : 1-" and "Aviso: 1-". The report is matched exactly, so each case
// keeps the spacing its entry has. The warning cases still import, while the error cases refuse.
TEST_F(DocumentImport, EachLineIsCheckedThenTheDocumentsAreStored) {
    const struct {
        const char* nome;
        std::map<std::string, std::string> mudancas;
        std::string entrada;  // a report entry, or empty
        bool importado;
    } casos[] = {
        {"RPA numbered 0", {{"TP_DOC", "RPA"}, {"NR_DOC", "00000000"}}, "", true},
        {"NFS numbered 0", {{"NR_DOC", "00000000"}}, "Erro: 1- Número do Documento deve ser maior que zero.", false},
        {"base without collection", {{"VL_BASE_DOC", "000000000000100"}},
         "Erro: 1- Valor da base de cálculo deve ser zero para documento que não tem recolhimento!", false},
        {"base below the value", {{"NR_SERV_DOC", "90010"}, {"VL_BASE_DOC", "000000000050000"}},
         "Aviso : 1- Valor da base de cálculo está diferente do valor do documento.", true},
        {"CPF without its zeros", {{"CD_CNPJ_CPF_PRES", "11144477735"}},
         "Aviso: 1- CNPJ ou CPF do prestador inválido.", true},
        {"abroad without provider", {{"CD_CNPJ_CPF_PRES", ""}, {"SG_ESTADO_DOC", "EX"}, {"NM_MUNI_DOC", "EXTERIOR"}},
         "", true},
        {"provider is the declarant", {{"CD_CNPJ_CPF_PRES", "11222333000181"}},
         "Erro: 1- CNPJ ou CPF do prestador deve ser diferente do CNPJ ou CPF do declarante.", false},
        {"unknown collection code", {{"NR_SERV_DOC", "01011"}, {"VL_BASE_DOC", "000000000100000"}},
         "Erro: 1- Código de recolhimento do documento recebido inválido.", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Emptying the table keeps an earlier stored document from raising the
        // already-in-the-month question in the next case.
        db().exec("DELETE FROM documento_recebido");
        EXPECT_EQ(importaDocumentos({documento(c.mudancas)}).importado, c.importado) << relatorio;
        if (!c.entrada.empty()) {
            EXPECT_NE(relatorio.find("Registro: 1 " + c.entrada), std::string::npos) << relatorio;
        }
    }
    db().exec("DELETE FROM documento_recebido");
    // NFFS with no series and a CPF zero-padded to 14 digits is accepted.
    EXPECT_TRUE(importaDocumentos({documento({{"TP_DOC", "NFFS"}, {"TP_SERIE_DOC", ""},
                                              {"CD_CNPJ_CPF_PRES", "00011144477735"}})})
                    .importado)
        << relatorio;
    // The empty series is stored as "-", and "00011144477735" is stored as "11144477735", without
    // its three leading zeros.
    EXPECT_EQ(db().scalar("SELECT TP_SERIE_DOC || ' ' || CD_CNPJ_CPF_PRES FROM documento_recebido").asString(),
              "- 11144477735");
    // Exactly one fiscal-data row of type D, with IN_DISP_DOC left null.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM dado_fiscal WHERE TP_DF = 'D' AND IN_DISP_DOC IS NULL").asInt(), 1);
}

// The first run stores one document. The second has it twice, and after one question answered no,
// the file is refused and the count stays at 1.
TEST_F(DocumentImport, DocumentsAlreadyInTheMonthAreAskedAbout) {
    EXPECT_TRUE(importaDocumentos({documento()}).importado);
    resposta = false;
    EXPECT_FALSE(importaDocumentos({documento(), documento()}).importado);
    EXPECT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(w.count("documento_recebido"), 1);
}

}  // namespace
}  // namespace zim

namespace zim {
namespace {

// A deduction of invoice NFS A 1 (04/2006: with the issuer's state).
std::string deducao(std::map<std::string, std::string> mudancas = {}) {
    // Defaults: a materials (M) deduction of 60,00 from document 7 of 100,00, against invoice NFS
    // A 1.
    std::map<std::string, std::string> campos = {
        {"CD_CNPJ_CPF_DEC", "11222333000181"}, {"TP_NF", "NFS"},        {"TP_SERIE_NF", "A"},
        {"NR_NF", "00000001"},                 {"TP_DED", "M"},         {"NM_RZSOC_DED", "MADEIREIRA"},
        {"DT_EMIS_DED", "01/04/2006"},         {"NR_DOC_DED", "00000007"}, {"VL_DOC_DED", "000000000010000"},
        {"CD_CNPJ_CPF_DED", "11444777000161"}, {"SG_ESTADO_DED", "ZR"}, {"NM_MUNI_DED", "ÁGUA ROXA"},
        {"VL_DED", "000000000006000"}};
    for (auto& [c, v] : mudancas) campos[c] = v;
    return test::LinhaDe(kLinhaDeducao, campos, true);
}

// Before each test, imports the two invoices that deductions refer to. Invoice 1 has value
// 1.000,00, and invoice 2 is a coupon. An ASSERT failure here skips the test body.
class DeductionImport : public TextImport {
protected:
    void SetUp() override {
        TextImport::SetUp();
        // The invoices deducted from: NFS A 1 of 1.000,00 (its taker 52998224725) and a coupon.
        ASSERT_TRUE(importa({nota(1, {{"CD_CNPJ_CPF_TOM", "00052998224725"}}),
                             nota(2, {{"TP_NF", "CF"}, {"IN_SIT_NF", "T"}, {"DC_OBS_NF", "Z 1"},
                                      {"NR_NF_FINAL", "00000002"}})})
                        .importado)
            << relatorio;
    }
    // Sets the line type to deductions; no question or CCM callback is given.
    ResultadoDaImportacao importaDeducoes(const std::vector<std::string>& linhas) {
        test::GravaLinhas(arquivo, linhas);
        relatorio.clear();
        OpcoesDeImportacao o;
        o.tipo = TipoDeLinha::Deducao;
        o.escreve = [this](const std::string& t) { relatorio += t + "\n"; };
        return ImportaArquivoTexto(db(), arquivo, o);
    }
    // The deduction total kept on invoice 1's row, which grows with each deduction stored against
    // it.
    double totalDeducoes() { return db().scalar("SELECT VL_DED_NF FROM nf_emitida WHERE NR_NF = 1").asDouble(); }
};

// Equal to the document's value (100,00) is accepted, while 100,01 is refused. Materials may come
// from the declarant, but subcontracting (E) may not. The invoice's taker is refused as the
// deduction's issuer.
TEST_F(DeductionImport, EachLineIsCheckedAgainstItsInvoice) {
    const struct {
        const char* nome;
        std::map<std::string, std::string> mudancas;
        std::string entrada;  // a report entry, or empty when the line is imported
    } casos[] = {
        {"materials", {}, ""},
        {"whole document deducted", {{"VL_DED", "000000000010000"}}, ""},
        {"a coupon", {{"TP_NF", "CF"}, {"NR_NF", "00000002"}},
         "Registro: 1 Erro: 1- As deduções devem ser zeradas para Cupom Fiscal."},
        {"no such invoice", {{"NR_NF", "00000099"}},
         "Registro: 1 Erro: 1- Nota Fiscal Tipo NFS Série A Número 99 não está cadastrada."},
        {"more than the document", {{"VL_DED", "000000000010001"}},
         "Registro: 1 Erro: 1- Valor da dedução deve ser menor que o valor da Nota de dedução."},
        {"materials from the declarant", {{"CD_CNPJ_CPF_DED", "11222333000181"}}, ""},
        {"subcontracting the declarant", {{"TP_DED", "E"}, {"CD_CNPJ_CPF_DED", "11222333000181"}},
         "Registro: 1 Erro: 1- CNPJ ou CPF da Nota de dedução deve ser diferente do CNPJ ou CPF do declarante.\n\r"},
        {"the invoice's taker", {{"CD_CNPJ_CPF_DED", "00052998224725"}},
         "Registro : 1 Erro: 1- CNPJ ou CPF da Nota de dedução deve ser diferente do CNPJ ou CPF do tomador"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Only deducao is emptied, so a deduction from an earlier case never counts as a twin of
        // the next one.
        db().exec("DELETE FROM deducao");
        EXPECT_EQ(importaDeducoes({deducao(c.mudancas)}).importado, c.entrada.empty()) << relatorio;
        if (!c.entrada.empty()) {
            EXPECT_NE(relatorio.find(c.entrada), std::string::npos) << relatorio;
        }
    }
}

TEST_F(DeductionImport, TwinsAreComparedWithTheStoredOneAndTotalsGrow) {
    ASSERT_TRUE(importaDeducoes({deducao()}).importado) << relatorio;  // materials, 60,00 of a 100,00 document
    EXPECT_DOUBLE_EQ(totalDeducoes(), 60.0);
    // A subcontracting twin of 50,00 on document 7 gives 60 + 50 = 110 > 100, so it is refused and
    // names both deductions.
    EXPECT_FALSE(importaDeducoes({deducao({{"TP_DED", "E"}, {"VL_DED", "000000000005000"}})}).importado);
    EXPECT_NE(relatorio.find("Registro : 1 Erro: 1- A soma das deduções da Nota de dedução subempreitadas número 7 e "
                             "Nota de dedução materiais número 7 não pode ser maior que o valor da Nota de dedução."),
              std::string::npos)
        << relatorio;
    // 60 + 40 = 100 is equal to the document's value and is accepted; the invoice total becomes
    // 100.
    EXPECT_TRUE(importaDeducoes({deducao({{"TP_DED", "E"}, {"VL_DED", "000000000004000"}})}).importado) << relatorio;
    EXPECT_DOUBLE_EQ(totalDeducoes(), 100.0);

    // Twins inside one file are not compared; a total above the invoice is reported, not refused.
    const auto doc = [](const char* tipo, const char* valor) {
        return deducao({{"TP_DED", tipo}, {"NR_DOC_DED", "00000008"}, {"VL_DOC_DED", "000000000050000"},
                        {"VL_DED", valor}});
    };
    // Document 8 of 500,00 gets 400 + 400 = 800 in one file without being refused, because twins
    // within a file are not compared. Document 9 adds 200,01.
    EXPECT_TRUE(importaDeducoes({doc("M", "000000000040000"), doc("E", "000000000040000"),
                                 deducao({{"NR_DOC_DED", "00000009"}, {"VL_DOC_DED", "000000000100000"},
                                          {"VL_DED", "000000000020001"}})})
                    .importado)
        << relatorio;
    // After record 2 the total is 100 + 400 + 400 = 900, which does not exceed the invoice's
    // 1.000,00, so nothing is reported.
    EXPECT_EQ(relatorio.find("Registro 2 valor total"), std::string::npos);
    EXPECT_NE(relatorio.find("Registro 3 valor total deduções maior que o valor da Nota Fiscal Emitida."),
              std::string::npos)
        << relatorio;
    // Record 3 takes the total past 1.000,00. It is reported, yet the file is imported, and the
    // total still grows.
    EXPECT_NEAR(totalDeducoes(), 1100.01, 1e-9);  // 100 + 400 + 400 + 200,01
}

}  // namespace
}  // namespace zim
