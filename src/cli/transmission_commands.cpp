/*
 * Implements transmitir and protocolo. transmitir builds ParametrosTransmissao from the options,
 * falling back to the settings file, then checks the regional settings and the files chosen, and
 * sends the accepted files while logging each line to standard output. PrompterDaTransmissao
 * answers questions from --sim and supplies proxy credentials from the environment or the
 * terminal. protocolo turns protocol files into one report, printed as text or saved as PDF. Both
 * exit with 0 only when they complete, and transmitir only when every named file was sent.
 */
#include "cli/transmission_commands.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "app/regional.h"
#include "app/settings.h"
#include "app/startup.h"
#include "base/globals.h"
#include "cli/cli_prompter.h"
#include "cli/options.h"
#include "declarants/months.h"
#include "reports/ui/render/report_renderer.h"
#include "transmission/protocol_report.h"
#include "transmission/selection.h"
#include "transmission/transmission.h"

namespace zim {

namespace {

// The terminal, for the proxy's user and password; nullopt when there is
// none (the command then runs as if the user cancelled).
std::optional<std::string> perguntaNoTerminal(const std::string& pergunta, bool semEco) {
    // /dev/tty is opened directly, so the question reaches the user even when standard input and
    // output are redirected; without a controlling terminal the result is nullopt.
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return std::nullopt;
    std::fputs(pergunta.c_str(), tty);
    std::fflush(tty);
    termios antes{};
    // Echo is turned off only when asked for and when the terminal's settings could be read. Those
    // settings are restored after the read, and a newline is written because the user's Enter was
    // not echoed.
    const bool controla = semEco && tcgetattr(fileno(tty), &antes) == 0;
    if (controla) {
        termios sem = antes;
        sem.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &sem);
    }
    char linha[512];
    // fgets reads at most 511 characters, so a longer answer is cut there.
    const bool leu = std::fgets(linha, sizeof linha, tty) != nullptr;
    if (controla) {
        tcsetattr(fileno(tty), TCSAFLUSH, &antes);
        std::fputs("\n", tty);
    }
    std::fclose(tty);
    if (!leu) return std::nullopt;
    std::string s = linha;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The user of zim-cli transmitir: an already-transmitted question is
// answered Yes only by --sim, otherwise the file is left out and said so;
// the proxy's password comes from ZIM_PROXY_SENHA (used once: a proxy that
// asks again refused it) or from the terminal, asked each time.
class PrompterDaTransmissao : public CliPrompter {
public:
    std::optional<std::string> usuarioProxy;

    bool question(const std::string& text, const std::string& = {}) override {
        // answerYes is set from --sim.
        if (answerYes) return true;
        print("Pergunta", text + "\n(resposta: Não; use --sim para responder Sim)");
        return false;
    }

