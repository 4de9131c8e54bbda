/*
 * Writes a file under a mkstemp name beside its target, then forces it to disk and renames it over
 * the target, so readers see either the old file or the whole new one. Callers construct it, call
 * escreve as often as needed and then conclui once.
 */
#include "base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/errors.h"

namespace zim {

ArquivoInteiro::ArquivoInteiro(std::string caminho) : caminho_(std::move(caminho)), temporario_(caminho_ + ".XXXXXX") {
    fd_ = mkstemp(temporario_.data());
    if (fd_ < 0) throw erro("Não foi possível criar o arquivo " + caminho_ + ": " + std::strerror(errno) + ".");
}

ArquivoInteiro::~ArquivoInteiro() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporario_.c_str());
    }
}

void ArquivoInteiro::escreve(std::string& bytes) {
    for (size_t feito = 0; feito < bytes.size();) {
        const ssize_t n = ::write(fd_, bytes.data() + feito, bytes.size() - feito);
        // A partial write resumes from feito and an interrupted call is retried; a write of zero
        // bytes counts as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) falha(errno);
        feito += size_t(n);
    }
    bytes.clear();
}

void ArquivoInteiro::conclui() {
    ::fchmod(fd_, 0644);
    if (::fsync(fd_) != 0) falha(errno);
    ::close(fd_);
    // With the descriptor closed, the destructor no longer removes the temporary file, so a failed
    // rename removes it here.
    fd_ = -1;
    if (::rename(temporario_.c_str(), caminho_.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporario_.c_str());
        falha(e);
    }
    // The new name itself reaches the disk.
    const std::string pasta = std::filesystem::path(caminho_).parent_path().string();
    if (const int d = ::open(pasta.empty() ? "." : pasta.c_str(), O_RDONLY | O_DIRECTORY); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
}

void ArquivoInteiro::falha(int e) const {
    throw erro("Não foi possível gravar o arquivo " + caminho_ + ": " + std::strerror(e) + ".");
}

void GravaArquivoInteiro(const std::string& caminho, std::string bytes) {
    ArquivoInteiro arquivo(caminho);
    arquivo.escreve(bytes);
    arquivo.conclui();
}

}  // namespace zim
