/*
 * Sends the chosen declaration files to the declaration server one after another on a single
 * ClienteHttp, so cookies and proxy credentials carry over between files. For each file the header
 * is read, and an announcement GET built from it tells where to POST. The compressed copy is
 * posted, the returned protocol is saved beside the declaration, and the month is marked in the
 * store. After an uncancelled run the home page is refreshed from an address the server gave, and
 * a summary is shown. Progress lines go to the caller's registra callback, and questions and
 * errors go to the prompter.
 */
#include "transmission/transmission.h"

#include <filesystem>

#include "base/errors.h"
#include "base/prompter.h"
#include "base/whole_file.h"
#include "domain/input_check.h"
#include "fixed_width/windows1252.h"
#include "store/database.h"
#include "transmission/compression.h"
#include "transmission/selection.h"

namespace zim {

namespace fs = std::filesystem;

namespace {

const std::string kTracos(100, '-');
constexpr const char* kAtencao = "ATENÇÃO";
constexpr const char* kTituloSenha = "Senha de acesso ao servidor proxy";

// Uses the HTTP status when an answer came, otherwise libcurl's failure number: status 500 with
// motivo "Internal Server Error" gives "500-Internal Server Error".
std::string statusEMotivo(const RespostaHttp& r) {
    return std::to_string(r.status ? r.status : r.falha) + "-" + r.motivo;
}

// One run over the chosen files.
class Transmissao {
public:
    // Only references are kept, so the parameters and callbacks must outlive the run; the
    // connection is configured before any request.
    Transmissao(Database& db, Prompter& prompter, const ParametrosTransmissao& p, const AcompanhamentoTransmissao& a)
        : db_(db), prompter_(prompter), p_(p), a_(a) {
        http_.defineTempos(p.tempos);
        http_.defineEspera(a.aguardando, a.cancelado);
        if (p.conexao.proxy)
            http_.defineProxy(p.conexao.servidorProxy, ValidaPortaProxy(p.conexao.porta).numero);
        else
            http_.conexaoDireta();
    }

    ResultadoTransmissao executa(const std::vector<std::string>& arquivos) {
        ResultadoTransmissao r;
        r.arquivos = int(arquivos.size());
        for (const std::string& arquivo : arquivos) {
            // Cancellation is checked only between files, so the file under way finishes, or is
            // abandoned through the client's own interrupt callback.
            if (cancelado()) {
                r.cancelada = true;
                registra("");
                registra("Transmissão interrompida pelo usuário.");
                break;
            }
            if (processa(arquivo)) ++r.transmitidos;
        }
        // A cancelled run skips the home page update but still gets its summary, which counts all
        // chosen files against those sent.
        if (!r.cancelada) atualizaPaginaInicial();
        resume(r);
        return r;
    }

private:
    void registra(const std::string& linha) {
        if (a_.registra) a_.registra(linha);
    }
    // Either callback may be empty; an empty cancel callback means the run is never cancelled.
    bool cancelado() const { return a_.cancelado && a_.cancelado(); }

    // One file, from its header to its protocol: true when it was sent and
    // its protocol kept.
    bool processa(const std::string& arquivo) {
        registra(kTracos);
        registra("Processando o arquivo: \"" + arquivo + "\"");
        registra("");
        CabecalhoDeclaracao cabecalho;
        try {
            // A header that cannot be read ends this file only, with a log line and no message
            // box.
            cabecalho = LeCabecalhoDeclaracao(arquivo);
        } catch (...) {
            registra("Erro na leitura dos dados do arquivo: \"" + arquivo + "\". " + textOfCurrentException());
            return false;
        }
        const auto anuncio = anuncia(cabecalho);
        if (!anuncio) return false;
        return envia(arquivo, cabecalho, *anuncio);
    }

