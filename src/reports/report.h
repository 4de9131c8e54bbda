#pragma once
// A printed report as data: the title block, the declarant's identification,
// groups of rows under their column titles with their totals, and the
// closing totals. Every value is already text as the user reads it
// (amounts "1.234,56", dates dd/mm/aaaa), so the page renderer, the PDF and
// zim-cli's tab-separated output all print the same thing.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zim {

// The municipality's heading, printed above every report's title.
inline constexpr const char* CabecalhoMunicipio = "Prefeitura do Município de Água Roxa";
inline constexpr const char* SubcabecalhoMunicipio = "Secretaria Municipal de Finanças";

enum class Alinhamento { Esquerda, Direita, Centro };

// A column is as wide as the widest text its cells can hold (and its
// title's longest word) when that text is given; the columns without it
// share the rest of the line by their weights.
struct ColunaRelatorio {
    std::string titulo;
    double peso = 1;  // share of the width the measured columns leave
    Alinhamento alinhamento = Alinhamento::Esquerda;
    std::string maisLargo = {};  // the widest text of its cells, or empty
};

struct LinhaRelatorio {
    std::vector<std::string> celulas;  // one per column of its group
};

// Rows under one set of column titles, with the group's total lines.
struct GrupoRelatorio {
    std::string titulo;
    std::vector<ColunaRelatorio> colunas;
    std::vector<LinhaRelatorio> linhas;
    std::vector<LinhaRelatorio> totais;
    std::string semLinhas = "Nenhum registro.";  // printed when `linhas` is empty
};

struct Relatorio {
    std::string titulo;
    std::vector<std::pair<std::string, std::string>> identificacao;  // caption and value
    std::vector<GrupoRelatorio> grupos;
    std::vector<std::pair<std::string, std::string>> totais;  // closing totals
    std::string emitidoEm;  // "dd/mm/aaaa hh:mm", printed in every page's footer
    std::string nomeArquivo;  // proposed when it is saved, without folder or extension; empty: the title
};

// The report as tab-separated lines: the title, the identification as
// "caption<TAB>value", each group as "[title]", its column titles, its rows
// and totals, then the closing totals. What zim-cli prints.
void EscreveTextoTabulado(const Relatorio& r, std::ostream& out);

// The present moment as a report's footer shows it: "dd/mm/aaaa hh:mm".
std::string MomentoDaEmissao();

// "Página 2 de 5".
std::string TextoPagina(int pagina, int paginas);

}  // namespace zim
