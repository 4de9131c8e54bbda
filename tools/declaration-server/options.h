#pragma once
// The command line of declaration-server. Anything it does not take is a
// usage error (exit status 2): an unknown option, an option without its
// value, a value of the wrong kind.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zim {

class UsoIncorreto : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OpcoesServidor {
    std::string endereco = "127.0.0.1";
    int porta = 8080;  // 0: any free port
    std::string pasta = "declaracoes-recebidas";

    // Announcements: the program versions accepted, those accepted with a
    // notice (accepted too), and the service-table versions accepted (blanks
    // around a version do not count).
    std::vector<std::string> versoes{"01.60"};
    std::vector<std::string> versoesComAviso;
    std::vector<std::string> tabelas;  // empty: the version of the shipped reference tables
    bool redireciona = false;

    std::optional<std::string> paginaInicial;  // a file served as the home page
    std::uint64_t tamanhoMaximo = std::uint64_t(1) << 30;  // of a file once inflated

    // Rehearsal of failures.
    std::optional<int> falhaEnvio;
    bool falhaEnvioTexto = false;
    std::optional<int> falhaPagina;
    double atrasoEnvio = 0;  // seconds

    bool ajuda = false;
};

// Reads the arguments after the program's name; throws UsoIncorreto.
OpcoesServidor LeOpcoes(const std::vector<std::string>& args);

extern const char* const kUsoServidor;

}  // namespace zim
