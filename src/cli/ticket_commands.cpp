/*
 * Runs the ticket commands of a declared service of family "I": incluir, excluir, and listing for
 * any other sub. visaoDoTipo maps H or C to the view, the columns its grid types and the name
 * printed. Each command opens the declarant, month and service before touching a view.
 */
#include "cli/ticket_commands.h"

#include <iostream>

#include "app/startup.h"
#include "base/errors.h"
#include "base/session.h"
#include "cli/cli_prompter.h"
#include "cli/grid_rows.h"
#include "cli/options.h"
#include "cli/record_context.h"
#include "domain/cell_entry.h"
#include "records/ticket_listing.h"
#include "store/dtm.h"

namespace zim {

namespace {

// A ticket view with the columns its grid types, in order.
struct VisaoIngresso {
    Cursor& visao;
    // Bound to kChancelado or kConsumido, static vectors that outlive every VisaoIngresso.
    const std::vector<std::string>& colunas;
    const char* nome;  // as the navigator's hints name its rows
};

const std::vector<std::string> kChancelado = {"DT_ING", "NR_INI_ING", "NR_FIM_ING", "QT_ING", "NR_GUIA_ING"};
// "Alíq. (%)" and "ISS Devido" are not typed: the rules and the calculation fill them.
const std::vector<std::string> kConsumido = {"DT_ING", "NR_INI_ING", "NR_FIM_ING", "IN_SIT_ING",
                                             "QT_ING", "VL_ING",     "DC_OBS_ING"};

// H: the authorised batches; C: the consumed tickets. Anything else does
// not follow the command's usage.
VisaoIngresso visaoDoTipo(Tdtm& dtm, const std::string& tipo) {
    // Uppercased first, so "h" and "c" are accepted too.
    const std::string t = MaiusculasAZ(tipo);
    if (t == "H") return {dtm.tblIngressoChancelado, kChancelado, "Ingresso Chancelado"};
    if (t == "C") return {dtm.tblIngressoConsumido, kConsumido, "Ingresso Consumido"};
    throw UsoIncorreto("o tipo do ingresso é H (autorizados) ou C (consumidos): " + tipo);
}

int inclui(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    Campos campos = leCampos(o);
    // Removed from the map so that aceitaSomente checks only the grid's columns, which do not
    // include TP_ING.
    auto tipo = campos.extract("TP_ING");
    if (!tipo) throw UsoIncorreto("informe TP_ING=H (autorizados) ou TP_ING=C (consumidos)");
    const VisaoIngresso v = visaoDoTipo(dtm, tipo.mapped());
    aceitaSomente(campos, v.colunas);
    abreServico(dtm, o, "I");
    // --silencioso is set on both the session and the prompter before the row is written, so the
    // write runs with both set.
    dtm.session.ModoSilencioso = o.sinal("silencioso");
    prompter.semAvisos = o.sinal("silencioso");
    gravaLinha(v.visao, true, v.colunas, campos);
    // The sequence is read from the view's current row after gravaLinha.
    std::cout << v.nome << " incluído: sequência " << v.visao.asString("NR_SEQ_ING") << "\n";
    return 0;
}

int exclui(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    const VisaoIngresso v = visaoDoTipo(dtm, o.exige("tipo"));
    const std::int64_t sequencia = sequenciaInformada(o);
    abreServico(dtm, o, "I");
    // Looked up by NR_SEQ_ING only, within the view as abreServico left it for this service.
    if (!v.visao.locate({"NR_SEQ_ING"}, {sequencia}))
        throw erro(std::string(v.nome) + " não encontrado: sequência " + std::to_string(sequencia));
    if (!excluiLinhaAtual(v.visao, prompter)) return 1;
    std::cout << v.nome << " excluído.\n";
    return 0;
}

}  // namespace

int ComandoBilhete(Sistema& sistema, CliPrompter& prompter, const std::string& sub, const Opcoes& opcoes) {
    if (sub == "incluir") return inclui(sistema, prompter, opcoes);
    if (sub == "excluir") return exclui(sistema, prompter, opcoes);
    // Any sub other than incluir and excluir lists the service's tickets.
    abreServico(*sistema.dtm, opcoes, "I");
    ListaIngressos(*sistema.dtm, std::cout);
    return 0;
}

}  // namespace zim
