// The generation of a month: the checks before the analysis with their exact
// lines, the user's answers, and the month marked as generated only once
// its file is in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sqlite3.h>

#include "base/errors.h"
#include "base/progress.h"
#include "declaration/declaration_file.h"
#include "declaration/generation.h"
#include "store/dtm.h"
#include "support/declaration_rows.h"
#include "support/earlier_layouts.h"
#include "support/fixture.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

// The positions the progress bar is moved to, in order.
struct ProgressoGravado : Progress {
    std::vector<int> posicoes;
    void setPosition(int p) override { posicoes.push_back(p); }
};

const std::string kMesEmpresa = "WHERE CD_CNPJ_CPF_DEC = '11222333000181' AND DT_MES = '2006-03-01'";

class Generation : public ::testing::Test {
protected:
    void SetUp() override {
        test::PreparaTabelasServico(db());
        test::PreencheEmpresa032006(db());
        fs::create_directory(pasta);
    }
    Database& db() { return w.dtm->DBZIM; }
    std::string mesEmpresa(const std::string& campo) {
        return db().scalar("SELECT " + campo + " FROM declaracao_servico " + kMesEmpresa).asString();
    }

    ResultadoGeracao gera(const std::string& cnpj = test::kEmpresa, const std::string& ccm = test::kEmpresaCcm,
                          const Date& mes = Date(2006, 3, 1)) {
        PosicionaMesGeracao(*w.clone, cnpj, ccm, mes);
        return geraPosicionado();
    }
    ResultadoGeracao geraPosicionado() {
        PassosGeracao passos{w.prompter};
        passos.escreve = [this](const std::string& l) { linhas.push_back(l); };
        passos.configuracaoRegional = [] { return true; };
        passos.mostraAnalise = [this](VereditoAnalise v, const EstadoAnalise&) {
            vereditos.push_back(v);
            return respostaAnalise;
        };
        // The golden month is laid out for the file, not for the analysis
        // (its service periods are emptied): the tests of what follows the
        // analysis stand it aside, as a window that found nothing would.
        // The analysis has its own tests; zim-cli's run it whole.
        if (semAnaliseDoMes) passos.analisaEmJanela = [](EstadoAnalise&, const Date&) { return std::string(); };
        passos.escolhePasta = [this] { return pastaEscolhida; };
        passos.focaCampo = [this](const std::string& campo) { foco = campo; };
        passos.antesDeRenomear = antesDeRenomear;
        passos.progresso = &progresso;
        return GeraDeclaracao(*w.clone, passos);
    }

    test::ZimWorld w;
    fs::path pasta = w.dir.path() / "saida";
    std::optional<std::string> pastaEscolhida = pasta.string();
    std::string respostaAnalise = "gerar";
    bool semAnaliseDoMes = true;
    std::function<void()> antesDeRenomear;
    std::vector<std::string> linhas;
    std::vector<VereditoAnalise> vereditos;
    std::string foco;
    ProgressoGravado progresso;
    const std::string arquivo = (pasta / "11222333000181_12345679_032006.zim").string();
};

TEST_F(Generation, WritesTheFileThenMarksTheMonth) {
    const auto r = gera();
    ASSERT_TRUE(r.gerado) << r.motivo;
    EXPECT_EQ(r.arquivo, arquivo);
    EXPECT_TRUE(fs::exists(arquivo));
    EXPECT_TRUE(linhas.empty());
    EXPECT_TRUE(vereditos.empty());  // no result: no analysis window
    EXPECT_EQ(mesEmpresa("IN_GER_DS"), "S");
    EXPECT_EQ(w.prompter.last(), "Geração concluída com sucesso em \r" + arquivo + "\rO arquivo pode ser transmitido!");
    // Shown at 0, 1 after the regime checks, back to 0 after the analysis,
    // 7 to 12 as the records go out and the file takes its name, 0 at the end.
    EXPECT_EQ(progresso.posicoes, (std::vector<int>{0, 1, 0, 7, 8, 9, 10, 11, 12, 0}));
}