    // The announcement: the address to send to, or nullopt when the file
    // is not to be sent.
    std::optional<std::string> anuncia(const CabecalhoDeclaracao& c) {
        const std::string url = EnderecoDoAnuncio(p_.servidor, c);
        bool redirecionou = false;
        RespostaHttp r = getSeguindoUmRedirecionamento(url, redirecionou);
        // Each 407, or 401 once credentials went out, asks the user again until another status
        // comes or the user cancels. The redirecionou flag carries over between retries, so at
        // most one redirect is followed across all of them.
        while (p_.conexao.proxy && proxyPedeSenha(r)) {
            const auto credenciais = prompter_.askCredentials(kTituloSenha);
            if (!credenciais) {
                registra("Erro: Tentativa de conexão cancelada.");
                return std::nullopt;
            }
            http_.defineProxy(p_.conexao.servidorProxy, ValidaPortaProxy(p_.conexao.porta).numero);
            http_.autenticaProxy(credenciais->first, credenciais->second);
            credenciaisEnviadas_ = true;
            r = getSeguindoUmRedirecionamento(url, redirecionou);
        }
        // Without a configured proxy a 407 is accepted as a connection; any other status outside
        // 200 to 299, including 0 for no answer, refuses the file.
        const bool conectado = (r.status >= 200 && r.status < 300) || (r.status == 407 && !p_.conexao.proxy);
        if (!conectado) {
            registra("Erro: A conexão com o servidor falhou." + statusEMotivo(r));
            return std::nullopt;
        }
        registra("Estabelecida a conexão com o servidor.");
        const std::string destino = r.cabecalho("X-ZIMURL");
        // The home page address is kept from the last announcement that sent X-ZIMTXTURL and is
        // used once the run ends.
        if (const std::string pagina = r.cabecalho("X-ZIMTXTURL"); !pagina.empty()) enderecoPagina_ = pagina;
        // For 291 the server's text is logged and sending goes on; for 292 and 293 it is logged
        // and this file stops.
        if (r.status == 291) registra(TextoDoServidor(r.corpo));
        if (r.status == 292 || r.status == 293) {
            registra(TextoDoServidor(r.corpo));
            return std::nullopt;
        }
        if (destino.empty()) {
            registra("Erro: O servidor não informou o endereço para o envio do arquivo (cabeçalho X-ZIMURL). "
                     "O arquivo não foi enviado.");
            return std::nullopt;
        }
        return destino;
    }

    // 407 asks for the proxy's user and password. Some proxies (tinyproxy
    // among them) refuse a wrong password with 401 instead; the server's
    // announcement never asks for a login, so a 401 through a proxy that was
    // given credentials is the proxy asking again.
    bool proxyPedeSenha(const RespostaHttp& r) const {
        return r.status == 407 || (r.status == 401 && credenciaisEnviadas_);
    }

    RespostaHttp getSeguindoUmRedirecionamento(const std::string& url, bool& redirecionou) {
        RespostaHttp r = http_.get(url);
        // Only 301 and 302 are followed, and only once per announcement, with Location resolved
        // against the address just requested. A second redirect is returned as it came and then
        // fails the connection test.
        if ((r.status == 301 || r.status == 302) && !redirecionou) {
            redirecionou = true;
            r = http_.get(ClienteHttp::resolve(url, r.cabecalho("Location")));
        }
        return r;
    }

    bool envia(const std::string& arquivo, const CabecalhoDeclaracao& c, const std::string& destino) {
        const std::string copia = caminhoDaCopia(c);
        registra("Compactando o arquivo.");
        try {
            // The empty path is raised as an erro so it reaches the same message and log line as a
            // compression failure.
            if (copia.empty()) throw erro("Não há pasta temporária que o programa possa usar.");
            CompactaArquivo(arquivo, copia);
        } catch (...) {
            prompter_.error("Ocorreu um erro:" + textOfCurrentException());
            registra("Ocorreu um erro:" + textOfCurrentException());
            return false;
        }
        registra("Arquivo da declaração compactado.");
        registra("Transmitindo o arquivo.");
        const RespostaHttp r = http_.postArquivo(destino, copia);
        // Both 201 and 202 mean the server took the file; 202 also warns that the responsible
        // person differs from the earlier sending.
        if (r.status == 201 || r.status == 202) {
            registra("Arquivo transmitido com sucesso.");
            if (r.status == 202) {
                prompter_.warning("Declaração " + arquivo +
                                  " foi trasmitida, porém o responsável por esta declaração não confere com "
                                  "responsável da declaração enviada anteriormente.!");
                registra("Aviso: Responsável da declaração " + arquivo +
                         " não confere com responsável da declaração enviada anteriormente!");
            }
            return guardaProtocolo(arquivo, c, r.corpo);
        }
        std::error_code ec;
        // On failure the compressed copy is removed; a successful send leaves it in the temporary
        // folder.
        fs::remove(copia, ec);
        std::string texto;
        // An answer below 300 that is neither 201 nor 202 carries the server's own explanation in
        // its body. Otherwise the status and reason are shown.
        if (r.respondida() && r.status < 300) {
            texto = TextoDoServidor(r.corpo);
            prompter_.error(texto, kAtencao);
        } else {
            registra("Ocorreu um erro durante a transmissão do arquivo: " + statusEMotivo(r));
            texto = "Ocorreu um erro na transmissão do arquivo " + statusEMotivo(r);
            prompter_.error(texto, kAtencao);
        }
        registra("");
        registra("<<ATENÇÃO-ERRO NA TRANSMISSÃO DO ARQUIVO>>");
        registra(texto);
        registra("<<ATENÇÃO>>");
        registra("");
        return false;
    }

