/*
 * Opens the declarant by --cnpj and --ccm and the month of --mes, then builds the "devido" report
 * when sub is "devido", and the "retido" report for any other sub. The report goes to standard
 * output as tab-separated text, or with --pdf to that file.
 */
#include "cli/summary_commands.h"

#include <iostream>

#include "app/startup.h"
#include "cli/options.h"
#include "cli/record_context.h"
#include "reports/ui/render/report_renderer.h"
#include "reports/summaries.h"

namespace zim {

int ComandoResumo(Sistema& sistema, const std::string& sub, const Opcoes& o) {
    Tdtm& dtm = *sistema.dtm;
    const DeclaranteAberto d = abreDeclarante(dtm, o);
    const ChaveResumo chave{d.cnpj, d.ccm, mesInformado(o)};
    const Relatorio r = sub == "devido" ? ResumoIssDevido(dtm, chave) : ResumoIssRetido(dtm, chave);
    const auto pdf = o.valor("pdf");
    if (pdf && pdf->empty()) throw UsoIncorreto("--pdf precisa do nome do arquivo");
    if (!pdf) {
        EscreveTextoTabulado(r, std::cout);
        return 0;
    }
    SalvaRelatorioPdf(r, *pdf);
    std::cout << "Relatório gravado: " << *pdf << "\n";
    return 0;
}

}  // namespace zim
