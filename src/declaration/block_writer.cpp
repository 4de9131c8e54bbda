#include "declaration/block_writer.h"

namespace zim {

EscritorEmBlocos::EscritorEmBlocos(std::function<void(std::string_view)> grava)
    : grava_(std::move(grava)), thread_([this] { trabalha(); }) {}

EscritorEmBlocos::~EscritorEmBlocos() {
    {
        std::lock_guard lock(mutex_);
        fim_ = true;
        fila_.clear();
    }
    mudou_.notify_all();
    thread_.join();
}

void EscritorEmBlocos::entrega() {
    std::unique_lock lock(mutex_);
    mudou_.wait(lock, [&] { return fila_.size() < kBlocosEmEspera || falha_; });
    if (falha_) std::rethrow_exception(falha_);
    fila_.push_back(std::move(atual_));
    if (livres_.empty()) {
        atual_ = Bloco{};
        atual_.bytes.reserve(kTamanhoBloco + (kTamanhoBloco >> 2));
    } else {
        atual_ = std::move(livres_.back());
        livres_.pop_back();
    }
    lock.unlock();
    mudou_.notify_all();
}

std::string EscritorEmBlocos::conclui() {
    if (!atual_.bytes.empty()) entrega();
    std::unique_lock lock(mutex_);
    mudou_.wait(lock, [&] { return (fila_.empty() && !ocupado_) || falha_; });
    if (falha_) std::rethrow_exception(falha_);
    return digesto_.hex();
}

void EscritorEmBlocos::trabalha() {
    for (;;) {
        Bloco bloco;
        {
            std::unique_lock lock(mutex_);
            mudou_.wait(lock, [&] { return !fila_.empty() || fim_; });
            if (fila_.empty()) return;
            bloco = std::move(fila_.front());
            fila_.pop_front();
            ocupado_ = true;
        }
        mudou_.notify_all();
        try {
            const std::string_view bytes(bloco.bytes);
            size_t inicio = 0;
            for (size_t fim : bloco.fins) {
                digesto_.linha(bytes.substr(inicio, fim - inicio));
                inicio = fim + 2;
            }
            grava_(bytes);
        } catch (...) {
            std::lock_guard lock(mutex_);
            falha_ = std::current_exception();
            fila_.clear();
        }
        bloco.bytes.clear();
        bloco.fins.clear();
        {
            std::lock_guard lock(mutex_);
            livres_.push_back(std::move(bloco));
            ocupado_ = false;
        }
        mudou_.notify_all();
    }
}

}  // namespace zim
