/*
 * Reads a file through a descriptor in 64 KiB pieces into `buffer_`, where `inicio_` marks the
 * first unread byte. `proxima` cuts lines at LF, drops a trailing CR, and strips the byte-order
 * mark on the first line. It then checks each line for length and control characters before
 * decoding it to Windows-1252. The size and modification time taken at opening are compared again
 * by `mudouDesdeAAbertura`.
 */
#include "interchange/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "domain/input_check.h"
#include "fixed_width/windows1252.h"

namespace zim {

namespace {

constexpr std::size_t kPedaco = 64 * 1024;

// Two uppercase hex digits: 9 gives "0x09".
std::string hexa(unsigned char c) {
    static const char* d = "0123456789ABCDEF";
    return std::string("0x") + d[c >> 4] + d[c & 15];
}

// Why the raw bytes of a line cannot be a line of these files, or empty.
std::string controleNaLinha(const std::string& bytes) {
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // The final CR has already been removed, so any CR left stands alone inside the line.
        if (c == '\r') return "contém um CR sem LF: as linhas do arquivo devem terminar com CR LF";
        // Tab (0x09) counts as a control character as well.
        if (c < 0x20 || c == 0x7F) return "contém o caractere de controle " + hexa(c) + " (o arquivo não é um texto)";
    }
    return {};
}

bool soAscii(const std::string& bytes) {
    for (const char ch : bytes)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

// The line in Windows-1252: as it is, or converted from UTF-8.
std::string decodifica(std::string bytes, std::string& erro) {
    if (soAscii(bytes)) return bytes;
    if (utf8Valido(bytes)) {
        if (auto convertido = ParaWindows1252(bytes)) return std::move(*convertido);
        erro = "tem caracteres sem forma em Windows-1252 (o código de página dos arquivos de texto)";
        return {};
    }
    size_t em = 0;
    if (!DeWindows1252(bytes, &em)) {
        erro = "não está em Windows-1252 nem em UTF-8: o byte " + hexa(static_cast<unsigned char>(bytes[em])) +
               " na coluna " + std::to_string(em + 1) + " não é um caractere";
        return {};
    }
    return bytes;
}

}  // namespace

LeitorDeLinhas::LeitorDeLinhas(const std::string& caminho) : caminho_(caminho) {
    fd_ = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // When the file opens but is not a regular file, it is reported with EISDIR's message.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = fd_ < 0 ? errno : EISDIR;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        throw erro("Não foi possível ler o arquivo \"" + caminho + "\": " +
                   (S_ISDIR(st.st_mode) || e == EISDIR ? std::string("é uma pasta") : std::strerror(e)) + ".");
    }
    tamanho_ = std::uint64_t(st.st_size);
    mtimeSeg_ = st.st_mtim.tv_sec;
    mtimeNs_ = st.st_mtim.tv_nsec;
}

LeitorDeLinhas::~LeitorDeLinhas() {
    if (fd_ >= 0) ::close(fd_);
}

bool LeitorDeLinhas::mudouDesdeAAbertura() const {
    struct stat st {};
    // A file that can no longer be examined, as when it was removed, counts as changed.
    if (::stat(caminho_.c_str(), &st) != 0) return true;
    return std::uint64_t(st.st_size) != tamanho_ || st.st_mtim.tv_sec != mtimeSeg_ || st.st_mtim.tv_nsec != mtimeNs_;
}

// Reads the next piece after what is still unread; false at the end.
bool LeitorDeLinhas::enche() {
    if (fim_) return false;
    // Drops the consumed bytes first, so the buffer holds only unread data plus the new piece.
    // Reads interrupted by a signal are retried.
    buffer_.erase(0, inicio_);
    inicio_ = 0;
    const size_t antes = buffer_.size();
    buffer_.resize(antes + kPedaco);
    ssize_t n;
    do n = ::read(fd_, buffer_.data() + antes, kPedaco);
    while (n < 0 && errno == EINTR);
    if (n < 0) throw erro("Não foi possível ler o arquivo \"" + caminho_ + "\": " + std::strerror(errno) + ".");
    buffer_.resize(antes + size_t(n));
    lidos_ += std::uint64_t(n);
    // A zero read marks the end, and later calls return false at once.
    if (n == 0) fim_ = true;
    return n > 0;
}

bool LeitorDeLinhas::proxima(Linha& linha) {
    linha = Linha{};
    bool longaDemais = false;
    for (;;) {
        const size_t lf = buffer_.find('\n', inicio_);
        // At the end of the file, a last line without LF is still handed over.
        if (lf != std::string::npos || (fim_ && inicio_ < buffer_.size())) {
            const size_t fim = lf == std::string::npos ? buffer_.size() : lf;
            std::string bytes = buffer_.substr(inicio_, fim - inicio_);
            inicio_ = lf == std::string::npos ? buffer_.size() : lf + 1;
            if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
            // The first line may open with UTF-8's byte-order mark.
            if (numero_ == 0 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
            linha.numero = ++numero_;
            // A line that is too long gets only its error, with no text.
            if (longaDemais || bytes.size() > kMaximoDeBytes)
                linha.erro = "é longa demais (mais de " + std::to_string(kMaximoDeBytes) + " bytes)";
            else if (linha.erro = controleNaLinha(bytes); linha.erro.empty())
                linha.texto = decodifica(std::move(bytes), linha.erro);
            return true;
        }
        // More unread bytes than `kMaximoDeBytes` with no LF: they are discarded and reading goes
        // on until the next LF, so the long line is reported once.
        if (buffer_.size() - inicio_ > kMaximoDeBytes) {
            // No line end in sight: drop what is kept, remember the line is too long.
            longaDemais = true;
            inicio_ = buffer_.size();
        }
        // The file ended inside a discarded long line: report it as that line's error.
        if (!enche() && inicio_ >= buffer_.size()) {
            if (!longaDemais) return false;
            linha.numero = ++numero_;
            linha.erro = "é longa demais (mais de " + std::to_string(kMaximoDeBytes) + " bytes)";
            return true;
        }
    }
}

std::string LinhaEmUtf8(const std::string& windows1252) {
    auto texto = DeWindows1252(windows1252);
    // When the bytes do not convert, the text comes from `campoDeLinha` instead.
    return texto ? *texto : campoDeLinha(windows1252);
}

}  // namespace zim