    // "{temporary folder}/{CNPJ/CPF of the header}_zim.Z"; "" when there is
    // no temporary folder to use.
    std::string caminhoDaCopia(const CabecalhoDeclaracao& c) const {
        std::error_code ec;
        // An empty pastaTemporaria falls back to the system's temporary directory. Declarations
        // with the same CNPJ/CPF share one copy path, which each compression overwrites.
        fs::path pasta = p_.pastaTemporaria.empty() ? fs::temp_directory_path(ec) : fs::path(p_.pastaTemporaria);
        if (ec || pasta.empty()) return {};
        fs::create_directories(pasta, ec);
        return (pasta / (c.cnpjCpf + "_zim.Z")).string();
    }

    // The protocol on disk, then the month marked. When either fails the
    // user still sees the protocol's text, the proof of the sending.
    bool guardaProtocolo(const std::string& arquivo, const CabecalhoDeclaracao& c, const std::string& protocolo) {
        registra("Recebendo protocolo.");
        // Example: "C:/d/jan.zim" gives "C:/d/jan.zim_protocolo", a name ValidaSelecaoImpressao
        // accepts for printing.
        const std::string caminho = CaminhoDoProtocolo(arquivo);
        try {
            GravaArquivoInteiro(caminho, protocolo);
        } catch (...) {
            falhaDepoisDoEnvio("O arquivo foi recebido pelo servidor, mas o protocolo não pôde ser salvo em \"" +
                                   caminho + "\": " + textOfCurrentException(),
                               protocolo);
            // The server already received the file, yet false puts it among the files with
            // problems in the summary.
            return false;
        }
        registra("Protocolo salvo em \"" + caminho + "\".");
        try {
            marcaTransmitido(c);
        } catch (...) {
            falhaDepoisDoEnvio("O protocolo foi salvo em \"" + caminho +
                                   "\", mas o mês não pôde ser marcado como transmitido: " + textOfCurrentException(),
                               protocolo);
            return false;
        }
        return true;
    }

    // The protocol text goes to the log as well as to the message box, each copy cleaned by
    // TextoDoServidor.
    void falhaDepoisDoEnvio(const std::string& motivo, const std::string& protocolo) {
        const std::string texto = motivo + "\rProtocolo recebido do servidor:\r" + TextoDoServidor(protocolo);
        prompter_.error(texto, kAtencao);
        registra("");
        registra("<<ATENÇÃO-ERRO NA TRANSMISSÃO DO ARQUIVO>>");
        registra(motivo);
        registra("Protocolo recebido do servidor:");
        registra(TextoDoServidor(protocolo));
        registra("<<ATENÇÃO>>");
        registra("");
    }

    void marcaTransmitido(const CabecalhoDeclaracao& c) {
        const auto mes = LocalizaMesDoCabecalho(db_, c);
        if (!mes) return;  // a file generated on another computer
        auto st = db_.prepared("UPDATE declaracao_servico SET IN_TRANS_DS = ? WHERE CD_CNPJ_CPF_DEC = ? AND "
                               "CD_CCM_DEC = ? AND DT_MES = ?");
        // A retification marks the month "R" and any other header marks it "S", the states
        // aceitaPeloEstado reads at the next selection.
        st->bind(1, std::string(c.retificacao == "S" ? "R" : "S"));
        st->bind(2, mes->cnpjCpf);
        st->bind(3, mes->ccm);
        st->bind(4, c.mes.iso());
        st->step();
    }

    void atualizaPaginaInicial() {
        registra("");
        registra(kTracos);
        registra("Atualizando página inicial do sistema ZIM.");
        if (enderecoPagina_.empty()) {
            registra("A página inicial não foi atualizada: o servidor não informou o seu endereço.");
            return;
        }
        const fs::path pagina(p_.paginaInicial);
        // The download goes to a temporary file in the home page's own folder, so a failed or
        // partial download never replaces the current page and the rename stays within one folder.
        const std::string temporaria = (pagina.parent_path() / "zim_temp.html").string();
        const RespostaHttp r = http_.getParaArquivo(enderecoPagina_, temporaria);
        std::error_code ec;
        // Only a 2xx answer is kept; anything else, including no answer, deletes the partial
        // download.
        if (!r.respondida() || r.status >= 300 || r.status < 200) {
            registra("Erro na atualização da página inicial " + statusEMotivo(r));
            fs::remove(temporaria, ec);
            return;
        }
        fs::rename(temporaria, pagina, ec);
        if (ec) {
            registra("Erro na atualização da página inicial: " + ec.message());
            fs::remove(temporaria, ec);
            return;
        }
        // The callback runs only after the new page is in place.
        if (a_.paginaAtualizada) a_.paginaAtualizada();
        registra("Página inicial atualizada.");
        registra("");
    }

