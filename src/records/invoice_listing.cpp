/*
 * Writes the invoice listing. Each row that PercorreNotas visits is written in grid column order,
 * and its tax is added to the totals printed last.
 */
#include "records/invoice_listing.h"

#include <string>
#include <vector>

#include "records/listing.h"
#include "records/nf_emitida_scan.h"
#include "records/totals.h"
#include "store/dtm.h"
#include "store/cursor.h"

namespace zim {

namespace {

// The columns in the grid's order, which is also the order of the header and of every line.
const std::vector<std::string>& colunasDaGrade() {
    static const std::vector<std::string> c = {
        "DT_EMIS_NF", "TP_NF",      "TP_SERIE_NF", "NR_NF",           "IN_SIT_NF",    "VL_NF",      "VL_TOT_DED",
        "VL_BASE_NF", "PC_ISS_NF",  "VL_ISS_NF",   "VL_ISS_TOM", "CD_CNPJ_CPF_TOM", "SG_ESTADO_NF", "NM_MUNI_NF", "DC_OBS_NF"};
    return c;
}

}  // namespace

void ListaNotas(Tdtm& dtm, std::ostream& out) {
    const std::vector<ColunaListada> colunas = ColunasListadas(dtm.tblNF_emitida, colunasDaGrade());
    out << LinhaDeCabecalho(colunas) << '\n';
    TotaisDocumentos totais;
    PercorreNotas(dtm, [&](const NotaCalculada& n) {
        out << LinhaListada(colunas, [&n](const ColunaListada& c) {
            // Stored fields come from the row by position. The deductions total is optional, and
            // any other column is the calculated base or ISS.
            if (c.posicao) return n.campos[*c.posicao];
            if (c.campo == "VL_TOT_DED") return n.vlTotDed ? Value(*n.vlTotDed) : Value();
            return Value(c.campo == "VL_BASE_NF" ? n.imposto.base : n.imposto.iss);
        }) << '\n';
        // Only the calculated tax is summed, so the totals match what each line shows.
        totais.soma(n.imposto);
    });
    out << LinhaDeTotais(totais) << '\n';
}

}  // namespace zim
