#pragma once
// zim-cli's command lines: every command says which options it takes, with or
// without a value, and whether it takes words (CAMPO=valor). Anything else
// is a usage error: unknown options, stray words, an option without its
// value, or one option given twice with different values.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace zim {

// A command line that does not follow the command's usage (exit status 2).
class UsoIncorreto : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FormaDoComando {
    std::string uso;                  // the usage line, after "zim-cli "
    std::set<std::string> comValor;   // options followed by a value, without "--"
    std::set<std::string> sinais;     // options standing alone
    bool aceitaPalavras = false;
};

struct Opcoes {
    std::map<std::string, std::string> valores;
    std::set<std::string> sinais;
    std::vector<std::string> palavras;
    bool ajuda = false;  // --help or -h anywhere

    static Opcoes le(const std::vector<std::string>& args, size_t desde, const FormaDoComando& forma) {
        Opcoes o;
        for (size_t i = desde; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--help" || a == "-h") {
                o.ajuda = true;
            } else if (a.rfind("--", 0) == 0) {
                const std::string nome = a.substr(2);
                if (forma.sinais.count(nome)) {
                    o.sinais.insert(nome);
                } else if (forma.comValor.count(nome)) {
                    if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
                        throw UsoIncorreto("falta o valor da opção " + a);
                    const std::string& valor = args[++i];
                    auto [it, nova] = o.valores.emplace(nome, valor);
                    if (!nova && it->second != valor)
                        throw UsoIncorreto("a opção " + a + " foi dada duas vezes com valores diferentes");
                } else {
                    throw UsoIncorreto("opção desconhecida: " + a);
                }
            } else if (a.rfind("-", 0) == 0 && a.size() > 1) {
                throw UsoIncorreto("opção desconhecida: " + a);
            } else if (forma.aceitaPalavras) {
                o.palavras.push_back(a);
            } else {
                throw UsoIncorreto("argumento inesperado: " + a);
            }
        }
        return o;
    }
    std::optional<std::string> valor(const std::string& nome) const {
        auto it = valores.find(nome);
        if (it == valores.end()) return std::nullopt;
        return it->second;
    }
    std::string exige(const std::string& nome) const {
        auto v = valor(nome);
        if (!v) throw UsoIncorreto("informe --" + nome);
        return *v;
    }
    bool sinal(const std::string& nome) const { return sinais.count(nome) != 0; }
};

}  // namespace zim
