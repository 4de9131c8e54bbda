#pragma once
// Text files from billing systems, read line by line in bounded memory.
// Lines end with CR LF (a bare LF is taken too). Each line is handed over in
// Windows-1252, one byte per character, so that the positions of the line
// layouts count characters: a line in Windows-1252 stays as it is; a line
// that is valid UTF-8 with non-ASCII text is converted. A line that is
// neither, that holds a control character, or that is far longer than any
// layout, is reported by its number and reason instead, and reading goes on.
#include <cstdint>
#include <string>

namespace zim {

class LeitorDeLinhas {
public:
    // Raises erro naming the file when it cannot be opened for reading (a
    // folder, no permission, missing).
    explicit LeitorDeLinhas(const std::string& caminho);
    ~LeitorDeLinhas();
    LeitorDeLinhas(const LeitorDeLinhas&) = delete;
    LeitorDeLinhas& operator=(const LeitorDeLinhas&) = delete;

    struct Linha {
        std::uint64_t numero = 0;  // physical line number, from 1
        std::string texto;         // Windows-1252, without its line end; empty when `erro` is set
        std::string erro;          // why the line cannot be read, or empty
    };
    // The next line; false at the end of the file. Raises erro when the
    // file cannot be read any further.
    bool proxima(Linha& linha);

    std::uint64_t bytesLidos() const { return lidos_; }
    std::uint64_t tamanho() const { return tamanho_; }
    // True when the file's size or modification time differ from when it
    // was opened: another program wrote to it meanwhile.
    bool mudouDesdeAAbertura() const;

    // Longer lines are refused without being kept: the longest layout has
    // 457 characters, which UTF-8 may write in up to three times the bytes.
    static constexpr std::size_t kMaximoDeBytes = 4096;

private:
    bool enche();
    std::string caminho_;
    int fd_ = -1;
    std::uint64_t tamanho_ = 0, lidos_ = 0, numero_ = 0;
    long long mtimeSeg_ = 0, mtimeNs_ = 0;
    std::string buffer_;
    std::size_t inicio_ = 0;
    bool fim_ = false;
};

// The text of a line for the user: Windows-1252 bytes as UTF-8.
std::string LinhaEmUtf8(const std::string& windows1252);

}  // namespace zim
