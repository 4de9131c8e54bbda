/*
 * Builds one printable report from protocol files: each file becomes a group titled by its file
 * name, with one single-column row per line of its text as TextoDoServidor cleans it.
 */
#include "transmission/protocol_report.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/date.h"
#include "base/errors.h"
#include "transmission/transmission.h"

namespace zim {

namespace {

std::string leArquivo(const std::string& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    std::ostringstream bytes;
    if (arquivo) bytes << arquivo.rdbuf();
    // Failing to open the file, or a stream error while reading it, throws erro naming the path,
    // and RelatorioDeProtocolos lets it propagate.
    if (!arquivo || arquivo.bad()) throw erro("Não foi possível ler o protocolo \"" + caminho + "\".");
    return bytes.str();
}

GrupoRelatorio grupoDoProtocolo(const std::string& caminho) {
    GrupoRelatorio g;
    g.titulo = std::filesystem::path(caminho).filename().string();
    g.colunas = {ColunaRelatorio{"Protocolo de transmissão"}};
    g.semLinhas = "O protocolo está vazio.";
    std::istringstream texto(TextoDoServidor(leArquivo(caminho)));
    for (std::string linha; std::getline(texto, linha);) {
        // Drops the carriage return of a CRLF line ending, which getline leaves on the line.
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        g.linhas.push_back({{linha}});
    }
    return g;
}

}  // namespace

Relatorio RelatorioDeProtocolos(const std::vector<std::string>& caminhos) {
    Relatorio r;
    r.titulo = "Protocolo de Transmissão da Declaração";
    for (const std::string& caminho : caminhos) r.grupos.push_back(grupoDoProtocolo(caminho));
    r.emitidoEm = MomentoDaEmissao();
    // A single file names the report after itself; several files give "protocolos".
    r.nomeArquivo = caminhos.size() == 1 ? std::filesystem::path(caminhos[0]).filename().string() : "protocolos";
    return r;
}

}  // namespace zim
