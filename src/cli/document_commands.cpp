/*
 * Implements the documento subcommands for the month's received documents, inside the service
 * opened with family D. Inclusion accepts only the grid's columns and writes one row through
 * gravaLinha in typing order; when it reaches NM_MUNI_DOC, it proposes a municipality of the
 * state. Deletion locates a row by its sequence number and removes it with excluiLinhaAtual. Any
 * other subcommand lists the documents.
 */
#include "cli/document_commands.h"

#include <iostream>

#include "app/startup.h"
#include "base/errors.h"
#include "base/session.h"
#include "cli/cli_prompter.h"
#include "cli/grid_rows.h"
#include "cli/options.h"
#include "cli/record_context.h"
#include "domain/places.h"
#include "records/document_listing.h"
#include "store/dtm.h"

namespace zim {

namespace {

// The grid's columns in the order they are typed: the collection code
// before the base it fills, the state before the municipality it clears.
// "Alíq. (%)" and "ISS Retido" are not typed: the rules and the
// calculation fill them.
const std::vector<std::string> kColunas = {"DT_EMIS_DOC", "TP_DOC",          "TP_SERIE_DOC", "NR_DOC",
                                           "VL_DOC",      "NR_SERV_DOC",     "VL_BASE_DOC",  "CD_CNPJ_CPF_PRES",
                                           "SG_ESTADO_DOC", "NM_MUNI_DOC",   "DC_OBS_DOC"};

int inclui(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    const Campos campos = leCampos(o);
    aceitaSomente(campos, kColunas);
    abreServico(dtm, o, "D");
    // --silencioso is given both to the session and to the prompter, so both are silenced.
    dtm.session.ModoSilencioso = o.sinal("silencioso");
    prompter.semAvisos = o.sinal("silencioso");
    Cursor& doc = dtm.tblDocumento_recebido;
    // Whether a place carries a state depends on the informed month; the callback captures that
    // flag and uses it for NM_MUNI_DOC.
    const bool comEstado = LocalComEstado(mesInformado(o));
    gravaLinha(doc, true, kColunas, campos, [comEstado](Cursor& linha, const std::string& campo) {
        if (campo == "NM_MUNI_DOC") PropoeMunicipioDoEstado(linha, "SG_ESTADO_DOC", "NM_MUNI_DOC", comEstado);
    });
    std::cout << "Documento Recebido incluído: sequência " << doc.asString("NR_SEQ_DOC") << "\n";
    return 0;
}

int exclui(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    const std::int64_t sequencia = sequenciaInformada(o);
    abreServico(dtm, o, "D");
    Cursor& doc = dtm.tblDocumento_recebido;
    if (!doc.locate({"NR_SEQ_DOC"}, {sequencia}))
        throw erro("Documento Recebido não encontrado: sequência " + std::to_string(sequencia));
    if (!excluiLinhaAtual(doc, prompter)) return 1;
    std::cout << "Documento Recebido excluído.\n";
    return 0;
}

}  // namespace

int ComandoDocumento(Sistema& sistema, CliPrompter& prompter, const std::string& sub, const Opcoes& opcoes) {
    if (sub == "incluir") return inclui(sistema, prompter, opcoes);
    if (sub == "excluir") return exclui(sistema, prompter, opcoes);
    abreServico(*sistema.dtm, opcoes, "D");
    ListaDocumentosRecebidos(*sistema.dtm, std::cout);
    return 0;
}

}  // namespace zim
