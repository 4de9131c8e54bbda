/*
 * Runs a two-thread pipeline: the caller packs records into a block, and `entrega` moves full
 * blocks onto a bounded queue. A worker thread takes each block, formats its lines, feeds each to
 * the trailer digest and writes it out. It then returns the emptied block to the free list for
 * reuse. Waits on both sides share one mutex and condition variable. A worker failure is stored,
 * clears the queue and is rethrown by the next `entrega` or by `conclui`.
 */
#include "declaration/block_writer.h"

namespace zim {

EscritorEmBlocos::EscritorEmBlocos(std::function<void(std::string_view)> grava)
    : grava_(std::move(grava)), thread_([this] { trabalha(); }) {}

EscritorEmBlocos::~EscritorEmBlocos() {
    {
        std::lock_guard lock(mutex_);
        // With the queue cleared, the worker exits at its next wait and never writes the blocks
        // still pending.
        fim_ = true;
        fila_.clear();
    }
    mudou_.notify_all();
    thread_.join();
}

void EscritorEmBlocos::entrega() {
    std::unique_lock lock(mutex_);
    // Blocks the packing thread while four blocks are queued; a stored failure also wakes it.
    mudou_.wait(lock, [&] { return fila_.size() < kBlocosEmEspera || falha_; });
    if (falha_) std::rethrow_exception(falha_);
    fila_.push_back(std::move(atual_));
    if (livres_.empty()) {
        atual_ = Pacote();
        // A block is handed over only after a record pushes it to 1 MiB or more, so it can
        // overshoot by one record; a quarter more room covers that.
        atual_.reserva(kTamanhoBloco + (kTamanhoBloco >> 2));
    } else {
        atual_ = std::move(livres_.back());
        livres_.pop_back();
    }
    lock.unlock();
    mudou_.notify_all();
}

std::string EscritorEmBlocos::conclui() {
    if (!atual_.empty()) entrega();
    std::unique_lock lock(mutex_);
    // Waiting for `ocupado_` to clear ensures the digest includes the last block before it is
    // read.
    mudou_.wait(lock, [&] { return (fila_.empty() && !ocupado_) || falha_; });
    if (falha_) std::rethrow_exception(falha_);
    return digesto_.hex();
}

// The lines of one block, each digested and ended with CR LF, written in
// one piece.
void EscritorEmBlocos::escreveBloco(const Pacote& bloco, Pacote& linhas) {
    linhas.clear();
    for (size_t pos = 0; pos < bloco.size();) {
        const size_t inicio = linhas.size();
        pos = FormataRegistro(bloco.bytes(), pos, linhas);
        // The digest takes each line without its CR LF.
        digesto_.linha(linhas.bytes().substr(inicio));
        linhas.acrescenta("\r\n");
    }
    grava_(linhas.bytes());
}

void EscritorEmBlocos::trabalha() {
    Pacote linhas;
    for (;;) {
        Pacote bloco;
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
            escreveBloco(bloco, linhas);
        } catch (...) {
            // The failed block still goes back to the free list below.
            std::lock_guard lock(mutex_);
            falha_ = std::current_exception();
            fila_.clear();
        }
        bloco.clear();
        {
            std::lock_guard lock(mutex_);
            livres_.push_back(std::move(bloco));
            ocupado_ = false;
        }
        mudou_.notify_all();
    }
}

}  // namespace zim
