#pragma once
// The folder where the server keeps what it accepts: each declaration file
// under "{protocol}_{the name the program gives it}", and the index
// "indice.tsv", one line per declaration received (protocol, CNPJ/CPF, CCM,
// month, CPF of the person responsible, file name), which carries the
// protocol numbers and the people responsible across restarts. One server
// at a time uses a folder: it holds a lock on ".trava" while it runs.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "declaration_check.h"

namespace zim {

// A protocol number as it is written: at least six digits, zero-padded.
std::string NumeroDoProtocolo(std::uint64_t protocolo);

// A declaration kept in the folder, as its index line records it.
struct Recebida {
    std::uint64_t protocolo = 0;
    std::string cnpjCpf, ccm;
    std::string mes;  // dd/mm/aaaa
    std::string cpfResponsavel;
    std::string arquivo;
};

// A file being received, under a temporary name in the folder, removed
// unless it is put in place.
class ArquivoTemporario {
public:
    explicit ArquivoTemporario(const std::filesystem::path& pasta);
    ~ArquivoTemporario();
    ArquivoTemporario(const ArquivoTemporario&) = delete;
    ArquivoTemporario& operator=(const ArquivoTemporario&) = delete;

    void escreve(std::string_view bytes);
    // Syncs the file and gives it its name in the same folder.
    void fixa(const std::filesystem::path& destino);

    static constexpr const char* kPrefixo = ".recebendo-";

private:
    std::filesystem::path caminho_;
    int fd_ = -1;
};

class PastaDeRecebimento {
public:
    // Creates the folder when missing, takes its lock (refused while another
    // server holds it), reads the index and removes the temporary files of
    // a receipt that was cut short.
    explicit PastaDeRecebimento(std::filesystem::path pasta);
    ~PastaDeRecebimento();
    PastaDeRecebimento(const PastaDeRecebimento&) = delete;
    PastaDeRecebimento& operator=(const PastaDeRecebimento&) = delete;

    const std::filesystem::path& caminho() const { return pasta_; }

    struct Guardada {
        Recebida recebida;
        // The declaration of the same CNPJ/CPF, CCM and month received last
        // before this one.
        std::optional<Recebida> anterior;
    };
    // Gives an accepted file the next protocol number and its name, then
    // records it in the index.
    Guardada guarda(ArquivoTemporario& arquivo, const DeclaracaoRecebida& d);

    // How many declarations the folder holds.
    std::size_t quantidade() const;

private:
    using Chave = std::tuple<std::string, std::string, std::string>;  // CNPJ/CPF, CCM, month
    void leIndice();
    void acrescentaAoIndice(const Recebida& r);
    void removeTemporarios();
    std::uint64_t maiorProtocoloDosArquivos() const;

    std::filesystem::path pasta_;
    int trava_ = -1;
    mutable std::mutex mutex_;
    std::map<Chave, Recebida> ultimas_;
    std::size_t quantidade_ = 0;
    std::uint64_t ultimoProtocolo_ = 0;
};

}  // namespace zim