// Each case changes one box of the month, as the user would after choosing it.
TEST_F(Generation, ChecksBeforeTheAnalysisStopWithTheirWarning) {
    struct Caso {
        std::string campo;
        Value valor;
        std::string aviso, foco, cpfNaLinha;
    } casos[] = {
        {"CD_CPF_RESP", Value(), "CPF inválido", "CD_CPF_RESP", ""},
        {"CD_CPF_RESP", "11111111111", "CPF inválido", "CD_CPF_RESP", "11111111111"},
        // Padded with zeros and kept so in the row, even when refused.
        {"CD_CPF_RESP", "1234", "CPF inválido", "CD_CPF_RESP", "00000001234"},
        {"CD_CPF_RESP_ANT", "11111111111", "CPF inválido", "CD_CPF_RESP_ANT", "11144477735"},
        {"NM_RESP", Value(), "Preencher nome do responsável para geração!", "NM_RESP", "11144477735"},
        {"CD_RG_RESP", Value(), "Preencher RG do responsável para geração!", "CD_RG_RESP", "11144477735"},
        {"DC_RESP", Value(), "Preencher qualificação do responsável para geração!", "DC_RESP", "11144477735"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo + "=" + c.valor.asString());
        w.prompter.clear();
        Cursor& ds = w.clone->tblDeclaracao_Servico;
        PosicionaMesGeracao(*w.clone, test::kEmpresa, test::kEmpresaCcm, Date(2006, 3, 1));
        ds.edit();
        ds.set(c.campo, c.valor);
        const auto r = geraPosicionado();
        EXPECT_FALSE(r.gerado);
        EXPECT_EQ(w.prompter.texts(), std::vector<std::string>{c.aviso});
        EXPECT_EQ(foco, c.foco);
        EXPECT_EQ(ds.asString("CD_CPF_RESP"), c.cpfNaLinha);
        EXPECT_FALSE(fs::exists(arquivo));
        ds.cancel();
    }
    // Nothing of the refused edits reached the table.
    EXPECT_EQ(mesEmpresa("CD_CPF_RESP"), "11144477735");

    // No month chosen, then no declarant either.
    w.clone->tblDeclaracao_Servico.close();
    w.prompter.clear();
    EXPECT_FALSE(geraPosicionado().gerado);
    EXPECT_EQ(w.prompter.last(), "Preencher mês de incidência para verificação!");
    EXPECT_EQ(foco, "DT_MES");
    w.clone->tblDeclarante.close();
    EXPECT_FALSE(geraPosicionado().gerado);
    EXPECT_EQ(w.prompter.last(), "Preencher o CPF/CNPJ para verificação!");
    EXPECT_EQ(foco, "CD_CNPJ_CPF_DEC");
}

