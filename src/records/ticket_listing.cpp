/*
 * Writes the service's tickets as text: a header, the authorised batches, the consumed tickets,
 * then a totals line. Columns are resolved once against the consumed view from kColunas. Each
 * grid's rows fill only that grid's columns and leave the others as empty Values. A consumed
 * ticket's VL_ISS_ING is calculated per row by ImpostoDoIngresso from its price, quantity and rate
 * with the month's inputs.
 */
#include "records/ticket_listing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "records/ingresso_rules.h"
#include "records/listing.h"
#include "records/totals.h"
#include "store/dtm.h"

namespace zim {

namespace {

// Both grids' columns in one order that keeps each grid's own, after the
// type and the sequence number that name a ticket.
const std::vector<std::string> kColunas = {"TP_ING",     "NR_SEQ_ING", "DT_ING",      "NR_INI_ING",
                                           "NR_FIM_ING", "IN_SIT_ING", "QT_ING",      "NR_GUIA_ING",
                                           "VL_ING",     "PC_ISS_ING", "VL_ISS_ING",  "DC_OBS_ING"};

// The authorised grid lacks IN_SIT_ING, VL_ING, PC_ISS_ING, VL_ISS_ING and DC_OBS_ING. The
// consumed grid lacks NR_GUIA_ING.
const std::vector<std::string> kChancelado = {"TP_ING", "NR_SEQ_ING", "DT_ING", "NR_INI_ING", "NR_FIM_ING",
                                              "QT_ING", "NR_GUIA_ING"};
const std::vector<std::string> kConsumido = {"TP_ING",     "NR_SEQ_ING", "DT_ING",     "NR_INI_ING",
                                             "NR_FIM_ING", "IN_SIT_ING", "QT_ING",     "VL_ING",
                                             "PC_ISS_ING", "VL_ISS_ING", "DC_OBS_ING"};

// A linear search, run once per column per row over at most twelve names.
bool naGrade(const std::vector<std::string>& grade, const std::string& campo) {
    return std::find(grade.begin(), grade.end(), campo) != grade.end();
}

}  // namespace

void ListaIngressos(Tdtm& dtm, std::ostream& out) {
    Cursor& consumido = dtm.tblIngressoConsumido;
    const std::vector<ColunaListada> colunas = ColunasListadas(consumido, kColunas);
    out << LinhaDeCabecalho(colunas) << '\n';
    dtm.tblIngressoChancelado.forEachStoredRow([&](const std::vector<Value>& r) {
        out << LinhaListada(colunas, [&r](const ColunaListada& c) {
            // Positions come from ColunasListadas on the consumed view, and the authorised row is
            // indexed with them.
            return naGrade(kChancelado, c.campo) ? r[*c.posicao] : Value();
        }) << '\n';
    });
    const EntradasServicoNF mes = LeEntradasServicoNF(dtm);
    const auto preco = size_t(consumido.handle("VL_ING")), qt = size_t(consumido.handle("QT_ING")),
               aliquota = size_t(consumido.handle("PC_ISS_ING"));
    consumido.forEachStoredRow([&](const std::vector<Value>& r) {
        const auto imposto = ImpostoDoIngresso(r[preco], r[qt], r[aliquota], mes);
        out << LinhaListada(colunas, [&](const ColunaListada& c) {
            if (!naGrade(kConsumido, c.campo)) return Value();
            // A column with a stored position shows the stored value. The one without a position,
            // VL_ISS_ING, shows the calculated ISS, or stays empty when ImpostoDoIngresso gives
            // none.
            if (c.posicao) return r[*c.posicao];
            return imposto ? Value(imposto->iss) : Value();  // VL_ISS_ING
        }) << '\n';
    });
    // The totals come from TotaisIngressos, which reads the consumed view again.
    out << LinhaDeTotais(TotaisIngressos(dtm), RotuloTotalImpostoIngressos) << '\n';
}

}  // namespace zim