    void resume(const ResultadoTransmissao& r) {
        // Example: with 3 files and 2 sent, the message reports 2 successes and 1 problem. When
        // all are sent, or none was chosen, it shows success.
        if (r.transmitidos < r.arquivos)
            prompter_.error(std::to_string(r.transmitidos) + " arquivos foram transmitidos com sucesso.\n\r" +
                                std::to_string(r.arquivos - r.transmitidos) +
                                " arquivos tiveram problemas de transmissão.\n\rVerifique o status de transmissão.",
                            kAtencao);
        else
            prompter_.information("Arquivos transmitidos com sucesso", kAtencao);
        registra("Para imprimir o(s) protocolo(s) clique no menu \"Declaração\" e selecione a opção \"Imprimir "
                 "protocolo de transmissão\".");
        registra("");
    }

    Database& db_;
    Prompter& prompter_;
    const ParametrosTransmissao& p_;
    const AcompanhamentoTransmissao& a_;
    ClienteHttp http_;
    std::string enderecoPagina_;
    // Once true it stays so for the run, making later 401 answers count as proxy password
    // requests.
    bool credenciaisEnviadas_ = false;
};

}  // namespace

std::optional<ErroConexao> ValidaConexao(const ConfiguracaoConexao& c) {
    // Without a proxy there is nothing to check; an address made only of spaces and tabs counts as
    // empty.
    if (!c.proxy) return std::nullopt;
    if (c.servidorProxy.find_first_not_of(" \t") == std::string::npos)
        return ErroConexao{ErroConexao::Endereco, "Endereço do proxy deve ser preenchido!"};
    if (const PortaProxy porta = ValidaPortaProxy(c.porta); !porta.erro.empty())
        return ErroConexao{ErroConexao::Porta, porta.erro};
    return std::nullopt;
}

// The three header fields as written, each encoded with codificaNaUrl, become the query of the
// announcement GET.
std::string EnderecoDoAnuncio(const std::string& servidor, const CabecalhoDeclaracao& c) {
    return servidor + "?CD_VERSAO=" + ClienteHttp::codificaNaUrl(c.versaoPrograma) +
           "&DT_MES=" + ClienteHttp::codificaNaUrl(c.mesComoEscrito) +
           "&CD_SERV=" + ClienteHttp::codificaNaUrl(c.versaoTabela);
}

std::string CaminhoDoProtocolo(const std::string& declaracao) { return declaracao + "_protocolo"; }

std::string TextoDoServidor(const std::string& bytes) {
    // The text stops at the first NUL byte. Bytes that are not valid UTF-8 are read as
    // Windows-1252, falling back to campoDeLinha when that conversion fails.
    std::string texto = bytes.substr(0, bytes.find('\0'));
    if (!utf8Valido(texto)) {
        if (auto convertido = DeWindows1252(texto)) texto = std::move(*convertido);
        else texto = campoDeLinha(texto);
    }
    // C0 controls, DEL and the C1 controls (U+0080 to U+009F, "\xC2\x80" to
    // "\xC2\x9F" in UTF-8) are left out.
    std::string limpo;
    limpo.reserve(texto.size());
    for (size_t i = 0; i < texto.size(); ++i) {
        const auto u = static_cast<unsigned char>(texto[i]);
        // A 0xC2 followed by a byte up to 0x9F is skipped together with that byte, which removes
        // the two-byte C1 controls.
        if (u == 0xC2 && i + 1 < texto.size() && static_cast<unsigned char>(texto[i + 1]) <= 0x9F) {
            ++i;
            continue;
        }
        // Of the remaining bytes, newline, carriage return and tab are the only controls kept;
        // bytes from 0x80 up pass, keeping multibyte characters whole.
        if ((u >= 0x20 && u != 0x7F) || u == '\n' || u == '\r' || u == '\t') limpo += texto[i];
    }
    return limpo;
}

ResultadoTransmissao TransmiteDeclaracoes(Database& db, Prompter& prompter, const std::vector<std::string>& arquivos,
                                          const ParametrosTransmissao& parametros,
                                          const AcompanhamentoTransmissao& acompanhamento) {
    // Each call builds a fresh Transmissao, so cookies, proxy credentials and the home page
    // address last for this call only.
    Transmissao t(db, prompter, parametros, acompanhamento);
    return t.executa(arquivos);
}

}  // namespace zim