// Everything a generation writes (the person responsible, the analysis's
// corrections, the mark) comes with its file or not at all. The window
// keeps what was typed, in edit, for the next try.
TEST_F(Generation, AGenerationWithoutItsFileStoresNothingAndKeepsWhatWasTyped) {
    const std::string antes = test::rowsOf(db());  // every table
    Cursor& ds = w.clone->tblDeclaracao_Servico;
    struct Caso {
        std::string como;
        std::function<void()> prepara;
    } casos[] = {
        {"folder window cancelled", [this] { pastaEscolhida.reset(); }},
        {"existing file kept", [this] { std::ofstream(arquivo) << "ANTIGO"; w.prompter.answer(false); }},
        // No Windows-1252 form: refused by the writer, after everything else.
        {"name the file cannot hold", [&ds] { ds.set("NM_RESP", "ŁUKASZ"); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.como);
        pastaEscolhida = pasta.string();
        w.prompter.clear();
        PosicionaMesGeracao(*w.clone, test::kEmpresa, test::kEmpresaCcm, Date(2006, 3, 1));
        ds.edit();
        ds.set("CD_CPF_RESP", "191");  // 000.000.001-91, padded before the analysis
        ds.set("DC_RESP", "SÓCIO");
        c.prepara();
        EXPECT_FALSE(geraPosicionado().gerado);
        EXPECT_EQ(test::rowsOf(db()), antes);
        EXPECT_TRUE(ds.inEdit());
        EXPECT_EQ(ds.asString("CD_CPF_RESP"), "00000000191");
        EXPECT_EQ(ds.asString("DC_RESP"), "SÓCIO");
        ds.cancel();
        fs::remove(arquivo);
    }
    EXPECT_EQ(w.prompter.last().rfind("O campo NM_RESP do registro 0002 contém o caractere \"Ł\"", 0), 0u)
        << w.prompter.last();
}

// Another program that changes the month after the analysis approved it
// (here while the folder is chosen) waits for the file: the store is held
// from the analysis to the rename, and the file is the month approved.
TEST_F(Generation, AChangeByAnotherProgramAfterTheAnalysisWaitsForTheFile) {
    ASSERT_TRUE(gera().gerado);
    const std::string aprovado = test::readAll(arquivo);
    sqlite3* outro = nullptr;
    ASSERT_EQ(sqlite3_open(db().path().c_str(), &outro), SQLITE_OK);  // no busy wait: refused at once
    int mudanca = SQLITE_OK;
    pastaEscolhida.reset();
    struct EscolheDepoisDeMudar {
        sqlite3* outro;
        int& mudanca;
        std::string pasta;
    };
    const EscolheDepoisDeMudar e{outro, mudanca, pasta.string()};
    w.prompter.answer(true);  // replace the file of the first run
    PassosGeracao passos{w.prompter};
    passos.configuracaoRegional = [] { return true; };
    passos.analisaEmJanela = [](EstadoAnalise&, const Date&) { return std::string(); };
    passos.escolhePasta = [&e]() -> std::optional<std::string> {
        e.mudanca = sqlite3_exec(e.outro, "UPDATE nf_emitida SET VL_NF = VL_NF + 1000", nullptr, nullptr, nullptr);
        return e.pasta;
    };
    PosicionaMesGeracao(*w.clone, test::kEmpresa, test::kEmpresaCcm, Date(2006, 3, 1));
    EXPECT_TRUE(GeraDeclaracao(*w.clone, passos).gerado);
    EXPECT_EQ(mudanca, SQLITE_BUSY);
    EXPECT_EQ(test::readAll(arquivo), aprovado);
    // Once the generation is over, the other program writes.
    EXPECT_EQ(sqlite3_exec(outro, "UPDATE nf_emitida SET VL_NF = VL_NF + 1000", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(outro);
}

TEST_F(Generation, RegimeChecksWriteTheirLines) {
    const std::string tipo =
        "Erro: 1 - Tipo de regime enquadrado inválido para esta incidência, verifique na aba de Dados Fiscais.";
    const std::string percentual =
        "Erro: 1 - Percentual de desconto do ISS inválido para regime Municipal microempresa, verifique na aba de "
        "Dados Fiscais.";
    struct Caso {
        std::string regime;
        Value reducao;
        std::vector<std::string> linhas;
        double reducaoDepois;
    } casos[] = {
        {"X", 150.0, {tipo, ""}, 150}, {"M", Value(), {percentual, ""}, 0}, {"M", -1.0, {percentual, ""}, -1},
        {"M", 40.0, {}, 40},           {"N", 150.0, {}, 0},                 {"F", 30.0, {}, 30},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regime + " " + c.reducao.asString());
        db().run("UPDATE declaracao_servico SET TP_REG_DS = ?, PC_RED_ISS = ?", {c.regime, c.reducao});
        w.clone->tblDeclaracao_Servico.close();
        PosicionaMesGeracao(*w.clone, test::kEmpresa, test::kEmpresaCcm, Date(2006, 3, 1));
        std::vector<std::string> escritas;
        EstadoAnalise estado;
        estado.escreve = [&](const std::string& l) { escritas.push_back(l); };
        VerificaRegime(*w.clone, estado);
        EXPECT_EQ(escritas, c.linhas);
        EXPECT_EQ(w.clone->tblDeclaracao_Servico.asDouble("PC_RED_ISS"), c.reducaoDepois);
        w.clone->tblDeclaracao_Servico.cancel();
    }
}

TEST_F(Generation, DeclarantErrorsAreNumberedAfterTheRegimeAndBlockTheFile) {
    semAnaliseDoMes = false;  // a month without services: the analysis adds only its verdict
    w.addDeclarant("11111111111111", "0123", "9");
    w.addMonth("11111111111111", "0123", "03/2006", "X");
    db().run("UPDATE declaracao_servico SET CD_CPF_RESP = '11144477735', NM_RESP = 'ANA', CD_RG_RESP = '1', "
             "DC_RESP = 'SÓCIA' WHERE CD_CNPJ_CPF_DEC = '11111111111111'");
    const std::string cadastro = ", verifique as informações cadastrais.";
    const auto r = gera("11111111111111", "0123");
    const std::vector<std::string> esperadas = {
        "Erro: 1 - Tipo de regime enquadrado inválido para esta incidência, verifique na aba de Dados Fiscais.",
        "",
        "Erro : 2 - CNPJ ou CPF do declarante inválido" + cadastro,  // a refused value
        "",
        "Erro : 3 - CNPJ ou CPF do declarante inválido" + cadastro,  // and wrong check digits
        "",
        "Erro : 4 - CCM do declarante não pode iniciar com 0 ou 5" + cadastro,
        "",
        "Erro : 5 - CCM do declarante inválido" + cadastro,  // four digits
        "",
        "Erro : 6 - Qualificação do declarante inválida" + cadastro,
        "",
        "Arquivo de declaração não pode ser gerado. Total de erros:6.",
    };
    EXPECT_EQ(linhas, esperadas);
    EXPECT_EQ(vereditos, std::vector<VereditoAnalise>{VereditoAnalise::ComErros});
    // Even an answer of "gerar" from the window writes nothing with errors.
    EXPECT_FALSE(r.gerado);
    EXPECT_EQ(r.erros, 6);
    EXPECT_EQ(r.motivo, esperadas[0]);
    EXPECT_TRUE(fs::is_empty(pasta));
}

TEST_F(Generation, AnExistingFileIsReplacedOnlyAfterYes) {
    std::ofstream(arquivo) << "ANTIGO";
    w.prompter.answer(false);
    auto r = gera();
    EXPECT_FALSE(r.gerado);
    const std::vector<std::string> esperadas = {
        "Já existe uma declaração desta incidência gravada neste diretório.\rDeseja substituir?",
        "Arquivo não gerado!"};
    EXPECT_EQ(w.prompter.texts(), esperadas);
    EXPECT_EQ(test::readAll(arquivo), "ANTIGO");
    EXPECT_EQ(mesEmpresa("IN_GER_DS"), "N");

    w.prompter.answer(true);
    r = gera();
    EXPECT_TRUE(r.gerado);
    EXPECT_GT(fs::file_size(arquivo), 6u);
    EXPECT_EQ(mesEmpresa("IN_GER_DS"), "S");
}

TEST_F(Generation, AFailureBeforeTheRenameLeavesNoFileAndTheMonthUnmarked) {
    antesDeRenomear = [] { throw erro("Erro na gravação do arquivo: \rNo space left on device"); };
    const auto r = gera();
    EXPECT_FALSE(r.gerado);
    EXPECT_EQ(w.prompter.entries().back().kind, "error");
    EXPECT_EQ(w.prompter.last(), "Erro na gravação do arquivo: \rNo space left on device");
    EXPECT_TRUE(fs::is_empty(pasta));
    EXPECT_EQ(mesEmpresa("IN_GER_DS"), "N");
    EXPECT_EQ(progresso.posicoes.back(), 0);  // the bar goes back, never reaching 12
    EXPECT_EQ(std::count(progresso.posicoes.begin(), progresso.posicoes.end(), 12), 0);
}

TEST_F(Generation, TheMonthListCopiesTheResponsibleOfTheMonthBefore) {
    db().run("INSERT INTO declaracao_servico (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_REG_DS, IN_GER_DS, IN_RET_DS, "
             "IN_TRANS_DS) VALUES ('11222333000181', '12345679', '2006-04-01', 'N', 'N', 'N', 'N')");
    db().run("UPDATE declaracao_servico SET IN_TRANS_DS = 'S', CD_CPF_RESP_ANT = '52998224725' " + kMesEmpresa);
    auto mes = PosicionaMesGeracao(*w.clone, test::kEmpresa, test::kEmpresaCcm, Date(2006, 3, 1));
    EXPECT_TRUE(mes.declarado);
    EXPECT_TRUE(mes.jaEnviado);  // transmitted and not a correction
    mes = PosicionaMesGeracao(*w.clone, test::kEmpresa, test::kEmpresaCcm, Date(2006, 4, 1));
    EXPECT_FALSE(mes.jaEnviado);
    Cursor& ds = w.clone->tblDeclaracao_Servico;
    EXPECT_TRUE(ds.inEdit());
    for (const char* campo : {"NM_RESP", "CD_RG_RESP", "DC_RESP", "CD_CPF_RESP", "CD_TEL_RESP", "DC_EMAIL_RESP"})
        EXPECT_EQ(ds.asString(campo), mesEmpresa(campo)) << campo;
    EXPECT_TRUE(ds.isNull("CD_CPF_RESP_ANT"));
    EXPECT_FALSE(PosicionaMesGeracao(*w.clone, test::kEmpresa, test::kEmpresaCcm, Date(2006, 7, 1)).declarado);
}

}  // namespace
}  // namespace zim
