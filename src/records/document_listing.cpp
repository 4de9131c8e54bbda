/*
 * Writes the stored received documents as a text listing: a header line, one line per stored row
 * and a closing totals line. Each listed column is read from the row by its stored position,
 * except the retained ISS, which is computed from the row's rate, value and base. A calculation
 * notice goes to the prompter between the rows and the totals.
 */
#include "records/document_listing.h"

#include <string>
#include <vector>

#include "base/prompter.h"
#include "base/session.h"
#include "records/documento_rules.h"
#include "records/listing.h"
#include "records/totals.h"
#include "store/dtm.h"

namespace zim {

namespace {

const std::vector<std::string> kColunas = {"NR_SEQ_DOC",   "DT_EMIS_DOC",      "TP_DOC",        "TP_SERIE_DOC",
                                           "NR_DOC",       "VL_DOC",           "NR_SERV_DOC",   "VL_BASE_DOC",
                                           "PC_ISS_RET",   "VL_ISS_RET",       "CD_CNPJ_CPF_PRES", "SG_ESTADO_DOC",
                                           "NM_MUNI_DOC",  "DC_OBS_DOC"};

}  // namespace

void ListaDocumentosRecebidos(Tdtm& dtm, std::ostream& out) {
    Cursor& doc = dtm.tblDocumento_recebido;
    const std::vector<ColunaListada> colunas = ColunasListadas(doc, kColunas);
    out << LinhaDeCabecalho(colunas) << '\n';
    // Positions of the three inputs of the retained ISS within each stored row's value vector.
    const auto aliquota = size_t(doc.handle("PC_ISS_RET")), valor = size_t(doc.handle("VL_DOC")),
               base = size_t(doc.handle("VL_BASE_DOC"));
    doc.forEachStoredRow([&](const std::vector<Value>& r) {
        out << LinhaListada(colunas, [&](const ColunaListada& c) {
            // A column with a stored position is copied from the row; a column without one gets
            // the computed retained ISS.
            if (c.posicao) return r[*c.posicao];
            const auto retido = IssRetidoCalculado(r[aliquota], r[valor], r[base]);  // VL_ISS_RET
            // When IssRetidoCalculado yields no value, the cell is written as null.
            return retido ? Value(retido->toDouble()) : Value();
        }) << '\n';
    });
    AvisaCalculoDocumentosRecebidos(dtm.session.prompter());
    out << LinhaDeTotais(TotaisDocumentosRecebidos(dtm)) << '\n';
}

}  // namespace zim
