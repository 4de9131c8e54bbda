#pragma once
// The records of a declaration file handed over in blocks to a second
// thread. The reading thread only packs each record's fields as the store
// gives them (layout.h); the second thread formats the lines, adds them to
// the trailer digest and writes them out while the next block is read. The
// month's rows are read on one core, the file made on the other.
#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "declaration/digest.h"
#include "declaration/layout.h"
#include "declaration/packed_records.h"

namespace zim {

class EscritorEmBlocos {
public:
    // `grava` writes bytes out (on the second thread) and throws on failure.
    explicit EscritorEmBlocos(std::function<void(std::string_view)> grava);
    // Stops the thread; records not yet written are dropped (the caller is
    // unwinding from a failure).
    ~EscritorEmBlocos();
    EscritorEmBlocos(const EscritorEmBlocos&) = delete;
    EscritorEmBlocos& operator=(const EscritorEmBlocos&) = delete;

    // One record, packed into the block by `empacota(pacote)`
    // (EmpacotaRegistro, which leaves nothing behind when it refuses).
    template <class Empacota>
        requires std::invocable<const Empacota&, Pacote&>
    void registro(const Empacota& empacota) {
        empacota(atual_);
        if (atual_.size() >= kTamanhoBloco) entrega();
    }
    // A line already built.
    void linha(std::string_view pronta) {
        registro([&](Pacote& pacote) { EmpacotaLinha(pronta, pacote); });
    }

    // Waits until every record is written and gives the trailer digest; a
    // failure of the second thread is thrown here (or by the next
    // `registro` that hands a block over).
    std::string conclui();

private:
    // Large blocks: each hand-over wakes the other thread and starts one
    // writeback, and at 100k invoices smaller blocks made the file some 15%
    // slower; larger ones lengthen the wait for the last block.
    static constexpr size_t kTamanhoBloco = 1 << 20;
    static constexpr size_t kBlocosEmEspera = 4;  // bounds the memory in flight

    void entrega();
    void trabalha();
    void escreveBloco(const Pacote& bloco, Pacote& linhas);

    std::function<void(std::string_view)> grava_;
    DigestoArquivo digesto_;  // only the second thread touches it until conclui
    Pacote atual_;            // the block being packed

    std::mutex mutex_;
    std::condition_variable mudou_;
    std::deque<Pacote> fila_;
    // Written blocks come back emptied, their memory kept: the next ones are
    // packed without allocating and touching fresh pages.
    std::vector<Pacote> livres_;
    bool fim_ = false;      // no more blocks will come
    bool ocupado_ = false;  // the thread holds a block
    std::exception_ptr falha_;
    std::thread thread_;
};

}  // namespace zim
