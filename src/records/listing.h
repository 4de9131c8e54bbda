#pragma once
// What the document listings share (invoices, tickets, documents of
// services taken): a header line of field names, one tab-separated line per
// row with every value as the grids show it, and the totals line of
// "Calcular Imposto".
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

namespace zim {

class Cursor;
struct FieldDef;
struct TotaisDocumentos;

// The captions of the totals boxes of the document sub-tabs; the tickets
// sub-tab's tax caption has two blanks before "R$".
inline constexpr const char* RotuloTotalBase = "Total da Base de Cálculo R$";
inline constexpr const char* RotuloTotalImposto = "Total de Imposto Devido R$";
inline constexpr const char* RotuloTotalImpostoIngressos = "Total de Imposto Devido  R$";

// A value as a grid shows it: dates dd/mm/aaaa, amounts (stored money, or a
// calculated real) "1.234,56", rates as plain decimals ("2", "2,5"), the
// rest as stored, made safe for one field of a tab-separated line.
std::string TextoDaCelula(const FieldDef* campo, const Value& valor);

// One column of a listing over a view.
struct ColunaListada {
    std::string campo;
    const FieldDef* def = nullptr;  // none for a calculated field
    std::optional<size_t> posicao;  // a stored field's place in the rows of Cursor::forEachStoredRow
};

std::vector<ColunaListada> ColunasListadas(const Cursor& visao, const std::vector<std::string>& campos);

// The field names, tab-separated.
std::string LinhaDeCabecalho(const std::vector<ColunaListada>& colunas);

// One row: the text of each column's value, tab-separated.
std::string LinhaListada(const std::vector<ColunaListada>& colunas,
                         const std::function<Value(const ColunaListada&)>& valor);

// "Total da Base de Cálculo R$", the base, the tax caption and the ISS, as
// the totals boxes show them.
std::string LinhaDeTotais(const TotaisDocumentos& totais, const char* rotuloImposto = RotuloTotalImposto);

}  // namespace zim
