/*
 * Checks the files a user picks, for sending or for printing, and appends the accepted ones to the
 * caller's list. For sending, a file's fixed-position header is read and its month is looked up in
 * declaracao_servico. The stored transmission flag, combined with the file's retification flag,
 * then decides whether to accept, ask or refuse. For printing, only the file's existence, its
 * suffix and its absence from the list are checked.
 */
#include "transmission/selection.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/errors.h"
#include "base/prompter.h"
#include "store/database.h"

namespace zim {

namespace {

// Characters `de` to `ate` (counted from 1) of a line, as far as it goes.
std::string trecho(const std::string& linha, size_t de, size_t ate) {
    // Positions past the end of the line give an empty piece, and substr clamps a range that runs
    // past the end: on a 10-character line, trecho(l, 5, 18) gives characters 5 to 10.
    if (linha.size() < de) return {};
    return linha.substr(de - 1, ate - de + 1);
}

std::string semBrancosNoFim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

bool terminaEm(const std::string& s, const std::string& fim) {
    return s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
}

// Accepted or not by the month's transmission state and the file's flag.
bool aceitaPeloEstado(Prompter& prompter, const std::string& caminho, const std::string& transmitido,
                      const std::string& retificacao) {
    // A flag other than "S" or "N" (a short line gives "") accepts the file whatever the month's
    // state.
    if (retificacao != "S" && retificacao != "N") return true;
    // The order of the tests matters. A retification over a month already sent ("S" or "R") is
    // asked about. A non-retification over "R" is refused outright, over "S" it is asked about,
    // and over "N" or empty it passes.
    if ((transmitido == "R" || transmitido == "S") && retificacao == "S")
        return prompter.question("O arquivo selecionado é uma retificação de uma declaração já transmitida.\rDeseja "
                                 "realmente incluir o arquivo " + caminho + "?");
    if (transmitido == "R") {
        prompter.warning("Já houve a transmissão de uma declaração retificadora para este declarante e "
                         "incidência.\rO arquivo \"" + caminho + "\" não será incluído.");
        return false;
    }
    if (transmitido == "S")
        return prompter.question("Já houve a transmissão de uma declaração para este declarante e incidência.\r"
                                 "Deseja realmente incluir o arquivo " + caminho + "?");
    return true;
}

}  // namespace

CabecalhoDeclaracao LeCabecalhoDeclaracao(const std::string& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    if (!arquivo) throw erro("Não foi possível abrir o arquivo.");
    std::string primeira, segunda;
    std::getline(arquivo, primeira);
    std::getline(arquivo, segunda);
    if (arquivo.bad()) throw erro("Não foi possível ler o arquivo.");
    CabecalhoDeclaracao c;
    c.cnpjCpf = trecho(primeira, 5, 18);
    const std::string mes = trecho(primeira, 24, 33);
    const auto data = Date::fromDisplay(mes);
    if (!data) throw erro("O mês de incidência do cabeçalho não é uma data: \"" + mes + "\".");
    c.mes = *data;
    c.retificacao = trecho(primeira, 34, 34);
    c.versaoPrograma = trecho(primeira, 19, 23);
    c.mesComoEscrito = mes;
    c.versaoTabela = trecho(primeira, 35, 39);
    c.ccm = semBrancosNoFim(trecho(segunda, 20, 27));
    return c;
}

std::optional<MesDoCabecalho> LocalizaMesDoCabecalho(Database& db, const CabecalhoDeclaracao& c) {
    std::vector<std::string> candidatos = {c.cnpjCpf};
    // Example: header "00012345678901" tries that 14-digit key first and then "12345678901", so a
    // registered CNPJ of those digits wins over the CPF.
    if (c.cnpjCpf.size() == 14 && c.cnpjCpf.compare(0, 3, "000") == 0) candidatos.push_back(c.cnpjCpf.substr(3));
    const std::string ccm = c.ccm.empty() ? "0" : c.ccm;
    for (const std::string& cnpjCpf : candidatos) {
        auto st = db.prepared("SELECT IN_TRANS_DS FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = ? AND "
                              "CD_CCM_DEC = ? AND DT_MES = ?");
        st->bind(1, cnpjCpf);
        st->bind(2, ccm);
        st->bind(3, c.mes.iso());
        // Only the first matching row is used; its IN_TRANS_DS is returned with the key that
        // matched, the key marcaTransmitido later updates.
        if (st->step()) return MesDoCabecalho{cnpjCpf, ccm, st->column(0).asString()};
    }
    return std::nullopt;
}

void ValidaSelecaoTransmissao(Database& db, Prompter& prompter, const std::vector<std::string>& escolhidos,
                              std::vector<std::string>& lista) {
    for (const std::string& caminho : escolhidos) {
        std::error_code ec;
        // A path that does not exist, or whose existence cannot be checked, is skipped without a
        // message.
        if (!std::filesystem::exists(caminho, ec)) continue;
        if (!terminaEm(caminho, ".zim") && !terminaEm(caminho, ".zim_retificacao")) {
            prompter.information("Arquivo selecionado não é uma declaração (*.zim) ou (*.zim_retificacao)");
            continue;
        }
        if (std::find(lista.begin(), lista.end(), caminho) != lista.end()) {
            prompter.information("O arquivo " + caminho + " já está selecionado.");
            continue;
        }
        bool aceito = true;
        try {
            const CabecalhoDeclaracao c = LeCabecalhoDeclaracao(caminho);
            const auto mes = LocalizaMesDoCabecalho(db, c);
            if (mes) aceito = aceitaPeloEstado(prompter, caminho, mes->transmitido, c.retificacao);
        } catch (...) {
            prompter.error("Erro na leitura dos dados do arquivo: \"" + caminho + "\".\r" + textOfCurrentException());
            aceito = false;
        }
        if (aceito) lista.push_back(caminho);
    }
}

void ValidaSelecaoImpressao(Prompter& prompter, const std::vector<std::string>& escolhidos,
                            std::vector<std::string>& lista) {
    for (const std::string& caminho : escolhidos) {
        std::error_code ec;
        if (!std::filesystem::exists(caminho, ec)) {
            prompter.warning("Arquivo não encontrado: " + caminho + "!");
            // Unlike the transmission check, a missing file ends the whole loop, leaving later
            // choices unexamined and earlier acceptances in the list.
            return;
        }
        // These are the suffixes CaminhoDoProtocolo produces by appending "_protocolo" to a
        // declaration's path.
        if (!terminaEm(caminho, ".zim_protocolo") && !terminaEm(caminho, ".zim_retificacao_protocolo")) {
            prompter.information("Arquivo selecionado não é um protocolo (*.zim_protocolo) ou "
                                 "(*.zim_retificacao_protocolo)");
            continue;
        }
        if (std::find(lista.begin(), lista.end(), caminho) != lista.end()) {
            prompter.information("O arquivo " + caminho + " já está selecionado.", "ATENÇÃO");
            continue;
        }
        lista.push_back(caminho);
    }
}

}  // namespace zim
