#include "cli/declarant_commands.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <map>
#include <optional>

#include "base/errors.h"
#include "base/format.h"
#include "base/progress.h"
#include "app/startup.h"
#include "cli/cli_prompter.h"
#include "cli/grid_rows.h"
#include "cli/options.h"
#include "cli/record_context.h"
#include "declarants/declarant_list.h"
#include "declarants/deletion.h"
#include "declarants/months.h"
#include "declarants/registration.h"
#include "domain/identifiers.h"
#include "domain/input_check.h"
#include "store/database.h"
#include "store/dtm.h"

namespace zim {

namespace {

// --- declarante ---------------------------------------------------------------------

// The CEP as the tab shows it (99.999-999) or as it is written on letters
// (99999-999): the same digits either way.
std::string cepDigitado(const std::string& campo, const std::string& valor) {
    if (valor.find('.') == std::string::npos && valor.size() == 9 && valor[5] == '-')
        return digitosDaMascara(campo, valor, "99999-999", 1);
    return digitosDaMascara(campo, valor, MascaraCEP, 1);
}

// Fields typed as in the register tab: text edits force upper case; masked
// values may carry the punctuation of the tab's masks, and anything else their mask does not
// allow is refused, as are unclean text and values wider than the field.
void preencheCampo(Cursor& dec, EntradasCadastro& e, const std::string& campo, const std::string& valor) {
    exigeTextoLimpo(campo, valor);
    // A short CNPJ or CEP reaches the confirmation, which has its own message for it.
    const bool soDigitos = !valor.empty() && valor.size() <= 14 && valor.find_first_not_of("0123456789") == std::string::npos;
    if (campo == "CD_CNPJ_CPF_DEC") e.cnpjCpf = soDigitos ? valor : cnpjOuCpfDigitado(campo, valor);
    else if (campo == "CD_CCM_DEC") e.ccm = digitosDaMascara(campo, valor, MascaraCCMCadastro, 1);
    else if (campo == "CD_CEP_DEC") dec.setText(campo, cepDigitado(campo, valor));
    else if (campo == "NR_LOGR_DEC") dec.setText(campo, digitosDaMascara(campo, valor, "99999999", 1));
    else {
        exigeLargura(campo, valor, size_t(tableDef("declarante").field(campo)->width));
        dec.setText(campo, upperLatin(valor));
    }
}

int incluiDeclarante(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    std::vector<std::pair<std::string, std::string>> campos;
    std::string tpDec;
    EntradasCadastro entradas;
    for (const std::string& p : o.palavras) {
        auto eq = p.find('=');
        if (eq == std::string::npos || eq == 0) throw UsoIncorreto("use CAMPO=valor: " + p);
        std::string campo = p.substr(0, eq), valor = p.substr(eq + 1);
        if (campo == "NR_SERV") {
            exigeTextoLimpo(campo, valor);
            if (!ServicoCadastravel(dtm, valor)) throw erro("Código de serviço inexistente: " + valor);
            entradas.servicos.push_back(valor);
        } else if (campo == "TP_DEC") {
            if (!tpDec.empty() && tpDec != valor) throw UsoIncorreto("TP_DEC foi dado duas vezes com valores diferentes");
            tpDec = valor;
        } else if (!tableDef("declarante").field(campo)) {
            throw UsoIncorreto("campo desconhecido em declarante: " + campo);
        } else {
            for (const auto& [outro, valorDado] : campos)
                if (outro == campo && valorDado != valor)
                    throw UsoIncorreto(campo + " foi dado duas vezes com valores diferentes");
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
    // No stored value can break a line or a column.
    for (const auto& l : PesquisaDeclarantes(s.dtm->DBZIM))
        std::cout << campoDeLinha(l.nmRzSoc) << "\t" << campoDeLinha(l.cnpjCpf) << "\t" << campoDeLinha(l.ccm) << "\n";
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

int abreMes(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    abreDeclarante(dtm, o);
    const std::string texto = mesInformado(o).monthText();
    const std::string digitos = texto.substr(0, 2) + texto.substr(3);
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

// The declared service of --servico (issued invoices first, then tickets),
// or without it the month's documents of services taken, current in
// tblDado_Fiscal.
void abreServicoDoMes(Tdtm& dtm, const Opcoes& o) {
    abreDeclarante(dtm, o);
    const Date mes = mesInformado(o);
    const std::optional<std::string> codigo = o.valor("servico");
    AberturaServico abertura = AberturaServico::ServicoNaoDeclarado;
    for (const char* familia : {"N", "I", "D"}) {
        if ((familia == std::string("D")) == codigo.has_value()) continue;
        abertura = AbreServicoDeclarado(dtm, mes, familia, codigo.value_or("0"));
        if (abertura != AberturaServico::ServicoNaoDeclarado) break;
    }
    if (abertura == AberturaServico::MesNaoDeclarado) throw erro("Mês " + mes.monthText() + " não declarado");
    if (abertura == AberturaServico::ServicoNaoDeclarado)
        throw erro(codigo ? "Serviço " + *codigo + " não declarado no mês " + mes.monthText()
                          : "Documentos de serviços tomados não declarados no mês " + mes.monthText());
}

// The boxes of a declared service, as the fiscal tab's sub-tabs tick them:
// all the words are stored together, or none when a rule refuses one or a
// question is answered no.
int marcaMes(Sistema& s, CliPrompter& prompter, const Opcoes& o) {
    Tdtm& dtm = *s.dtm;
    const Campos campos = leCampos(o);
    const std::vector<std::string> indicadores = {"IN_MOV_DF", "IN_REG_ESTIM", "IN_DISP_DOC"};
    aceitaSomente(campos, indicadores);
    if (campos.empty()) throw UsoIncorreto("informe IN_MOV_DF=S|N, IN_REG_ESTIM=S|N ou IN_DISP_DOC=S|N");
    for (const auto& [campo, valor] : campos)
        if (valor != "S" && valor != "N") throw UsoIncorreto(campo + " deve ser S ou N");
    abreServicoDoMes(dtm, o);
    Cursor& df = dtm.tblDado_Fiscal;
    const std::string mes = mesInformado(o).monthText();
    Transaction t(df.database());
    for (const std::string& campo : indicadores) {
        auto it = campos.find(campo);
        if (it == campos.end()) continue;
        if (MarcaIndicadorDoServico(dtm, prompter, campo, it->second == "S", mes) != it->second) {
            df.cancel();
            return 1;
        }
    }
    if (df.inEdit()) df.post();
    t.commit();
    std::cout << "Serviço " << df.asString("TP_DF") << "/" << df.asString("NR_SERV") << " em " << mes << ":";
    for (const std::string& campo : indicadores) std::cout << " " << campo << "=" << df.asString(campo);
    std::cout << "\n";
    return 0;
}

}  // namespace

int ComandoDeclarante(Sistema& s, CliPrompter& prompter, const std::string& sub, const Opcoes& o) {
    if (sub == "incluir") return incluiDeclarante(s, prompter, o);
    if (sub == "listar") return listaDeclarantes(s);
    return excluiDeclarante(s, prompter, o);
}

int ComandoMes(Sistema& s, CliPrompter& prompter, const std::string& sub, const Opcoes& o) {
    if (sub == "abrir") return abreMes(s, prompter, o);
    if (sub == "marcar") return marcaMes(s, prompter, o);
    return excluiMes(s, prompter, o);
}

}  // namespace zim
