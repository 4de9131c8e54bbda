// The declaration file: the expected files typed from the record layouts,
// the trailer digest, money in hundredths, the table digest, the refusal of
// text without a Windows-1252 form and the file put in place whole or not at all.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "base/progress.h"
#include "declaration/block_writer.h"
#include "declaration/declaration_file.h"
#include "declaration/digest.h"
#include "declaration/layout.h"
#include "support/declaration_rows.h"
#include "support/fixture.h"
#include "support/synthetic_month.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

// The trailer's digest of a file's lines up to the trailer, as the program
// computes it.
std::string digestoDasLinhas(const std::string& arquivo) {
    DigestoArquivo digesto;
    size_t ini = 0;
    for (size_t fim; (fim = arquivo.find("\r\n", ini)) != std::string::npos; ini = fim + 2) {
        const std::string_view l = std::string_view(arquivo).substr(ini, fim - ini);
        if (l.substr(0, 4) == "0999") break;
        digesto.linha(l);
    }
    return digesto.hex();
}

class DeclarationFile : public ::testing::Test {
protected:
    void SetUp() override {
        test::PreencheOsDoisMeses(db());
        fs::create_directory(pasta);
    }
    Database& db() { return w.dtm->DBZIM; }
    std::string grava(const ChaveDeclaracao& chave, bool retificacao, const OpcoesGravacao& opcoes = {}) {
        const std::string caminho = CaminhoArquivoDeclaracao(pasta.string(), chave, retificacao);
        GravaDeclaracao(w.clone->DBZIMClone, chave, caminho, opcoes);
        return caminho;
    }

    test::ZimWorld w;
    fs::path pasta = w.dir.path() / "saida";
    const ChaveDeclaracao empresa{test::kEmpresa, test::kEmpresaCcm, Date(2006, 3, 1)};
    const ChaveDeclaracao pessoa{test::kPessoa, "0", Date(2006, 5, 1)};
};

