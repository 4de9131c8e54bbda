/*
 * Formats the rows of a view as tab-separated text. ColunasListadas decides once which requested
 * fields are stored and where, and LinhaDeCabecalho writes their names. For each row, the caller's
 * lambda supplies a value for each column, and TextoDaCelula renders it. LinhaDeTotais closes the
 * listing with the truncated totals.
 */
#include "records/listing.h"

#include "base/format.h"
#include "domain/input_check.h"
#include "records/totals.h"
#include "store/cursor.h"

namespace zim {

std::string TextoDaCelula(const FieldDef* campo, const Value& valor) {
    // Null gives an empty cell, and dates are tested before any amount.
    if (valor.isNull()) return {};
    if (valor.isDate()) return valor.asDate()->display();
    // Stored amounts, and the calculated ones (no stored field).
    if ((campo && campo->type == FieldType::Money) || (!campo && valor.isReal())) return formatMoney(valor.asDouble());
    if (campo && campo->type == FieldType::Real) return formatDecimal(valor.asDouble());
    // Anything else is made fit for a single tab-separated field.
    return campoDeLinha(valor.asString());
}

std::vector<ColunaListada> ColunasListadas(const Cursor& visao, const std::vector<std::string>& campos) {
    std::vector<ColunaListada> colunas;
    const size_t armazenados = visao.table().fields.size();
    for (const std::string& c : campos) {
        // A handle at or past the number of stored fields belongs to a calculated field, so that
        // column gets no position.
        const auto h = size_t(visao.handle(c));
        colunas.push_back({c, visao.table().field(c), h < armazenados ? std::optional<size_t>(h) : std::nullopt});
    }
    return colunas;
}

std::string LinhaDeCabecalho(const std::vector<ColunaListada>& colunas) {
    std::string linha;
    // A tab goes before every name except the first.
    for (size_t i = 0; i < colunas.size(); ++i) linha += (i ? "\t" : "") + colunas[i].campo;
    return linha;
}

std::string LinhaListada(const std::vector<ColunaListada>& colunas,
                         const std::function<Value(const ColunaListada&)>& valor) {
    std::string linha;
    for (size_t i = 0; i < colunas.size(); ++i) {
        if (i) linha += '\t';
        linha += TextoDaCelula(colunas[i].def, valor(colunas[i]));
    }
    return linha;
}

// For example, an ISS total of 30.864 is shown as 30,86.
std::string LinhaDeTotais(const TotaisDocumentos& totais, const char* rotuloImposto) {
    // Cut to cents, as the sub-tab shows them.
    return std::string(RotuloTotalBase) + '\t' + formatMoney(totais.base, Rounding::TowardZero) + '\t' +
           rotuloImposto + '\t' + formatMoney(totais.iss, Rounding::TowardZero);
}

}  // namespace zim
