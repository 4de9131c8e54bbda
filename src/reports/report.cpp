/*
 * Holds the formatting shared by every report. It covers the issue moment in local time, the
 * tab-separated text of a Relatorio and the page-count caption.
 */
#include "reports/report.h"

#include <chrono>
#include <ctime>

namespace zim {

std::string MomentoDaEmissao() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    // localtime_r converts to the local time zone and writes into the caller's struct.
    localtime_r(&t, &local);
    char texto[32];
    // The 16-character form fits well inside the 32-byte buffer.
    std::strftime(texto, sizeof texto, "%d/%m/%Y %H:%M", &local);
    return texto;
}

namespace {

void linha(std::ostream& out, const std::vector<std::string>& campos) {
    // A tab goes only between cells, with none before the first.
    for (size_t i = 0; i < campos.size(); ++i) out << (i ? "\t" : "") << campos[i];
    out << "\n";
}

void escreveGrupo(const GrupoRelatorio& g, std::ostream& out) {
    out << "[" << g.titulo << "]\n";
    std::vector<std::string> titulos;
    for (const auto& c : g.colunas) titulos.push_back(c.titulo);
    linha(out, titulos);
    // The column titles are still printed when there are no rows; semLinhas then takes the rows'
    // place, and any totals follow.
    if (g.linhas.empty()) out << g.semLinhas << "\n";
    for (const auto& l : g.linhas) linha(out, l.celulas);
    for (const auto& l : g.totais) linha(out, l.celulas);
}

}  // namespace

void EscreveTextoTabulado(const Relatorio& r, std::ostream& out) {
    out << r.titulo << "\n";
    for (const auto& [rotulo, valor] : r.identificacao) out << rotulo << "\t" << valor << "\n";
    for (const auto& g : r.grupos) escreveGrupo(g, out);
    // The "[Totais]" heading appears only when there are closing totals.
    if (!r.totais.empty()) out << "[Totais]\n";
    for (const auto& [rotulo, valor] : r.totais) out << rotulo << "\t" << valor << "\n";
}

std::string TextoPagina(int pagina, int paginas) {
    return "Página " + std::to_string(pagina) + " de " + std::to_string(paginas);
}

}  // namespace zim
