/*
 * Starts the report of one declarant's month. It reads the declarant's name and type, and the
 * type's rule picks the captions and the identifier's mask. It then fills the identification, the
 * issue time and the proposed file name. RelatorioDaAnalise adds one group with one message per
 * row.
 */
#include "reports/month_report.h"

#include "base/errors.h"
#include "declarants/registration.h"
#include "store/database.h"

namespace zim {

Relatorio RelatorioDoMes(Database& db, const ChaveResumo& k, const std::string& titulo) {
    Statement st(db, "select NM_RZSOC_DEC, TP_DEC from declarante where CD_CNPJ_CPF_DEC = ? and CD_CCM_DEC = ?");
    st.bind(1, k.cnpjCpf);
    st.bind(2, k.ccm);
    // With no register row for the CNPJ/CPF and CCM pair, nothing is built and erro is raised.
    if (!st.step()) throw erro("Declarante não cadastrado.");
    // Column 1 is TP_DEC; its rule supplies the captions and the mask of the CNPJ/CPF.
    const RegraQualificacao regra = RegraDaQualificacao(st.column(1).asString());
    Relatorio r;
    r.titulo = titulo;
    r.emitidoEm = MomentoDaEmissao();
    r.identificacao = {{regra.rotuloNome + ":", st.column(0).asString()},
                       {regra.rotuloIdentificador + ":", AplicaMascara(k.cnpjCpf, regra.mascaraIdentificador)},
                       {"CCM:", k.ccm.empty() || k.ccm == "0" ? "" : AplicaMascara(k.ccm, MascaraCCMCadastro)},
                       {"Mês de incidência:", k.mes.monthText()}};
    // "ISS Devido 11222333000181 04-2006": no separator of folders in it.
    std::string mes = k.mes.monthText();
    // The character at index 2 gives way to '-', giving the "04-2006" form of the example;
    // monthText must be at least three characters long.
    mes[2] = '-';
    r.nomeArquivo = titulo + " " + k.cnpjCpf + " " + mes;
    return r;
}

Relatorio RelatorioDaAnalise(Database& db, const ChaveResumo& k, const std::vector<std::string>& linhas) {
    Relatorio r = RelatorioDoMes(db, k, "Análise da Declaração");
    GrupoRelatorio g;
    g.titulo = "Resultado da análise";
    g.colunas = {{"Mensagens", 1}};
    for (const std::string& l : linhas) g.linhas.push_back({{l}});
    r.grupos.push_back(std::move(g));
    return r;
}

}  // namespace zim
