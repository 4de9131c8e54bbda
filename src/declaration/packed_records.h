#pragma once
// The bytes of packed records (layout.h). A std::string zero-fills every
// byte it grows by; this buffer does not, so a record is packed straight
// into its free room: at 100k invoices that fill is a good part of packing.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace zim {

class Pacote {
public:
    std::string_view bytes() const { return {dados_.get(), tamanho_}; }
    size_t size() const { return tamanho_; }
    bool empty() const { return tamanho_ == 0; }
    void clear() { tamanho_ = 0; }
    void reserva(size_t capacidade) {
        if (capacidade > capacidade_) cresce(capacidade);
    }

    // Room for `n` more bytes after the end; gives where it begins. What is
    // written there counts only once `ocupa` says how far it went.
    char* livre(size_t n) {
        if (capacidade_ - tamanho_ < n) cresce(std::max(tamanho_ + n, 2 * capacidade_));
        return dados_.get() + tamanho_;
    }
    // The package now ends at `fim`, a place in the room `livre` gave.
    void ocupa(const char* fim) { tamanho_ = size_t(fim - dados_.get()); }
    // Drops everything after the first `tamanho` bytes.
    void corta(size_t tamanho) { tamanho_ = std::min(tamanho, tamanho_); }
    void acrescenta(std::string_view s) {
        if (s.empty()) return;
        std::memcpy(livre(s.size()), s.data(), s.size());
        tamanho_ += s.size();
    }

private:
    void cresce(size_t capacidade) {
        auto novos = std::make_unique_for_overwrite<char[]>(capacidade);
        if (tamanho_ > 0) std::memcpy(novos.get(), dados_.get(), tamanho_);
        dados_ = std::move(novos);
        capacidade_ = capacidade;
    }

    std::unique_ptr<char[]> dados_;
    size_t tamanho_ = 0, capacidade_ = 0;
};

}  // namespace zim
