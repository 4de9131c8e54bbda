#include "cli/generation_commands.h"

#include <filesystem>
#include <iostream>
#include <vector>

#include "app/regional.h"
#include "app/startup.h"
#include "base/errors.h"
#include "base/format.h"
#include "cli/cli_prompter.h"
#include "cli/options.h"
#include "cli/record_context.h"
#include "declaration/generation.h"
#include "declarants/registration.h"
#include "domain/input_check.h"
#include "store/dtm.h"

namespace zim {

namespace {

// One text option of the person responsible: the option's name, the column it fills and the widest
// value accepted.
struct Responsavel {
    const char* opcao;
    const char* campo;
    size_t largura;
};

// The boxes of the window as options: text upper-cased as typed there.
const Responsavel kResponsavel[] = {
    {"responsavel-nome", "NM_RESP", 100},         {"responsavel-rg", "CD_RG_RESP", 14},
    {"responsavel-qualificacao", "DC_RESP", 20},  {"responsavel-telefone", "CD_TEL_RESP", 20},
    {"responsavel-email", "DC_EMAIL_RESP", 100},  {"responsavel-anterior-rg", "CD_RG_RESP_ANT", 14},
};

// The options of the person responsible written into the month's row, as
// the window's boxes write them.
void preencheResponsavel(Cursor& ds, const Opcoes& o) {
    if (!ds.inEdit()) ds.edit();
    for (const auto& r : kResponsavel) {
        auto v = o.valor(r.opcao);
        if (!v) continue;
        exigeTextoLimpo("--" + std::string(r.opcao), *v);
        exigeLargura("--" + std::string(r.opcao), *v, r.largura);
        ds.set(r.campo, upperLatin(*v));
    }
    // The two CPF options go through digitosDaMascara with MascaraCPF instead of the width check.
    for (auto [opcao, campo] : {std::pair{"responsavel-cpf", "CD_CPF_RESP"},
                                std::pair{"responsavel-anterior-cpf", "CD_CPF_RESP_ANT"}})
        if (auto v = o.valor(opcao))
            ds.set(campo, digitosDaMascara("--" + std::string(opcao), *v, MascaraCPF, 1));
    // IN_RET_DS is written on every run, as N when --retificacao is absent, so an earlier S is
    // replaced.
    ds.set("IN_RET_DS", o.sinal("retificacao") ? "S" : "N");
}

ResultadoGeracao geraMes(Sistema& s, CliPrompter& prompter, const std::string& cnpj, const std::string& ccm,
                         const Date& mes, const Opcoes& o) {
    const MesDaGeracao situacao = PosicionaMesGeracao(*s.dtmClone, cnpj, ccm, mes);
    if (!situacao.declarado) throw erro("Mês " + mes.monthText() + " não declarado");
    // An already sent month only produces a warning, and with --retificacao not even that.
    if (situacao.jaEnviado && !o.sinal("retificacao")) prompter.warning(MensagemDeclaracaoJaEnviada);
    preencheResponsavel(s.dtmClone->tblDeclaracao_Servico, o);

    PassosGeracao passos{prompter};
    passos.escreve = [](const std::string& linha) { std::cerr << CliPrompter::plain(linha) << "\n"; };
    passos.configuracaoRegional = [&prompter] { return ConfiguracaoRegionalValida(prompter); };
    // The lines are already printed: with errors only "Cancela" is left,
    // with warnings the command goes on.
    passos.mostraAnalise = [](VereditoAnalise v, const EstadoAnalise&) {
        return v == VereditoAnalise::ComErros ? std::string("cancelar") : std::string("gerar");
    };
    // Answered from prompter.folder, which ComandoGerar set to the absolute folder before any
    // generation.
    passos.escolhePasta = [&prompter] { return prompter.chooseFolder("Caminho do Arquivo"); };
    ResultadoGeracao r = GeraDeclaracao(*s.dtmClone, passos);
    s.dtmClone->tblDeclaracao_Servico.close();
    s.dtmClone->tblDeclarante.close();
    return r;
}

struct LinhaResumo {
    std::string declarante, resultado, detalhe;
};

std::vector<std::pair<std::string, std::string>> declarantesDoMes(Database& db, const Date& mes) {
    std::vector<std::pair<std::string, std::string>> r;
    Statement st(db,
                 "SELECT d.CD_CNPJ_CPF_DEC, d.CD_CCM_DEC FROM declaracao_servico m JOIN declarante d "
                 "ON d.CD_CNPJ_CPF_DEC = m.CD_CNPJ_CPF_DEC AND d.CD_CCM_DEC = m.CD_CCM_DEC "
                 "WHERE m.DT_MES = ? ORDER BY d.NM_RZSOC_DEC, d.CD_CNPJ_CPF_DEC, d.CD_CCM_DEC");
    // DT_MES is compared with the month's ISO text.
    st.bind(1, mes.iso());
    while (st.step()) r.emplace_back(st.column(0).asString(), st.column(1).asString());
    return r;
}

// Every declarant of the month, one after the other; one's failure never
// stops the next. The summary goes to standard output.
int geraTodos(Sistema& s, CliPrompter& prompter, const Date& mes, const Opcoes& o) {
    if (o.valor("cnpj") || o.valor("ccm")) throw UsoIncorreto("--todos não se combina com --cnpj e --ccm");
    std::vector<LinhaResumo> resumo;
    bool todos = true;
    for (const auto& [cnpj, ccm] : declarantesDoMes(s.dtm->DBZIM, mes)) {
        // Stored keys printed as `declarante listar` prints them: one line each, whatever they hold.
        const std::string nome = campoDeLinha(cnpj) + (ccm == "0" ? "" : "/" + campoDeLinha(ccm));
        std::cerr << "== " << nome << "\n";
        LinhaResumo linha{nome, "gerado", {}};
        try {
            const ResultadoGeracao r = geraMes(s, prompter, cnpj, ccm, mes, o);
            if (r.gerado) linha.detalhe = r.arquivo;
            else linha = {nome, "não gerado", CliPrompter::plain(r.motivo)};
        } catch (...) {
            // Any exception becomes an error line of the summary and is reported through the
            // prompter. The declaration table is then closed, as a normal run of geraMes would
            // have done.
            linha = {nome, "erro", CliPrompter::plain(textOfCurrentException())};
            prompter.error(linha.detalhe);
            s.dtmClone->tblDeclaracao_Servico.close();
        }
        todos = todos && linha.resultado == "gerado";
        resumo.push_back(linha);
    }
    std::cout << "Declarante\tResultado\tArquivo ou primeiro erro\n";
    for (const auto& l : resumo) {
        // Only the first line of a multi-line detail reaches the summary.
        std::string detalhe = l.detalhe.substr(0, l.detalhe.find('\n'));
        std::cout << l.declarante << "\t" << l.resultado << "\t" << campoDeLinha(detalhe) << "\n";
    }
    if (resumo.empty()) prompter.warning("Nenhum declarante possui a incidência " + mes.monthText() + ".");
    // Status 0 requires at least one declarant and a file for each one; a month with no declarant
    // returns 1 after the warning.
    return todos && !resumo.empty() ? 0 : 1;
}

}  // namespace

int ComandoGerar(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    const Date mes = mesInformado(o);
    // The folder as the folder window gives it: an absolute path.
    const std::filesystem::path pasta = std::filesystem::absolute(o.exige("pasta"));
    if (!std::filesystem::is_directory(pasta)) throw erro("Pasta não encontrada: " + pasta.string());
    prompter.folder = pasta.string();
    o.exige("responsavel-nome");
    o.exige("responsavel-cpf");
    if (o.sinal("todos")) return geraTodos(s, prompter, mes, o);
    const DeclaranteAberto d = abreDeclarante(*s.dtm, o);
    const ResultadoGeracao r = geraMes(s, prompter, d.cnpj, d.ccm, mes, o);
    // A run that generated nothing exits with 1 and prints no path.
    if (!r.gerado) return 1;
    std::cout << r.arquivo << "\n";
    return 0;
}

}  // namespace zim