    std::optional<Credentials> askCredentials(const std::string& caption) override {
        const char* doAmbiente = std::getenv("ZIM_PROXY_SENHA");
        // The environment password is sent at most once per prompter. A second request means the
        // proxy refused it, so nullopt is returned instead of resending it. Without
        // --proxy-usuario it cannot be paired with a user at all.
        if (doAmbiente && *doAmbiente) {
            if (senhaDoAmbienteUsada_ || !usuarioProxy) {
                print("Erro", plain(caption) + ": o servidor proxy recusou o usuário ou a senha" +
                                  (usuarioProxy ? "" : " (informe o usuário com --proxy-usuario)") + ".");
                return std::nullopt;
            }
            senhaDoAmbienteUsada_ = true;
            return Credentials{*usuarioProxy, doAmbiente};
        }
        // The user comes from --proxy-usuario or is asked with echo on; the password is asked with
        // echo off, and only once a user was obtained.
        const auto usuario = usuarioProxy ? usuarioProxy : perguntaNoTerminal("Nome de Usuário do proxy: ", false);
        const auto senha = usuario ? perguntaNoTerminal("Senha do proxy para " + *usuario + ": ", true) : std::nullopt;
        if (!usuario || !senha) {
            print("Erro", plain(caption) + ": informe a senha na variável ZIM_PROXY_SENHA ou num terminal.");
            return std::nullopt;
        }
        return Credentials{*usuario, *senha};
    }

private:
    bool senhaDoAmbienteUsada_ = false;
};

// --proxy, --sem-proxy, or else the connection the window keeps in the settings file.
ConfiguracaoConexao conexaoDasOpcoes(const IniFile& ini, const Opcoes& o) {
    const auto proxy = o.valor("proxy");
    if (proxy && o.sinal("sem-proxy")) throw UsoIncorreto("use --proxy ou --sem-proxy, não os dois");
    if (o.sinal("sem-proxy")) return {};
    if (!proxy) return LeConfiguracaoConexao(ini);
    // Split at the last colon: "proxy.local:3128" gives host "proxy.local" and port "3128". The
    // port text is not checked here.
    const auto doisPontos = proxy->rfind(':');
    if (doisPontos == std::string::npos) throw UsoIncorreto("--proxy deve ser HOST:PORTA");
    return ConfiguracaoConexao{true, proxy->substr(0, doisPontos), proxy->substr(doisPontos + 1)};
}

}  // namespace

int ComandoTransmitir(Sistema& sistema, const Opcoes& o) {
    if (o.palavras.empty()) throw UsoIncorreto("informe os arquivos das declarações");
    IniFile ini(ArquivoConfiguracao());
    ParametrosTransmissao p;
    // The server is taken from --servidor or the settings file; a trailing "/" is added when
    // missing.
    p.servidor = o.valor("servidor").value_or(LeEnderecoServidor(ini));
    if (p.servidor.back() != '/') p.servidor += '/';
    p.conexao = conexaoDasOpcoes(ini, o);
    if (const auto erro = ValidaConexao(p.conexao)) throw UsoIncorreto(erro->mensagem);
    p.paginaInicial = DiretorioSistema() + "zim.html";

    PrompterDaTransmissao prompter;
    prompter.answerYes = o.sinal("sim");
    prompter.usuarioProxy = o.valor("proxy-usuario");
    // When the regional settings are refused, nothing is sent and the exit status is 1.
    if (!ConfiguracaoRegionalValida(prompter)) return 1;

    std::vector<std::string> lista;
    // lista receives the files accepted by the selection checks; each named file not in it is
    // reported on standard error.
    ValidaSelecaoTransmissao(sistema.dtm->DBZIM, prompter, o.palavras, lista);
    for (const std::string& arquivo : o.palavras)
        if (std::find(lista.begin(), lista.end(), arquivo) == lista.end())
            std::cerr << "Não será transmitido: " << arquivo << "\n";
    if (lista.empty()) return 1;

    AcompanhamentoTransmissao a;
    // Each log line is made plain and flushed at once, so progress shows while the transmission
    // runs.
    a.registra = [](const std::string& linha) { std::cout << CliPrompter::plain(linha) << "\n" << std::flush; };
    const ResultadoTransmissao r = TransmiteDeclaracoes(sistema.dtm->DBZIM, prompter, lista, p, a);
    // Compared with the number of files named, so any file left out or not sent gives exit status
    // 1.
    return r.transmitidos == int(o.palavras.size()) ? 0 : 1;
}

int ComandoProtocolo(const Opcoes& o) {
    if (o.palavras.empty()) throw UsoIncorreto("informe os arquivos dos protocolos");
    const Relatorio r = RelatorioDeProtocolos(o.palavras);
    const auto pdf = o.valor("pdf");
    if (!pdf) {
        for (const GrupoRelatorio& g : r.grupos) {
            std::cout << "[" << g.titulo << "]\n";
            // In text mode only the first cell of each report line is printed, under its group's
            // title.
            for (const LinhaRelatorio& l : g.linhas) std::cout << l.celulas.front() << "\n";
        }
        return 0;
    }
    SalvaRelatorioPdf(r, *pdf);
    std::cout << "Relatório gravado: " << *pdf << "\n";
    return 0;
}

}  // namespace zim
