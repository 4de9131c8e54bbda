#pragma once
// A file that appears whole or not at all: written under a temporary name
// beside its place, forced to disk and renamed there once complete; removed
// when abandoned (an exception, a refusal) before it is complete.
#include <string>

namespace zim {

class ArquivoInteiro {
public:
    // Raises erro naming the file when the temporary file cannot be made.
    explicit ArquivoInteiro(std::string caminho);
    ~ArquivoInteiro();
    ArquivoInteiro(const ArquivoInteiro&) = delete;
    ArquivoInteiro& operator=(const ArquivoInteiro&) = delete;

    // Writes what `bytes` holds and empties it. Raises erro on failure.
    void escreve(std::string& bytes);
    // Forces it to disk and puts it in place. Raises erro on failure.
    void conclui();

private:
    [[noreturn]] void falha(int erroDoSistema) const;
    std::string caminho_, temporario_;
    int fd_ = -1;
};

// `bytes` as the whole content of `caminho`.
void GravaArquivoInteiro(const std::string& caminho, std::string bytes);

}  // namespace zim
