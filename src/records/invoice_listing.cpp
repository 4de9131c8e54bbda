#include "records/invoice_listing.h"

#include <string>
#include <vector>

#include "base/format.h"
#include "records/nf_emitida_scan.h"
#include "records/totals.h"
#include "store/dtm.h"
#include "store/cursor.h"

namespace zim {

namespace {

const std::vector<std::string>& colunasDaGrade() {
    static const std::vector<std::string> c = {
        "DT_EMIS_NF", "TP_NF",      "TP_SERIE_NF", "NR_NF",           "IN_SIT_NF",    "VL_NF",      "VL_TOT_DED",
        "VL_BASE_NF", "PC_ISS_NF",  "VL_ISS_NF",   "VL_ISS_TOM", "CD_CNPJ_CPF_TOM", "SG_ESTADO_NF", "NM_MUNI_NF", "DC_OBS_NF"};
    return c;
}

std::string textoDaCelula(const FieldDef* f, const std::string& campo, const Value& v) {
    if (v.isNull()) return {};
    if (v.isDate()) return v.asDate()->display();
    if (campo == "PC_ISS_NF") return formatDecimal(v.asDouble());
    // Stored amounts, and the calculated ones (no stored field).
    if ((f && f->type == FieldType::Money) || (!f && v.isReal())) return formatMoney(v.asDouble());
    return v.asString();
}

}  // namespace

void ListaNotas(Tdtm& dtm, std::ostream& out) {
    Cursor& nf = dtm.tblNF_emitida;
    const std::vector<std::string>& colunas = colunasDaGrade();
    std::string linha;
    for (size_t i = 0; i < colunas.size(); ++i) linha += (i ? "\t" : "") + colunas[i];
    out << linha << '\n';
    // Where each column's value comes from: a stored field, or one of the
    // calculated ones.
    std::vector<const FieldDef*> defs;
    std::vector<size_t> posicoes;
    for (const auto& c : colunas) {
        defs.push_back(nf.table().field(c));
        posicoes.push_back(size_t(nf.handle(c)));
    }
    TotaisDocumentos totais;
    PercorreNotas(dtm, [&](const NotaCalculada& n) {
        linha.clear();
        for (size_t i = 0; i < colunas.size(); ++i) {
            if (i) linha += '\t';
            Value v;
            if (colunas[i] == "VL_TOT_DED") v = n.vlTotDed ? Value(*n.vlTotDed) : Value();
            else if (colunas[i] == "VL_BASE_NF") v = Value(n.imposto.base);
            else if (colunas[i] == "VL_ISS_NF") v = Value(n.imposto.iss);
            else v = n.campos[posicoes[i]];
            linha += textoDaCelula(defs[i], colunas[i], v);
        }
        out << linha << '\n';
        totais.soma(n.imposto);
    });
    out << "Total da Base de Cálculo R$\t" << formatMoney(totais.base()) << "\tTotal de Imposto Devido R$\t"
        << formatMoney(totais.iss()) << '\n';
}

}  // namespace zim
