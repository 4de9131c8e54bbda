// Text files read line by line as the import reads them: both encodings of
// the field, and every hostile file reported by line instead of read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/errors.h"
#include "interchange/text_reader.h"
#include "support/fixture.h"

namespace zim {
namespace {

struct Lida {
    std::uint64_t numero;
    std::string texto;  // in UTF-8, for reading the test
    std::string erro;   // the beginning of the error, or empty
};

std::vector<Lida> le(const std::string& caminho) {
    LeitorDeLinhas leitor(caminho);
    std::vector<Lida> linhas;
    LeitorDeLinhas::Linha l;
    while (leitor.proxima(l)) linhas.push_back({l.numero, LinhaEmUtf8(l.texto), l.erro});
    return linhas;
}

TEST(TextReader, LinesComeInWindows1252WhateverTheFilesEncoding) {
    test::TempDir dir;
    const std::string longa(5000, 'x');
    const struct {
        const char* nome;
        std::string bytes;
        std::vector<Lida> esperadas;
    } casos[] = {
        {"crlf", "AB\r\n\r\nCD\r\n", {{1, "AB", ""}, {2, "", ""}, {3, "CD", ""}}},
        {"lf and no end", "AB\nCD", {{1, "AB", ""}, {2, "CD", ""}}},
        {"windows-1252", "S\xC3O PAULO\r\n", {{1, "SÃO PAULO", ""}}},
        {"utf-8", "SÃO PAULO\r\n", {{1, "SÃO PAULO", ""}}},
        {"utf-8 with bom", "\xEF\xBB\xBFSÃO\r\nX\r\n", {{1, "SÃO", ""}, {2, "X", ""}}},
        {"nul byte", std::string("A\0B\r\nC\r\n", 7), {{1, "", "contém o caractere de controle 0x00"}, {2, "C", ""}}},
        {"cr only", "AB\rCD\rEF", {{1, "", "contém um CR sem LF"}}},
        {"undefined byte", "A\x81" "B\r\n", {{1, "", "não está em Windows-1252 nem em UTF-8: o byte 0x81 na coluna 2"}}},
        {"no windows-1252 form", "A€\xE2\x82\xAC" "B✓\r\n", {{1, "", "tem caracteres sem forma em Windows-1252"}}},
        {"too long", longa + "\r\nOK\r\n", {{1, "", "é longa demais"}, {2, "OK", ""}}},
        {"too long without end", longa + longa, {{1, "", "é longa demais"}}},
        {"empty", "", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string caminho = (dir.path() / c.nome).string();
        std::ofstream(caminho, std::ios::binary) << c.bytes;
        const std::vector<Lida> lidas = le(caminho);
        ASSERT_EQ(lidas.size(), c.esperadas.size());
        for (size_t i = 0; i < lidas.size(); ++i) {
            EXPECT_EQ(lidas[i].numero, c.esperadas[i].numero);
            EXPECT_EQ(lidas[i].texto, c.esperadas[i].texto);
            EXPECT_EQ(lidas[i].erro.rfind(c.esperadas[i].erro, 0), 0u) << lidas[i].erro;
            EXPECT_EQ(lidas[i].erro.empty(), c.esperadas[i].erro.empty());
        }
    }
}

// Positions count characters: an accented UTF-8 line is as long as its
// Windows-1252 form.
TEST(TextReader, AUtf8LineHasOneBytePerCharacter) {
    test::TempDir dir;
    const std::string caminho = (dir.path() / "a.txt").string();
    std::ofstream(caminho, std::ios::binary) << "ÁGUA ROXA\r\n";
    LeitorDeLinhas leitor(caminho);
    LeitorDeLinhas::Linha l;
    ASSERT_TRUE(leitor.proxima(l));
    EXPECT_EQ(l.texto.size(), 9u);
    EXPECT_EQ(l.texto, "\xC1GUA ROXA");
    EXPECT_FALSE(leitor.mudouDesdeAAbertura());
    std::ofstream(caminho, std::ios::app) << "MAIS\r\n";
    EXPECT_TRUE(leitor.mudouDesdeAAbertura());
}

TEST(TextReader, AFolderOrAMissingFileIsRefusedByName) {
    test::TempDir dir;
    for (const std::string& caminho : {dir.str(), dir.str() + "/nao-existe.txt"}) {
        try {
            LeitorDeLinhas leitor(caminho);
            ADD_FAILURE() << caminho;
        } catch (const erro& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Não foi possível ler o arquivo \"" + caminho + "\"", 0), 0u);
        }
    }
}

// A line of 19 MB (what a binary or a CR-only file looks like) is reported
// once, and the line after it is read.
TEST(TextReader, AHugeLineIsReportedOnceAndReadingGoesOn) {
    test::TempDir dir;
    const std::string caminho = (dir.path() / "sem-fim.txt").string();
    {
        std::ofstream f(caminho, std::ios::binary);
        for (int i = 0; i < 300; ++i) f << std::string(64 * 1024, 'A');
        f << "\r\nFIM\r\n";
    }
    const std::vector<Lida> lidas = le(caminho);
    ASSERT_EQ(lidas.size(), 2u);
    EXPECT_FALSE(lidas[0].erro.empty());
    EXPECT_EQ(lidas[1].texto, "FIM");
}

}  // namespace
}  // namespace zim
