/*
 * Judges a declaration's announcement against lists of accepted versions, and reads the
 * service-table version that the shipped reference tables carry. JulgaAnuncio checks in a fixed
 * order and returns on the first failure. So a bad month masks a bad version, and a rejected table
 * masks the 291 notice.
 */
#include "announcement.h"

#include <algorithm>
#include <sstream>

#include "fixed_width/cells.h"
#include "store/reference_data.h"

namespace zim {

namespace {

bool contem(const std::vector<std::string>& versoes, std::string_view versao) {
    // Both sides pass through celula::LeTexto before comparing. Duplicates in a list change
    // nothing.
    return std::any_of(versoes.begin(), versoes.end(),
                       [&](const std::string& v) { return celula::LeTexto(v) == celula::LeTexto(versao); });
}

}  // namespace

Resposta JulgaAnuncio(const VersoesAceitas& aceitas, const std::string& versao, const std::string& mes,
                      const std::string& tabela) {
    if (!celula::LeData(mes))
        return {400, "O mês de incidência (DT_MES) falta ou não é uma data dd/mm/aaaa: \"" + mes + "\"."};
    // A version found only in `programaComAviso` passes this check. It gets its 291 notice only
    // after the table check, so an outdated table still answers 293.
    if (!contem(aceitas.programa, versao) && !contem(aceitas.programaComAviso, versao))
        return {292, "A versão " + versao +
                         " do Sistema ZIM não é mais aceita para a transmissão de declarações.\n"
                         "Instale a versão mais recente do programa, gere a declaração novamente e transmita-a."};
    if (!contem(aceitas.tabelas, tabela))
        return {293, "A tabela de serviços da versão \"" + std::string(celula::LeTexto(tabela)) +
                         "\" não é mais aceita.\n"
                         "Atualize as tabelas do Sistema ZIM, gere a declaração novamente e transmita-a."};
    if (contem(aceitas.programaComAviso, versao))
        return {291, "A versão " + versao +
                         " do Sistema ZIM ainda é aceita, mas deixará de ser em breve.\n"
                         "Instale a versão mais recente do programa antes da próxima transmissão."};
    return {200, "Declaração anunciada; o arquivo pode ser enviado."};
}

std::string VersaoDasTabelasDeReferencia() {
    // The first line is skipped as the column names. Each following line is split at tabs.
    std::istringstream tsv{std::string(reference::servicoTsv)};
    std::string linha;
    std::getline(tsv, linha);  // the column names: NR_SERV, DC_SERV, ...
    while (std::getline(tsv, linha)) {
        const size_t tab = linha.find('\t');
        // Lines without a tab, or whose first column is not exactly "0", are passed over.
        if (tab == std::string::npos || linha.substr(0, tab) != "0") continue;
        // This takes the second column, up to the next tab or to the end of the line. It keeps at
        // most five characters, so a shorter description is returned whole.
        const std::string dcServ = linha.substr(tab + 1, linha.find('\t', tab + 1) - tab - 1);
        return dcServ.substr(0, 5);
    }
    // If no service row "0" exists, an empty version is returned.
    return {};
}

}  // namespace zim
