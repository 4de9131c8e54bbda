#pragma once
// Lays a report out on pages and draws it with Qt's painter: the same layout
// goes to the print preview, the printer and a PDF file. Every page carries
// the municipality's heading and the report's title, and a footer with the
// issue time and "Página N de M"; the declarant's identification opens the
// first page. A row is never split across pages: a row that does not fit
// starts the next page, and a group that continues there repeats its column
// titles.
#include <string>
#include <vector>

class QPagedPaintDevice;

namespace zim {

struct Relatorio;

// Where each block of the layout landed, in the device's units: what the
// tests read to check that no row crosses a page's printable area.
struct BlocoPosto {
    enum class Tipo { Cabecalho, Identificacao, TituloGrupo, TitulosColunas, Linha, Total, TotaisGerais, Rodape };
    Tipo tipo;
    int pagina;  // 1-based
    double topo, base;
};

struct Paginacao {
    int paginas = 0;
    double alturaPagina = 0;  // printable height of a page
    std::vector<BlocoPosto> blocos;
};

// Draws the report on the device, opening its pages as needed; returns the layout.
Paginacao DesenhaRelatorio(const Relatorio& relatorio, QPagedPaintDevice& dispositivo);

// The layout on the device without drawing.
Paginacao PaginaRelatorio(const Relatorio& relatorio, QPagedPaintDevice& dispositivo);

// Writes the report as an A4 PDF file; raises erro with a message for the
// user when the file cannot be written. The file appears whole or not at all:
// it is written beside under a temporary name and renamed into place.
// A process without a graphical application gets an offscreen one for fonts.
void SalvaRelatorioPdf(const Relatorio& relatorio, const std::string& caminho);

}  // namespace zim
