/*
 * Walks every stored row of the invoice view and hands each row to a callback with its deduction
 * total and its calculated base and ISS. The declarant's deduction totals are read first, in one
 * grouped statement, into a map keyed by type, series and number. The service's inputs are also
 * read once before the walk. Each row then costs one map lookup and one CalculaNF call. The
 * callback gets a reference to the row's fields that is valid only during that call.
 */
#include "records/nf_emitida_scan.h"

#include <string>
#include <unordered_map>

#include "records/deducao_rules.h"
#include "store/database.h"
#include "store/dtm.h"

namespace zim {

namespace {

// The '\x1f' separator keeps ("A", "12", "3") and ("A1", "2", "3") on different keys, as long as
// the values themselves do not contain it.
std::string chave(const Value& tipo, const Value& serie, const Value& numero) {
    return tipo.asString() + '\x1f' + serie.asString() + '\x1f' + numero.asString();
}

// The total of the deductions of each invoice of the declarant, by invoice
// (TotalDeducoes' rule), as VL_TOT_DED holds it.
std::unordered_map<std::string, double> totaisDeducoes(Tdtm& dtm) {
    std::unordered_map<std::string, double> totais;
    Cursor& df = dtm.tblDado_Fiscal;
    auto st = dtm.DBZIM.prepared(std::string("SELECT TP_NF, TP_SERIE_NF, NR_NF, ") + TotalDeducoesSql +
                                 " FROM deducao WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? "
                                 "GROUP BY TP_NF, TP_SERIE_NF, NR_NF");
    st->bind(1, df.field("CD_CNPJ_CPF_DEC"));
    st->bind(2, df.field("CD_CCM_DEC"));
    // GROUP BY yields one row per type, series and number, so each key is written once. The sum
    // arrives as an integer of ten-thousandths and is turned into a double through Currency.
    while (st->step())
        totais[chave(st->column(0), st->column(1), st->column(2))] =
            Currency::fromTenThousandths(st->column(3).asInt()).toDouble();
    return totais;
}

}  // namespace

void PercorreNotas(Tdtm& dtm, const std::function<void(const NotaCalculada&)>& cada) {
    Cursor& nf = dtm.tblNF_emitida;
    if (!nf.active()) return;
    const auto totais = totaisDeducoes(dtm);
    const EntradasServicoNF entradas = LeEntradasServicoNF(dtm);
    auto idx = [&nf](const char* f) { return size_t(nf.handle(f)); };
    const size_t tipo = idx("TP_NF"), serie = idx("TP_SERIE_NF"), numero = idx("NR_NF"), vlNf = idx("VL_NF"),
                 pcIss = idx("PC_ISS_NF"), situacao = idx("IN_SIT_NF"), vlIssTom = idx("VL_ISS_TOM");
    nf.forEachStoredRow([&](const std::vector<Value>& r) {
        std::optional<double> totDed;
        // A row missing any of the three key fields gets no VL_TOT_DED. A row that has all three
        // but no deductions gets 0. Both are calculated with a deduction of 0.
        if (!r[tipo].isNull() && !r[serie].isNull() && !r[numero].isNull()) {
            auto it = totais.find(chave(r[tipo], r[serie], r[numero]));
            totDed = it == totais.end() ? 0.0 : it->second;
        }
        const ValoresNF valores{r[vlNf].asDouble(), totDed.value_or(0), r[pcIss].asDouble(), r[situacao].asString(),
                                r[vlIssTom].asDouble()};
        cada(NotaCalculada{r, totDed, CalculaNF(valores, entradas)});
    });
}

}  // namespace zim
