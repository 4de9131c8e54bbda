#pragma once
// Sending declaration files to the municipality's declaration server, one
// after the other: the announcement that obtains the address to send to, the
// compressed copy sent by POST, the protocol the server answers kept beside
// the file, the month marked as transmitted, and the program's home page
// brought up to date. A failed file never stops the run, and a month is
// marked only once its protocol is safely on disk.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "transmission/connection.h"
#include "transmission/http_client.h"
#include "transmission/selection.h"

namespace zim {

class Database;
class Prompter;

struct ParametrosTransmissao {
    std::string servidor;  // root address, ending in "/"
    ConfiguracaoConexao conexao;  // its proxy port already checked (ValidaConexao)
    TemposHttp tempos;
    std::string pastaTemporaria;  // where the compressed copies go; "" for the system's
    std::string paginaInicial;    // the home page's path ("…/zim.html")
};

// What the run tells while it works, and how it is asked to stop.
struct AcompanhamentoTransmissao {
    std::function<void(const std::string&)> registra;  // one line of the log
    std::function<void()> aguardando;                  // called often while a request waits
    std::function<bool()> cancelado;                   // true stops the run after the current request
    std::function<void()> paginaAtualizada;            // the new home page is in place
};

struct ResultadoTransmissao {
    int arquivos = 0;
    int transmitidos = 0;
    bool cancelada = false;
};

// A proxy connection without its address or with a port that is not one:
// which box is wrong and the message. nullopt when the settings can be used.
struct ErroConexao {
    enum Campo { Endereco, Porta } campo;
    std::string mensagem;
};
std::optional<ErroConexao> ValidaConexao(const ConfiguracaoConexao& c);

// The announcement of a declaration: the server's root with the program
// version, the month and the service-table version of the file's header as
// they stand there, each URL-encoded.
std::string EnderecoDoAnuncio(const std::string& servidor, const CabecalhoDeclaracao& cabecalho);

// The name of a declaration's protocol file: the declaration's path
// followed by "_protocolo".
std::string CaminhoDoProtocolo(const std::string& declaracao);

// A text the server sent, as the user may read it: cut at its first NUL,
// taken as UTF-8 when it is, else as Windows-1252, with control characters
// other than line breaks and tabs left out (they could drive a terminal).
std::string TextoDoServidor(const std::string& bytes);

ResultadoTransmissao TransmiteDeclaracoes(Database& db, Prompter& prompter, const std::vector<std::string>& arquivos,
                                          const ParametrosTransmissao& parametros,
                                          const AcompanhamentoTransmissao& acompanhamento);

}  // namespace zim