TEST_F(DeclarationFile, WritesTheExpectedFilesByteForByte) {
    struct Caso {
        ChaveDeclaracao chave;
        bool retificacao;
        std::string esperado;
    } casos[] = {
        {empresa, false, "11222333000181_12345679_032006.zim"},
        {pessoa, true, "11144477735_052006.zim_retificacao"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        const std::string caminho = grava(c.chave, c.retificacao);
        EXPECT_EQ(fs::path(caminho).filename().string(), c.esperado);
        const std::string obtido = test::readAll(caminho);
        const std::string esperado = test::readAll(std::string(ZIM_GOLDEN_DIR) + c.esperado);
        ASSERT_FALSE(esperado.empty());
        EXPECT_EQ(obtido, esperado);
    }
    // "NÃO POSSUI" in Windows-1252: one byte 0xC3 for the Ã, no UTF-8 in the file.
    const std::string empresaArquivo = test::readAll(pasta / "11222333000181_12345679_032006.zim");
    EXPECT_NE(empresaArquivo.find("N\xC3O POSSUI    "), std::string::npos);
    EXPECT_EQ(empresaArquivo.find("\xC3\x83"), std::string::npos);
}

// Digests below were computed once with md5sum over the bytes described.
TEST(DigestoArquivo, IsTheMd5OfEachLineFromItsFifthByteThenItsRecordTypeThenCrLf) {
    DigestoArquivo digesto;
    digesto.linha("0001ABC");
    digesto.linha("0002DE");
    EXPECT_EQ(digesto.hex(), "0cdfd905a09516e03496d032191767c8");  // of "ABC0001\r\nDE0002\r\n"
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(DeclarationFile, TrailerIsTheDigestOfTheLinesWithTheirTypeLast) {
    const std::string arquivo = test::readAll(grava(empresa, false));
    const size_t trailer = arquivo.rfind("0999");
    ASSERT_NE(trailer, std::string::npos);
    // md5sum of the lines before the trailer, each from its fifth byte on, then
    // its first four, then CR LF.
    const std::string esperado = "a8bb7eda8d2590c26c1a5e870c12c8d1";
    EXPECT_EQ(arquivo.substr(trailer), "0999" + esperado + "\r\n");
    EXPECT_EQ(digestoDasLinhas(arquivo), esperado);

    // One byte changed anywhere, the record type of a line included, gives another digest.
    for (size_t pos : {size_t(3), arquivo.find("\r\n0002") + 5, arquivo.find("JOSE") + 1}) {
        std::string mudado = arquivo;
        mudado[pos] = mudado[pos] == '9' ? '8' : '9';
        EXPECT_NE(digestoDasLinhas(mudado), esperado) << pos;
    }
}

// A stored amount or rate with more decimals than the file holds comes to
// its hundredths in one rounding, halves away from zero.
TEST_F(DeclarationFile, StoredValuesComeToHundredthsInOneRounding) {
    db().run("UPDATE nf_emitida SET VL_NF = 1.234951, VL_DED_NF = 0.125, PC_ISS_NF = 2.675");
    // Where each cell of an invoice's record begins, counted from 1.
    const auto posicao = [](const char* campo) {
        size_t p = 5;
        for (const CampoLayout& c : kRegistro0004.campos) {
            if (std::string_view(c.campo) == campo) return p;
            p += c.codigo == Codigo::D ? 10 : size_t(c.largura);
        }
        return size_t(0);
    };
    const std::string arquivo = test::readAll(grava(empresa, false));
    int notas = 0;
    for (size_t ini = 0, fim; (fim = arquivo.find("\r\n", ini)) != std::string::npos; ini = fim + 2) {
        const std::string linha = arquivo.substr(ini, fim - ini);
        if (linha.rfind("0004", 0) != 0) continue;
        ++notas;
        EXPECT_EQ(linha.substr(posicao("VL_NF") - 1, 15), "000000000000123") << linha;
        EXPECT_EQ(linha.substr(posicao("VL_DED_NF") - 1, 15), "000000000000013") << linha;
        EXPECT_EQ(linha.substr(posicao("PC_ISS_NF") - 1, 5), "00268") << linha;
    }
    EXPECT_GT(notas, 0);
}

// Deductions and complements are read per invoice series over a number
// range: the invoices of another service or month inside that range must
// keep their own children, and each invoice must get all of its own.
TEST_F(DeclarationFile, EachInvoiceGetsItsOwnChildrenWhenOtherMonthsShareTheNumberRange) {
    const auto roda = [&](const std::string& sql) { db().run(sql); };
    const std::string dec = "'" + test::kEmpresa + "', '" + test::kEmpresaCcm + "'";
    roda("INSERT INTO declaracao_servico (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_REG_DS) VALUES (" + dec +
         ", '2006-04-01', 'M')");
    for (const char* mesServico : {"'2006-03-01', 'N', '99999'", "'2006-04-01', 'N', '17141'"})
        roda("INSERT INTO dado_fiscal (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_MOV_DF, IN_REG_ESTIM) "
             "VALUES (" + dec + ", " + mesServico + ", 'S', 'N')");
    // 10 and 12 belong to March's service 99999, 11 to April; 2 and 3 are March's 17141 invoices of the golden month.
    for (const char* nota : {"10, '2006-03-01', '99999'", "11, '2006-04-01', '17141'", "12, '2006-03-01', '99999'"})
        roda("INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, NR_SERV, TP_DF, "
             "IN_SIT_NF, PC_ISS_NF, VL_ISS_TOM) VALUES (" + dec + ", 'NFS', 'A', " + nota + ", 'N', 'T', 5, 0)");
    for (const char* filho : {"10, 1", "11, 2", "12, 3", "12, 4", "2, 5"})
        roda("INSERT INTO deducao (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, NR_DOC_DED, TP_DED, "
             "NM_RZSOC_DED, DT_EMIS_DED, NM_MUNI_DED) VALUES (" + dec + ", 'NFS', 'A', " + filho +
             ", 'M', 'FORNECEDOR', '2006-03-01', 'CAMPINAS')");
    for (const char* filho : {"11, 'E'", "12, 'E'", "12, 'I'"})
        roda("INSERT INTO nf_complemento (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, IN_COMPL_NF) VALUES (" +
             dec + ", 'NFS', 'A', " + filho + ")");

    // The invoice lines of series NFS A and their children, as "type number [document]".
    std::vector<std::string> linhas;
    std::istringstream arquivo(test::readAll(grava(empresa, false)));
    for (std::string l; std::getline(arquivo, l);) {
        const std::string tipo = l.substr(0, 4);
        const bool nota = tipo == "0004" || tipo == "0005";
        if (!nota && tipo != "0006") continue;
        const std::string serie = nota ? l.substr(18, 10) : l.substr(18, 5) + l.substr(31, 5);
        if (serie != "NFS  A    " && serie != "A    NFS  ") continue;
        const int numero = std::stoi(l.substr(nota ? 28 : 23, 8));
        std::string linha = tipo + " " + std::to_string(numero);
        if (tipo == "0005") linha += " doc " + std::to_string(std::stoi(l.substr(4 + 14 + 5 + 5 + 8 + 1 + 100 + 10, 8)));
        if (tipo == "0006") linha += " " + l.substr(4 + 14 + 5 + 8 + 5 + 8 + 100, 5);
        linhas.push_back(linha);
    }
    const std::vector<std::string> esperadas = {
        // service 17141 (the golden month's invoices, with the new deduction of 2)
        "0004 1", "0005 1 doc 100", "0005 1 doc 101", "0006 1 I    ", "0004 2", "0005 2 doc 5", "0004 3",
        "0006 3 E    ",
        // service 99999: nothing of April's 11
        "0004 10", "0005 10 doc 1", "0004 12", "0005 12 doc 3", "0005 12 doc 4", "0006 12 E    ", "0006 12 I    "};
    EXPECT_EQ(linhas, esperadas);
}

// Another program that changes the month while its file is being written
// (here between the header records and the invoices) changes neither: the
// whole file is read from the store as it was when the writing began.
TEST_F(DeclarationFile, AChangeCommittedMeanwhileByAnotherConnectionIsNotMixedIn) {
    const std::string antes = test::readAll(grava(empresa, false));
    struct MudaNoMeio : Progress {
        Database* outra = nullptr;
        void setPosition(int posicao) override {
            if (posicao != 9) return;
            outra->exec("UPDATE nf_emitida SET VL_NF = VL_NF + 1000 WHERE CD_CNPJ_CPF_DEC = '" +
                        std::string(test::kEmpresa) + "'");
            outra->exec("DELETE FROM deducao WHERE CD_CNPJ_CPF_DEC = '" + std::string(test::kEmpresa) + "'");
            outra->exec("UPDATE ingresso SET VL_ING = VL_ING + 1000 WHERE CD_CNPJ_CPF_DEC = '" +
                        std::string(test::kEmpresa) + "'");
            outra->exec("DELETE FROM documento_recebido WHERE CD_CNPJ_CPF_DEC = '" + std::string(test::kEmpresa) +
                        "'");
        }
    } mudanca;
    mudanca.outra = &db();  // the writer reads through the clone's connection
    OpcoesGravacao opcoes;
    opcoes.progresso = &mudanca;
    EXPECT_EQ(test::readAll(grava(empresa, false, opcoes)), antes);
    // The change was committed: the next file has it.
    EXPECT_NE(test::readAll(grava(empresa, false)), antes);
}

TEST_F(DeclarationFile, TableDigestIsTheMd5OfItsCanonicalText) {
    db().run(
        "INSERT INTO servico_detalhe (NR_SERV, DT_INI_SERV, DT_FIM_SERV, DC_SERV, TP_SERV, NR_SERV_RECOL, "
        "PC_ISS_SERV, TP_LIVRO_SERV, TP_INCID_SERV, DT_VENC_SERV, IN_ISEN_SERV) VALUES "
        "('01011', '2006-01-01', NULL, 'Análise', 'M', '90010', 2, '01', '1', 10, 'N'), "
        "('01011', '2003-08-01', '2005-12-31', 'Análise', 'M', '90010', 5.5, '01', '1', NULL, NULL)");
    const std::string canonico =
        "01011\t2003-08-01\t2005-12-31\tAnálise\tM\t90010\t5.5000\t01\t1\t\t\n"
        "01011\t2006-01-01\t\tAnálise\tM\t90010\t2.0000\t01\t1\t10.0000\tN\n";
    EXPECT_EQ(DigestoTabelaServicos(w.clone->DBZIMClone), "d41e3babdeb6f54e71271a363d9490a7");  // md5sum of it
    db().run("DELETE FROM servico_detalhe");
    EXPECT_EQ(DigestoTabelaServicos(w.clone->DBZIMClone), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(DeclarationFile, NameHasNoCcmPartForADeclarantWithoutCcm) {
    EXPECT_EQ(NomeArquivoDeclaracao(empresa, false), "11222333000181_12345679_032006.zim");
    EXPECT_EQ(NomeArquivoDeclaracao(empresa, true), "11222333000181_12345679_032006.zim_retificacao");
    EXPECT_EQ(NomeArquivoDeclaracao(pessoa, false), "11144477735_052006.zim");
    EXPECT_EQ(CaminhoArquivoDeclaracao("/dados", pessoa, false), "/dados/11144477735_052006.zim");
    EXPECT_EQ(CaminhoArquivoDeclaracao("/dados/", pessoa, false), "/dados/11144477735_052006.zim");
}

TEST_F(DeclarationFile, TextWithoutAWindows1252FormIsRefusedAndNothingIsLeft) {
    struct Caso {
        std::string sql, desfaz, campo, registro, onde, caractere;
    } casos[] = {
        {"UPDATE declaracao_servico SET NM_RESP = 'JOSÉ ☃ SILVA' WHERE DT_MES = '2006-03-01'",
         "UPDATE declaracao_servico SET NM_RESP = 'JOSÉ' WHERE DT_MES = '2006-03-01'", "NM_RESP", "0002", "", "☃"},
        {"UPDATE ingresso SET DC_OBS_ING = 'SHOW ☃' WHERE NR_SEQ_ING = 1",
         "UPDATE ingresso SET DC_OBS_ING = 'SHOW' WHERE NR_SEQ_ING = 1", "DC_OBS_ING", "0007",
         "(bilhete de sequência 1, serviço 12021)", "☃"},
        {"UPDATE nf_emitida SET DC_OBS_NF = 'PRAZO → 30 DIAS' WHERE NR_NF = 2", "", "DC_OBS_NF", "0004",
         "(nota fiscal NFS série A nº 2, serviço 17141)", "→"},
        // The character after whole words of ASCII, which are passed over eight bytes at a time.
        {"UPDATE nf_emitida SET DC_OBS_NF = 'PRAZO DE PAGAMENTO → 30 DIAS' WHERE NR_NF = 2", "", "DC_OBS_NF", "0004",
         "(nota fiscal NFS série A nº 2, serviço 17141)", "→"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        db().run(c.sql);
        try {
            grava(empresa, false);
            ADD_FAILURE() << "accepted";
        } catch (const erro& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("campo " + c.campo + " do registro " + c.registro), std::string::npos) << m;
            EXPECT_NE(m.find("Windows-1252"), std::string::npos) << m;
            EXPECT_NE(m.find(c.onde), std::string::npos) << m;
            EXPECT_NE(m.find("caractere \"" + c.caractere + "\""), std::string::npos) << m;
        }
        EXPECT_TRUE(test::namesIn(pasta.string()).empty());
        if (!c.desfaz.empty()) db().run(c.desfaz);
    }
}

TEST_F(DeclarationFile, AFailureBeforeTheRenameLeavesTheOldFileAndNoOther) {
    const std::string caminho = CaminhoArquivoDeclaracao(pasta.string(), empresa, false);
    std::ofstream(caminho) << "ANTIGO";
    OpcoesGravacao opcoes;
    opcoes.antesDeRenomear = [] { throw erro("Erro na gravação do arquivo: \rNo space left on device"); };
    EXPECT_THROW(grava(empresa, false, opcoes), erro);
    EXPECT_EQ(test::readAll(caminho), "ANTIGO");
    EXPECT_EQ(test::namesIn(pasta.string()), std::vector<std::string>{fs::path(caminho).filename().string()});

    // A folder that cannot be written: the creation's own message.
    try {
        GravaDeclaracao(w.clone->DBZIMClone, empresa, (w.dir.path() / "nao_existe" / "x.zim").string());
        ADD_FAILURE() << "written";
    } catch (const erro& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Erro na criação do arquivo: \r", 0), 0u) << e.what();
    }
}

// A run killed before the rename leaves its temporary file: the next run into
// the folder removes it, and leaves alone one that a live run holds.
TEST_F(DeclarationFile, TheNextRunRemovesWhatAKilledRunLeft) {
    const std::string caminho = CaminhoArquivoDeclaracao(pasta.string(), empresa, false);
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        // A connection of its own: the parent's is not the child's to use.
        Database propria(db().path(), false);
        OpcoesGravacao opcoes;
        opcoes.antesDeRenomear = [] { _exit(9); };  // the kill, with the file written and synced
        try {
            GravaDeclaracao(propria, empresa, caminho, opcoes);
        } catch (...) {
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(filho, &status, 0), filho);
    ASSERT_EQ(WEXITSTATUS(status), 9);
    const std::vector<std::string> sobra = test::namesIn(pasta.string());
    ASSERT_EQ(sobra.size(), 1u);
    EXPECT_EQ(sobra[0].rfind(".11222333000181_12345679_032006.zim.", 0), 0u) << sobra[0];

    const fs::path viva = pasta / ".11222333000181_12345679_042006.zim.AbC123";
    std::ofstream(viva) << "EM ANDAMENTO";
    const int fd = open(viva.c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    grava(empresa, false);
    std::vector<std::string> esperados = {viva.filename().string(), fs::path(caminho).filename().string()};
    std::vector<std::string> nomes = test::namesIn(pasta.string());
    std::sort(esperados.begin(), esperados.end());
    std::sort(nomes.begin(), nomes.end());
    EXPECT_EQ(nomes, esperados);
    close(fd);
}

// A disk that fills up while the file is written: a file-size limit makes
// write() fail partway through, on the thread that writes the blocks.
TEST(DeclarationFileWrite, AWriteThatFailsPartwayIsReportedAndLeavesNoFile) {
    test::ZimWorld w;
    ASSERT_TRUE(w.updateReference());
    test::MesSintetico mes;
    mes.notas = 3000;
    test::GeraMesSintetico(w.dtm->DBZIM, mes);
    const fs::path pasta = w.dir.path() / "saida";
    fs::create_directory(pasta);
    const ChaveDeclaracao chave{mes.cnpj, mes.ccm, *Date::fromMonthText(mes.mes)};

    struct LimiteDeArquivo {
        rlimit antes{};
        void (*sinal)(int) = nullptr;
        LimiteDeArquivo() {
            getrlimit(RLIMIT_FSIZE, &antes);
            sinal = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing the process
            rlimit limite = antes;
            limite.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &limite);
        }
        ~LimiteDeArquivo() {
            setrlimit(RLIMIT_FSIZE, &antes);
            std::signal(SIGXFSZ, sinal);
        }
    };
    std::string mensagem;
    {
        LimiteDeArquivo limite;
        try {
            GravaDeclaracao(w.dtm->DBZIM, chave, CaminhoArquivoDeclaracao(pasta.string(), chave, false));
        } catch (const erro& e) {
            mensagem = e.what();
        }
    }
    EXPECT_EQ(mensagem, "Erro na gravação do arquivo: \r" + std::string(std::strerror(EFBIG)));
    EXPECT_TRUE(test::namesIn(pasta.string()).empty());

    // Without the limit the same month is written whole.
    GravaDeclaracao(w.dtm->DBZIM, chave, CaminhoArquivoDeclaracao(pasta.string(), chave, false));
    EXPECT_EQ(test::namesIn(pasta.string()).size(), 1u);
}

// A failure of the writing thread reaches the reading one, whose next hand-over
// or the end of the file throws it; nothing after it is written.
TEST(DeclarationFileWrite, AFailureOfTheWritingThreadIsThrownToTheReader) {
    int blocos = 0;
    std::string escrito;
    EscritorEmBlocos e([&](std::string_view bytes) {
        if (++blocos == 2) throw erro("Erro na gravação do arquivo: \rdisco cheio");
        escrito += bytes;
    });
    const std::string linha(1000, 'X');
    std::string mensagem;
    try {
        for (int i = 0; i < 2000; ++i) e.linha(linha);
        e.conclui();
    } catch (const erro& falha) {
        mensagem = falha.what();
    }
    EXPECT_EQ(mensagem, "Erro na gravação do arquivo: \rdisco cheio");
    EXPECT_EQ(blocos, 2);
    EXPECT_FALSE(escrito.empty());
    EXPECT_EQ(escrito.find_first_not_of("X\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zim
