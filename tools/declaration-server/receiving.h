#pragma once
// One declaration received: the request body, a zlib stream, inflated as it
// arrives into a temporary file of the storage folder while the file is
// checked; then the answer: 400 not zlib, 413 too large once inflated, 422
// refused by the check, or the file kept and its protocol, 201 (202 when
// the person responsible differs from that of the declaration received
// before for the same declarant and month).
#include <cstdint>
#include <string>
#include <string_view>

#include "answer.h"
#include "declaration_check.h"
#include "storage.h"
#include "zlib_stream.h"

namespace zim {

class Recebimento {
public:
    Recebimento(PastaDeRecebimento& pasta, std::uint64_t tamanhoMaximo);
    void alimenta(std::string_view comprimido);
    Resposta conclui();

private:
    PastaDeRecebimento& pasta_;
    const std::uint64_t tamanhoMaximo_;
    InfladorZlib inflador_;
    ConferenciaDeclaracao conferencia_;
    ArquivoTemporario arquivo_;
};

// This moment in local time, "dd/mm/aaaa hh:mm:ss".
std::string MomentoAtual();

// The protocol of a declaration kept: what it is, when it came, its MD5
// and size, and the notice of a change of the person responsible.
std::string TextoDoProtocolo(const DeclaracaoRecebida& d, const PastaDeRecebimento::Guardada& g,
                             const std::string& recebidaEm);

}  // namespace zim
