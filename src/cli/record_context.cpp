#include "cli/record_context.h"

#include <vector>

#include "base/errors.h"
#include "cli/options.h"
#include "declarants/declarant_list.h"
#include "declarants/months.h"
#include "declarants/registration.h"
#include "domain/identifiers.h"
#include "domain/input_check.h"
#include "store/database.h"
#include "store/dtm.h"

namespace zim {

namespace {

// The CCM as typed: up to 8 digits, or the whole mask 9.999.999-9.
std::string ccmDigitado(const std::string& campo, const std::string& valor) {
    return CompletaCCM(digitosDaMascara(campo, valor, MascaraCCMCadastro, 1));
}

}  // namespace

DeclaranteAberto abreDeclarante(Tdtm& dtm, const Opcoes& o) {
    DeclaranteAberto d{cnpjOuCpfDigitado("--cnpj", o.exige("cnpj")), "0", {}};
    if (auto ccm = o.valor("ccm")) d.ccm = ccmDigitado("--ccm", *ccm);
    std::vector<std::string> servicos;
    if (!AbreDeclarante(dtm, d.cnpj, d.ccm, servicos)) {
        std::string mensagem = "Declarante não encontrado: CNPJ/CPF " + d.cnpj + (d.ccm == "0" ? "" : ", CCM " + d.ccm);
        // Without --ccm only a declarant without CCM is meant; say which CCMs the CNPJ/CPF has.
        if (d.ccm == "0") {
            Statement ccms(dtm.DBZIM,
                           "SELECT CD_CCM_DEC FROM declarante WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC <> '0' "
                           "ORDER BY CD_CCM_DEC");
            ccms.bind(1, d.cnpj);
            std::string lista;
            while (ccms.step()) lista += (lista.empty() ? "" : ", ") + ccms.column(0).asString();
            if (!lista.empty()) mensagem += ". Este CNPJ/CPF tem CCM (" + lista + "): informe-o em --ccm.";
        }
        throw erro(mensagem);
    }
    d.tpDec = dtm.tblDeclarante.asString("TP_DEC");
    return d;
}

Date mesInformado(const Opcoes& o) {
    auto mes = mesDigitado(o.exige("mes"));
    if (!mes) throw erro("Data inválida! Informe o mês em --mes como MM/aaaa (por exemplo 06/2006).");
    return *mes;
}

DeclaranteAberto abreServico(Tdtm& dtm, const Opcoes& o, const std::string& familia) {
    DeclaranteAberto d = abreDeclarante(dtm, o);
    const Date mes = mesInformado(o);
    const std::string codigo = familia == "D" ? "0" : o.exige("servico");
    AberturaServico abertura = AbreServicoDeclarado(dtm, mes, familia, codigo);
    // Every month has its documents of services taken: a month whose row of
    // them was deleted gets it again, as the documents sub-tab does.
    if (familia == "D" && abertura == AberturaServico::ServicoNaoDeclarado) {
        DeclaraOutroServico(dtm, "D", "0");
        abertura = AbreServicoDeclarado(dtm, mes, familia, codigo);
    }
    switch (abertura) {
    case AberturaServico::MesNaoDeclarado: throw erro("Mês " + mes.monthText() + " não declarado");
    case AberturaServico::ServicoNaoDeclarado:
        throw erro("Serviço " + codigo + " não declarado no mês " + mes.monthText());
    case AberturaServico::Aberto: break;
    }
    return d;
}

}  // namespace zim
