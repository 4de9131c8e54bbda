#pragma once
// The check of a received declaration file, fed as it is inflated: the
// header record "0000" first, the declarant's record "0001" second, and
// last the trailer "0999", whose digest must be that of every line before
// it, with nothing after it. Every line ends with CR LF.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/date.h"
#include "declaration/digest.h"

namespace zim {

// What the protocol and the index need from an accepted file.
struct DeclaracaoRecebida {
    std::string cnpjCpf;          // 14 digits, a CPF zero-padded, as the file writes it
    std::string ccm;              // digits; "0" for a declarant without CCM
    Date mes;                     // the month's first day, as the header writes it
    bool retificacao = false;
    std::string cpfResponsavel;   // CD_CPF_RESP of the month's record "0002", as written
    std::string nomeResponsavel;  // NM_RESP there, in UTF-8, without the padding
    std::string md5;              // of the whole file
    std::uint64_t tamanho = 0;    // in bytes
};

class ConferenciaDeclaracao {
public:
    void alimenta(std::string_view bytes);
    // After the last bytes: why the file is refused, or nothing when it is
    // accepted (then `declaracao()` is complete).
    std::optional<std::string> conclui();
    const DeclaracaoRecebida& declaracao() const { return d_; }

private:
    void linha(std::string_view l);
    void cabecalho(std::string_view l);
    void declarante(std::string_view l);
    void responsavel(std::string_view l);
    void trailer(std::string_view l);
    void recusa(std::string motivo);

    DeclaracaoRecebida d_;
    Md5 md5_;
    DigestoArquivo digesto_;
    std::string pendente_;  // the bytes of a line whose end has not come yet
    std::uint64_t linhas_ = 0;
    bool responsavelLido_ = false;
    bool trailerLido_ = false;
    std::optional<std::string> recusa_;
};

}  // namespace zim
