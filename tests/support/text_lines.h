#pragma once
// Lines of the import's text files written by hand at the positions of the
// line layouts, for the tests of the import.
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixed_width/windows1252.h"
#include "interchange/line_layouts.h"

namespace zim::test {

// A line of the variant with each field's text (UTF-8) at its place,
// left-aligned as the file writes it; a field the layout does not have is a
// mistake of the test.
inline std::string LinhaDe(const LayoutDeLinha& layout, const std::map<std::string, std::string>& campos,
                           bool comEstado) {
    std::string l(TamanhoDaLinha(layout, comEstado), ' ');
    for (const auto& [campo, valor] : campos) {
        const PosicaoNaLinha p = PosicaoDoCampo(layout, campo, comEstado);
        if (p.posicao == 0) throw std::logic_error("campo fora do leiaute: " + campo);
        const std::string bytes = *ParaWindows1252(valor);
        l.replace(p.posicao - 1, bytes.size(), bytes);
    }
    return l;
}

// An NFS of series A of the company 11222333000181 to a taker in the
// municipality, which every check accepts ("dd/mm/aaaa" from 04/2006 on).
inline std::map<std::string, std::string> NotaBoa(int numero = 10, const std::string& dia = "15/04/2006") {
    char nr[16];
    std::snprintf(nr, sizeof nr, "%08d", numero);
    return {{"CD_CNPJ_CPF_DEC", "11222333000181"},
            {"TP_NF", "NFS"},
            {"TP_SERIE_NF", "A"},
            {"NR_NF", nr},
            {"NR_SERV", "01011"},
            {"IN_SIT_NF", "T"},
            {"DT_EMIS_NF", dia},
            {"VL_NF", "000000000100000"},
            {"VL_ISS_TOM", "000000000000000"},
            {"CD_CNPJ_CPF_TOM", "11444777000161"},
            {"SG_ESTADO_NF", "ZR"},
            {"NM_MUNI_NF", "ÁGUA ROXA"},
            {"NR_NF_FINAL", "00000000"}};
}

// The lines written as a file with CR LF.
inline void GravaLinhas(const std::string& caminho, const std::vector<std::string>& linhas) {
    std::ofstream f(caminho, std::ios::binary);
    for (const std::string& l : linhas) f << l << "\r\n";
}

}  // namespace zim::test
