/*
 * Checks a declaration file as its bytes arrive in chunks. alimenta hashes every byte and counts
 * the size, cuts the stream at CR LF and hands each complete line to linha. linha treats the first
 * line as the 0000 header and the second as the 0001 declarant. It reads the first 0002 it meets
 * as the responsible person, and a 0999 from the third line on as the trailer. A second digest,
 * fed each line before the trailer, must equal the text following the trailer's type. The first
 * refusal stops line parsing but not hashing; conclui runs after the last chunk, judges the
 * leftovers and records the file's MD5.
 */
#include "declaration_check.h"

#include <algorithm>
#include <stdexcept>

#include "declaration/layout.h"
#include "fixed_width/cells.h"
#include "fixed_width/windows1252.h"

namespace zim {

namespace {

// No record comes near this; it bounds what a file without line ends can
// make the server hold.
constexpr size_t kMaiorLinha = 64 * 1024;

// An empty view counts as not digits.
bool soDigitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// substr clamps, so a line shorter than the type is simply false.
bool comecaCom(std::string_view linha, std::string_view tipo) { return linha.substr(0, tipo.size()) == tipo; }

// Where a field of a record lies in its line, counted from 1: the record
// type takes the first four characters, then each field its width.
struct Celula {
    size_t posicao = 0, largura = 0;
    std::string_view de(std::string_view linha) const { return celula::Corta(linha, posicao, largura); }
};

// Positions start at 5 because the type takes characters 1 to 4. Date fields take kLarguraData
// whatever width the layout gives. A field absent from the layout throws.
Celula celulaDoCampo(const LayoutRegistro& layout, std::string_view campo) {
    size_t posicao = 5;
    for (const CampoLayout& f : layout.campos) {
        const size_t largura = f.codigo == Codigo::D ? celula::kLarguraData : size_t(f.largura);
        if (campo == f.campo) return {posicao, largura};
        posicao += largura;
    }
    throw std::logic_error(std::string("campo ") + std::string(campo) + " fora do registro " + layout.tipo);
}

const Celula& ccmDoDeclarante() {
    // Each function-local static is computed once, on first use.
    static const Celula c = celulaDoCampo(kRegistro0001, "CD_CCM_DEC");
    return c;
}
const Celula& cpfDoResponsavel() {
    static const Celula c = celulaDoCampo(kRegistro0002, "CD_CPF_RESP");
    return c;
}
const Celula& nomeDoResponsavel() {
    static const Celula c = celulaDoCampo(kRegistro0002, "NM_RESP");
    return c;
}

// The header "0000" is built field by field, not from a layout table.
constexpr Celula kCnpjCpf{5, 14}, kMes{24, 10}, kRetificacao{34, 1};

}  // namespace

void ConferenciaDeclaracao::alimenta(std::string_view bytes) {
    md5_.update(bytes);
    d_.tamanho += bytes.size();
    if (recusa_) return;
    pendente_.append(bytes);
    size_t inicio = 0;
    // A CR LF split across two chunks is still found, because the tail of the previous chunk stays
    // in `pendente_`. The loop also stops as soon as a line is refused.
    for (size_t fim; !recusa_ && (fim = pendente_.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2)
        linha(std::string_view(pendente_).substr(inicio, fim - inicio));
    // Only the unterminated tail stays buffered.
    pendente_.erase(0, inicio);
    // This runs after the consumed lines are erased, so only the unterminated remainder is
    // measured against 64 KiB.
    if (pendente_.size() > kMaiorLinha)
        recusa("uma linha passa de " + std::to_string(kMaiorLinha) + " caracteres sem terminar em CR LF");
}

std::optional<std::string> ConferenciaDeclaracao::conclui() {
    if (!recusa_) {
        // The leftovers are judged first, then an empty file, then a missing trailer. Only one
        // reason is recorded.
        if (!pendente_.empty())
            recusa(trailerLido_ ? "há dados depois do registro 0999" : "a última linha não termina com CR LF");
        else if (linhas_ == 0)
            recusa("o arquivo está vazio");
        else if (!trailerLido_)
            recusa("falta o registro 0999, com o resumo MD5 do arquivo");
    }
    // The MD5 is filled in even when the file was refused.
    d_.md5 = md5_.hex();
    return recusa_;
}

void ConferenciaDeclaracao::recusa(std::string motivo) {
    // Only the first reason is kept. The buffer is released so that later chunks are only hashed.
    if (!recusa_) recusa_ = std::move(motivo);
    pendente_.clear();
    pendente_.shrink_to_fit();
}

void ConferenciaDeclaracao::linha(std::string_view l) {
    // Any line after the trailer refuses the file.
    if (trailerLido_) return recusa("há linhas depois do registro 0999");
    // `numero` is the line's 0-based index; the increment happens after it is read.
    const std::uint64_t numero = linhas_++;
    // A 0999 on the first two lines is parsed as the header or the declarant instead. The trailer
    // itself is never fed to the digest.
    if (numero >= 2 && comecaCom(l, "0999")) return trailer(l);
    digesto_.linha(l);
    if (numero == 0) return cabecalho(l);
    if (numero == 1) return declarante(l);
    if (!responsavelLido_ && comecaCom(l, kRegistro0002.tipo)) responsavel(l);
}

void ConferenciaDeclaracao::cabecalho(std::string_view l) {
    const auto mes = celula::LeData(kMes.de(l));
    const std::string_view retificacao = kRetificacao.de(l);
    // The size test rejects a CNPJ/CPF cut shorter than 14 characters, such as one from a short
    // line. The retification flag must be exactly "S" or "N".
    if (!comecaCom(l, "0000") || !soDigitos(kCnpjCpf.de(l)) || kCnpjCpf.de(l).size() != kCnpjCpf.largura || !mes ||
        (retificacao != "S" && retificacao != "N"))
        return recusa("o primeiro registro não é um cabeçalho 0000 válido");
    d_.cnpjCpf = kCnpjCpf.de(l);
    d_.mes = *mes;
    d_.retificacao = retificacao == "S";
}

void ConferenciaDeclaracao::declarante(std::string_view l) {
    // The CCM is cut before the type is checked. celula::LeTexto is applied to the cut field
    // before the digit test.
    const std::string_view ccm = celula::LeTexto(ccmDoDeclarante().de(l));
    if (!comecaCom(l, kRegistro0001.tipo)) return recusa("o segundo registro não é o do declarante (0001)");
    if (!soDigitos(ccm)) return recusa("o CCM do declarante (registro 0001) não é um número");
    d_.ccm = ccm;
}

void ConferenciaDeclaracao::responsavel(std::string_view l) {
    responsavelLido_ = true;
    // `responsavelLido_` stops later 0002 records from overwriting these values.
    d_.cpfResponsavel = celula::LeTexto(cpfDoResponsavel().de(l));
    // A byte Windows-1252 leaves undefined only costs the name in the protocol.
    d_.nomeResponsavel = DeWindows1252(celula::LeTexto(nomeDoResponsavel().de(l))).value_or("");
}

void ConferenciaDeclaracao::trailer(std::string_view l) {
    trailerLido_ = true;
    // Every character after the four of "0999" must equal the digest's hex. Trailing text
    // therefore counts as a mismatch.
    if (l.substr(4) != digesto_.hex()) recusa("o resumo MD5 do arquivo não confere");
}

}  // namespace zim
