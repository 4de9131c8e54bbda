#include "cli/declarant_commands.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <map>
#include <optional>

#include "base/erro.h"
#include "base/format.h"
#include "base/progress.h"
#include "app/startup.h"
#include "cli/cli_prompter.h"
#include "declarants/declarant_list.h"
#include "declarants/deletion.h"
#include "declarants/months.h"
#include "declarants/registration.h"
#include "domain/identifiers.h"
#include "store/dtm.h"

namespace zim {

namespace {

// "--name value" options and bare words, in the order given.
struct Opcoes {
    std::map<std::string, std::string> valores;
    std::vector<std::string> palavras;

    static Opcoes le(const std::vector<std::string>& args, size_t desde, CliPrompter& prompter) {
        Opcoes o;
        for (size_t i = desde; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--sim") {
                prompter.answerYes = true;
            } else if (a.rfind("--", 0) == 0) {
                if (i + 1 >= args.size()) throw erro("Falta o valor da opção " + a);
                o.valores[a.substr(2)] = args[++i];
            } else {
                o.palavras.push_back(a);
            }
        }
        // The answers of the choices a routine may ask for.
        prompter.choice = o.valor("escolha");
        prompter.folder = o.valor("pasta");
        prompter.user = o.valor("usuario");
        prompter.password = o.valor("senha");
        return o;
    }
    std::optional<std::string> valor(const std::string& nome) const {
        auto it = valores.find(nome);
        if (it == valores.end()) return std::nullopt;
        return it->second;
    }
    std::string exige(const std::string& nome) const {
        auto v = valor(nome);
        if (!v || v->empty()) throw erro("Informe --" + nome);
        return *v;
    }
};

std::string soDigitos(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// The declarant named by --cnpj and --ccm (absent for a declarant without
// CCM), opened in the main module.
struct DeclaranteAberto {
    std::string cnpj, ccm, tpDec;
};

DeclaranteAberto abreDeclarante(Tdtm& dtm, const Opcoes& o) {
    DeclaranteAberto d{soDigitos(o.exige("cnpj")), "0", {}};
    if (auto ccm = o.valor("ccm"); ccm && !soDigitos(*ccm).empty()) d.ccm = CompletaCCM(soDigitos(*ccm));
    std::vector<std::string> servicos;
    if (!AbreDeclarante(dtm, d.cnpj, d.ccm, servicos))
        throw erro("Declarante não encontrado: CNPJ/CPF " + d.cnpj + (d.ccm == "0" ? "" : ", CCM " + d.ccm));
    d.tpDec = dtm.tblDeclarante.asString("TP_DEC");
    return d;
}

// --- declarante ---------------------------------------------------------------------

// Fields typed as in the register tab: text edits force upper case, the CEP
// and the number keep only digits, masked keys lose their punctuation.
void preencheCampo(Cursor& dec, EntradasCadastro& e, const std::string& campo, const std::string& valor) {
    if (campo == "CD_CNPJ_CPF_DEC") e.cnpjCpf = soDigitos(valor);
    else if (campo == "CD_CCM_DEC") e.ccm = soDigitos(valor);
    else if (campo == "CD_CEP_DEC" || campo == "NR_LOGR_DEC") dec.setText(campo, soDigitos(valor));
    else dec.setText(campo, upperLatin(valor));
}

int incluiDeclarante(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    std::vector<std::pair<std::string, std::string>> campos;
    std::string tpDec;
    EntradasCadastro entradas;
    for (const std::string& p : o.palavras) {
        auto eq = p.find('=');
        if (eq == std::string::npos || eq == 0) throw erro("Use CAMPO=valor: " + p);
        std::string campo = p.substr(0, eq), valor = p.substr(eq + 1);
        if (campo == "NR_SERV") {
            if (!ServicoCadastravel(dtm, valor)) throw erro("Código de serviço inexistente: " + valor);
            entradas.servicos.push_back(valor);
        } else if (campo == "TP_DEC") {
            tpDec = valor;
        } else if (!tableDef("declarante").field(campo)) {
            throw erro("Campo desconhecido em declarante: " + campo);
        } else {
            campos.emplace_back(campo, valor);
        }
    }
    if (tpDec.empty()) throw erro("Informe a qualificação: TP_DEC=1 a 5");
    if (tpDec.size() != 1 || tpDec[0] < '1' || tpDec[0] > '5') throw erro("Qualificação inválida: " + tpDec);
    if (!entradas.servicos.empty() && !RegraDaQualificacao(tpDec).servicosHabilitados)
        throw erro("Esta qualificação não tem códigos de serviço");

    Cursor& dec = dtm.tblDeclarante;
    dec.open();
    dec.append();
    AplicaQualificacao(dec, tpDec);
    const bool localFixo = RegraDaQualificacao(tpDec).local == RegraQualificacao::Local::FixoNoMunicipio;
    for (const auto& [campo, valor] : campos) {
        if (localFixo && (campo == "NM_MUNI_DEC" || campo == "CD_EST_DEC")) continue;  // locked in the tab too
        preencheCampo(dec, entradas, campo, valor);
    }
    prompter.answerYes = true;  // the confirmation's question
    auto r = ConfirmaDeclarante(dtm, prompter, entradas);
    if (!r.confirmado) {
        dec.cancel();
        return 1;
    }
    std::cout << "Declarante incluído: " << dec.asString("NM_RZSOC_DEC") << "\t" << dec.asString("CD_CNPJ_CPF_DEC")
              << "\t" << dec.asString("CD_CCM_DEC") << "\n";
    return 0;
}

volatile std::sig_atomic_t interrompido = 0;
extern "C" void aoInterromper(int) { interrompido = 1; }

// The progress line of a deletion on standard error. While it lives, an
// interrupt (Ctrl+C) stops the deletion between two batches, with what was
// deleted committed, instead of ending the program in the middle of one.
class ProgressoExclusaoCli : public TerminalProgress {
public:
    ProgressoExclusaoCli() : TerminalProgress(std::cerr, isatty(STDERR_FILENO) == 1) {
        interrompido = 0;
        anterior_ = std::signal(SIGINT, aoInterromper);
    }
    ~ProgressoExclusaoCli() override { std::signal(SIGINT, anterior_); }
    bool cancelled() override { return interrompido != 0; }

private:
    void (*anterior_)(int) = SIG_DFL;
};

// A deletion that returned false either reported its failure or was stopped.
int exclusaoNaoConcluida(ProgressoExclusaoCli& progresso) {
    if (progresso.cancelled())
        std::cerr << "Exclusão interrompida; execute o comando de novo para concluí-la.\n";
    return 1;
}

int listaDeclarantes(Sistema& s) {
    for (const auto& l : PesquisaDeclarantes(s.dtm->DBZIM))
        std::cout << l.nmRzSoc << "\t" << l.cnpjCpf << "\t" << l.ccm << "\n";
    return 0;
}

int excluiDeclarante(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    DeclaranteAberto d = abreDeclarante(*s.dtm, o);
    s.dtm->tblDeclarante.close();
    if (!prompter.question(PerguntaExclusaoDeclarante) || !prompter.question(PerguntaExclusaoDadosDeclarante)) return 1;
    ProgressoExclusaoCli progresso;
    if (!ExcluiDeclarante(*s.dtmClone, prompter, progresso, d.cnpj, d.ccm)) return exclusaoNaoConcluida(progresso);
    std::cout << "Declarante excluído!\n";
    return 0;
}

// --- mes ------------------------------------------------------------------------------

Date mesInformado(const Opcoes& o) {
    auto mes = Date::fromMonthText(o.exige("mes"));
    if (!mes) throw erro("Data inválida!");
    return *mes;
}

int abreMes(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    abreDeclarante(dtm, o);
    std::string texto = o.exige("mes");
    std::string digitos = soDigitos(texto);
    EscolhaRegime regime;
    if (auto r = o.valor("regime")) regime.regime = *r;
    if (auto r = o.valor("reducao")) regime.reducao = *r;
    if (DeclaraNovoMes(dtm, prompter, digitos, regime) != ResultadoNovoMes::Criado) return 1;
    std::cout << "Mês " << texto << " aberto:";
    Cursor& df = dtm.tblDado_Fiscal;
    for (df.first(); !df.eof(); df.next()) std::cout << " " << df.asString("TP_DF") << "/" << df.asString("NR_SERV");
    std::cout << "\n";
    return 0;
}

int excluiMes(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    DeclaranteAberto d = abreDeclarante(*s.dtm, o);
    Date mes = mesInformado(o);
    const std::vector<Date> meses = MesesDoDeclarante(*s.dtm, d.cnpj, d.ccm);
    if (std::find(meses.begin(), meses.end(), mes) == meses.end())
        throw erro("Mês " + mes.monthText() + " não declarado");
    s.dtm->tblDeclarante.close();
    if (!prompter.question(PerguntaExclusaoIncidencia(mes.monthText(), d.tpDec), "ATENÇÃO")) return 1;
    ProgressoExclusaoCli progresso;
    const bool ok = ExcluiIncidencia(*s.dtmClone, prompter, progresso, d.cnpj, d.ccm, mes);
    progresso.finish();
    if (!ok) return exclusaoNaoConcluida(progresso);
    std::cout << "Incidência excluída!\n";
    return 0;
}

}  // namespace

int ComandoDeclarante(Sistema& s, CliPrompter& prompter, const std::vector<std::string>& args) {
    const std::string sub = args.size() > 1 ? args[1] : "";
    Opcoes o = Opcoes::le(args, 2, prompter);
    if (sub == "incluir") return incluiDeclarante(s, prompter, o);
    if (sub == "listar") return listaDeclarantes(s);
    if (sub == "excluir") return excluiDeclarante(s, prompter, o);
    throw erro("Use: declarante incluir|listar|excluir");
}

int ComandoMes(Sistema& s, CliPrompter& prompter, const std::vector<std::string>& args) {
    const std::string sub = args.size() > 1 ? args[1] : "";
    Opcoes o = Opcoes::le(args, 2, prompter);
    if (sub == "abrir") return abreMes(s, prompter, o);
    if (sub == "excluir") return excluiMes(s, prompter, o);
    throw erro("Use: mes abrir|excluir");
}

}  // namespace zim
