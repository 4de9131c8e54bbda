/*
 * Keeps accepted declarations in one folder with an index. A declaration is written to a temporary
 * file, synced, and renamed to a name beginning with its zero-padded protocol. A tab-separated
 * line is then appended to indice.tsv and synced. An exclusive flock on .trava keeps a second
 * server out. On opening, leftover temporary files are deleted, and the index rebuilds the last
 * entry per declarant, CCM and month along with the count. guarda runs under a mutex, so protocols
 * are handed out one at a time.
 */
#include "storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "declaration/declaration_file.h"

namespace zim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIndice = "indice.tsv";
constexpr const char* kTrava = ".trava";

[[noreturn]] void falhaDoSistema(const std::string& oQue, const fs::path& caminho) {
    // errno is read when the exception is built, so this must be called right after the failing
    // call.
    throw std::system_error(errno, std::generic_category(), oQue + " " + caminho.string());
}

void sincronizaPasta(const fs::path& pasta) {
    // fsync on the directory makes the rename itself durable. Failing to open the directory is
    // ignored.
    const int d = open(pasta.c_str(), O_RDONLY | O_DIRECTORY);
    if (d < 0) return;
    fsync(d);
    close(d);
}

void escreveTudo(int fd, std::string_view bytes, const fs::path& caminho) {
    // write may write less than asked or be interrupted; the loop resumes after the bytes written
    // and retries on EINTR.
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) falhaDoSistema("Não foi possível gravar", caminho);
        bytes.remove_prefix(size_t(n));
    }
}

std::vector<std::string> campos(const std::string& linha) {
    std::vector<std::string> c;
    std::stringstream s(linha);
    // Empty fields between tabs are kept, but one after a final tab is not, so the field count in
    // leIndice tells a short line.
    for (std::string campo; std::getline(s, campo, '\t');) c.push_back(campo);
    return c;
}

// The number these digits write; 0 when they are not all digits.
std::uint64_t numeroDe(std::string_view digitos) {
    // "000123" gives 123, while an empty string or "12a" gives 0. Protocols start at 1, so 0 marks
    // a name or field that is not one.
    std::uint64_t n = 0;
    for (const char c : digitos) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + std::uint64_t(c - '0');
    }
    return n;
}

bool terminaEm(std::string_view s, std::string_view fim) {
    return s.size() >= fim.size() && s.substr(s.size() - fim.size()) == fim;
}

// The protocol number a kept declaration's name begins with; 0 for any other name.
std::uint64_t protocoloDoNome(std::string_view nome) {
    // "000042_x.zim" gives 42. A name without '_' or without either ending, such as indice.tsv or
    // .trava, gives 0.
    const size_t sublinhado = nome.find('_');
    if (sublinhado == std::string_view::npos || !(terminaEm(nome, ".zim") || terminaEm(nome, ".zim_retificacao")))
        return 0;
    return numeroDe(nome.substr(0, sublinhado));
}

}  // namespace

std::string NumeroDoProtocolo(std::uint64_t protocolo) {
    char texto[24];
    // Pads to at least six digits: 42 gives "000042". The 24 bytes fit the 20 digits of any
    // uint64.
    std::snprintf(texto, sizeof texto, "%06llu", static_cast<unsigned long long>(protocolo));
    return texto;
}

ArquivoTemporario::ArquivoTemporario(const fs::path& pasta) {
    std::string modelo = (pasta / (std::string(kPrefixo) + "XXXXXX")).string();
    // mkstemp replaces the six X in place with a unique suffix and creates the file exclusively.
    // The prefix lets removeTemporarios find leftovers.
    fd_ = mkstemp(modelo.data());
    if (fd_ < 0) falhaDoSistema("Não foi possível criar um arquivo em", pasta);
    caminho_ = modelo;
    fchmod(fd_, 0644);  // mkstemp's 0600 would keep the kept files from other users of the machine
}

ArquivoTemporario::~ArquivoTemporario() {
    // A file never fixed is closed and deleted. After fixa, fd_ is -1 and the kept file stays.
    if (fd_ < 0) return;
    close(fd_);
    unlink(caminho_.c_str());
}

void ArquivoTemporario::escreve(std::string_view bytes) { escreveTudo(fd_, bytes, caminho_); }

void ArquivoTemporario::fixa(const fs::path& destino) {
    // fsync comes before rename, so the final name never points at data not yet on disk. If either
    // step throws, fd_ is still open and the destructor deletes the temporary file.
    if (fsync(fd_) != 0) falhaDoSistema("Não foi possível gravar", caminho_);
    if (rename(caminho_.c_str(), destino.c_str()) != 0) falhaDoSistema("Não foi possível renomear", caminho_);
    close(fd_);
    fd_ = -1;
    sincronizaPasta(destino.parent_path());
}

PastaDeRecebimento::PastaDeRecebimento(fs::path pasta) : pasta_(std::move(pasta)) {
    fs::create_directories(pasta_);
    // The lock is taken before anything else, so temporary files of a running server are never
    // removed.
    trava_ = open((pasta_ / kTrava).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (trava_ < 0) falhaDoSistema("Não foi possível usar a pasta", pasta_);
    // LOCK_NB makes a second server fail at once instead of waiting.
    if (flock(trava_, LOCK_EX | LOCK_NB) != 0) {
        close(trava_);
        throw std::runtime_error("A pasta " + pasta_.string() + " já é usada por outro servidor de declarações.");
    }
    removeTemporarios();
    leIndice();
    // A file put in place just before a crash may have missed its index
    // line: its number is never given again.
    ultimoProtocolo_ = std::max(ultimoProtocolo_, maiorProtocoloDosArquivos());
}

// Closing the descriptor releases the flock.
PastaDeRecebimento::~PastaDeRecebimento() { close(trava_); }

void PastaDeRecebimento::removeTemporarios() {
    // Runs only with the lock held, so every prefixed file is left over from an earlier run.
    for (const auto& e : fs::directory_iterator(pasta_))
        if (e.path().filename().string().rfind(ArquivoTemporario::kPrefixo, 0) == 0) fs::remove(e.path());
}

void PastaDeRecebimento::leIndice() {
    // A missing index reads nothing, so a new folder starts at count 0. A later line for the same
    // key replaces the earlier one in ultimas_, while quantidade_ counts every valid line.
    std::ifstream indice(pasta_ / kIndice);
    for (std::string linha; std::getline(indice, linha);) {
        const std::vector<std::string> c = campos(linha);
        Recebida r;
        // The assignment inside the condition fills r.protocolo. A number of 0, or one with
        // non-digits, is skipped like a short line.
        if (c.size() != 6 || (r.protocolo = numeroDe(c[0])) == 0) continue;  // a line cut by a crash
        r.cnpjCpf = c[1], r.ccm = c[2], r.mes = c[3], r.cpfResponsavel = c[4], r.arquivo = c[5];
        ultimas_[{r.cnpjCpf, r.ccm, r.mes}] = r;
        ultimoProtocolo_ = std::max(ultimoProtocolo_, r.protocolo);
        ++quantidade_;
    }
}

std::uint64_t PastaDeRecebimento::maiorProtocoloDosArquivos() const {
    std::uint64_t maior = 0;
    for (const auto& e : fs::directory_iterator(pasta_))
        maior = std::max(maior, protocoloDoNome(e.path().filename().string()));
    return maior;
}

void PastaDeRecebimento::acrescentaAoIndice(const Recebida& r) {
    const fs::path caminho = pasta_ / kIndice;
    // O_APPEND puts each line at the end of the index. The descriptor is closed on a failed write
    // before the rethrow, and after fsync whatever its result.
    const int fd = open(caminho.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) falhaDoSistema("Não foi possível abrir", caminho);
    const std::string linha = NumeroDoProtocolo(r.protocolo) + "\t" + r.cnpjCpf + "\t" + r.ccm + "\t" + r.mes +
                              "\t" + r.cpfResponsavel + "\t" + r.arquivo + "\n";
    try {
        escreveTudo(fd, linha, caminho);
    } catch (...) {
        close(fd);
        throw;
    }
    const bool sincronizado = fsync(fd) == 0;
    close(fd);
    if (!sincronizado) falhaDoSistema("Não foi possível gravar", caminho);
}

PastaDeRecebimento::Guardada PastaDeRecebimento::guarda(ArquivoTemporario& arquivo, const DeclaracaoRecebida& d) {
    // The lock covers numbering, moving and indexing, so two sends never share a number or
    // interleave index lines.
    std::lock_guard trava(mutex_);
    Guardada g;
    Recebida& r = g.recebida;
    r.protocolo = ultimoProtocolo_ + 1;
    r.cnpjCpf = d.cnpjCpf;
    r.ccm = d.ccm;
    // The month is kept as display text, the same form the index is read back in.
    r.mes = d.mes.display();
    r.cpfResponsavel = d.cpfResponsavel;
    r.arquivo = NumeroDoProtocolo(r.protocolo) + "_" +
                NomeArquivoDeclaracao(ChaveDeclaracao{d.cnpjCpf, d.ccm, d.mes}, d.retificacao);
    arquivo.fixa(pasta_ / r.arquivo);
    // Advanced only after fixa succeeds. If the index append then fails, the file's name still
    // holds the number for maiorProtocoloDosArquivos on the next start.
    ultimoProtocolo_ = r.protocolo;
    acrescentaAoIndice(r);

    const Chave chave{r.cnpjCpf, r.ccm, r.mes};
    // The previous entry is copied into g.anterior before it is replaced.
    if (const auto it = ultimas_.find(chave); it != ultimas_.end()) g.anterior = it->second;
    ultimas_[chave] = r;
    ++quantidade_;
    return g;
}

std::size_t PastaDeRecebimento::quantidade() const {
    std::lock_guard trava(mutex_);
    return quantidade_;
}

}  // namespace zim
